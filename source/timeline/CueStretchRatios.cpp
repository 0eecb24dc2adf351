/*
 * Turns rate settings and a cue's length into a stretch ratio, which is source length divided by
 * target length, so a larger ratio means a shorter cue. One group of functions settles which step
 * or ratio applies, going from the cue kind's own choice down to the automatic step. A second
 * estimates the slot a cue should fill from its atoms. The last adjusts a ratio so that the cue
 * ends on a cell of its bar. No state is kept between calls; lengths are in samples.
 */
#include "timeline/CueStretchRatios.h"

#include "timeline/CueLayoutSolver.h"
#include "timeline/ProjectTimeline.h"
#include "timeline/RateGrid.h"
#include "timeline/SpeechAtomIds.h"
#include "timeline/StretchRatio.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{

namespace
{
constexpr int kAutomaticStep = -1;
constexpr int kFastestStep = 5;

int64_t lengthAt (int64_t n, double ratio)
{
    return stretchedLength (n, ratio);
}

int64_t msToSamples (double ms, double sampleRate)
{
    return std::max<int64_t> (0, std::llround (ms * sampleRate / 1000.0));
}

double timeSigSlotRatio (const CueEvent& cue, int64_t n, double sampleRate, const CueLayoutLimits& limits)
{
    // The slot is the larger of the time the atoms need and the length at the highest allowed
    // compression. With the default limits, four atoms need 4 * 100 + 3 * 15 = 445 ms, or 21360
    // samples at 48 kHz. A cue of 30000 samples then gets 30000 / 21360, about 1.4, while one of
    // 48000 is held at 1.8.
    const auto c = std::max<int64_t> (1, static_cast<int64_t> (cue.atomIds.size ()));
    const auto minimum = msToSamples (
        static_cast<double> (c) * limits.atomMs + static_cast<double> (c - 1) * limits.atomGapMs, sampleRate);
    const auto floorLength = std::llround (static_cast<double> (n) / std::max (limits.timeSigMaxCompression, 1.0));
    const auto slot = std::max<int64_t> ({1, minimum, floorLength});
    return static_cast<double> (n) / static_cast<double> (slot);
}

// The bar-number cue's slot is the first whole number of eighth-note steps that holds its atoms.
double barNumberSlotRatio (const CueEvent& cue, const ProjectTimeline& timeline, int32_t bar, int64_t n,
                           const CueLayoutLimits& limits)
{
    const auto weight = sumAtomWeights (cue.atomIds);
    if (weight < 2)
        return 1.0;
    const auto minimum =
        msToSamples (static_cast<double> (weight) * limits.atomMs + static_cast<double> (weight - 1) * limits.atomGapMs,
                     timeline.sampleRate);
    const auto length = cueBarLengthSamples (timeline, bar);
    const auto meter = timeline.meterAtBar (bar);
    // Counts the eighth notes in the bar: 4/4 gives 8 and 6/8 gives 6. A 1/16 bar would divide
    // down to 0, so at least one step is kept for the division below.
    const int64_t steps = std::max (1, meter.num * 8 / std::max (1, meter.den));
    auto slot = length;
    // In a 96000-sample bar of 4/4 a step is 12000 samples. A weight of 3 needs 330 ms, 15840
    // samples at 48 kHz, so the second step wins and the slot is 24000. If no step is long enough,
    // the slot stays the whole bar.
    for (int64_t i = 1; i <= steps; ++i)
    {
        const auto candidate = length * i / steps;
        if (candidate >= minimum)
        {
            slot = std::max<int64_t> (1, candidate);
            break;
        }
    }
    return static_cast<double> (n) / static_cast<double> (slot);
}

} // namespace

int clampStepKeepingAuto (int step)
{
    if (step == kAutomaticStep)
        return kAutomaticStep;
    return std::clamp (step, 0, kFastestStep);
}

std::optional<int32_t> kindRate (const BarCueOverride* override, int32_t kind)
{
    if (override == nullptr)
        return std::nullopt;
    return override->rateFor (kind);
}

int64_t cueBarLengthSamples (const ProjectTimeline& timeline, int32_t bar)
{
    return std::max<int64_t> (1, timeline.nextBarStartSample (bar) - timeline.sampleAt (bar, 1.0));
}

