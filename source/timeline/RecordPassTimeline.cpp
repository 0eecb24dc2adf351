/*
 * Turns the capture of a finished pass into a ProjectTimeline with a bar map, tempo changes and
 * time signatures. finishRecordPass picks the bars, repaired from raw boundaries for some host
 * kinds and taken from the recorded bar events for the others, and hands them to
 * buildTimelineFromBoundaries. There a bar may be put in front, a map that begins before sample 0
 * is shifted right, and the tempo and meter lists are derived from the bars. No state is kept
 * between calls.
 */
#include "timeline/RecordPassTimeline.h"

#include "timeline/RecordedBoundaries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillbeat
{
namespace
{
constexpr double kTempoEpsilon = 0.01;
constexpr double kSpacingMinDelta = 1.0;
constexpr double kSpacingMaxRelative = 0.15;
constexpr juce::int64 kMeterEventReach = 512;

bool isDeferredKind (const RecordPassCapture& capture)
{
    // Relies on the numeric order of the enum: a kind added between these two values would go
    // through the boundary repair as well.
    const auto kind = static_cast<int> (capture.hostKind);
    return kind >= hostKindCubase && kind <= hostKindGeneric;
}

bool hasTempoEventIn (const RecordPassCapture& capture, juce::int64 a, juce::int64 t)
{
    // Half-open range: an event exactly on the next bar's start belongs to the next bar.
    return std::any_of (capture.tempoEvents.begin (), capture.tempoEvents.end (),
                        [a, t] (const auto& e) { return e.sample >= a && e.sample < t; });
}

// The tempo the bar's length implies, when it corrects a slightly-off reported tempo.
double correctedBySpacing (double bpm, juce::int64 a, juce::int64 t, double rate, const RecordedBarEvent& bar)
{
    const auto seconds = static_cast<double> (t - a) / rate;
    if (!(seconds > 0.0) || bar.num <= 0 || bar.den <= 0)
        return bpm;
    // A 4/4 bar of 96000 samples at 48 kHz lasts 2 s and implies 120 bpm. A reported 117 is off by
    // 2.5 % and becomes 120; 119.5 is within 1 bpm and stays; 100 is off by 16.7 %, too far for a
    // correction, and stays.
    const auto implied = bar.num * 240.0 / (bar.den * seconds);
    const auto delta = std::abs (implied - bpm);
    if (implied > 0.0 && delta > kSpacingMinDelta && delta / implied < kSpacingMaxRelative)
        return implied;
    return bpm;
}

// Bars numbered above 1 get the bar before them, one bar length earlier.
std::vector<RecordedBarEvent> withBarBeforeFirst (const RecordPassCapture& capture,
                                                  const std::vector<RecordedBarEvent>& bars, double rate)
{
    // Needs at least one bar; buildTimelineFromBoundaries rejects an empty list before it gets
    // here.
    const auto first = bars.front ();
    if (first.bar <= 1)
        return bars;

    RecordedBarEvent before;
    before.bpm = capture.hostGaveTempoOrMeter ? capture.tempo : first.bpm;
    before.num = capture.hostGaveTempoOrMeter ? capture.num : first.num;
    before.den = capture.hostGaveTempoOrMeter ? capture.den : first.den;
    const auto length = barLengthSamples (before.num, before.den, before.bpm, rate);
    // Counts back from the later of the first bar and the pass start, and stops at sample 0 when a
    // whole bar does not fit.
    before.sample = std::max<juce::int64> (0, std::max (first.sample, capture.startSample) - length);
    before.bar = first.bar - 1;
    before.barStartPpq = 0.0;
    std::vector<RecordedBarEvent> events;
    events.reserve (bars.size () + 1);
    events.push_back (before);
    events.insert (events.end (), bars.begin (), bars.end ());
    return events;
}

void addTempoChanges (const RecordPassCapture& capture, const std::vector<RecordedBarEvent>& bars, double rate,
                      ProjectTimeline& timeline)
{
    std::vector<double> bpm (bars.size ());
    std::vector<double> announce (bars.size ());

    for (std::size_t i = 0; i < bars.size (); ++i)
    {
        const auto& bar = bars[i];
        const auto a = bar.sample;
        // The last bar has no successor, so it ends where the recording ends.
        const auto t = i + 1 < bars.size () ? bars[i + 1].sample : capture.maxSample;
        // Holds the previous bar's tempo after its spacing correction, so the bars must be handled
        // in order. The first bar is compared with its own tempo.
        const auto previous = i > 0 ? bpm[i - 1] : bar.bpm;
        bpm[i] = tempoForBar (capture, a, t, rate, bar);
        announce[i] = announceTempoForBar (capture, a, t, rate, previous, bar);
        // A tempo event inside the bar can make its length a mix of two tempos, so spacing
        // corrects only bars without one.
        if (!hasTempoEventIn (capture, a, t))
            bpm[i] = correctedBySpacing (bpm[i], a, t, rate, bar);
    }

    timeline.tempoChanges.push_back ({bars.front ().bar, 1.0, bpm[0], announce[0]});
    for (std::size_t i = 1; i < bars.size (); ++i)
        if (std::abs (bpm[i] - timeline.tempoChanges.back ().bpm) > kTempoEpsilon)
            timeline.tempoChanges.push_back ({bars[i].bar, 1.0, bpm[i], announce[i]});
}

void addTimeSigChanges (const RecordPassCapture& capture, const std::vector<RecordedBarEvent>& bars,
                        ProjectTimeline& timeline)
{
    juce::int32 num = 0;
    juce::int32 den = 0;
    for (const auto& bar : bars)
    {
        if (bar.num != num || bar.den != den)
        {
            timeline.timeSigChanges.push_back ({bar.bar, bar.num, bar.den});
            num = bar.num;
            den = bar.den;
        }
    }
    // Still empty only when every bar carries the meter 0/0; the recorded meter events then supply
    // the signatures.
    if (!timeline.timeSigChanges.empty ())
        return;

    for (const auto& meter : capture.meterEvents)
    {
        auto barNumber = bars.back ().bar;
        for (const auto& bar : bars)
        {
            // Picks the first bar that starts no more than 512 samples before the event. With bars
            // at 0 and 96000, an event at 400 goes to the first bar and one at 600 to the second.
            // An event past every bar's reach goes to the last bar.
            if (bar.sample + kMeterEventReach >= meter.sample)
            {
                barNumber = bar.bar;
                break;
            }
        }
        timeline.timeSigChanges.push_back ({barNumber, meter.num, meter.den});
    }
}
} // namespace

juce::int64 earlyWindowEnd (juce::int64 barStart, juce::int64 nextBarStart, double rate, const RecordedBarEvent& bar)
{
    // An empty bar or a missing rate gives an empty window, so tempoForBar finds no early event.
    if (barStart >= nextBarStart || !(rate > 0.0))
        return barStart;

    const auto quarterOfSpan = (nextBarStart - barStart) / 4;
    auto beat = std::numeric_limits<juce::int64>::max ();
    if (bar.bpm > 0.0)
    {
        const auto barSeconds =
            bar.num > 0 && bar.den > 0 ? bar.num * 60.0 / bar.bpm * (4.0 / bar.den) : 4.0 * 60.0 / bar.bpm;
        // In 6/8 at 120 bpm and 48 kHz the bar lasts 1.5 s and a beat 12000 samples, less than the
        // 18000 of a quarter span, so the beat decides. In 3/4 the beat is 24000 and the quarter
        // span decides.
        const auto beatSamples = barSeconds / std::max (bar.num, 1) * rate;
        // The limit keeps the rounding inside the integer range; otherwise the beat stays at its
        // maximum and the quarter span decides.
        if (std::isfinite (beatSamples) && beatSamples < 1.0e15)
            beat = std::max<juce::int64> (1, std::llround (beatSamples));
    }
    return barStart + std::min (quarterOfSpan, beat);
}

double tempoForBar (const RecordPassCapture& capture, juce::int64 barStart, juce::int64 nextBarStart, double rate,
                    const RecordedBarEvent& bar)
{
    const auto windowEnd = earlyWindowEnd (barStart, nextBarStart, rate, bar);
    const RecordedTempoEvent* first = nullptr;
    const RecordedTempoEvent* early = nullptr;
    for (const auto& e : capture.tempoEvents)
    {
        if (e.sample < barStart || e.sample >= nextBarStart)
            continue;
        if (first == nullptr)
            first = &e;
        // Overwritten on each hit, so the last event listed in the early window wins. Events of
        // 118 and then 120 just after the bar start give 120, even if 130 follows late in the bar.
        // Without early events the first later one counts.
        if (e.sample < windowEnd)
            early = &e;
    }
    if (early != nullptr)
        return early->bpm;
    return first != nullptr ? first->bpm : bar.bpm;
}

double announceTempoForBar (const RecordPassCapture& capture, juce::int64 barStart, juce::int64 nextBarStart,
                            double rate, double previousBpm, const RecordedBarEvent& bar)
{
    for (const auto& e : capture.tempoEvents)
        if (e.sample >= barStart && e.sample < nextBarStart && std::abs (e.bpm - previousBpm) > kTempoEpsilon)
            return e.bpm;
    if (std::abs (bar.bpm - previousBpm) > kTempoEpsilon)
        return bar.bpm;
    return tempoForBar (capture, barStart, nextBarStart, rate, bar);
}

std::optional<ProjectTimeline> buildTimelineFromBoundaries (const RecordPassCapture& capture,
                                                            const std::vector<RecordedBarEvent>& bars, double rate)
{
    // The negated comparison also rejects a NaN rate.
    if (bars.empty () || !(rate > 0.0) || capture.startSample >= capture.maxSample)
        return std::nullopt;

    const auto events = withBarBeforeFirst (capture, bars, rate);

    // Bars before the host's sample 0 move the whole map right; tempo lookups stay in host samples.
    const auto s0 = std::min (events.front ().sample, capture.startSample);
    // If the earliest point is -24000, everything stored moves by 24000 and that bar lands on 0.
    // The total length grows by the same amount.
    const auto shift = s0 < 0 ? -s0 : juce::int64{0};

    ProjectTimeline timeline;
    timeline.sampleRate = rate;
    timeline.totalSamples = capture.maxSample + shift;
    timeline.analysisStartSample = capture.startSample + shift;
    timeline.analysisStartBar = events.front ().bar;
    timeline.totalBars = events.back ().bar;
    timeline.barSampleMap.reserve (events.size ());
    for (const auto& e : events)
        timeline.barSampleMap.push_back ({e.bar, e.sample + shift});

    // Takes the unshifted events, because the capture's tempo and meter events are in host samples
    // too.
    addTempoChanges (capture, events, rate, timeline);
    addTimeSigChanges (capture, events, timeline);
    // Comes last, once the bar map and both change lists are complete.
    timeline.buildLookupIndex ();
    return timeline;
}

std::optional<ProjectTimeline> finishRecordPass (const RecordPassCapture& capture, double sampleRate)
{
    // The caller's rate wins over the captured one for the timeline; the boundary repair reads the
    // capture's own rate.
    const auto rate = sampleRate > 0.0 ? sampleRate : capture.sampleRate;
    const auto bars = isDeferredKind (capture) ? repairRecordPassBoundaries (capture) : capture.barEvents;
    if (bars.empty () || !(rate > 0.0))
        return std::nullopt;
    return buildTimelineFromBoundaries (capture, bars, rate);
}
} // namespace quillbeat
