/*
 * Checks that the length of a spoken cue can be found without building its audio, and that it
 * equals the sample count of the assembled clip. A cue is a list of atoms; its length is the sum
 * of their prepared clips plus a pause between them that depends on the rate step. The tests
 * measure through a render context, which keeps clips between calls, and without one, and compare
 * error texts as well as lengths. They also cover cancellation, size bounds and separate threads
 * with a library each.
 */
#include "speech/CueLengthMeasure.h"

#include "common/UiTexts.h"
#include "speech/CueClipAssembly.h"
#include "speech/SpeechPackPath.h"
#include "timeline/SpeechAtomIds.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quillbeat
{
namespace
{
// Fills in only the text and the atoms. The text serves to name the cue in failure messages, while
// the atoms decide the length.
CueEvent cueOf (std::vector<juce::String> atoms, const juce::String& text = "cue")
{
    CueEvent cue;
    cue.spokenText = text;
    cue.atomIds = std::move (atoms);
    return cue;
}

// The cues a song plans: bar numbers in every reading, meters and tempo previews, both languages.
std::vector<CueEvent> plannedCues ()
{
    // The 60 bar numbers are 1 to 40 and 20 larger ones with zeros, repeated digits or up to five
    // digits. With five readings each they give 300 cues; ten meters and two tempo changes in two
    // languages add 24, for 324 in all.
    std::vector<int32_t> bars;
    for (int32_t n = 1; n <= 40; ++n)
        bars.push_back (n);
    for (int32_t n :
         {55, 66, 70, 99, 100, 101, 110, 111, 115, 120, 200, 222, 305, 999, 1000, 1001, 1111, 2024, 9999, 12345})
        bars.push_back (n);

    std::vector<CueEvent> cues;
    const auto zh = AnnouncementLanguage::chinese;
    const auto en = AnnouncementLanguage::english;
    for (auto n : bars)
    {
        // Chinese concise numbers are taken with both values of the last flag, since each may
        // produce a different list of atoms.
        cues.push_back (cueOf (barNumberAtoms (n, BarReadingMode::concise, zh, true), juce::String (n)));
        cues.push_back (cueOf (barNumberAtoms (n, BarReadingMode::concise, zh, false), juce::String (n)));
        cues.push_back (cueOf (barNumberAtoms (n, BarReadingMode::military, zh, false), juce::String (n)));
        cues.push_back (cueOf (barNumberAtoms (n, BarReadingMode::concise, en, false), juce::String (n)));
        cues.push_back (cueOf (barNumberAtoms (n, BarReadingMode::military, en, false), juce::String (n)));
    }
    for (auto [num, den] :
         {std::pair{2, 4}, {3, 4}, {4, 4}, {5, 8}, {6, 8}, {7, 8}, {12, 8}, {9, 16}, {10, 4}, {15, 16}})
        for (auto language : {zh, en})
            cues.push_back (
                cueOf (timeSigPhraseAtoms (num, den, language), juce::String (num) + "/" + juce::String (den)));
    for (auto language : {zh, en})
    {
        cues.push_back (cueOf (tempoPhraseAtoms (120.0, 140.0, language), "faster"));
        cues.push_back (cueOf (tempoPhraseAtoms (120.0, 90.0, language), "slower"));
    }
    return cues;
}

class CueLengthMeasureTests : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // If the pack does not load, this fatal failure stops the test before its body runs.
        ASSERT_TRUE (library.loadVoicePackFrom (0, speechPackPath ())) << library.getLastError ();
    }

    SpeechAssetLibrary library;
};

// The defaulted comparison covers both members, so two runs agree only if lengths and error texts
// match.
struct Outcome
{
    int64_t length;
    juce::String error;
    bool operator== (const Outcome&) const = default;
};

