/*
 * Checks how chooseAutoRateStep picks one speech rate step, 0 to 5, for the cues of a bar. The
 * first test runs without a loaded voice pack, so it sees only how fixed steps, overrides and
 * unmeasurable cues are resolved. The fixture tests load a real pack, build a short timeline, take
 * the cues of bar 2 from it and hand pointers to them to the chooser. One of them compares the
 * answer with fitsAtStep, a separate statement of the fitting rule, so a change to the chooser's
 * limits or guards has to be made there as well.
 */
#include "speech/AutoRateStep.h"

#include "speech/CueLengthMeasure.h"
#include "speech/CueRenderContext.h"
#include "speech/SpeechAssetLibrary.h"
#include "speech/SpeechPackPath.h"
#include "speech/TimeStretch.h"
#include "timeline/CueList.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/SpeechAtomIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quillbeat
{
namespace
{
constexpr double kRate = 44100.0;
constexpr double kFaster = 1.6129032258064517;

// Bars 1..bars at one tempo and meter, no anchors.
ProjectTimeline steadyTimeline (double bpm, int num, int den, int bars = 4)
{
    // At 120 BPM in 4/4 a bar lasts 4 * 1 * 0.5 = 2 s, so the default four bars make 8 s, or
    // 352,800 samples at this rate.
    ProjectTimeline timeline;
    timeline.sampleRate = kRate;
    timeline.totalBars = bars;
    timeline.tempoChanges.push_back ({1, 1.0, bpm, bpm});
    timeline.timeSigChanges.push_back ({1, num, den});
    const auto barSeconds = num * (4.0 / den) * (60.0 / bpm);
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

// The override is tied to bar 2, the bar that the tests ask about, and the callback then sets just
// the fields under test.
BarCueOverride overrideOf (std::function<void (BarCueOverride&)> edit)
{
    BarCueOverride o;
    o.bar = 2;
    edit (o);
    return o;
}

// With nothing measurable the automatic choice has no cue to fit and ends at 0, which separates
// the handling of the step arguments from any real speech length.
TEST (AutoRateStep, AutomaticStepHonoursFixedStepsAndSkipsSilentCues)
{
    const auto timeline = steadyTimeline (120.0, 4, 4);
    SpeechAssetLibrary unloaded; // every measurement fails, so every cue is skipped
    const CueLayoutLimits limits;
    auto disabled = cueOf (CueKind::Bar, {"atom/concise/1", "atom/concise/2"});
    disabled.enabled = false;
    const auto silent = cueOf (CueKind::TimeSig, {});
    const auto unmeasurable = cueOf (CueKind::Tempo, {"atom/none"});
    // One entry for each way a cue can drop out: disabled, without atoms, a null pointer, and an
    // atom that cannot be measured. The null entry also requires the chooser to test a pointer
    // before reading the cue.
    const std::vector<const CueEvent*> cues{&disabled, &silent, nullptr, &unmeasurable};
    const auto barRateAuto = overrideOf ([] (auto& o) { o.rateOverride = -1; });
    const auto barRateHigh = overrideOf ([] (auto& o) { o.rateOverride = 7; });
    const auto kindRate = overrideOf ([] (auto& o) { o.barRate = 4; });

    // A fixed step is returned as given when it lies in 0..5, and 9 is brought down to 5. The
    // value -1 asks for the automatic choice, while -4 must still come out as 0.
    EXPECT_EQ (chooseAutoRateStep (cues, timeline, 2, nullptr, 3, unloaded, limits, nullptr), 3);
    EXPECT_EQ (chooseAutoRateStep (cues, timeline, 2, nullptr, 9, unloaded, limits, nullptr), 5);
    EXPECT_EQ (chooseAutoRateStep (cues, timeline, 2, nullptr, -4, unloaded, limits, nullptr), 0);
    // A bar override of -1 comes back as -1 and not as a step, so a caller has to be ready for
    // that value. An override of 7 is limited to 5 like a fixed step.
    EXPECT_EQ (chooseAutoRateStep (cues, timeline, 2, &barRateAuto, -1, unloaded, limits, nullptr), -1);
    EXPECT_EQ (chooseAutoRateStep (cues, timeline, 2, &barRateHigh, -1, unloaded, limits, nullptr), 5);
    // A rate for one cue kind is not a step for the bar: the automatic choice still runs and gives
    // 0 here, not 4.
    EXPECT_EQ (chooseAutoRateStep (cues, timeline, 2, &kindRate, -1, unloaded, limits, nullptr), 0);
    EXPECT_EQ (chooseAutoRateStep (cues, timeline, 2, nullptr, -1, unloaded, limits, nullptr), 0);
}

class AutoRateStepMeasuredTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a pack that does not
        // load is reported once with its own error and not as a series of wrong steps.
        ASSERT_TRUE (library.loadVoicePackFrom (0, speechPackPath ())) << library.getLastError ();
    }

    // Bar 2 at the given tempo in 4/4 holds a bar cue and both previews, for the change at bar 3.
    static ProjectTimeline previewTimeline (double bpm, double midBarBeat = 0.0)
    {
        ProjectTimeline timeline;
        timeline.sampleRate = kRate;
        timeline.totalBars = 3;
        timeline.tempoChanges = {{1, 1.0, bpm, bpm}};
        // The default of 0.0 adds no jump. The entry for bar 2 has to go in before the one for bar
        // 3 to keep the tempo changes in song order.
        if (midBarBeat > 1.0)
            timeline.tempoChanges.push_back ({2, midBarBeat, bpm * 2.0, bpm * 2.0});
        timeline.tempoChanges.push_back ({3, 1.0, bpm + 30.0, bpm + 30.0});
        timeline.timeSigChanges = {{1, 4, 4}, {3, 3, 4}};
        // Beat 4 of a 3/4 bar is the position just after its last beat, so this is the end of bar
        // 3. It is computed last because sampleAt depends on the rate, tempos and meters set
        // above.
        timeline.totalSamples = timeline.sampleAt (3, 4.0);
        return timeline;
    }

    static std::vector<CueEvent> barTwoCues (const ProjectTimeline& timeline)
    {
        std::vector<CueEvent> cues;
        for (auto& cue : buildCueList (timeline, BarReadingMode::concise, {}, {}, AnnouncementLanguage::english))
            if (cue.bar == 2)
                cues.push_back (cue);
        return cues;
    }

    // The rule the automatic step must satisfy at a step: every cue within 2.2, all of them one after
    // the other with 4 ms guards inside the bar's cue window.
    bool fitsAtStep (const std::vector<CueEvent>& cues, const ProjectTimeline& timeline, int step)
    {
        const CueLayoutLimits limits;
        // The window starts at the downbeat of bar 2 and ends where the timeline says cues must
        // stop, which can be before the bar line.
        const auto window = timeline.cueWindowEnd (2) - timeline.sampleAt (2, 1.0);
        int64_t total = 0;
        for (size_t i = 0; i < cues.size (); ++i)
        {
            juce::String error;
            const auto length = measureCueSpeechLength (cues[i], library, kRate, step, error);
            // A non-fatal check, since a helper that returns bool cannot use the ASSERT macros; a
            // failed measurement still marks the test as failed and shows the library's message.
            EXPECT_GT (length, 0) << error;
            const auto ratio =
                gridFitRatio (timeline, 2, length, naturalStretchRatio (cues[i], timeline, 2, length, limits), step);
            // The small allowance keeps a ratio that lands on 2.2 from failing through
            // floating-point rounding. One cue over the limit rules out the step, however much
            // room the window has.
            if (ratio > 2.2 + 1e-9)
                return false;
            // 4 ms at 44,100 Hz is 176.4 samples, taken as 176. The guard stands between cues
            // only, so three cues add 352 samples and a single cue adds none.
            total += stretchedLength (length, ratio) + (i > 0 ? 176 : 0);
        }
        return total <= window;
    }

    // The pointers refer to the elements of the given vector, so that vector must outlive them and
    // must not grow while they are in use.
    static std::vector<const CueEvent*> pointers (const std::vector<CueEvent>& cues)
    {
        std::vector<const CueEvent*> result;
        for (const auto& cue : cues)
            result.push_back (&cue);
        return result;
    }

    // GoogleTest builds a new fixture for each test, so each test loads its own library and shares
    // no state with the others.
    SpeechAssetLibrary library;
};

TEST_F (AutoRateStepMeasuredTest, AutomaticStepIsTheSlowestThatFits)
{
    const CueLayoutLimits limits;
    std::set<int> seen;
    // The tempos run from a bar of 12 s at 20 BPM down to one of 0.24 s at 1000 BPM, from ample
    // room to far too little.
    for (const double bpm : {20.0, 40.0, 80.0, 120.0, 160.0, 200.0, 240.0, 280.0, 320.0, 400.0, 500.0, 700.0, 1000.0})
    {
        SCOPED_TRACE (bpm);
        const auto timeline = previewTimeline (bpm);
        const auto cues = barTwoCues (timeline);
        // Guards the scenario itself: with fewer cues in the bar the fitting checks would pass too
        // easily.
        ASSERT_EQ (cues.size (), 3u);
        const auto step = chooseAutoRateStep (pointers (cues), timeline, 2, nullptr, -1, library, limits, nullptr);
        ASSERT_GE (step, 0);
        // Step 5 is also the answer when nothing fits, so fitting can be demanded only below it.
        if (step < 5)
        {
            EXPECT_TRUE (fitsAtStep (cues, timeline, step));
        }
        // This makes the step the slowest one: each lower step must break the rule. At step 0 the
        // loop has nothing to check.
        for (int slower = 0; slower < step; ++slower)
            EXPECT_FALSE (fitsAtStep (cues, timeline, slower)) << "step " << slower;
        seen.insert (step);
    }
    // The sweep reaches the slowest rung, the fastest, and something between.
    EXPECT_TRUE (seen.count (0) == 1 && seen.count (5) == 1 && seen.size () >= 3);
}

// At 60 BPM beat 2 comes one second after the downbeat, so the same bar leaves its cues much less
// time once the tempo jumps there, and a faster step is needed.
TEST_F (AutoRateStepMeasuredTest, AMidBarTempoJumpShortensTheWindow)
{
    const CueLayoutLimits limits;
    const auto whole = previewTimeline (60.0);
    const auto cut = previewTimeline (60.0, 2.0); // the window ends at beat 2
    ASSERT_LT (cut.cueWindowEnd (2), whole.cueWindowEnd (2));
    const auto wholeCues = barTwoCues (whole);
    const auto cutCues = barTwoCues (cut);
    const auto wholeStep = chooseAutoRateStep (pointers (wholeCues), whole, 2, nullptr, -1, library, limits, nullptr);
    const auto cutStep = chooseAutoRateStep (pointers (cutCues), cut, 2, nullptr, -1, library, limits, nullptr);
    EXPECT_EQ (wholeStep, 0);
    EXPECT_GT (cutStep, wholeStep);
}

TEST_F (AutoRateStepMeasuredTest, ManualStretchesAndKindRatesJoinTheChoice)
{
    const CueLayoutLimits limits;
    const auto timeline = previewTimeline (60.0); // plenty of room: step 0 on its own
    const auto cues = barTwoCues (timeline);
    // The cues, timeline and limits stay the same across calls, so a different answer can come
    // only from the override or the context.
    const auto choose = [&] (const BarCueOverride* o, CueRenderContext* context = nullptr)
    { return chooseAutoRateStep (pointers (cues), timeline, 2, o, -1, library, limits, context); };
    const auto tooStrong = overrideOf (
        [] (auto& o) {
            o.barStretch = CueStretch{2.5, CueStretchSource::discreteRate};
        });
    const auto autoStretch = overrideOf ([] (auto& o) { o.barStretch = CueStretch{2.5, CueStretchSource::automatic}; });
    const auto fastTempo = overrideOf ([] (auto& o) { o.tempoRate = 5; });

    EXPECT_EQ (choose (nullptr), 0);
    // 2.5 is above the limit of 2.2 at each step, so no step fits and the search ends at 5. The
    // same number marked as automatic is not a manual choice and leaves the result at 0.
    EXPECT_EQ (choose (&tooStrong), 5); // a hand-set 2.5 is never comfortable
    EXPECT_EQ (choose (&autoStretch), 0);
    EXPECT_EQ (choose (&fastTempo), 0);

    // Through a matching context, and through one made for another rate, the answer is the same.
    auto matching = createCueRenderContext (&library, kRate);
    // The context is for 48,000 Hz while the timeline runs at 44,100 Hz, so lengths measured at
    // the context's rate would not be valid here.
    auto otherRate = createCueRenderContext (&library, 48000.0);
    const auto crowded = previewTimeline (400.0);
    const auto crowdedCues = barTwoCues (crowded);
    const auto bare = chooseAutoRateStep (pointers (crowdedCues), crowded, 2, nullptr, -1, library, limits, nullptr);
    EXPECT_EQ (chooseAutoRateStep (pointers (crowdedCues), crowded, 2, nullptr, -1, library, limits, matching.get ()),
               bare);
    EXPECT_EQ (chooseAutoRateStep (pointers (crowdedCues), crowded, 2, nullptr, -1, library, limits, otherRate.get ()),
               bare);
    // Makes the comparisons above meaningful: with 0.6 s per bar the answer has to be a real
    // choice and not the 0 that an empty search would also give.
    EXPECT_GT (bare, 0);
}

} // namespace
} // namespace quillbeat
