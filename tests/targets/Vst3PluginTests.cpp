// The built Quillbeat.vst3, loaded in this process as a host loads it: its factory read directly, then
// instantiated and run through JUCE's VST3 host.
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const juce::File kBundle (QUILLBEAT_VST3_BUNDLE);

juce::File moduleFile ()
{
    // On Linux a VST3 bundle keeps its module in a folder named after the architecture, so this
    // path fits x86_64 builds only.
    return kBundle.getChildFile ("Contents/x86_64-linux/Quillbeat.so");
}

using Uid = std::array<unsigned char, 16>;

// A VST3 class id from its four 32-bit words, as the SDK lays them out on Linux.
Uid uidOf (juce::uint32 a, juce::uint32 b, juce::uint32 c, juce::uint32 d)
{
    Uid uid{};
    const juce::uint32 words[] = {a, b, c, d};
    // Writes the highest byte of each word first: 0xABCDEF01 becomes AB CD EF 01.
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            uid[static_cast<size_t> (w * 4 + i)] = static_cast<unsigned char> (words[w] >> (24 - 8 * i));
    return uid;
}

// A TUID parameter is really a pointer, so the length comes from the 16-byte array. Copying into
// an array also lets ids be compared with ==.
Uid uidOf (const Steinberg::TUID cid)
{
    Uid uid{};
    std::memcpy (uid.data (), cid, uid.size ());
    return uid;
}

// The first character lands in the highest byte: "Qlbt" gives 0x516C6274. Going through uint8
// keeps a negative char from spreading its sign into the upper bytes. The array size of 5 is four
// characters and the terminator.
constexpr juce::uint32 fourCharCode (const char (&code)[5])
{
    return (juce::uint32 (juce::uint8 (code[0])) << 24) | (juce::uint32 (juce::uint8 (code[1])) << 16) |
           (juce::uint32 (juce::uint8 (code[2])) << 8) | juce::uint32 (juce::uint8 (code[3]));
}

// The module opened, entered, left and closed the way a VST3 host on Linux does it.
class OpenedModule
{
public:
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the module's symbols out of later lookups by other libraries.
    OpenedModule () : handle (::dlopen (moduleFile ().getFullPathName ().toRawUTF8 (), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            return;
        auto* entry = reinterpret_cast<bool (*) (void*)> (::dlsym (handle, "ModuleEntry"));
        // Stays false when the entry point is absent or refuses, and the destructor then skips
        // ModuleExit.
        entered = entry != nullptr && entry (handle);
    }

    ~OpenedModule ()
    {
        if (handle == nullptr)
            return;
        // ModuleExit has to run before dlclose, while the module's code is still mapped, and only
        // to match an entry that succeeded.
        if (entered)
            if (auto* exit = reinterpret_cast<bool (*) ()> (::dlsym (handle, "ModuleExit")))
                exit ();
        ::dlclose (handle);
    }

    // A copy would leave and close the same handle a second time.
    OpenedModule (const OpenedModule&) = delete;
    OpenedModule& operator= (const OpenedModule&) = delete;

    // Null if the module does not export the function. By VST3 convention the caller owns a
    // reference to the factory and must release it before the module closes.
    Steinberg::IPluginFactory* factory () const
    {
        auto* get = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (::dlsym (handle, "GetPluginFactory"));
        return get != nullptr ? get () : nullptr;
    }

    void* handle;
    bool entered = false;
};

// A failed load leaves instance null, which the tests check before using anything else.
struct Loaded
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
};

Loaded loadThroughJuce (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, kBundle.getFullPathName ());
    // The bundle should offer exactly one plug-in to a host, although its factory lists two
    // classes; another count is treated as a failed load.
    if (found.size () != 1)
        return {};
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    // The description is copied because found deletes its entries on return.
    return {std::move (instance), *found[0]};
}

// The plug-in's own VST3 component inside JUCE's hosted instance.
Steinberg::Vst::IComponent* vst3ComponentOf (juce::AudioPluginInstance& instance)
{
    // JUCE calls the visitor back with the client that fits the plug-in's format; for one that is
    // not VST3, component stays null. The pointer is borrowed: it is not released by the caller
    // and is valid only as long as the instance.
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr ());
        }
        Steinberg::Vst::IComponent* component = nullptr;
    };
    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

// Runs blocks of silence with a note at the start of each; returns the loudest output sample.
float runBlocks (juce::AudioPluginInstance& plugin, int blocks, int blockSize)
{
    // Sized by the outputs alone, which suffices for a plug-in without inputs. The plug-in must
    // already be prepared for blocks of at least blockSize.
    juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels (), blockSize);
    float loudest = 0.0f;
    for (int i = 0; i < blocks; ++i)
    {
        // The buffer still holds the last block's output, which would otherwise be handed in
        // again.
        buffer.clear ();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
        plugin.processBlock (buffer, midi);
        loudest = juce::jmax (loudest, buffer.getMagnitude (0, blockSize));
    }
    return loudest;
}
} // namespace

TEST (Vst3Plugin, BundleHoldsTheModuleAndTheSpeechPack)
{
    ASSERT_TRUE (moduleFile ().existsAsFile ()) << moduleFile ().getFullPathName ();
    const auto pack = kBundle.getChildFile ("Contents/Resources/speech.pak");
    ASSERT_TRUE (pack.existsAsFile ());
    // A file that merely exists is not enough: an empty or tiny one fails here.
    EXPECT_GT (pack.getSize (), 1024);
}