// Uses one context for all cues, so later cues can meet clips kept from earlier ones. Each cue
// adds seven outcomes, for steps -1 to 5, in a fixed order that lets whole lists be compared.
std::vector<Outcome> measureAll (SpeechAssetLibrary& library, double rate, const std::vector<CueEvent>& cues)
{
    auto context = createCueRenderContext (&library, rate);
    std::vector<Outcome> outcomes;
    for (const auto& cue : cues)
        for (int32_t step = -1; step <= 5; ++step)
        {
            juce::String error;
            const auto length = measureCueAudioLength (*context, cue, step, error, {}, nullptr);
            outcomes.push_back ({length, error});
        }
    return outcomes;
}
} // namespace

// Compares lengths reached in different orders: measured then assembled, assembled then measured,
// and measured without a context. What a context already holds must not change any result.
TEST_F (CueLengthMeasureTests, MeasuredLengthEqualsAssembledLengthForPlannedCuesAtEveryRateStep)
{
    const auto cues = plannedCues ();
    for (double rate : {44100.0, 48000.0})
    {
        // One context measures before it assembles, as the renderer does; a second one assembles first.
        auto measuresFirst = createCueRenderContext (&library, rate);
        auto assemblesFirst = createCueRenderContext (&library, rate);
        int voiced = 0;
        // Step 9 lies beyond the range of -1 to 5 used elsewhere; measuring and assembling must
        // treat it alike too.
        for (const auto& cue : cues)
            for (int32_t step : {-1, 0, 1, 2, 3, 4, 5, 9})
            {
                juce::String measureError, assembleError, otherError, bareError;
                const auto measured = measureCueAudioLength (*measuresFirst, cue, step, measureError, {}, nullptr);
                const auto assembled =
                    assembleCueAudioInContext (*measuresFirst, cue, step, assembleError, {}, nullptr);
                // The second context has to assemble before it measures, or it would only repeat
                // the order of the first.
                const auto warm = assembleCueAudioInContext (*assemblesFirst, cue, step, otherError, {}, nullptr);
                const auto warmMeasured = measureCueAudioLength (*assemblesFirst, cue, step, otherError, {}, nullptr);
                const auto bare = measureCueSpeechLength (cue, library, rate, step, bareError);

                const auto where = cue.spokenText + " step " + juce::String (step) + " at " + juce::String (rate);
                // Fatal checks stop at the first mismatch, which the text in where identifies, so
                // one fault does not produce thousands of failures.
                ASSERT_EQ (measured, assembled.getNumSamples ()) << where;
                ASSERT_EQ (warmMeasured, warm.getNumSamples ()) << where;
                ASSERT_EQ (bare, assembled.getNumSamples ()) << where;
                ASSERT_EQ (measureError, assembleError) << where;
                ASSERT_EQ (bareError, assembleError) << where;
                voiced += measured > 0 ? 1 : 0;
            }
        // The real pack voices every planned cue.
        EXPECT_EQ (voiced, (int)cues.size () * 8) << rate;
    }
}

TEST_F (CueLengthMeasureTests, RateStepChangesOnlyThePauseBetweenAtoms)
{
    constexpr double rate = 48000.0;
    const auto cue = cueOf ({"atom/en/concise/1", "atom/en/concise/2"});
    juce::String error;
    int64_t atoms = 0;
    // Adds up the prepared clips at the target rate, since these are the samples that end up in
    // the cue.
    for (const auto& atom : cue.atomIds)
        atoms += getPreparedAtomClip (atom, library, rate, error, "", nullptr).getNumSamples ();
    ASSERT_GT (atoms, 0) << error;

    // For atoms of 10,000 and 12,000 samples these would be 24,640, 23,920 ... 22,192.
    const int64_t gaps[] = {2640, 2640, 1920, 1344, 864, 480, 192};
    auto context = createCueRenderContext (&library, rate);
    for (int32_t step = -1; step <= 5; ++step)
    {
        EXPECT_EQ (measureCueAudioLength (*context, cue, step, error, {}, nullptr), atoms + gaps[step + 1]) << step;
        EXPECT_EQ (measureCueSpeechLength (cue, library, rate, step, error), atoms + gaps[step + 1]) << step;
    }
}

