/*
 * Rebuilds a plausible bar grid from the raw boundaries of a deferred pass.
 * repairRecordPassBoundaries works on a copy of the list: it settles the meters, inserts recorded
 * meter changes, merges repeated or crowded boundaries, fills skipped bars unless the pass is
 * trusted, and numbers the result. Meters are settled again after each merge, because dropping a
 * boundary changes which neighbours are compared. Most decisions weigh two measures against each
 * other: the gap in samples between boundaries and the span in quarter notes between their
 * reported positions.
 */
#include "timeline/RecordedBoundaries.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr double kSpanTolerance = 1.0e-9;
// Spans are in quarter notes. Only a span above 0.05 and up to 6.5 is read as the length of a
// single bar.
constexpr double kMinMeterSpan = 0.05;
constexpr double kMaxMeterSpan = 6.5;
constexpr double kGuessSpan = 1.5;
constexpr double kLengthTolerance = 0.18;
constexpr double kSpuriousShortSpan = 0.58;
constexpr double kSpuriousLongSpan = 1.18;
// An exact value, not a threshold: mergeBoundaries exempts a repeated bar start from replacing the
// earlier one only when the gap is precisely this.
constexpr juce::int64 kSameBarStartKeepGap = 8192;
constexpr juce::int64 kNearSamples = 4096;
constexpr juce::int64 kAnchorReachSamples = 8192;
// Passes below this count get recorded meter changes inserted; from the same count on, a Cubase
// pass may be trusted instead.
constexpr std::size_t kMeterInsertionLimit = 55;
constexpr std::size_t kTrustedCubasePass = 55;
constexpr double kFillHeadroom = 1.35;
constexpr double kLongerMeterRatio = 1.08;

using Boundaries = std::vector<RecordedBoundary>;