TEST (Vst3Plugin, FactoryNamesTheMakerAndItsTwoClasses)
{
    // Declared first and so destroyed last: the module stays mapped until the factory pointers
    // below are done with.
    const OpenedModule module;
    ASSERT_NE (module.handle, nullptr) << ::dlerror ();
    ASSERT_TRUE (module.entered);
    // Only the entry points leave the module.
    EXPECT_EQ (::dlsym (module.handle, "createPluginFilter"), nullptr);

    auto* factory = module.factory ();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Veldmark");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // A successful query adds a reference, released separately at the end of the test.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);
    ASSERT_NE (factory2, nullptr);

    struct Expected
    {
        const char* category;
        Uid cid;
    };
    // The order matters, as entry i is compared with class i of the factory: the audio component
    // first, then its controller. The two ids differ only in their second word.
    const Expected expected[] = {
        {"Audio Module Class", uidOf (0xABCDEF01, 0x9182FAEB, fourCharCode ("Qlbt"), fourCharCode ("Qbpl"))},
        {"Component Controller Class", uidOf (0xABCDEF01, 0x1234ABCD, fourCharCode ("Qlbt"), fourCharCode ("Qbpl"))},
    };
    // A fatal check, so the loop does not ask for classes that are not there.
    ASSERT_EQ (factory2->countClasses (), 2);
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 classInfo;
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ (classInfo.category, expected[i].category);
        EXPECT_EQ (uidOf (classInfo.cid), expected[i].cid) << classInfo.category;
        EXPECT_STREQ (classInfo.name, "Quillbeat");
        EXPECT_STREQ (classInfo.subCategories, "Instrument|Synth");
        EXPECT_STREQ (classInfo.version, "2.5.0");
    }
    factory2->release ();
    factory->release ();
}

TEST (Vst3Plugin, ProgramListHoldsOneNamedProgram)
{
    auto loaded = loadThroughJuce (48000.0, 512);
    ASSERT_NE (loaded.instance, nullptr);
    auto* component = vst3ComponentOf (*loaded.instance);
    ASSERT_NE (component, nullptr);

    // What a validator asks the plug-in's unit info: one list, one program, and it has a name.
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // The component itself must answer for its unit info. The reference gained here is given back
    // before the instance goes.
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**> (&units)),
               Steinberg::kResultOk);
    EXPECT_EQ (units->getProgramListCount (), 1);
    Steinberg::Vst::ProgramListInfo list{};
    EXPECT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);
    Steinberg::Vst::String128 name{};
    // Uses the id the list reported about itself, since a list's id need not equal its index.
    EXPECT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    // VST3 strings are UTF-16, so the characters are handed to JUCE as such.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
    units->release ();
}

TEST (Vst3Plugin, HostSeesAnInstrumentWithMidiInAndOutAndAStereoOutput)
{
    auto loaded = loadThroughJuce (44100.0, 512);
    ASSERT_NE (loaded.instance, nullptr);
    const auto& d = loaded.description;
    EXPECT_EQ (d.name, "Quillbeat");
    EXPECT_EQ (d.manufacturerName, "Veldmark");
    EXPECT_EQ (d.version, "2.5.0");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);

    auto& plugin = *loaded.instance;
    EXPECT_TRUE (plugin.acceptsMidi ());
    EXPECT_TRUE (plugin.producesMidi ());
    EXPECT_EQ (plugin.getBusCount (true), 0);
    ASSERT_EQ (plugin.getBusCount (false), 1);
    EXPECT_EQ (plugin.getBus (false, 0)->getName (), "Output");
    EXPECT_EQ (plugin.getTailLengthSeconds (), 0.0);
    EXPECT_TRUE (plugin.hasEditor ());

    // The wrapper's own bypass is the only parameter.
    const auto parameters = plugin.getParameters ();
    // Fatal, because the next check reads the first element.
    ASSERT_EQ (parameters.size (), 1);
    EXPECT_EQ (parameters[0]->getName (64), "Bypass");

    // A mono output is accepted as well.
    auto layout = plugin.getBusesLayout ();
    // Changes a copy of the layout and only asks about it; the running instance keeps its stereo
    // output.
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono ();
    EXPECT_TRUE (plugin.checkBusesLayoutSupported (layout));
}

TEST (Vst3Plugin, RunsAtTwoRatesAndRestoresItsState)
{
    // Each rate gets a freshly loaded instance, so nothing carries over from the first to the
    // second.
    for (const double rate : {44100.0, 48000.0})
    {
        auto loaded = loadThroughJuce (rate, 256);
        ASSERT_NE (loaded.instance, nullptr) << rate;
        auto& plugin = *loaded.instance;
        plugin.prepareToPlay (rate, 256);
        EXPECT_EQ (runBlocks (plugin, 50, 256), 0.0f) << rate; // nothing generated yet: silence

        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        // The state goes back into the instance it came from while that is prepared; the blocks
        // that follow check that it still runs and stays silent.
        plugin.setStateInformation (state.getData (), static_cast<int> (state.getSize ()));
        EXPECT_EQ (runBlocks (plugin, 10, 256), 0.0f) << rate;

        plugin.releaseResources ();
        // Prepared again with blocks four times as long, after releaseResources, as a host does
        // when its buffer size changes.
        plugin.prepareToPlay (rate, 1024);
        EXPECT_EQ (runBlocks (plugin, 5, 1024), 0.0f) << rate;
        plugin.releaseResources ();
    }
}