TEST_F (CueLengthMeasureTests, NoAudioCancellationAndLimits)
{
    constexpr double rate = 48000.0;
    const auto cue = cueOf ({"atom/en/concise/3", "atom/en/concise/4"});
    auto context = createCueRenderContext (&library, rate);
    juce::String error;
    const auto natural = measureCueAudioLength (*context, cue, -1, error, {}, nullptr);
    ASSERT_GT (natural, 0) << error;
    const auto gap = cueGapSamples (rate, -1);

    auto disabled = cue;
    disabled.enabled = false;
    // With atoms of 22,000 samples and a pause of 2,640 the natural length is 24,640. The bounds
    // are then 24,639, which the atoms alone still meet, and 21,999, which they already exceed.
    // Each case has its own message.
    CueRenderLimits gapsTooLong, atomsTooLong;
    gapsTooLong.maxClipSamples = natural - 1;
    atomsTooLong.maxClipSamples = natural - gap - 1;

    struct Case
    {
        const char* name;
        CueEvent cue;
        std::function<bool ()> cancel;
        const CueRenderLimits* limits;
        int64_t expectedLength;
        juce::String expectedError;
    };
    const Case cases[] = {
        {"disabled", disabled, {}, nullptr, 0, ""},
        {"no atoms", cueOf ({}), {}, nullptr, 0, ""},
        {"cancelled", cue, [] { return true; }, nullptr, 0, ""},
        {"missing atom",
         cueOf ({"atom/en/concise/3", "atom/none/y"}),
         {},
         nullptr,
         0,
         textMissingSpeechAsset ("atom/none/y")},
        {"gaps exceed the bound", cue, {}, &gapsTooLong, 0, kCueAudioAndGapsLimitMessage},
        {"atoms exceed the bound", cue, {}, &atomsTooLong, 0, kCueAudioLimitMessage},
        {"within the bound", cue, {}, nullptr, natural, ""},
    };
    for (const auto& c : cases)
    {
        // The leftover text shows that every call sets the error anew. A disabled, empty or
        // cancelled cue returns 0 with no error, so a length of 0 alone does not mean failure.
        error = "stale";
        // The context has already measured this cue, so the cancelled and bounded cases show that
        // both checks still apply on a repeated call.
        EXPECT_EQ (measureCueAudioLength (*context, c.cue, -1, error, c.cancel, c.limits), c.expectedLength) << c.name;
        EXPECT_EQ (error, c.expectedError) << c.name;
    }

    // Without a context there are no limits: the same cue measures its full length.
    error = "stale";
    EXPECT_EQ (measureCueSpeechLength (cue, library, rate, -1, error), natural);
    EXPECT_TRUE (error.isEmpty ());
    EXPECT_EQ (measureCueSpeechLength (disabled, library, rate, -1, error), 0);
    EXPECT_TRUE (error.isEmpty ());
}

// Each thread has its own library, context and result list, and the threads share only the cue
// list, which they just read. Equal results show that the operations do not disturb each other.
TEST (CueLengthMeasureThreadTests, OperationsOnTheirOwnThreadsAgree)
{
    const auto cues = plannedCues ();
    std::vector<Outcome> results[3];
    auto run = [&cues] (std::vector<Outcome>& into)
    {
        SpeechAssetLibrary library;
        // If the pack does not load, the list stays empty, and the size check or the comparisons
        // after the joins then fail.
        if (library.loadVoicePackFrom (0, speechPackPath ()))
            into = measureAll (library, 48000.0, cues);
    };

    // std::thread copies its arguments, so std::ref is needed for the results to reach the test's
    // own lists.
    std::thread first (run, std::ref (results[0]));
    std::thread second (run, std::ref (results[1]));
    run (results[2]);
    // Both joins come before the first assertion, because a fatal one returns at once and
    // destroying a joinable thread ends the program.
    first.join ();
    second.join ();

    ASSERT_EQ (results[2].size (), cues.size () * 7);
    EXPECT_TRUE (results[0] == results[2]);
    EXPECT_TRUE (results[1] == results[2]);
}

} // namespace quillbeat