void sortBySample (Boundaries& list)
{
    // Stable, so on equal samples a boundary appended during the repair stays behind the one
    // already in the list, and mergeBoundaries meets the older one first.
    std::stable_sort (list.begin (), list.end (), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
}

bool within (juce::int64 value, juce::int64 lo, juce::int64 hi)
{
    return value >= lo && value <= hi;
}

double barSeconds (const BarShape& shape)
{
    // No usable tempo gives 0, which callers treat as no bar length. A degenerate meter counts as
    // four quarters. 7/8 at 120 bpm gives 7 x 0.5 x 0.5 = 1.75 s.
    if (!(shape.bpm > 0.0))
        return 0.0;
    if (shape.num <= 0 || shape.den <= 0)
        return 4.0 * 60.0 / shape.bpm;
    return shape.num * 60.0 / shape.bpm * (4.0 / shape.den);
}

void removeAtSample (Boundaries& list, juce::int64 sample)
{
    std::erase_if (list, [sample] (const auto& b) { return b.sample == sample; });
}

void normaliseFromSpans (const RecordPassCapture& capture, Boundaries& list, double rate)
{
    const auto window = meterWindowSamples (rate);
    const auto wideWindow = wideMeterWindowSamples (rate);

    // Each pair of neighbours corrects the earlier boundary, since a bar's length is known only
    // once the next one starts. The last boundary is left as it is.
    for (std::size_t i = 1; i < list.size (); ++i)
    {
        auto& previous = list[i - 1];
        const auto& current = list[i];
        const auto span = current.barStartPpq - previous.barStartPpq;
        const auto gap = current.sample - previous.sample;
        const auto tempo = tempoAtSample (capture.tempoEvents, previous.sample, previous.bpm);

        if (span > kMinMeterSpan && span <= kMaxMeterSpan && rate > 0.0 && gap > 0)
        {
            const auto guess = meterGuessForSpan (span);
            const auto guessed = guess ? *guess : MeterGuess{previous.num, previous.den};
            const auto length = barLengthSamples (guessed.num, guessed.den, previous.bpm, rate);
            const auto beats = beatCountBySpacing (gap, rate, tempo);
            // The guess from the span must also fit the time. For a guessed length of 72000
            // samples the gap may be off by up to 12960. A beat count of 0 does not object: three
            // beats at a steady tempo match none of 2, 4 or 6.
            if (length > 0 && std::abs (gap - length) <= static_cast<juce::int64> (length * kLengthTolerance) &&
                (beats == 0 || beats == guessed.num))
                applyMeterGuess (previous, span);
        }

        // The beat count is 0 without a positive tempo or gap, so testing it first also protects
        // the division by the tempo below.
        if (rate > 0.0 && beatCountBySpacing (gap, rate, tempo) == 6 &&
            quartersPerBar (previous.num, previous.den) + 0.5 < 6.0 && span <= 4.5)
        {
            // Six beats of time where the host reported at most 4.5 quarter notes.
            const auto sixBeats = previous.sample + std::llround (6.0 * 60.0 / tempo * rate);
            const auto nearby = meterEventNear (capture.meterEvents, current.sample, window);
            // At 120 bpm and 48 kHz six beats take 144000 samples, and the next boundary must lie
            // within 3840 of that. A recorded meter with numerator 6 at that boundary leaves the
            // earlier bar alone.
            if (std::abs (current.sample - sixBeats) <= wideWindow && (!nearby || nearby->num != 6))
            {
                previous.num = 6;
                previous.den = 4;
            }
        }
    }
}

void applyRecordedMeters (const RecordPassCapture& capture, Boundaries& list, double rate)
{
    const auto window = meterWindowSamples (rate);
    if (window <= 0)
        return;

    for (std::size_t i = 0; i < list.size (); ++i)
    {
        auto& current = list[i];
        const auto nearby = meterEventNear (capture.meterEvents, current.sample, window);
        if (!nearby)
            continue;

        auto keepsOwnMeter = false;
        // A recorded four-beat meter does not overwrite a bar that lasts six beats after one of
        // four. With boundaries at 0, 96000 and 240000 at 120 bpm and 48 kHz, the middle one keeps
        // its meter. Both neighbours are needed for this, so the first and last boundary take the
        // recorded meter.
        if (i > 0 && i + 1 < list.size () && rate > 0.0 && nearby->num == 4 &&
            quartersPerBar (nearby->num, nearby->den) + 0.5 < 6.0)
        {
            const auto& previous = list[i - 1];
            const auto& next = list[i + 1];
            const auto before = beatCountBySpacing (current.sample - previous.sample, rate,
                                                    tempoAtSample (capture.tempoEvents, previous.sample, previous.bpm));
            const auto after = beatCountBySpacing (next.sample - current.sample, rate,
                                                   tempoAtSample (capture.tempoEvents, current.sample, current.bpm));
            keepsOwnMeter = before == 4 && after == 6;
        }

        if (!keepsOwnMeter)
        {
            current.num = nearby->num;
            current.den = nearby->den;
        }
    }
}

// A recorded meter change moves the bar grid that the host reported from the change on.
void insertMeterChange (const RecordPassCapture& capture, Boundaries& list, const RecordedMeterEvent& change,
                        double rate)
{
    const auto f = change.sample;
    const RecordedBoundary* lastBefore = nullptr;
    for (const auto& b : list)
        if (b.sample < f)
            lastBefore = &b;
    // A change at or before the first boundary has no bar to alter.
    if (lastBefore == nullptr)
        return;

    // A copy, because the push_back calls below can move the list's storage and leave lastBefore
    // dangling.
    const auto g = *lastBefore;
    const BarShape before{g.bpm, g.num, g.den};
    // Early means within the first three quarters of the bar: less than 72000 samples into a bar
    // of 96000.
    const auto earlyLimit = rate > 0.0 ? std::llround (barSeconds (before) * rate * 0.75) : juce::int64{0};
    const auto early = rate > 0.0 && earlyLimit > 0 && f - g.sample < earlyLimit;

    const BarShape after{tempoAtSample (capture.tempoEvents, f, capture.tempo), change.num, change.den};
    const auto oldLength = rate > 0.0 ? barLengthSamples (before, rate) : juce::int64{0};
    const auto newLength = rate > 0.0 ? barLengthSamples (after, rate) : juce::int64{0};
    // The new bar must be more than an eighth longer. From 96000 samples, 5/4 at the same tempo
    // has 120000 and qualifies; 9/8 has exactly 108000 and does not.
    const auto longer = oldLength > 0 && oldLength + oldLength / 8 < newLength;

    const auto near = std::any_of (list.begin (), list.end (),
                                   [f] (const auto& b) { return std::abs (b.sample - f) <= kNearSamples; });
    // A boundary already stands at the change and the grid after it need not move.
    if (near && !early && !longer)
        return;

    auto inserted = g;
    inserted.barStartPpq = g.barStartPpq + quartersPerBar (change.num, change.den);
    inserted.bpm = after.bpm;
    inserted.num = change.num;
    inserted.den = change.den;
    auto anchor = inserted;

    if (early)
    {
        // The bar in progress is measured in the new meter, so the next boundary falls one new
        // length after its start. Early is tested before longer and wins when both hold.
        inserted.sample = g.sample + newLength;
        list.push_back (inserted);
        anchor = inserted;
    }
    else if (longer)
    {
        const auto lo = std::llround (oldLength * 0.85);
        const auto hi = std::llround (oldLength * 1.15);
        std::optional<std::size_t> found;
        if (list.size () >= 2)
        {
            // Searches backwards for the last boundary that ends a gap of about one old bar,
            // within 15 %, and lies at most 8192 samples past the change. Stopping at 1 keeps j -
            // 1 valid for the unsigned index.
            for (auto j = list.size () - 1; j >= 1 && !found; --j)
                if (within (list[j].sample - list[j - 1].sample, lo, hi) && list[j].sample <= f + kAnchorReachSamples)
                    found = j;
        }

        if (found)
        {
            // Such a boundary already marks the start of the new meter, so it is relabelled in
            // place rather than doubled.
            auto& k = list[*found];
            k.num = change.num;
            k.den = change.den;
            k.bpm = after.bpm;
            anchor = k;
        }
        else
        {
            // Without one, the old bar runs to its full length first, and the position advances by
            // the old meter's quarters instead of the new one's.
            inserted.sample = g.sample + oldLength;
            inserted.barStartPpq = g.barStartPpq + quartersPerBar (g.num, g.den);
            list.push_back (inserted);
            anchor = inserted;
        }
    }
    else
    {
        inserted.sample = f;
        list.push_back (inserted);
    }

    // Only these two cases move the bars that follow. A boundary placed directly on the change
    // leaves them alone.
    if (early || longer)
        regridAfterMeterChange (list, anchor, before, after, rate);
}

// A meter change between two bar starts that makes the bar clearly longer: the gap is not a missed bar.
bool meterLengthensBarIn (const RecordPassCapture& capture, const RecordedBoundary& k, juce::int64 y, double rate)
{
    const auto a = k.sample;
    BarShape inForce{tempoAtSample (capture.tempoEvents, a, k.bpm), k.num, k.den};
    for (const auto& m : capture.meterEvents)
    {
        // The last recorded meter up to the bar start replaces the boundary's own for the length
        // comparison.
        if (m.sample <= a)
        {
            inForce.num = m.num;
            inForce.den = m.den;
        }
    }
    const auto inForceLength = static_cast<double> (barLengthSamples (inForce, rate));

    for (const auto& m : capture.meterEvents)
    {
        if (m.sample <= a || m.sample >= y)
            continue;
        const BarShape changed{tempoAtSample (capture.tempoEvents, m.sample, k.bpm), m.num, m.den};
        // Both tests are needed: a slower tempo alone also lengthens a bar, but adds no quarters.
        // From 4/4 to 5/4 at a steady tempo the length grows by 25 % and the quarters from 4 to 5,
        // so both hold.
        if (static_cast<double> (barLengthSamples (changed, rate)) > inForceLength * kLongerMeterRatio &&
            quartersPerBar (m.num, m.den) > quartersPerBar (k.num, k.den) + 0.01)
            return true;
    }
    return false;
}

std::vector<RecordedBarEvent> numbered (const Boundaries& list)
{
    std::vector<RecordedBarEvent> events;
    events.reserve (list.size ());
    juce::int32 bar = 0;
    for (const auto& b : list)
        events.push_back ({b.sample, ++bar, b.bpm, b.num, b.den, b.barStartPpq});
    return events;
}
} // namespace

