/*
 * Checks how a speech library loads a voice from a pack file, serves its clips at a requested rate
 * and caches the decoded audio. The helpers build a pack from a manifest string and a set of named
 * clips, write it to a temporary file and load it through loadVoicePackFrom. A bad manifest fails
 * the load and leaves the library empty, while a clip that cannot be decoded shows up when its key
 * is requested. Error texts are compared word for word, so the tests that read them first pin the
 * UI language to English.
 */
#include "speech/SpeechAssetLibrary.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "speech/SpeechPackFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillbeat
{
namespace
{
using namespace quillbeat::testing;

// The sub-pack that voice 0 loads, and the default name under which packFile stores its entries.
const std::string kMale = "cosyvoice_male_prompt_batch";
// The sub-pack that voice 1 loads; a pack holding just kMale makes that load fail.
const std::string kFemale = "cosyvoice_female_prompt_batch";
// Many different manifest faults share this message, so a case expecting it proves the refusal but
// not which rule caused it.
const juce::String kInvalid = "Speech manifest format is invalid";

// Encodes 4800 samples once and hands out the same bytes afterwards, so repeated calls to
// standardEntries do not encode again.
const Bytes& shortTone ()
{
    static const Bytes clip = oggOpusTone (4800);
    return clip;
}

// Two clips that decode and two that do not. long.wav holds 240001 samples at 8000 Hz, one sample
// more than 30 s, and bad.bin is five bytes that form no audio container. The pack still loads
// with both inside.
std::vector<FixtureEntry> standardEntries ()
{
    return {{"four.ogg", shortTone ()},
            {"seven.wav", wavClip (toneBurst (4410), 44100.0)},
            {"long.wav", wavClip (toneBurst (240001), 8000.0)},
            {"bad.bin", {1, 2, 3, 4, 5}}};
}

// The manifest says "clips/four.ogg" while the pack entry is "four.ogg": the folder part is
// dropped and the last path component is what gets looked up.
std::string standardManifest ()
{
    return manifestFor ({{"atom/concise/4", "clips/four.ogg"},
                         {"atom/military/7", "seven.wav"},
                         {"atom/long", "long.wav"},
                         {"atom/bad", "bad.bin"}});
}

// Writes a pack with a single sub-pack. The manifest is not checked here, so tests can pass broken
// JSON content and see how the loader reacts.
juce::File packFile (const std::string& manifest, std::vector<FixtureEntry> entries = standardEntries (),
                     const std::string& subPack = kMale)
{
    return writeTempFile (packOf ({{subPack, manifest, std::move (entries), std::nullopt}}));
}

// Loads the manifest as voice 0 and returns an empty string on success or the last error on
// failure. It also checks that the return value agrees with isLoaded, and that a failed load
// leaves no entries behind.
juce::String loadMessage (const std::string& manifest)
{
    SpeechAssetLibrary library;
    const auto ok = library.loadVoicePackFrom (0, packFile (manifest));
    EXPECT_EQ (ok, library.isLoaded ());
    if (!ok)
    {
        EXPECT_TRUE (library.getEntries ().empty ());
    }
    return ok ? juce::String () : library.getLastError ();
}

// The head text is placed directly before "entries", so it has to bring its own trailing comma, as
// in "\"sampleRate\": 8000, ".
std::string oneEntry (const std::string& entryJson, const std::string& head = "")
{
    return "{" + head + "\"entries\": [" + entryJson + "]}";
}

TEST (SpeechAssetLibrary, ManifestRules)
{
    // The expected messages are English, so the language has to be set before the first load
    // produces one.
    ScopedUiLanguage english (kEnglish);
    const std::string ok = "{\"key\": \"atom/concise/4\", \"file\": \"four.ogg\"}";
    // Pairs of manifest and expected message, empty meaning accepted. Limits are tested on both
    // sides: rates 8000 to 192000, keys up to 512 characters, and paths up to 512, where 503
    // letters plus "/four.ogg" make 512 and 504 make 513. Either slash separates folders, but a
    // leading slash, a ".." part or a drive colon is refused. "four.ogg/" passes the path rules
    // and then fails the lookup, because nothing follows its last slash.
    const std::vector<std::pair<std::string, juce::String>> cases{
        {oneEntry (ok), ""},
        {oneEntry (ok, "\"sampleRate\": 8000, "), ""},
        {oneEntry (ok, "\"sampleRate\": 192000, "), ""},
        {oneEntry (ok, "\"sampleRate\": 7999, "), kInvalid},
        {oneEntry (ok, "\"sampleRate\": 192001, "), kInvalid},
        {oneEntry (ok, "\"sampleRate\": \"fast\", "), kInvalid},
        {"{\"entries\": {}}", "Speech pack decode failed: cosyvoice_male_prompt_batch"},
        {oneEntry (ok + ", " + ok), kInvalid},
        {oneEntry ("5"), kInvalid},
        {oneEntry ("{\"key\": 4, \"file\": \"four.ogg\"}"), kInvalid},
        {oneEntry ("{\"key\": \"atom/4\", \"file\": 4}"), kInvalid},
        {oneEntry ("{\"file\": \"four.ogg\"}"), kInvalid},
        {oneEntry ("{\"key\": \"\", \"file\": \"four.ogg\"}"), kInvalid},
        {oneEntry ("{\"key\": \"" + std::string (512, 'k') + "\", \"file\": \"four.ogg\"}"), ""},
        {oneEntry ("{\"key\": \"" + std::string (513, 'k') + "\", \"file\": \"four.ogg\"}"), kInvalid},
        {oneEntry ("{\"key\": \"k\", \"file\": \"" + std::string (503, 'd') + "/four.ogg\"}"), ""},
        {oneEntry ("{\"key\": \"k\", \"file\": \"" + std::string (504, 'd') + "/four.ogg\"}"), kInvalid},
        {oneEntry ("{\"key\": \"k\", \"file\": \"\"}"), kInvalid},
        {oneEntry ("{\"key\": \"k\", \"file\": \"/four.ogg\"}"), kInvalid},
        {oneEntry ("{\"key\": \"k\", \"file\": \"\\\\four.ogg\"}"), kInvalid},
        {oneEntry ("{\"key\": \"k\", \"file\": \"a/../four.ogg\"}"), kInvalid},
        {oneEntry ("{\"key\": \"k\", \"file\": \"a\\\\..\\\\four.ogg\"}"), kInvalid},
        {oneEntry ("{\"key\": \"k\", \"file\": \"c:four.ogg\"}"), kInvalid},
        {oneEntry ("{\"key\": \"k\", \"file\": \"voices\\\\male\\\\four.ogg\"}"), ""},
        {oneEntry ("{\"key\": \"k\", \"file\": \"zz.ogg\"}"),
         "Missing speech file: cosyvoice_male_prompt_batch/zz.ogg"},
        {oneEntry ("{\"key\": \"k\", \"file\": \"four.ogg/\"}"), "Missing speech file: cosyvoice_male_prompt_batch/"},
    };
    // The manifest is cut to 120 characters in the failure output because some cases carry more
    // than 500 filler letters.
    for (const auto& [manifest, expected] : cases)
        EXPECT_EQ (loadMessage (manifest), expected) << manifest.substr (0, 120);
}

TEST (SpeechAssetLibrary, LoadReadsRateFilesAndTexts)
{
    SpeechAssetLibrary library;
    // No sampleRate is given, so 48000 is reported. The numeric text 4 is turned into the string
    // "4", a missing text becomes empty, and the backslash path is reduced to its file name.
    ASSERT_TRUE (library.loadVoicePackFrom (
        0, packFile (
               "{\"entries\": [{\"key\": \"a\", \"file\": \"x\\\\four.ogg\", \"text\": 4}, {\"key\": \"b\", \"file\": "
               "\"seven.wav\"}]}")));
    EXPECT_EQ (library.getSampleRate (), 48000.0);
    EXPECT_EQ (library.getSubPackName (), juce::String (kMale));
    ASSERT_EQ (library.getEntries ().size (), 2u);
    EXPECT_EQ (library.getEntries ().at ("a").fileName, "four.ogg");
    EXPECT_EQ (library.getEntries ().at ("a").text, "4");
    EXPECT_EQ (library.getEntries ().at ("b").text, "");

    // A second load on the same object replaces the first, and a fractional rate is kept without
    // rounding.
    ASSERT_TRUE (library.loadVoicePackFrom (
        0, packFile (oneEntry ("{\"key\": \"a\", \"file\": \"four.ogg\"}", "\"sampleRate\": 22050.5, "))));
    EXPECT_EQ (library.getSampleRate (), 22050.5);
}

TEST (SpeechAssetLibrary, LoadFailuresNameTheirCause)
{
    ScopedUiLanguage english (kEnglish);
    SpeechAssetLibrary library;
    // Voice 1 needs the female sub-pack, but this pack holds the male one, so the message names
    // what is missing.
    EXPECT_FALSE (library.loadVoicePackFrom (1, packFile (standardManifest ())));
    EXPECT_EQ (library.getLastError (),
               "Release speech.pak does not include \"cosyvoice_female_prompt_batch\"; please rebuild speech.pak.");
    EXPECT_FALSE (library.loadVoicePackFrom (0, freshTempFolder ().getChildFile ("none.pak")));
    EXPECT_EQ (library.getLastError (), "Speech pack file does not exist.");
    // The magic is right and the byte after it is 7, so the load gets as far as the version check
    // and reports that number.
    EXPECT_FALSE (library.loadVoicePackFrom (0, writeTempFile ({'Q', 'M', 'S', 'P', 7, 0, 1, 0})));
    EXPECT_EQ (library.getLastError (), "Speech pack version 7 is unsupported; rebuild speech.pak.");
    EXPECT_FALSE (library.isLoaded ());
    // With nothing loaded, a request returns nothing and replaces the earlier load error with its
    // own.
    EXPECT_EQ (library.getAtomAudio ("atom/concise/4", 48000.0), std::nullopt);
    EXPECT_EQ (library.getLastError (), "Speech library not loaded");

    // The same object loads normally after three failed attempts, so a failure leaves no lasting
    // state that blocks a later load.
    ASSERT_TRUE (library.loadVoicePackFrom (1, packFile (standardManifest (), standardEntries (), kFemale)));
    EXPECT_EQ (library.getSubPackName (), juce::String (kFemale));
}

TEST (SpeechAssetLibrary, AtomRequests)
{
    ScopedUiLanguage english (kEnglish);
    SpeechAssetLibrary library;
    ASSERT_TRUE (library.loadVoicePackFrom (0, packFile (standardManifest ())));

    // NaN compares false with both limits, so a check that merely looks for "too low" or "too
    // high" would let it through; the range test has to refuse it as well.
    for (const auto rate :
         {7999.0, 192001.0, std::numeric_limits<double>::quiet_NaN (), std::numeric_limits<double>::infinity ()})
    {
        EXPECT_FALSE (library.getAtomAudio ("atom/concise/4", rate).has_value ());
        EXPECT_EQ (library.getLastError (), "Unsupported speech sample rate.");
    }

    const auto four = library.getAtomAudio ("atom/concise/4", 48000.0);
    ASSERT_TRUE (four.has_value ());
    EXPECT_GT (four->getNumSamples (), 4000);
    const auto seven = library.getAtomAudio ("atom/military/7", 48000.0);
    ASSERT_TRUE (seven.has_value ());
    // 4410 samples at 44100 Hz last 0.1 s, which is 4800 samples at 48000 Hz.
    EXPECT_EQ (seven->getNumSamples (), 4800) << "44.1 kHz WAV resampled";

    // Messages for a missing asset name the requested key, those for a clip that fails to decode
    // name the sub-pack and file. "atom/military/44" must not be taken for the digit 4 and fall
    // back.
    const std::vector<std::pair<juce::String, juce::String>> failures{
        {"atom/concise/5", "Missing speech asset: atom/concise/5"},
        {"atom/military/44", "Missing speech asset: atom/military/44"},
        {"atom/long", "Cannot read: cosyvoice_male_prompt_batch/long.wav"},
        {"atom/bad", "Cannot read: cosyvoice_male_prompt_batch/bad.bin"},
    };
    for (const auto& [key, message] : failures)
    {
        EXPECT_FALSE (library.getAtomAudio (key, 48000.0).has_value ()) << key;
        EXPECT_EQ (library.getLastError (), message);
    }

    EXPECT_TRUE (library.getAtomAudio ("atom/concise/4", 48000.0).has_value ()) << "a failure leaves it usable";
    // A successful request does not clear the last error. This line therefore depends on
    // "atom/bad" being the final entry of the list above.
    EXPECT_EQ (library.getLastError (), "Cannot read: cosyvoice_male_prompt_batch/bad.bin");
}

TEST (SpeechAssetLibrary, MilitaryDigitsFallBackToConcise)
{
    ScopedUiLanguage english (kEnglish);
    SpeechAssetLibrary library;
    ASSERT_TRUE (library.loadVoicePackFrom (0, packFile (standardManifest ())));
    const auto concise = library.getAtomAudio ("atom/concise/4", 48000.0);
    // The pack has no military 4, so the concise clip is served instead. It is stored under the
    // requested key too, which gives two cache entries for one source clip.
    const auto military = library.getAtomAudio ("atom/military/4", 48000.0);
    ASSERT_TRUE (military.has_value ());
    EXPECT_EQ (military->getNumSamples (), concise->getNumSamples ());
    EXPECT_EQ (library.getDecodedClipCount (), 2u) << "cached under the military key too";

    const std::vector<std::pair<juce::String, juce::String>> fallbacks{
        {"atom/military/3", "atom/concise/3"},
        {"atom/military/4", "atom/concise/4"},
        {"atom/military/5", "atom/concise/5"},
        {"atom/military/6", "atom/concise/6"},
        {"atom/military/8", "atom/concise/8"},
        {"atom/military/7", ""},
        {"atom/military/0", ""},
        {"atom/military/44", ""},
        {"atom/en/military/4", ""},
        {"atom/military/", ""},
        {"atom/concise/4", ""},
    };
    for (const auto& [key, fallback] : fallbacks)
        EXPECT_EQ (SpeechAssetLibrary::fallbackAtomKey (key), fallback) << key;
}

TEST (SpeechAssetLibrary, DecodedClipCache)
{
    SpeechAssetLibrary library;
    ASSERT_TRUE (library.loadVoicePackFrom (0, packFile (standardManifest ())));
    const auto first = library.getAtomAudio ("atom/concise/4", 48000.0);
    // Same key and rate as before, so the cached clip is reused and the count stays at one.
    library.getAtomAudio ("atom/concise/4", 48000.0);
    EXPECT_EQ (library.getDecodedClipCount (), 1u);
    // Clips are mono floats, so the cost is four bytes per sample.
    EXPECT_EQ (library.getDecodedCacheBytes (), 4u * static_cast<std::size_t> (first->getNumSamples ()));
    // The rate is part of the cache key, so the same atom at 44100 Hz becomes a second entry. Its
    // length follows the rate ratio: 4800 samples would become 4410.
    const auto at441 = library.getAtomAudio ("atom/concise/4", 44100.0);
    EXPECT_EQ (library.getDecodedClipCount (), 2u);
    EXPECT_EQ (at441->getNumSamples (), std::llround (first->getNumSamples () * 44100.0 / 48000.0));
    EXPECT_EQ (SpeechAssetLibrary::cacheKeyFor ("atom/concise/4", 44100.0), "atom/concise/4@44100.00000000000000000");

    library.reset ();
    EXPECT_EQ (library.getDecodedClipCount (), 0u);
    EXPECT_EQ (library.getDecodedCacheBytes (), 0u);

    // 1048576 floats take 4 MiB, so fifteen clips fill 60 MiB. The library has just been reset,
    // which shows that caching works without a loaded pack.
    const juce::AudioBuffer<float> mebi (1, 1048576);
    for (int i = 0; i < 15; ++i)
        library.cacheDecodedClip ("clip" + std::to_string (i), mebi);
    EXPECT_EQ (library.getDecodedCacheBytes (), 60u * 1048576u);
    // Replacing a 4 MiB clip with ten samples takes its old size off the total before adding 40
    // bytes: 60 MiB becomes 56 MiB plus 40.
    library.cacheDecodedClip ("clip0", juce::AudioBuffer<float> (1, 10));
    EXPECT_EQ (library.getDecodedCacheBytes (), 56u * 1048576u + 40u) << "a replaced clip is charged once";
    library.cacheDecodedClip ("clip0", mebi);
    EXPECT_EQ (library.getDecodedCacheBytes (), 60u * 1048576u);

    // 8000000 bytes on top of 60 MiB would make 70914560, so the earlier clips are dropped
    // together and the new one remains alone.
    library.cacheDecodedClip ("big", juce::AudioBuffer<float> (1, 2000000));
    EXPECT_EQ (library.getDecodedClipCount (), 1u) << "the budget empties the whole cache first";
    EXPECT_EQ (library.getDecodedCacheBytes (), 8000000u);

    // 16777217 samples take 67108868 bytes, four more than 64 MiB. Such a clip is not stored, and
    // the existing cache is kept rather than emptied for it.
    library.cacheDecodedClip ("huge", juce::AudioBuffer<float> (1, 16777217));
    EXPECT_EQ (library.getDecodedClipCount (), 1u);
    EXPECT_EQ (library.getDecodedCacheBytes (), 8000000u);
}

TEST (SpeechAssetLibrary, IdentityChangesWithEveryResetAndLoad)
{
    SpeechAssetLibrary library;
    auto before = library.getContentIdentity ();
    ASSERT_NE (before, nullptr);
    library.reset ();
    EXPECT_NE (library.getContentIdentity (), before);
    before = library.getContentIdentity ();
    // A load that fails also changes the identity, so a holder of the old one can tell that the
    // content is no longer the same. The rate reads 48000 afterwards.
    library.loadVoicePackFrom (0, freshTempFolder ().getChildFile ("none.pak"));
    EXPECT_NE (library.getContentIdentity (), before);
    EXPECT_EQ (library.getSampleRate (), 48000.0);
}

TEST (SpeechAssetLibrary, VoiceListHasExactlyTheTwoBuiltInVoices)
{
    ScopedUiLanguage english (kEnglish);
    const auto onlyMale = packFile (standardManifest ());
    // This pack also holds two sub-packs that have names but no row in the voice list, so the list
    // must still stop at two.
    auto allFour = std::vector<FixtureSubPack> ();
    for (const auto* name : {"cosyvoice_male_prompt_batch", "cosyvoice_female_prompt_batch",
                             "cosyvoice_vantrel_prompt_batch", "cosyvoice_toven_prompt_batch"})
        allFour.push_back ({name, standardManifest (), standardEntries (), std::nullopt});

    struct Case
    {
        const char* name;
        juce::File pack;
        bool maleInstalled, femaleInstalled;
    };
    // A missing or unreadable pack still yields both rows, marked as not installed, instead of an
    // empty list or an error.
    for (const auto& c :
         {Case{"male only", onlyMale, true, false}, Case{"all four", writeTempFile (packOf (allFour)), true, true},
          Case{"missing", freshTempFolder ().getChildFile ("speech.pak"), false, false},
          Case{"broken", writeTempFile ({'Q', 'M', 'S', 'P', 2, 0, 0, 0}), false, false}})
    {
        SCOPED_TRACE (c.name);
        const auto rows = SpeechAssetLibrary::listVoicePacksFrom (c.pack);
        ASSERT_EQ (rows.size (), 2u);
        EXPECT_EQ (rows[0].pack, 0);
        EXPECT_EQ (rows[0].displayName, textVoiceDisplayName (0));
        EXPECT_EQ (rows[0].subPackName, "cosyvoice_male_prompt_batch");
        EXPECT_EQ (rows[0].installed, c.maleInstalled);
        EXPECT_EQ (rows[1].pack, 1);
        EXPECT_EQ (rows[1].displayName, "Female");
        EXPECT_EQ (rows[1].subPackName, "cosyvoice_female_prompt_batch");
        EXPECT_EQ (rows[1].installed, c.femaleInstalled);
    }

    // Voices 2 and 3 resolve to names although they are not listed. Numbers outside 0 to 3, such
    // as 4 and -1, fall back to the male sub-pack.
    const std::vector<std::pair<int, juce::String>> names{
        {0, "cosyvoice_male_prompt_batch"},    {1, "cosyvoice_female_prompt_batch"},
        {2, "cosyvoice_vantrel_prompt_batch"}, {3, "cosyvoice_toven_prompt_batch"},
        {4, "cosyvoice_male_prompt_batch"},    {-1, "cosyvoice_male_prompt_batch"},
    };
    for (const auto& [voice, name] : names)
        EXPECT_EQ (SpeechAssetLibrary::subPackNameFor (voice), name) << voice;
}
} // namespace
} // namespace quillbeat
