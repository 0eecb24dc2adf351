/*
 * Finds the rate step for the cues of one bar by trial. A fixed global step or a rate set for the
 * bar is returned without measuring. Otherwise each step from 0 upwards is tested by measuring the
 * cues at that step, working out the stretch each would get and adding up the stretched lengths
 * with the gaps between them; the first step that fits is returned.
 */
#include "speech/AutoRateStep.h"

#include "speech/CueLengthMeasure.h"
#include "speech/CueLengthMemo.h"
#include "speech/CueRenderContext.h"
#include "timeline/CueLayoutSolver.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/StretchRatio.h"

#include <algorithm>

namespace quillbeat
{

namespace
{
constexpr int kAutomaticStep = -1;
constexpr int kFastestStep = 5;
// Lets a ratio that sits exactly on the limit pass despite floating-point rounding.
constexpr double kComfortTolerance = 1e-9;

int64_t measureSpokenLength (const CueEvent& cue, int step, const ProjectTimeline& timeline,
                             SpeechAssetLibrary& library, CueRenderContext* context, CueLengthMemo* memo)
{
    juce::String error;
    // The context is used only if it was made for this library and sample rate; otherwise the cue
    // is measured directly and the memo is left out.
    if (context != nullptr && context->matches (&library, timeline.sampleRate))
        return measureCueLengthRemembered (*context, cue, step, error, memo);
    return measureCueSpeechLength (cue, library, timeline.sampleRate, step, error);
}
} // namespace

int chooseAutoRateStep (const std::vector<const CueEvent*>& cues, const ProjectTimeline& timeline, int32_t bar,
                        const BarCueOverride* override, int globalStep, SpeechAssetLibrary& library,
                        const CueLayoutLimits& limits, CueRenderContext* context, CueLengthMemo* memo)
{
    if (globalStep != kAutomaticStep)
        return std::clamp (globalStep, 0, kFastestStep);
    if (override != nullptr && override->rateOverride.has_value ())
        return clampStepKeepingAuto (*override->rateOverride);

    const auto downbeat = timeline.sampleAt (bar, 1.0);
    // At least one sample, so an empty or reversed window still gives a valid comparison.
    const auto window = std::max<int64_t> (1, timeline.cueWindowEnd (bar) - downbeat);
    const auto guard = cueLayoutGapSamples (timeline.sampleRate);

    for (int step = 0; step <= kFastestStep; ++step)
    {
        bool fits = true;
        int64_t total = 0;
        int64_t count = 0;
        for (const auto* cue : cues)
        {
            if (cue == nullptr || !cue->enabled || cue->atomIds.empty ())
                continue;
            const auto rate = kindRate (override, cue->kind);
            // A kind with its own rate keeps it while the step climbs, so only the other cues
            // change with the step.
            const auto cueStep = rate.has_value () ? clampStepKeepingAuto (*rate) : step;
            const auto length = measureSpokenLength (*cue, cueStep, timeline, library, context, memo);
            // A cue without measured length adds neither time nor a gap.
            if (length <= 0)
                continue;
            // A manual stretch is taken as set; other cues get the ratio that the grid fit derives
            // from their natural one.
            const auto ratio = override != nullptr && isManualStretch (*override, cue->kind)
                                   ? override->stretchFor (cue->kind)->ratio
                                   : gridFitRatio (timeline, bar, length,
                                                   naturalStretchRatio (*cue, timeline, bar, length, limits), cueStep);
            fits = fits && ratio <= limits.preferredMaxRatio + kComfortTolerance;
            // Clamped for the sum only; the comfort test above uses the unclamped ratio.
            total += stretchedLength (length, std::clamp (ratio, kMinCueRatio, limits.maxRatio));
            ++count;
        }
        // Gaps lie between cues: stretched lengths of 30000 and 20000 with a gap of 1000 need
        // 51000 samples, and a window of exactly that size fits. With no cue counted the total is
        // 0 and step 0 is returned.
        if (fits && total + std::max<int64_t> (0, count - 1) * guard <= window)
            return step;
    }
    return kFastestStep;
}

} // namespace quillbeat