double quartersPerBar (juce::int32 num, juce::int32 den)
{
    if (num <= 0 || den <= 0)
        return 4.0;
    return num * 4.0 / den;
}

juce::int64 barLengthSamples (juce::int32 num, juce::int32 den, double bpm, double rate)
{
    if (!(rate > 0.0))
        return 0;
    const auto samples = barSeconds ({bpm, num, den}) * rate;
    // An absurd tempo gives no usable bar rather than an overflow.
    if (!std::isfinite (samples) || samples > 1.0e15)
        return 0;
    return std::llround (samples);
}

juce::int64 barLengthSamples (const BarShape& shape, double rate)
{
    return barLengthSamples (shape.num, shape.den, shape.bpm, rate);
}

double tempoAtSample (const std::vector<RecordedTempoEvent>& tempoEvents, juce::int64 sample, double fallback)
{
    auto bpm = fallback;
    // Keeps the last match in list order, so it gives the latest tempo only if the events are
    // stored by time.
    for (const auto& e : tempoEvents)
        if (e.sample <= sample)
            bpm = e.bpm;
    return bpm;
}

juce::int64 meterWindowSamples (double rate)
{
    return rate > 0.0 ? std::llround (rate * 0.05) : 4096;
}

juce::int64 wideMeterWindowSamples (double rate)
{
    return rate > 0.0 ? std::llround (rate * 0.08) : 8192;
}

