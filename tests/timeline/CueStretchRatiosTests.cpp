/*
 * Checks how a cue's playback speed is chosen and how far its audio is squeezed to fit the bar. A
 * rate step is resolved first from overrides, the global setting and the automatic step, and is
 * then turned into a stretch ratio with a source that tells where it came from. The last two tests
 * start from measured audio lengths instead: one estimates the slot a cue should fill, the other
 * ends it on a grid line. Ratios here are length divided by slot, so a larger ratio means shorter
 * audio.
 */
#include "timeline/CueStretchRatios.h"

#include "timeline/CueList.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/SpeechAtomIds.h"
#include "timeline/StretchRatio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace quillbeat
{
namespace
{
constexpr double kRate = 44100.0;
// The ratio the tables below expect for both step 4 and step 5; steps 2 and 3 share 1.25, and step
// 0 is 1.0.
constexpr double kFaster = 1.6129032258064517;

// Bars 1..bars at one tempo and meter, no anchors.
ProjectTimeline steadyTimeline (double bpm, int num, int den, int bars = 4)
{
    ProjectTimeline timeline;
    timeline.sampleRate = kRate;
    timeline.totalBars = bars;
    timeline.tempoChanges.push_back ({1, 1.0, bpm, bpm});
    timeline.timeSigChanges.push_back ({1, num, den});
    // A beat is 4 / den quarters long. At 120 BPM, 4/4 gives 4 × 1 × 0.5 = 2 seconds and 6/8 gives
    // 6 × 0.5 × 0.5 = 1.5 seconds.
    const auto barSeconds = num * (4.0 / den) * (60.0 / bpm);
    // Rounding happens once over the whole song, so per-bar rounding errors cannot add up.
    timeline.totalSamples = std::llround (bars * barSeconds * kRate);
    return timeline;
}

CueEvent cueOf (int32_t kind, AtomIdList atoms, int32_t bar = 2)
{
    CueEvent cue;
    cue.bar = bar;
    cue.kind = kind;
    cue.order = kind;
    cue.atomIds = std::move (atoms);
    cue.spokenText = "cue";
    return cue;
}

// The bar number is set before the edit runs, and it matches the default bar of cueOf, so the two
// describe the same bar.
BarCueOverride overrideOf (std::function<void (BarCueOverride&)> edit)
{
    BarCueOverride o;
    o.bar = 2;
    edit (o);
    return o;
}

TEST (CueStretchRatios, RateStepsTakeKindThenBarThenGlobalThenAutomatic)
{
    const auto barRateAuto = overrideOf ([] (auto& o) { o.rateOverride = -1; });
    const auto barRate4 = overrideOf ([] (auto& o) { o.rateOverride = 4; });
    const auto kindAndBar = overrideOf (
        [] (auto& o)
        {
            o.barRate = 2;
            o.rateOverride = 4;
        });
    const auto tempoRateHigh = overrideOf ([] (auto& o) { o.tempoRate = 12; });
    const auto unrelated = overrideOf ([] (auto& o) { o.muteBar = true; });
    struct Case
    {
        const char* name;
        int global;
        const BarCueOverride* override;
        int32_t kind;
        int autoStep;
        int expected;
    };
    // The value -1 stands for automatic, and where it is set matters. A global -1 hands over to
    // the automatic step, but a bar rate of -1 is returned as -1 itself, even when the global step
    // is 3. Only exactly -1 has this meaning globally: -7 is clamped to 0 and does not select the
    // automatic step 3. At the top, 9 and 12 both become 5. Kind 7 has no rate of its own and so
    // takes the bar rate.
    const std::vector<Case> cases{
        {"global step", 2, nullptr, CueKind::Bar, 4, 2},
        {"automatic step", -1, nullptr, CueKind::Bar, 4, 4},
        {"automatic stays automatic", -1, nullptr, CueKind::Bar, -1, -1},
        {"bar rate -1 beats the global step", 3, &barRateAuto, CueKind::Bar, 0, -1},
        {"bar rate beats the global step", 1, &barRate4, CueKind::Tempo, 0, 4},
        {"kind rate beats the bar rate", 1, &kindAndBar, CueKind::Bar, 0, 2},
        {"other kinds take the bar rate", 1, &kindAndBar, CueKind::Tempo, 0, 4},
        {"unknown kinds take the bar rate", 1, &kindAndBar, 7, 0, 4},
        {"kind rate clamped to 5", -1, &tempoRateHigh, CueKind::Tempo, 0, 5},
        {"override without rates", 3, &unrelated, CueKind::Bar, 0, 3},
        {"global above the ladder", 9, nullptr, CueKind::Bar, 0, 5},
        {"global below -1", -7, nullptr, CueKind::Bar, 3, 0},
        {"automatic above the ladder", -1, nullptr, CueKind::Bar, 12, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (effectiveRateStep (c.global, c.override, c.kind, c.autoStep), c.expected);
    }

    // The bar-level rule without a kind: a present override wins, even at -1, and an empty one
    // leaves the choice to the global step. A global step of 0 is a real choice and keeps the
    // automatic step 2 out.
    EXPECT_EQ (barRateStep (3, -1, 0), -1);
    EXPECT_EQ (barRateStep (-1, std::nullopt, 2), 2);
    EXPECT_EQ (barRateStep (0, std::nullopt, 2), 0);
    EXPECT_EQ (barRateStep (-1, 8, 2), 5);
}

TEST (CueStretchRatios, StretchesAreManualOnlyWhenSetFromARateOrAnEndpoint)
{
    const auto stretched = [] (double ratio, CueStretchSource source) {
        return overrideOf ([=] (auto& o) { o.barStretch = CueStretch{ratio, source}; });
    };
    const auto endpoint = stretched (5.0, CueStretchSource::endpointCustom);
    const auto autoStretch = stretched (2.0, CueStretchSource::automatic);
    const auto follow = stretched (2.0, CueStretchSource::follow);
    const auto slow = stretched (0.5, CueStretchSource::discreteRate);
    const auto notANumber = stretched (std::numeric_limits<double>::quiet_NaN (), CueStretchSource::discreteRate);
    const auto tempoRate = overrideOf ([] (auto& o) { o.tempoRate = 2; });
    const auto barRate = overrideOf ([] (auto& o) { o.rateOverride = 4; });

    // Only the source decides, not the ratio: endpoint and discrete-rate stretches count as
    // manual, while automatic and follow do not. The stretch is stored for the bar kind, so the
    // tempo kind and the unknown kind 9 see none.
    EXPECT_TRUE (isManualStretch (endpoint, CueKind::Bar));
    EXPECT_TRUE (isManualStretch (slow, CueKind::Bar));
    EXPECT_FALSE (isManualStretch (autoStretch, CueKind::Bar));
    EXPECT_FALSE (isManualStretch (follow, CueKind::Bar));
    EXPECT_FALSE (isManualStretch (endpoint, CueKind::Tempo));
    EXPECT_FALSE (isManualStretch (endpoint, 9));

    struct Case
    {
        const char* name;
        int global;
        const BarCueOverride* override;
        int32_t kind;
        int autoStep;
        double ratio;
        CueStretchSource source;
    };
    // A manual stretch is clamped to 0.75 through 3.0 and keeps its source, so 5.0 becomes 3.0 and
    // 0.5 becomes 0.75; a ratio that is not a number becomes 1.0. Automatic and follow stretches
    // are passed over and the rate step decides: with global step 2, the follow stretch of 2.0
    // yields 1.25. The source is automatic only when the step came from the automatic step, and
    // discreteRate when a setting or override supplied it.
    const std::vector<Case> cases{
        {"automatic step 3", -1, nullptr, CueKind::Bar, 3, 1.25, CueStretchSource::automatic},
        {"global step 0", 0, nullptr, CueKind::Bar, 3, 1.0, CueStretchSource::discreteRate},
        {"global step 5", 5, nullptr, CueKind::Bar, 0, kFaster, CueStretchSource::discreteRate},
        {"endpoint clamped to 3.0", -1, &endpoint, CueKind::Bar, 0, 3.0, CueStretchSource::endpointCustom},
        {"rate stretch raised to 0.75", -1, &slow, CueKind::Bar, 0, 0.75, CueStretchSource::discreteRate},
        {"rate stretch not a number", -1, &notANumber, CueKind::Bar, 0, 1.0, CueStretchSource::discreteRate},
        {"an auto stretch follows the step", -1, &autoStretch, CueKind::Bar, 4, kFaster, CueStretchSource::automatic},
        {"a follow stretch follows the step", 2, &follow, CueKind::Bar, 4, 1.25, CueStretchSource::discreteRate},
        {"kind rate", -1, &tempoRate, CueKind::Tempo, 0, 1.25, CueStretchSource::discreteRate},
        {"kind rate of another kind", -1, &tempoRate, CueKind::Bar, 0, 1.0, CueStretchSource::automatic},
        {"bar rate", -1, &barRate, CueKind::TimeSig, 0, kFaster, CueStretchSource::discreteRate},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto stretch = effectiveStretch (c.global, c.override, c.kind, c.autoStep);
        EXPECT_DOUBLE_EQ (stretch.ratio, c.ratio);
        EXPECT_EQ (stretch.source, c.source);
    }
}

TEST (CueStretchRatios, NaturalRatioEstimatesTheSlotFromTheAtoms)
{
    const auto fourFour = steadyTimeline (120.0, 4, 4); // bar 88200 samples, eighth steps of 11025
    const auto sixEight = steadyTimeline (120.0, 6, 8); // bar 66150 samples, 6 eighth steps
    const auto lastBarShort = []
    {
        auto t = steadyTimeline (120.0, 4, 4);
        // Bar 4 keeps 44100 of its 88200 samples, so its eight steps shrink to 5512.5 samples
        // each.
        t.totalSamples = 3 * 88200 + 44100; // the last bar ends halfway
        return t;
    }();
    const CueLayoutLimits limits;
    const AtomIdList oneDigit{"atom/concise/7"};
    const AtomIdList twoDigits{"atom/concise/1", "atom/concise/2"};
    const AtomIdList threeDigits{"atom/concise/1", "atom/concise/2", "atom/concise/3"};
    const AtomIdList run{runAtom (4, 3)};

    struct Case
    {
        const char* name;
        const ProjectTimeline* timeline;
        int32_t bar;
        CueEvent cue;
        int64_t length;
        double expected;
    };
    // Three atoms need at least 14553 samples, or 330 ms. A time-signature cue takes the larger of
    // that minimum and length / 1.8: 22050 / 1.8 is 12250, so the minimum wins, while 10000 / 1.8
    // rounds to 5556 and wins for one atom. A bar cue rounds its minimum up to whole eighths:
    // 14553 exceeds 11025, so it gets 22050. In the halved bar it takes three steps, 16537.5 cut
    // to 16537. One plain digit stays at 1.0, although 80000 / 11025 would reach the cap.
    const std::vector<Case> cases{
        {"time signature, minimum from 3 atoms", &fourFour, 2, cueOf (CueKind::TimeSig, threeDigits), 22050,
         22050.0 / 14553.0},
        {"time signature, floor of length / 1.8", &fourFour, 2, cueOf (CueKind::TimeSig, oneDigit), 10000,
         10000.0 / 5556.0},
        {"time signature without atoms counts one", &fourFour, 2, cueOf (CueKind::TimeSig, {}), 10000,
         10000.0 / 5556.0},
        {"bar cue of one plain digit", &fourFour, 2, cueOf (CueKind::Bar, oneDigit), 80000, 1.0},
        {"bar cue of two atoms, one eighth", &fourFour, 2, cueOf (CueKind::Bar, twoDigits), 30000, 30000.0 / 11025.0},
        {"bar cue of three atoms, two eighths", &fourFour, 2, cueOf (CueKind::Bar, threeDigits), 30000,
         30000.0 / 22050.0},
        {"a run weighs its length", &fourFour, 2, cueOf (CueKind::Bar, run), 30000, 30000.0 / 22050.0},
        {"capped at 3.0", &fourFour, 2, cueOf (CueKind::Bar, twoDigits), 40000, 3.0},
        {"raised to 1.0", &fourFour, 2, cueOf (CueKind::Bar, twoDigits), 5000, 1.0},
        {"6/8 steps", &sixEight, 2, cueOf (CueKind::Bar, threeDigits), 30000, 30000.0 / 22050.0},
        {"last bar measured to the song end", &lastBarShort, 4, cueOf (CueKind::Bar, threeDigits), 30000,
         30000.0 / 16537.0},
        {"tempo preview", &fourFour, 2, cueOf (CueKind::Tempo, threeDigits), 60000, 1.0},
        {"nothing measured", &fourFour, 2, cueOf (CueKind::TimeSig, threeDigits), 0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (naturalStretchRatio (c.cue, *c.timeline, c.bar, c.length, limits), c.expected, 1e-12);
    }

    // When no eighth step holds the atoms, the slot is the whole bar.
    const auto fast = steadyTimeline (600.0, 4, 4); // bar 17640 samples
    const AtomIdList many (6, "atom/concise/5");    // minimum 675 ms, longer than the bar
    EXPECT_NEAR (naturalStretchRatio (cueOf (CueKind::Bar, many), fast, 2, 30000, limits), 30000.0 / 17640.0, 1e-12);
}

TEST (CueStretchRatios, GridFitEndsTheCueOnAGridLineWithoutLengtheningIt)
{
    const auto fourFour = steadyTimeline (120.0, 4, 4);
    const auto lastBarShort = []
    {
        auto t = steadyTimeline (120.0, 4, 4);
        t.totalSamples = 3 * 88200 + 44100;
        return t;
    }();
    struct Case
    {
        const char* name;
        const ProjectTimeline* timeline;
        int32_t bar;
        int64_t length;
        double asked;
        int step;
        double expected;
    };
    // The asked ratio is first clamped to 0.75 through 3.0, which sets the longest allowed cue;
    // the last grid line within that length is taken. For 30000 samples at 1.0, 33075 is nearer
    // but too long, so 22050 wins. At 0.5, raised to 0.75, the limit is 40000 and 33075 fits. At
    // 2.0 the limit is 15000, leaving 11025. A 5000-sample cue finds no line before the first
    // eighth, so the clamped ratio comes back unchanged.
    const std::vector<Case> cases{
        {"nearest eighth below", &fourFour, 2, 30000, 1.0, 0, 30000.0 / 22050.0},
        {"asked ratio raised to 0.75", &fourFour, 2, 30000, 0.5, 0, 30000.0 / 33075.0},
        {"automatic step uses eighths", &fourFour, 2, 30000, 1.0, -1, 30000.0 / 22050.0},
        {"thirty-second triplets", &fourFour, 2, 30000, 1.0, 5, 30000.0 / 29400.0},
        {"no grid line between 3.0 and the asked ratio", &fourFour, 2, 5000, 1.0, 0, 1.0},
        {"asked ratio capped at 3.0", &fourFour, 2, 5000, 5.0, 0, 3.0},
        {"asked ratio raised without a grid line", &fourFour, 2, 5000, 0.2, 0, 0.75},
        {"a stronger ask can pick a shorter cell", &fourFour, 2, 30000, 2.0, 0, 30000.0 / 11025.0},
        {"nothing measured", &fourFour, 2, 0, 2.0, 0, 2.0},
        {"last bar measured to the song end", &lastBarShort, 4, 30000, 1.0, 0, 30000.0 / 27562.0},
        {"a ratio that is not a number counts as 1.0", &fourFour, 2, 30000, std::numeric_limits<double>::quiet_NaN (),
         0, 30000.0 / 22050.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (gridFitRatio (*c.timeline, c.bar, c.length, c.asked, c.step), c.expected, 1e-12);
    }
}

} // namespace
} // namespace quillbeat
