// The speech pack the build makes: every atom the cue planning can ask for is in both voices.
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "timeline/SpeechAtomIds.h"

#include <gtest/gtest.h>

#include <set>

namespace quillbeat
{
namespace
{
// These bounds fix how much is planned: 9999 bar numbers, and 255 times 64, or 16320, time
// signatures for each language.
constexpr int kLastBar = 9999;
constexpr int kMaxNumerator = 255;
constexpr int kMaxDenominator = 64;
constexpr double kMaxAtomSeconds = 3.0;

// A cue's ids, and the position-marked forms the renderer asks for first.
void collect (std::set<juce::String>& ids, const AtomIdList& cue)
{
    // Positions count from 0 and are passed with the cue's full length. An empty positional id
    // means there is no marked form at that place, so just the plain id is kept.
    const auto count = static_cast<int32_t> (cue.size ());
    for (int32_t i = 0; i < count; ++i)
    {
        ids.insert (cue[static_cast<std::size_t> (i)]);
        if (const auto positional = positionalDigitAtom (cue[static_cast<std::size_t> (i)], i, count);
            positional.isNotEmpty ())
            ids.insert (positional);
    }
}

// Runs the real planning functions over their inputs and lets the set drop repeats, so thousands
// of cues shrink to the distinct ids they share. One bar gives two modes times two cardinal
// settings, or four cues per language.
std::set<juce::String> everyPlannableAtom ()
{
    std::set<juce::String> ids;
    for (const auto language : {AnnouncementLanguage::chinese, AnnouncementLanguage::english})
    {
        for (int32_t bar = 1; bar <= kLastBar; ++bar)
            for (const auto mode : {BarReadingMode::concise, BarReadingMode::military})
                for (const bool cardinal : {false, true})
                    collect (ids, barNumberAtoms (bar, mode, language, cardinal));
        for (int32_t num = 1; num <= kMaxNumerator; ++num)
            for (int32_t den = 1; den <= kMaxDenominator; ++den)
                collect (ids, timeSigPhraseAtoms (num, den, language));
        // A rise and a fall are both planned, so neither direction of a tempo change is left out.
        collect (ids, tempoPhraseAtoms (100.0, 140.0, language));
        collect (ids, tempoPhraseAtoms (140.0, 100.0, language));
    }
    return ids;
}

TEST (SpeechPackContent, BothVoicesAreInstalled)
{
    ASSERT_TRUE (speechPackPath ().existsAsFile ()) << speechPackPath ().getFullPathName ();
    const auto rows = SpeechAssetLibrary::listVoicePacks ();
    // This must end the test on a mismatch, because the next lines index rows 0 and 1.
    ASSERT_EQ (rows.size (), 2u);
    EXPECT_TRUE (rows[0].installed);
    EXPECT_TRUE (rows[1].installed);
}

TEST (SpeechPackContent, EveryPlannableAtomResolvesInBothVoices)
{
    const auto ids = everyPlannableAtom ();
    const auto listed = listSpeechAtomIds ();
    // Without a floor, planning that returned next to nothing would let the loops below pass after
    // checking very little.
    ASSERT_GT (ids.size (), 500u);

    for (const int32_t voice : {0, 1})
    {
        SCOPED_TRACE (voice);
        // A new library for each voice keeps clips loaded for voice 0 from answering for voice 1.
        SpeechAssetLibrary library;
        ASSERT_TRUE (library.loadVoicePack (voice)) << library.getLastError ();
        // This looks up keys alone; the loop after it decodes the planned ids and measures their
        // sound.
        for (const auto& id : listed)
            EXPECT_TRUE (library.getEntries ().count (id.toStdString ()) != 0) << "listed but not recorded: " << id;

        for (const auto& id : ids)
        {
            const auto clip = library.getAtomAudio (id, 48000.0);
            ASSERT_TRUE (clip.has_value ()) << id << ": " << library.getLastError ();
            const auto peak = clip->getMagnitude (0, 0, clip->getNumSamples ());
            EXPECT_GT (peak, 0.1f) << id;
            EXPECT_LT (peak, 1.0f) << id;
            // The limit works out as 3.0 times 48000, or 144000 samples, at the rate requested
            // above.
            EXPECT_LT (clip->getNumSamples (), kMaxAtomSeconds * 48000.0) << id;
        }
    }
}

TEST (SpeechPackContent, EveryRecordedClipDecodesAtACommonRate)
{
    for (const int32_t voice : {0, 1})
    {
        SpeechAssetLibrary library;
        ASSERT_TRUE (library.loadVoicePack (voice)) << library.getLastError ();
        EXPECT_EQ (library.getSampleRate (), 48000.0);
        for (const auto& [key, entry] : library.getEntries ())
        {
            // The requested rate differs from the 48000 checked above, so a clip must also be
            // available at a rate other than the pack's own.
            ASSERT_TRUE (library.getAtomAudio (juce::String (key), 44100.0).has_value ()) << key;
            EXPECT_FALSE (entry.text.isEmpty ()) << key;
        }
    }
}
} // namespace
} // namespace quillbeat