int beatCountBySpacing (juce::int64 gapSamples, double rate, double bpm)
{
    if (gapSamples < 1 || !(rate > 0.0) || !(bpm > 0.0))
        return 0;

    const auto seconds = static_cast<double> (gapSamples) / rate;
    auto best = 0;
    auto bestError = kLengthTolerance;
    // At 120 bpm a gap of 2 s is four beats. 2.4 s is 20 % off both four and six and gives 0. 2.5
    // s is 16.7 % short of six and gives 6.
    for (const auto beats : {2, 4, 6})
    {
        const auto duration = beats * 60.0 / bpm;
        const auto error = std::abs (seconds - duration) / duration;
        if (error <= kLengthTolerance && (best == 0 || error < bestError))
        {
            best = beats;
            bestError = error;
        }
    }
    return best;
}

bool isSpuriousBoundaryGap (const RecordedBoundary& earlier, const RecordedBoundary& later, double rate)
{
    const auto gap = later.sample - earlier.sample;
    const auto span = later.barStartPpq - earlier.barStartPpq;
    // Spans under 1.5 quarters are too short to guess a meter from and are never called spurious
    // here.
    if (gap <= 0 || span < kGuessSpan || !(rate > 0.0))
        return false;

    const auto guess = meterGuessForSpan (span).value_or (MeterGuess{});
    const auto length = barLengthSamples (guess.num, guess.den, earlier.bpm, rate);
    if (length <= 0)
        return false;
    // For a guessed bar of 96000 samples, a gap below 55680 is spurious. When the span is above
    // 6.5 quarters, more time must have passed, and the limit rises to 113280.
    const auto factor = span <= kMaxMeterSpan ? kSpuriousShortSpan : kSpuriousLongSpan;
    return gap < static_cast<juce::int64> (length * factor);
}

std::optional<RecordedMeterEvent> meterEventNear (const std::vector<RecordedMeterEvent>& meterEvents,
                                                  juce::int64 sample, juce::int64 window)
{
    if (window <= 0 || meterEvents.empty ())
        return std::nullopt;

    const RecordedMeterEvent* last = nullptr;
    for (const auto& e : meterEvents)
        if (e.sample <= sample + window)
            last = &e;
    if (last == nullptr || std::abs (sample - last->sample) > window)
        return std::nullopt;
    return *last;
}

