// The Work page's voice chip lists the voices through the shared cache of the pack's voice list: the window's
// refresh ticks and the chip's menu openings read the speech pack once, and again only after its file changed;
// the names follow the UI language of each opening. The real processor and window, on a copy of the real pack.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/MessageLoop.h"
#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "processor/ProcessorTestAccess.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "speech/SpeechPackPath.h"
#include "speech/VoicePackListCache.h"
#include "ui/support/EditorProbe.h"
#include "ui/support/UnreachableServices.h"

#include <gtest/gtest.h>

#include <utime.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
void setModificationTime (const juce::File& file, time_t seconds)
{
    const utimbuf times{seconds, seconds};
    ASSERT_EQ (::utime (file.getFullPathName ().toRawUTF8 (), &times), 0);
}

juce::StringArray namesOf (const std::vector<VoicePackInfo>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row.displayName);
    return names;
}

juce::StringArray namesInUiLanguage (const std::vector<VoicePackInfo>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (textVoiceDisplayName (row.pack));
    return names;
}
} // namespace

TEST (WorkPageVoiceListGui, TicksAndMenuOpeningsReadThePackOnlyWhenItsFileChanged)
{
    const auto pack = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("voice-chip", "")
                          .getChildFile ("speech.pak");
    ASSERT_TRUE (pack.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (speechPackPath ().copyFileTo (pack));
    setModificationTime (pack, 1700000000);

    QuillbeatAudioProcessor processor (unreachableServices (), FeedbackHandOff::ofThisSystem ());
    ProcessorTestAccess::useSpeechPack (processor, pack);
    auto editor = std::make_unique<QuillbeatAudioProcessorEditor> (processor, processor);
    editor->setSize (540, 620);
    auto* chip = child<VoicePackIndicator> (*editor, "voiceIndicator");
    ASSERT_NE (chip, nullptr);

    auto& cache = VoicePackListCache::shared ();
    // Each round is one refresh tick of the Work page and one opening of the chip's menu.
    const auto rounds = [&] (int count)
    {
        std::vector<VoicePackInfo> listed;
        for (int i = 0; i < count; ++i)
        {
            editor->timerCallback ();
            listed = chip->readVoiceList ();
        }
        return listed;
    };

    const int readsBefore = cache.getPackReadCount ();
    {
        ScopedUiLanguage english (kEnglish);
        const auto listed = rounds (30);
        ASSERT_GE (listed.size (), 2u);
        EXPECT_TRUE (listed[0].installed);
        EXPECT_EQ (namesOf (listed), namesInUiLanguage (listed));
    }
    EXPECT_EQ (cache.getPackReadCount (), readsBefore + 1) << "the pack was read on a tick or an opening";

    {
        ScopedUiLanguage chinese (kChinese);
        const auto listed = rounds (5);
        EXPECT_EQ (namesOf (listed), namesInUiLanguage (listed));
        ScopedUiLanguage english (kEnglish);
        EXPECT_NE (namesOf (listed), namesInUiLanguage (listed)) << "the names are the same in both languages";
    }
    EXPECT_EQ (cache.getPackReadCount (), readsBefore + 1) << "a change of language read the pack";

    // The pack replaced in place (a reinstall) is read at the next opening, and then no more.
    setModificationTime (pack, 1700000100);
    const auto listed = rounds (30);
    EXPECT_EQ (cache.getPackReadCount (), readsBefore + 2);
    ASSERT_GE (listed.size (), 2u);
    EXPECT_TRUE (listed[0].installed);

    editor = nullptr;
    drainPostedMessages ();
    pack.getParentDirectory ().deleteRecursively ();
}
