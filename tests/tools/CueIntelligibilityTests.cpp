// English cue tracks rendered by quillbeat-render and heard by PocketSphinx: every emitted cue, cut out by
// the report's interval, must be understood. The same phrases spoken by the pack's synthesiser directly
// tell a shortfall of the voice from one of the stretch.
#include "support/HeardSongs.h"
#include "support/SynthesisedPhrases.h"
#include "timeline/CueStretchRatios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <iostream>
#include <map>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Measured on the bar words of a rate step, and in limitedByTheStretch also on the synthesiser's
// own bar phrases, to decide whether the voice is clear enough.
constexpr double kBarThresholdPercent = 95.0;
// Covers every cue that is not a bar, since the tallies put all other kinds into previews.
constexpr double kPreviewThresholdPercent = 90.0;
// A rate step whose bar cues miss the threshold although the voice's own unstretched phrases clear it, and
// whose cues the layout compressed beyond the automatic step's ceiling, is limited by the stretch rather
// than the voice: it is named with its ratio and held to this floor instead. Festival's HTS voice sits
// there (93-97 % of its bar words at ratio 3.0, 96-98 % unstretched); the floor catches a fall back to
// where it stood before its fricatives were held and its weak sounds lifted (86-90 %).
constexpr double kStretchLimitedBarFloorPercent = 91.0;
// The order matters at the front: the first step is awaited before the others, and its phrases are
// the ones spoken directly for comparison. The values -1 and 5 are the ends of the range the
// render tool accepts.
const int kRateSteps[] = {-1, 0, 3, 5};

// Also used for the synthesiser's own phrases; there only bars and previews are filled and the
// other fields keep their defaults.
struct StepResult
{
    int rateStep = 0;
    WordTally bars, previews;
    WordTally barsWithinComfort; // bar cues stretched at most to the automatic step's ceiling
    std::vector<HeardCue> cues;
    // Taken over bar cues only. It stays at 1.0, meaning unstretched, when there were none.
    double medianRatio = 1.0;
};

// Stretched at most as far as the automatic rate step accepts.
bool withinTheAutomaticCeiling (double ratio)
{
    // The small tolerance keeps a ratio that lies above the ceiling by mere rounding error on the
    // accepted side.
    return ratio <= CueLayoutLimits{}.preferredMaxRatio + 1.0e-9;
}

// Hears the songs at one rate step into a single cue list, then sorts the words into tallies. On
// the first error it returns early with the tallies still empty, so a caller must look at error
// before it uses any percentage.
StepResult hearStep (const juce::String& voice, BarReadingMode reading, int rateStep, juce::String& error)
{
    StepResult result;
    result.rateStep = rateStep;
    // The assignment sits in the if's own initialiser, so error holds the result of the latest
    // song and is empty once the last one has been heard.
    for (const auto& song : intelligibilitySongs ())
        if (error = hearRenderedSong (song, voice, reading, rateStep, result.cues); error.isNotEmpty ())
            return result;

    std::vector<double> ratios;
    for (const auto& cue : result.cues)
    {
        (cue.kind == CueKind::Bar ? result.bars : result.previews).add (cue.expected, cue.heard);
        // Such a cue has already been counted in bars, so this tally is a part of that one and the
        // two must not be added up.
        if (cue.kind == CueKind::Bar && withinTheAutomaticCeiling (cue.stretchRatio))
            result.barsWithinComfort.add (cue.expected, cue.heard);
        if (cue.kind == CueKind::Bar)
            ratios.push_back (cue.stretchRatio);
    }
    std::sort (ratios.begin (), ratios.end ());
    // For an even number of ratios this takes the upper of the two middle ones: 1.0, 2.0, 3.0, 3.0
    // gives index 2 and so 3.0. An empty list has no element to read.
    if (!ratios.empty ())
        result.medianRatio = ratios[ratios.size () / 2];
    return result;
}