void normaliseBoundaryMeters (const RecordPassCapture& capture, std::vector<RecordedBoundary>& list, double rate)
{
    // The order matters: meters guessed from spans come first, so that a recorded meter nearby can
    // overwrite them.
    normaliseFromSpans (capture, list, rate);
    applyRecordedMeters (capture, list, rate);
}

std::vector<RecordedBoundary> mergeBoundaries (std::vector<RecordedBoundary> list, double rate)
{
    sortBySample (list);
    Boundaries kept;
    kept.reserve (list.size ());

    for (const auto& b : list)
    {
        if (kept.empty ())
        {
            kept.push_back (b);
            continue;
        }

        // Always the last boundary kept, so after a drop the next candidate is measured from the
        // same place. The reference must not be used after a push_back, which can move the
        // storage.
        auto& k = kept.back ();
        const auto span = b.barStartPpq - k.barStartPpq;
        const auto gap = b.sample - k.sample;

        if (std::abs (span) < kSpanTolerance && gap > 0 && gap != kSameBarStartKeepGap)
        {
            k = b; // the host reported the same bar start again, later: the later report wins
            continue;
        }

        // The shorter of the two bars in quarters, less 0.05 for rounding; a smaller span is not a
        // full bar.
        const auto reach = std::min (quartersPerBar (k.num, k.den), quartersPerBar (b.num, b.den)) - 0.05;
        if (rate > 0.0 && gap > 0 && k.barStartPpq >= 0.0 && span >= reach && isSpuriousBoundaryGap (k, b, rate))
            continue;
        // Spans from a negative position are not judged, so the next boundary is kept unless it
        // repeated the same bar start above.
        if (k.barStartPpq < 0.0)
        {
            kept.push_back (b);
        }
        else if (span >= kGuessSpan)
        {
            if (isSpuriousBoundaryGap (k, b, rate))
                continue;
            // The span is now accepted as a real bar, so the kept boundary's meter is set from it
            // before the next one is added.
            applyMeterGuess (k, span);
            kept.push_back (b);
        }
        else if (span >= reach)
        {
            kept.push_back (b);
        }
    }
    return kept;
}

void regridAfterMeterChange (std::vector<RecordedBoundary>& list, RecordedBoundary anchor, const BarShape& before,
                             const BarShape& after, double rate)
{
    if (!(rate > 0.0))
        return;

    // b is the old bar length and c the new one.
    const auto b = barLengthSamples (before, rate);
    const auto c = barLengthSamples (after, rate);
    // A new bar without length gives no grid to step along.
    if (c < 1)
        return;

    const auto hi = std::llround (static_cast<double> (std::max (b, c)) * 1.05);
    const auto lo = std::llround (static_cast<double> (std::min (b, c)) * 1.15);
    const auto oldLo = std::llround (b * 0.85);
    const auto oldHi = std::llround (b * 1.15);
    const auto q = quartersPerBar (after.num, after.den);
    // The old-bar test applies only when the bar gets longer; otherwise it lets every gap pass.
    const auto outsideOldBar = [&] (juce::int64 gap) { return b >= c || !within (gap, oldLo, oldHi); };

    // Clears the old grid just after the anchor. From 96000 to 120000 samples, that is everything
    // up to 126000 past it.
    std::erase_if (list, [&] (const auto& x) { return x.sample > anchor.sample && x.sample <= anchor.sample + hi; });
    sortBySample (list);

    auto v = anchor.sample;
    auto k = 0;
    for (;;)
    {
        const auto next =
            std::find_if (list.begin (), list.end (), [v] (const auto& x) { return x.sample > v + kNearSamples; });
        if (next == list.end ())
            break;
        const auto expected = v + c;
        // The stepped grid has reached the next boundary, give or take 4096 samples, so nothing
        // more fits before it.
        if (expected + kNearSamples >= next->sample)
            break;

        const auto gap = next->sample - v;
        if (!within (gap, lo, hi) && outsideOldBar (gap))
        {
            auto inserted = anchor;
            inserted.sample = expected;
            inserted.barStartPpq = anchor.barStartPpq + (k + 1) * q;
            list.push_back (inserted);
            ++k;
            // Each round either moves v on by a whole bar or removes a boundary, so the loop ends.
            v = expected;
        }
        else
        {
            removeAtSample (list, next->sample);
        }
        // find_if takes the first match in list order, so the inserted boundary must be sorted in
        // before the next round.
        sortBySample (list);
    }

    Boundaries rebuilt;
    rebuilt.reserve (list.size ());
    for (const auto& y : list)
    {
        if (rebuilt.empty ())
        {
            rebuilt.push_back (y);
            continue;
        }
        const auto w = rebuilt.back ().sample;
        const auto gap = y.sample - w;
        // Measures against the last boundary kept. Those up to the anchor stay untouched, as their
        // predecessor lies before it.
        if (w < anchor.sample || (!within (gap, lo, hi) && outsideOldBar (gap)))
            rebuilt.push_back (y);
    }
    list = std::move (rebuilt);
}