int effectiveRateStep (int globalStep, const BarCueOverride* override, int32_t kind, int autoStep)
{
    if (const auto rate = kindRate (override, kind))
        return clampStepKeepingAuto (*rate);
    if (override != nullptr && override->rateOverride.has_value ())
        return clampStepKeepingAuto (*override->rateOverride);
    return barRateStep (globalStep, std::nullopt, autoStep);
}

int barRateStep (int globalStep, std::optional<int32_t> rateOverride, int autoStep)
{
    if (rateOverride.has_value ())
        return clampStepKeepingAuto (*rateOverride);
    if (globalStep != kAutomaticStep)
        return clampStepKeepingAuto (globalStep);
    return clampStepKeepingAuto (autoStep);
}

bool isManualStretch (const BarCueOverride& override, int32_t kind)
{
    // A stored stretch with another source does not count as manual, so effectiveStretch goes on
    // to the rate search for it.
    const auto stretch = override.stretchFor (kind);
    return stretch.has_value () &&
           (stretch->source == CueStretchSource::discreteRate || stretch->source == CueStretchSource::endpointCustom);
}

CueStretch effectiveStretch (int globalStep, const BarCueOverride* override, int32_t kind, int autoStep)
{
    // A manual stretch beats every rate setting and keeps its source. Its stored ratio is clamped
    // here, and one that is not finite becomes 1.0.
    if (override != nullptr && isManualStretch (*override, kind))
    {
        const auto stretch = *override->stretchFor (kind);
        const auto ratio = std::isfinite (stretch.ratio) ? std::clamp (stretch.ratio, kMinCueRatio, kMaxCueRatio) : 1.0;
        return {ratio, stretch.source};
    }

    const auto step = effectiveRateStep (globalStep, override, kind, autoStep);
    const bool chosenByHand = globalStep != kAutomaticStep || kindRate (override, kind).has_value () ||
                              (override != nullptr && override->rateOverride.has_value ());
    return {rateStepSpeakingFactor (step), chosenByHand ? CueStretchSource::discreteRate : CueStretchSource::automatic};
}

double naturalStretchRatio (const CueEvent& cue, const ProjectTimeline& timeline, int32_t bar, int64_t length,
                            const CueLayoutLimits& limits)
{
    if (length <= 0)
        return 1.0;
    double ratio = 1.0;
    if (cue.kind == CueKind::TimeSig)
        ratio = timeSigSlotRatio (cue, length, timeline.sampleRate, limits);
    else if (cue.kind == CueKind::Bar)
        ratio = barNumberSlotRatio (cue, timeline, bar, length, limits);
    // A cue already shorter than its slot gets 1.0: it is never slowed down to fill it.
    return std::min (std::max (ratio, 1.0), limits.maxRatio);
}

double gridFitRatio (const ProjectTimeline& timeline, int32_t bar, int64_t length, double ratio, int step)
{
    // A ratio that is not a number would defeat every comparison below; it counts as natural speed.
    const auto asked = std::isfinite (ratio) ? ratio : 1.0;
    const auto c = asked < kMinCueRatio ? kMinCueRatio : std::min (asked, kMaxCueRatio);
    if (length <= 0)
        return c;

    // An automatic step has no grid of its own here and uses that of step 0.
    const int64_t cells = gridCellsPerBar (timeline, bar, step < 0 ? 0 : step);
    const auto barLength = cueBarLengthSamples (timeline, bar);
    const auto longest = lengthAt (length, c);
    const auto shortest = lengthAt (length, kMaxCueRatio);

    // Cell ends grow with k, so the best is the last one that is not longer than at the asked ratio.
    int64_t best = -1;
    for (int64_t k = 1; k <= cells; ++k)
    {
        // Multiplying before dividing keeps rounding from adding up over the cells. With a
        // 96000-sample bar of 16 cells, a cue of 30000 and an asked ratio of 1.5, the longest end
        // is 20000, so 18000 is chosen and the ratio rises to about 1.67.
        const auto v = barLength * k / cells;
        if (v > longest)
            break;
        if (v >= shortest)
            best = v;
    }
    // No cell end lies between the two lengths, so the asked ratio is kept, clamped, and the cue
    // ends off the grid.
    if (best < 0)
        return c;
    const auto fitted = static_cast<double> (length) / static_cast<double> (best);
    return std::min (std::max (fitted, kMinCueRatio), kMaxCueRatio);
}

} // namespace quillbeat