// The step, its accuracy and the stretch of the cues it misheard, so a shortfall shows whether the
// voice or the stretch limits it.
juce::String describe (const StepResult& result, CueKind kind)
{
    // The map sorts its bands as text, so digits come first and "up to 1.5" is listed last.
    std::map<juce::String, int> byRatio;
    juce::StringArray examples;
    for (const auto& cue : result.cues)
    {
        // Kinds are compared only as bar or not bar. Passing CueKind::Tempo therefore describes
        // all the cues counted in previews. Cues without word errors are left out.
        if ((cue.kind == CueKind::Bar) != (kind == CueKind::Bar) || wordErrors (cue.expected, cue.heard) == 0)
            continue;
        // Upper limits belong to the lower band: 1.5 is "up to 1.5" and 2.2 is "1.5-2.2". From
        // 2.99 on a cue counts as "3.0", so 2.995 does not land in "2.2-3.0".
        const auto band = cue.stretchRatio <= 1.5   ? "up to 1.5"
                          : cue.stretchRatio <= 2.2 ? "1.5-2.2"
                          : cue.stretchRatio < 2.99 ? "2.2-3.0"
                                                    : "3.0";
        ++byRatio[band];
        // The bands count every misheard cue, but only the first eight are quoted, which keeps a
        // failure message readable.
        if (examples.size () < 8)
            examples.add ("bar " + juce::String (cue.bar) + " \"" + cue.expected.joinIntoString (" ") + "\" heard \"" +
                          cue.heard.joinIntoString (" ") + "\" at ratio " + juce::String (cue.stretchRatio, 2));
    }
    juce::String bands;
    for (const auto& [band, count] : byRatio)
        bands << count << " at ratio " << band << "; ";
    return "rate step " + juce::String (result.rateStep) + ", median bar ratio " +
           juce::String (result.medianRatio, 2) + ": misheard " + bands + examples.joinIntoString (", ");
}

juce::String caseName (const char* voice, BarReadingMode reading)
{
    return juce::String (voice) + (reading == BarReadingMode::military ? " military" : " concise");
}

// The step's phrases in the voice's own words, unstretched: bars and previews as the recogniser heard them.
std::pair<StepResult, juce::String> hearSynthesiser (const char* voice, BarReadingMode reading,
                                                     std::vector<HeardCue> phrases)
{
    // phrases is a copy, so the words heard here do not replace those in the rate step's own cues.
    // The tallies are filled even when an error comes back, so the caller has to check the
    // returned string first.
    auto error = hearSpokenDirectly (voice, reading, phrases);
    StepResult result;
    for (const auto& phrase : phrases)
        (phrase.kind == CueKind::Bar ? result.bars : result.previews).add (phrase.expected, phrase.heard);
    return {result, error};
}

// Both conditions must hold. A voice that is misheard even unstretched has itself to blame, and a
// step whose median bar ratio is within the ceiling was not compressed enough to excuse a
// shortfall. The median is used, so a few strongly stretched bars do not excuse a whole step.
bool limitedByTheStretch (const StepResult& step, const StepResult& synthesiser)
{
    return synthesiser.bars.percent () >= kBarThresholdPercent && !withinTheAutomaticCeiling (step.medianRatio);
}

// At 95 % or more a step passes silently. Below that it fails, unless the stretch is the limit;
// then it is reported and held to the lower floor. For example, 93 % at median ratio 3.0 passes
// with a note if the synthesiser's own bars reach 97 %, but fails if they reach 94 %.
void expectBarsUnderstood (const juce::String& name, const StepResult& step, const StepResult& synthesiser)
{
    if (step.bars.percent () >= kBarThresholdPercent)
        return;
    if (!limitedByTheStretch (step, synthesiser))
    {
        ADD_FAILURE () << name << " bars " << step.bars.percent () << " % < " << kBarThresholdPercent << " %, "
                       << describe (step, CueKind::Bar);
        return;
    }
    // The note is printed before the floor is checked, so it appears whether that check passes or
    // not. The recorded property has the rate step in its key, because a second value under the
    // same key would replace the first.
    std::cout << "  " << name << " rate step " << step.rateStep << " is limited by the stretch, not the voice: bars "
              << juce::String (step.bars.percent (), 1) << " % at median bar ratio "
              << juce::String (step.medianRatio, 2) << ", the synthesiser's own "
              << juce::String (synthesiser.bars.percent (), 1) << " %; " << describe (step, CueKind::Bar) << std::endl;
    ::testing::Test::RecordProperty (("stretch_limited_step_" + juce::String (step.rateStep)).toStdString (),
                                     juce::String (step.medianRatio, 2).toStdString ());
    EXPECT_GE (step.bars.percent (), kStretchLimitedBarFloorPercent) << name << " " << describe (step, CueKind::Bar);
}

