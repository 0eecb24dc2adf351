/*
 * Converts between samples, ticks and grid cells within a bar. A tick is 1/960 of the meter's own
 * beat, so a bar has 960 ticks for each unit of the numerator, whatever the denominator. The
 * forward path turns a tick into a one-based beat and asks the timeline for its sample; a tick
 * equal to the bar length means the next bar's start. The backward path, from samples to ticks,
 * has no formula of its own: it searches over the forward one, and so depends on samples not
 * falling as ticks rise.
 */
#include "timeline/RateGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillbeat
{

namespace
{
constexpr int kCompoundBeatGroup = 3;

// The upper bound is raised to 0 for an empty bar because std::clamp needs its bounds in order.
int clampTick (int tick, int barTicks)
{
    return std::clamp (tick, 0, std::max (0, barTicks - 1));
}

int clampToInt (std::int64_t value)
{
    return static_cast<int> (
        std::clamp<std::int64_t> (value, std::numeric_limits<int>::min (), std::numeric_limits<int>::max ()));
}

// Beats count from 1 while ticks count from 0: tick 0 is beat 1.0 and tick 480 is beat 1.5.
double beatOfTick (int tick)
{
    return 1.0 + static_cast<double> (tick) / static_cast<double> (kTicksPerBeat);
}
} // namespace

int normaliseRateStep (int step, bool allowAutomatic)
{
    if (step == kAutomaticRateStep && allowAutomatic)
        return kAutomaticRateStep;
    return std::clamp (step, kMinRateStep, kMaxRateStep);
}

juce::String rateStepSpeakingTier (int step)
{
    if (step <= 1)
        return {};
    if (step <= 3)
        return "fast";
    return "faster";
}

double rateStepSpeakingFactor (int step)
{
    const auto tier = rateStepSpeakingTier (step);
    double factor = 1.0;
    if (tier == "fast")
        factor = kFastSpeakingFactor;
    else if (tier == "faster")
        factor = kFasterSpeakingFactor;
    return std::min (factor, kMaxCueRatio);
}

// The product is formed in 64 bits and then limited, so a huge numerator saturates instead of
// overflowing.
int barTicksForMeter (const Meter& meter)
{
    return clampToInt (static_cast<std::int64_t> (std::max (1, meter.num)) * kTicksPerBeat);
}

int barTicksAt (const ProjectTimeline& timeline, int bar)
{
    return barTicksForMeter (timeline.meterAtBar (bar));
}

int beatGroupForMeter (const Meter& meter)
{
    const int n = std::max (1, meter.num);
    // 6/8 and 12/8 give 3, while 3/8 fails the n >= 6 test and gives 1.
    return meter.den == 8 && n >= 6 && n % 3 == 0 ? kCompoundBeatGroup : 1;
}

// Start of the last beat group: 4/4 gives 3 * 960 = 2880, and 6/8 gives (6 - 3) * 960 = 2880 as
// well.
int lastBeatTick (const Meter& meter)
{
    const auto n = static_cast<std::int64_t> (std::max (1, meter.num));
    return clampToInt ((n - beatGroupForMeter (meter)) * kTicksPerBeat);
}

int secondLastBeatTick (const Meter& meter)
{
    const auto n = static_cast<std::int64_t> (std::max (1, meter.num));
    // A bar with a single group has no earlier one, so 1/4 would give -960 and is lifted to 0.
    return clampToInt (std::max<std::int64_t> (0, (n - 2 * beatGroupForMeter (meter)) * kTicksPerBeat));
}

std::int64_t lastBeatSample (const ProjectTimeline& timeline, int bar)
{
    const auto meter = timeline.meterAtBar (bar);
    return timeline.tickToSample (bar, clampTick (lastBeatTick (meter), barTicksForMeter (meter)));
}

int gridCellsPerBar (const ProjectTimeline& timeline, int bar, int step)
{
    // Negative steps, the automatic one included, use the first table entry, which keeps the index
    // inside the array.
    const auto index = step < 0 ? 0 : static_cast<size_t> (std::min (step, kMaxRateStep));
    const auto meter = timeline.meterAtBar (bar);
    // Integer division drops part cells: step 1 in 3/8 gives 12 * 3 / 8 = 4. A very short bar
    // could reach 0, hence the minimum of 1 below.
    const auto cells = static_cast<std::int64_t> (kRateStepCellsPerWhole[index]) * meter.num / std::max (1, meter.den);
    return clampToInt (std::max<std::int64_t> (1, cells));
}

// Rounds to the nearest cell start and never to the bar's end. With 3840 ticks and 16 cells a cell
// is 240 wide: 1000 becomes 960, the tie at 600 goes to 480, and 3800 is held at the last line,
// 3600.
int snapTicksToGrid (int ticks, int barTicks, int cells)
{
    if (barTicks <= 0 || cells <= 0)
        return std::max (0, ticks);
    const double width = static_cast<double> (barTicks) / static_cast<double> (cells);
    // Grid positions round half to even, the default floating-point rounding.
    const double line =
        std::clamp (std::nearbyint (static_cast<double> (ticks) / width), 0.0, static_cast<double> (cells - 1));
    const double snapped = std::nearbyint (width * line);
    // When cells outnumber ticks, rounding can still reach barTicks: 1 tick in 4 cells gives 0.75,
    // which rounds to 1 and is brought back to 0.
    return std::clamp (static_cast<int> (snapped), 0, barTicks - 1);
}

std::int64_t ProjectTimeline::nextBarStartSample (int bar) const
{
    // The last bar has no successor to ask, so the end of the song closes it.
    return bar >= totalBars ? totalSamples : sampleAt (bar + 1, 1.0);
}

std::int64_t ProjectTimeline::tickToSample (int bar, int tick) const
{
    if (tick <= 0)
        return sampleAt (bar, 1.0);
    if (tick < barTicksAt (*this, bar))
        return sampleAt (bar, beatOfTick (tick));
    return nextBarStartSample (bar);
}

// Unlike tickToSample, a tick past the end stays on the bar's last tick instead of moving to the
// next bar.
std::int64_t ProjectTimeline::sampleAtBarTick (int bar, int tick) const
{
    return tickToSample (bar, clampTick (tick, barTicksAt (*this, bar)));
}

std::int64_t ProjectTimeline::tickSpanSamples (int bar, int startTick, int tickCount) const
{
    const int barTicks = barTicksAt (*this, bar);
    const int start = clampTick (startTick, barTicks);
    // The span is cut at the bar's end: in a 3840-tick bar, start 3600 with count 480 keeps 240
    // ticks.
    const int count = tickCount <= 0 ? 1 : std::min (tickCount, barTicks - start);
    return std::max<std::int64_t> (1, tickToSample (bar, start + count) - tickToSample (bar, start));
}

// Finds the last tick that starts at or before the sample. Samples outside the bar are first
// pulled to its nearest edge.
int ProjectTimeline::sampleToTick (int bar, std::int64_t sample) const
{
    const int barTicks = barTicksAt (*this, bar);
    if (barTicks <= 0)
        return 0;
    const auto start = sampleAt (bar, 1.0);
    const auto length = std::max<std::int64_t> (1, nextBarStartSample (bar) - start);
    sample = std::clamp (sample, start, start + length - 1);
    int lo = 0;
    int hi = barTicks - 1;
    while (lo < hi)
    {
        // The midpoint rounds up because lo moves to mid; with lo 4 and hi 5, rounding down would
        // pick 4 forever.
        const int mid = lo + (hi - lo + 1) / 2;
        if (tickToSample (bar, mid) <= sample)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Upward returns the fewest ticks whose span reaches the length, or all that remain if none does.
// Otherwise it returns the most ticks that fit, but at least 1.
int ProjectTimeline::ticksForLength (int bar, int startTick, std::int64_t lengthSamples, bool upward) const
{
    const int barTicks = barTicksAt (*this, bar);
    const int first = clampTick (startTick, barTicks);
    const int count = std::max (1, barTicks - first);

    // Binary search needs spans that grow with the count. Without that guarantee the counts are
    // tried one by one.
    if (!hasMonotonicTicks (bar, barTicks))
    {
        if (upward)
        {
            for (int n = 1; n <= count; ++n)
                if (tickSpanSamples (bar, first, n) >= lengthSamples)
                    return n;
            return count;
        }
        int best = 1;
        for (int n = 1; n <= count; ++n)
        {
            if (tickSpanSamples (bar, first, n) > lengthSamples)
                break;
            best = n;
        }
        return best;
    }

    const auto info = barTimeInfo (bar);
    const auto nextStart = nextBarStartSample (bar);
    // Mirrors tickToSample with the bar's data fetched once for all probes. Both must keep the
    // same mapping, or the two search branches would disagree.
    const auto sampleOfTick = [&] (int tick)
    { return tick >= barTicks ? nextStart : info.sampleAt (tick <= 0 ? 1.0 : beatOfTick (tick)); };
    const auto origin = sampleOfTick (first);
    const auto span = [&] (int n) { return std::max<std::int64_t> (1, sampleOfTick (first + n) - origin); };

    if (upward)
    {
        // The search below assumes that hi already satisfies the test, so the full span is checked
        // first.
        if (span (count) < lengthSamples)
            return count;
        int lo = 1;
        int hi = count;
        while (lo < hi)
        {
            const int mid = lo + (hi - lo) / 2;
            if (span (mid) >= lengthSamples)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
    if (span (1) > lengthSamples)
        return 1;
    int lo = 1;
    int hi = count;
    while (lo < hi)
    {
        const int mid = lo + (hi - lo + 1) / 2;
        if (span (mid) <= lengthSamples)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

bool ProjectTimeline::hasMonotonicTicks (int bar, int barTicks) const
{
    if (const auto map = beatMaps.find (bar); map != beatMaps.end () && !map->second.empty ())
    {
        const auto& points = map->second;
        for (size_t i = 0; i < points.size (); ++i)
        {
            // NaN makes the order comparisons below false, so it would pass them unnoticed.
            if (!std::isfinite (points[i].beat))
                return false;
            if (i > 0 && (points[i].beat < points[i - 1].beat || points[i].sample < points[i - 1].sample))
                return false;
        }
    }
    else
    {
        if (!std::isfinite (sampleRate) || sampleRate <= 0.0)
            return false;
        for (const auto& change : tempoChanges)
            if (!std::isfinite (change.bpm) || change.bpm <= 0.0 || !std::isfinite (change.beatInBar))
                return false;
    }
    // The bar's end is the next bar's start, which the points checked above do not cover, so this
    // last step is tested separately.
    return tickToSample (bar, barTicks - 1) <= tickToSample (bar, barTicks);
}

bool ProjectTimeline::isPlacementInsideBar (int bar, int startTicks, int durationTicks, bool hasDuration) const
{
    const int barTicks = barTicksAt (*this, bar);
    if (startTicks < 0 || startTicks >= barTicks)
        return false;
    if (!hasDuration)
        return true;
    // Subtracting avoids the overflow that start plus duration could cause. In a 3840-tick bar,
    // start 3600 accepts 240 ticks but not 241.
    return durationTicks > 0 && barTicks - startTicks >= durationTicks;
}

std::int64_t ProjectTimeline::cueWindowEnd (int bar) const
{
    return std::min (firstTempoChangeSample (bar), nextBarStartSample (bar));
}

} // namespace quillbeat
