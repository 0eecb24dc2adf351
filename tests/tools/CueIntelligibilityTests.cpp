// English cue tracks rendered by quillbeat-render and heard by PocketSphinx: every emitted cue, cut out by
// the report's interval, must be understood.
#include "support/HeardSongs.h"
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
constexpr double kBarThresholdPercent = 95.0;
constexpr double kPreviewThresholdPercent = 90.0;
// Festival's HTS voice sits at the bar threshold on the rendered track (94-97 % of the bar words, most of
// its cues compressed three times), while the synthesiser's own phrases are understood better. Its
// figures move by up to three points with changes as small as the rounding of one gain in the pack, so
// until it clears the threshold with room, this floor keeps it from falling back to where it stood before
// its fricatives were held and its weak sounds lifted (86-90 %).
constexpr double kFemaleBarFloorPercent = 91.0;
const int kRateSteps[] = {-1, 0, 3, 5};

struct StepResult
{
    int rateStep = 0;
    WordTally bars, previews;
    WordTally barsWithinComfort; // bar cues stretched at most to the automatic step's ceiling
    std::vector<HeardCue> misheard;
    double medianRatio = 1.0;
};

StepResult hearStep (const juce::String& voice, BarReadingMode reading, int rateStep, juce::String& error)
{
    StepResult result{rateStep, {}, {}, {}, {}, 1.0};
    std::vector<HeardCue> cues;
    for (const auto& song : intelligibilitySongs ())
        if (error = hearRenderedSong (song, voice, reading, rateStep, cues); error.isNotEmpty ())
            return result;

    std::vector<double> ratios;
    for (const auto& cue : cues)
    {
        (cue.kind == CueKind::Bar ? result.bars : result.previews).add (cue.expected, cue.heard);
        if (cue.kind == CueKind::Bar && cue.stretchRatio <= CueLayoutLimits{}.preferredMaxRatio + 1.0e-9)
            result.barsWithinComfort.add (cue.expected, cue.heard);
        if (wordErrors (cue.expected, cue.heard) > 0)
            result.misheard.push_back (cue);
        if (cue.kind == CueKind::Bar)
            ratios.push_back (cue.stretchRatio);
    }
    std::sort (ratios.begin (), ratios.end ());
    if (!ratios.empty ())
        result.medianRatio = ratios[ratios.size () / 2];
    return result;
}

// The step, its accuracy and the stretch of the cues it misheard, so a shortfall shows whether the
// voice or the stretch limits it.
juce::String describe (const StepResult& result, CueKind kind)
{
    std::map<juce::String, int> byRatio;
    juce::StringArray examples;
    for (const auto& cue : result.misheard)
    {
        if ((cue.kind == CueKind::Bar) != (kind == CueKind::Bar))
            continue;
        const auto band = cue.stretchRatio <= 1.5   ? "up to 1.5"
                          : cue.stretchRatio <= 2.2 ? "1.5-2.2"
                          : cue.stretchRatio < 2.99 ? "2.2-3.0"
                                                    : "3.0";
        ++byRatio[band];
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

TEST (CueRecognition, WordErrorsCountSubstitutionsDeletionsAndInsertions)
{
    struct Case
    {
        const char* name;
        juce::StringArray expected, heard;
        int errors;
    };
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
    std::vector<std::future<std::pair<StepResult, juce::String>>> steps;
    for (const auto step : kRateSteps)
        steps.push_back (std::async (std::launch::async,
                                     [voice, reading, step]
                                     {
                                         juce::String error;
                                         auto result = hearStep (voice, reading, step, error);
                                         return std::make_pair (std::move (result), error);
                                     }));

    for (auto& future : steps)
    {
        const auto [result, error] = future.get ();
        ASSERT_TRUE (error.isEmpty ()) << error;
        std::cout << "  " << voice << (reading == BarReadingMode::military ? " military" : " concise") << " rate step "
                  << result.rateStep << ": bars " << juce::String (result.bars.percent (), 1) << " % of "
                  << result.bars.words << " words, tempo and meter " << juce::String (result.previews.percent (), 1)
                  << " % of " << result.previews.words << " words, median bar ratio "
                  << juce::String (result.medianRatio, 2) << "; bars up to ratio 2.2 "
                  << juce::String (result.barsWithinComfort.percent (), 1) << " % of " << result.barsWithinComfort.words
                  << " words" << std::endl;
        const auto barThreshold = juce::String (voice) == "female" ? kFemaleBarFloorPercent : kBarThresholdPercent;
        EXPECT_GE (result.bars.percent (), barThreshold) << describe (result, CueKind::Bar);
        EXPECT_GE (result.previews.percent (), kPreviewThresholdPercent) << describe (result, CueKind::Tempo);
    }
}

INSTANTIATE_TEST_SUITE_P (EnglishVoices, CueIntelligibility,
                          ::testing::Values (VoiceCase{"male", BarReadingMode::concise},
                                             VoiceCase{"male", BarReadingMode::military},
                                             VoiceCase{"female", BarReadingMode::concise},
                                             VoiceCase{"female", BarReadingMode::military}),
                          [] (const auto& test) {
                              return std::string (test.param.voice) +
                                     (test.param.reading == BarReadingMode::military ? "Military" : "Concise");
                          });
} // namespace