TEST (CueRecognition, AShortfallIsTheStretchsOnlyForAClearVoiceCompressedBeyondTheCeiling)
{
    struct Case
    {
        const char* name;
        double stepMedianRatio;
        juce::StringArray synthesiserHeard;
        bool limited;
    };
    const Case cases[] = {
        {"clear voice, compressed three times", 3.0, {"one", "two", "three", "four"}, true},
        {"clear voice, within the automatic ceiling", 2.2, {"one", "two", "three", "four"}, false},
        {"voice itself misheard", 3.0, {"one", "two", "three", "eight"}, false},
    };
    // With four words said, one misheard word is far more than the 5 % the threshold allows, so
    // the third case counts as an unclear voice. The second case shows that 2.2 still lies within
    // the automatic ceiling.
    const juce::StringArray said{"one", "two", "three", "four"};
    for (const auto& c : cases)
    {
        StepResult step, synthesiser;
        step.medianRatio = c.stepMedianRatio;
        synthesiser.bars.add (said, c.synthesiserHeard);
        EXPECT_EQ (limitedByTheStretch (step, synthesiser), c.limited) << c.name;
    }
}

TEST (CueRecognition, WordErrorsCountSubstitutionsDeletionsAndInsertions)
{
    struct Case
    {
        const char* name;
        juce::StringArray expected, heard;
        int errors;
    };
    // Extra words count as errors too, so there can be more errors than expected words: "six"
    // heard as "two slow" is one substitution and one insertion, 2 errors for 1 word.
    const Case cases[] = {
        {"same words", {"one", "two"}, {"one", "two"}, 0},
        {"one substituted", {"one", "two"}, {"one", "ten"}, 1},
        {"one deleted", {"one", "two", "three"}, {"one", "three"}, 1},
        {"one inserted", {"one", "four"}, {"one", "eight", "four"}, 1},
        {"nothing heard", {"one", "two"}, {}, 2},
        {"all wrong and longer", {"six"}, {"two", "slow"}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ (wordErrors (c.expected, c.heard), c.errors) << c.name;
}

TEST (CueRecognition, ResamplingKeepsTheSpeechBandAndDropsWhatWouldFold)
{
    constexpr double rate = 48000.0;
    // Resamples one second of a sine of amplitude 1 from 48 kHz to 16 kHz, 48000 samples to 16000,
    // and returns its RMS level. A tone that passes unchanged keeps the sine's level, the square
    // root of 0.5 or about 0.707.
    const auto rmsAt16k = [] (double hz)
    {
        std::vector<float> tone (48000);
        for (size_t i = 0; i < tone.size (); ++i)
            tone[i] = static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
        const auto out = resampleForRecogniser (tone.data (), static_cast<int> (tone.size ()), rate);
        EXPECT_EQ (out.size (), 16000u);
        double sum = 0.0;
        for (size_t i = 1000; i + 1000 < out.size (); ++i) // away from the edges
            sum += static_cast<double> (out[i]) * static_cast<double> (out[i]);
        return std::sqrt (sum / static_cast<double> (out.size () - 2000));
    };
    // 16 kHz audio carries frequencies up to 8 kHz. The 6 kHz tone lies nearer to that limit,
    // where the filter has to fall off, and gets the wider tolerance.
    EXPECT_NEAR (rmsAt16k (1000.0), std::sqrt (0.5), 0.01);
    EXPECT_NEAR (rmsAt16k (6000.0), std::sqrt (0.5), 0.02);
    EXPECT_LT (rmsAt16k (12000.0), 0.001); // would fold to 4 kHz
}

struct VoiceCase
{
    const char* voice;
    BarReadingMode reading;
};

class CueIntelligibility : public ::testing::TestWithParam<VoiceCase>
{
};

TEST_P (CueIntelligibility, EveryRateStepIsUnderstood)
{
    const auto [voice, reading] = GetParam ();
    const auto name = caseName (voice, reading);
    // A future from std::async waits for its thread when it is destroyed. A failed ASSERT below
    // can therefore return early without leaving a step running after the test.
    std::vector<std::future<std::pair<StepResult, juce::String>>> steps;
    for (const auto step : kRateSteps)
        steps.push_back (std::async (std::launch::async,
                                     [voice, reading, step]
                                     {
                                         // Each thread fills an error string of its own and hands
                                         // it back with the result, so the parallel steps share
                                         // neither.
                                         juce::String error;
                                         auto result = hearStep (voice, reading, step, error);
                                         return std::make_pair (std::move (result), error);
                                     }));

    // The first step's phrases, spoken directly while the other steps are heard.
    std::vector<std::pair<StepResult, juce::String>> results{steps.front ().get ()};
    // Checked before its cues are used, because a step that failed has an incomplete list of them.
    ASSERT_TRUE (results.front ().second.isEmpty ()) << results.front ().second;
    auto synthesised = std::async (std::launch::async, hearSynthesiser, voice, reading, results.front ().first.cues);
    // Results are fetched in the order of kRateSteps, whichever step ends first, so the report
    // lines keep that order.
    for (size_t i = 1; i < steps.size (); ++i)
        results.push_back (steps[i].get ());
    const auto [synthesiser, synthesiserError] = synthesised.get ();
    ASSERT_TRUE (synthesiserError.isEmpty ()) << synthesiserError;
    std::cout << "  " << name << ", the synthesiser's own phrases: bars "
              << juce::String (synthesiser.bars.percent (), 1) << " % of " << synthesiser.bars.words
              << " words, tempo and meter " << juce::String (synthesiser.previews.percent (), 1) << " % of "
              << synthesiser.previews.words << " words" << std::endl;
    for (const auto& [result, error] : results)
    {
        ASSERT_TRUE (error.isEmpty ()) << error;
        std::cout << "  " << name << " rate step " << result.rateStep << ": bars "
                  << juce::String (result.bars.percent (), 1) << " % of " << result.bars.words
                  << " words, tempo and meter " << juce::String (result.previews.percent (), 1) << " % of "
                  << result.previews.words << " words, median bar ratio " << juce::String (result.medianRatio, 2)
                  << "; bars up to ratio " << juce::String (CueLayoutLimits{}.preferredMaxRatio, 1) << " "
                  << juce::String (result.barsWithinComfort.percent (), 1) << " % of " << result.barsWithinComfort.words
                  << " words" << std::endl;
        expectBarsUnderstood (name, result, synthesiser);
        // Tempo and meter cues get no allowance for the stretch: below 90 % they fail at any
        // ratio.
        EXPECT_GE (result.previews.percent (), kPreviewThresholdPercent)
            << name << " " << describe (result, CueKind::Tempo);
    }
}

INSTANTIATE_TEST_SUITE_P (EnglishVoices, CueIntelligibility,
                          ::testing::Values (VoiceCase{"male", BarReadingMode::concise},
                                             VoiceCase{"male", BarReadingMode::military},
                                             VoiceCase{"female", BarReadingMode::concise},
                                             VoiceCase{"female", BarReadingMode::military}),
                          [] (const auto& test) {
                              // GoogleTest allows only letters, digits and underscores in these
                              // names, so this joins the words without the space that caseName
                              // puts between them: "maleMilitary".
                              return std::string (test.param.voice) +
                                     (test.param.reading == BarReadingMode::military ? "Military" : "Concise");
                          });
} // namespace