int fillMissingBars (const RecordPassCapture& capture, std::vector<RecordedBoundary>& list, double rate)
{
    if (list.size () < 2 || !(rate > 0.0))
        return 0;

    sortBySample (list);
    const auto window = meterWindowSamples (rate);
    Boundaries filled;
    filled.reserve (list.size ());
    filled.push_back (list.front ());
    auto inserted = 0;

    for (std::size_t i = 1; i < list.size (); ++i)
    {
        const auto y = list[i].sample;
        for (;;)
        {
            // A copy, since push_back below can move the storage. It may be a bar inserted in the
            // last round, so long gaps are filled step by step.
            const auto k = filled.back ();
            const auto a = k.sample;
            if (meterLengthensBarIn (capture, k, y, rate))
                break;

            const auto tempo = tempoAtSample (capture.tempoEvents, a, k.bpm);
            const auto length = barLengthSamples (k.num, k.den, tempo, rate);
            // With a bar of 96000 samples the gap must exceed 129600. A gap of 288000 gets bars at
            // 96000 and 192000, then stops with 96000 left. A zero length stops at once, as it
            // would never advance.
            if (length < 1 || std::llround (length * kFillHeadroom) >= y - a)
                break;

            auto missed = k;
            missed.sample = a + length;
            missed.bpm = tempo;
            missed.barStartPpq = k.barStartPpq + quartersPerBar (k.num, k.den);
            // A meter recorded at the inserted bar takes over, and so sets the length of the next
            // step.
            if (const auto meter = meterEventNear (capture.meterEvents, missed.sample, window))
            {
                missed.num = meter->num;
                missed.den = meter->den;
            }
            filled.push_back (missed);
            ++inserted;
        }
        filled.push_back (list[i]);
    }

    list = std::move (filled);
    return inserted;
}

std::vector<RecordedBarEvent> repairRecordPassBoundaries (const RecordPassCapture& capture)
{
    if (capture.boundaries.empty ())
        return {};

    const auto rate = capture.sampleRate;
    auto list = capture.boundaries;
    normaliseBoundaryMeters (capture, list, rate);
    // Counted before insertions and merging, so both limits below judge what the host reported.
    const auto initialCount = list.size ();

    if (initialCount < kMeterInsertionLimit && capture.meterEvents.size () >= 2)
        for (std::size_t i = 1; i < capture.meterEvents.size (); ++i)
            insertMeterChange (capture, list, capture.meterEvents[i], rate);

    list = mergeBoundaries (std::move (list), rate);
    normaliseBoundaryMeters (capture, list, rate);

    // Long Cubase passes that merged consistently are trusted as they are.
    const auto trusted = capture.hostKind == hostKindCubase && initialCount >= kTrustedCubasePass &&
                         list.size () >= initialCount * 9 / 10;
    if (!trusted && rate > 0.0)
    {
        fillMissingBars (capture, list, rate);
        // Inserted bars carry computed positions that may clash with the reported ones, so the
        // list is merged and its meters settled once more.
        list = mergeBoundaries (std::move (list), rate);
        normaliseBoundaryMeters (capture, list, rate);
    }

    return numbered (list);
}
} // namespace quillbeat
