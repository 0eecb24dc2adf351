/*
 * Converts between ticks, bar numbers and tempo time. The constructor flattens the tempo list into
 * segments that ticksToMicros searches directly, while bars are walked on demand: the meter in
 * force at a tick gives a bar length, and extendForward and extendBackward append one start at a
 * time to two caches that the bar queries then search. In the forward walk a meter change inside a
 * bar therefore takes effect at the next bar start. The const queries grow those caches, so one
 * grid must not be queried from two threads at once without a lock.
 */
#include "timeline/MidiTickGrid.h"

#include <algorithm>

namespace quillbeat
{

namespace
{
constexpr std::int64_t kDefaultMicrosPerQuarter = 500000;
// A walk never caches more bars than this; the import refuses far fewer long before.
constexpr size_t kMaxCachedBars = size_t (1) << 22;
} // namespace

MidiTickGrid::MidiTickGrid (std::int64_t anchorTick, std::int64_t ticksPerQuarter, std::vector<MidiMeterEntry> meters,
                            const std::vector<MidiTempoEntry>& tempos)
    : anchor (anchorTick), tpq (ticksPerQuarter), meterList (std::move (meters))
{
    // Segment j runs from its tick at the tempo of the last entry at or before that tick.
    auto microsAt = [&tempos] (std::int64_t tick)
    {
        const auto it = std::upper_bound (tempos.begin (), tempos.end (), tick,
                                          [] (std::int64_t t, const MidiTempoEntry& e) { return t < e.tick; });
        const auto micros = it == tempos.begin () ? kDefaultMicrosPerQuarter : (it - 1)->microsPerQuarter;
        return std::max<std::int64_t> (1, micros);
    };
    // A segment at tick 0 has to exist, since ticksToMicros steps back from its search result
    // without checking for the beginning of the list.
    tempoSegments.push_back ({0, microsAt (0), 0});
    for (const auto& entry : tempos)
    {
        const auto& last = tempoSegments.back ();
        if (entry.tick <= last.tick)
            continue;
        // Start times stay multiplied by ticksPerQuarter so that no division rounds them: at 480
        // ticks per quarter and 500000 microseconds, tick 480 is stored as 240,000,000, which is
        // 500,000 microseconds times 480.
        const auto start = last.startMicros + last.micros * (entry.tick - last.tick);
        tempoSegments.push_back ({entry.tick, microsAt (entry.tick), start});
    }
}

MidiMeterEntry MidiTickGrid::meterAtTick (std::int64_t tick) const
{
    const auto lastAtOrBefore = [this] (std::int64_t t) -> const MidiMeterEntry*
    {
        const auto it = std::upper_bound (meterList.begin (), meterList.end (), t,
                                          [] (std::int64_t value, const MidiMeterEntry& e) { return value < e.tick; });
        return it == meterList.begin () ? nullptr : &*(it - 1);
    };
    const MidiMeterEntry* found = lastAtOrBefore (tick);
    // Ahead of the first meter, a positive anchor lends the meter in force at bar one, so that the
    // bars counted back from it have a length.
    if (found == nullptr && anchor > 0)
        found = lastAtOrBefore (anchor);
    if (found == nullptr || found->num <= 0)
        return {0, 4, 4};
    return *found;
}

std::int64_t MidiTickGrid::barLengthOf (const MidiMeterEntry& meter) const
{
    if (tpq <= 0 || meter.num <= 0 || meter.den <= 0)
        return 0;
    // In 6/8 at 480 ticks per quarter this is 480 * 6 * 4 / 8 = 1440; multiplying first leaves any
    // loss of a fraction to the final division.
    const auto length = tpq * meter.num * 4 / meter.den;
    return length > 0 ? length : 0;
}

std::int64_t MidiTickGrid::barLengthAt (std::int64_t tick) const
{
    return barLengthOf (meterAtTick (tick));
}

bool MidiTickGrid::extendForward () const
{
    if (forwardEnded)
        return false;
    if (forwardStarts.empty ())
    {
        forwardStarts.push_back (anchor > 0 ? anchor : 0);
        return true;
    }
    const auto last = forwardStarts.back ();
    const auto length = barLengthAt (last);
    if (length <= 0 || forwardStarts.size () >= kMaxCachedBars)
    {
        forwardEnded = true;
        return false;
    }
    forwardStarts.push_back (last + length);
    return true;
}

bool MidiTickGrid::extendBackward () const
{
    if (backwardEnded)
        return false;
    const auto previous = backwardStarts.empty () ? anchor : backwardStarts.back ();
    // The meter just before the known start decides the length, as a new meter at that very tick
    // belongs to the following bar.
    const auto length = barLengthAt (previous <= 1 ? 0 : previous - 1);
    if (length <= 0 || backwardStarts.size () >= kMaxCachedBars)
    {
        backwardEnded = true;
        return false;
    }
    backwardStarts.push_back (previous - length);
    return true;
}

bool MidiTickGrid::coverUpTo (std::int64_t tick, int maxBars) const
{
    const auto limit = static_cast<size_t> (std::max (0, maxBars));
    while (forwardStarts.empty () || forwardStarts.back () <= tick)
    {
        // The limit is applied to each direction separately, not to their sum.
        if (forwardStarts.size () > limit)
            return false;
        if (!extendForward ())
            break;
    }
    if (anchor <= 0)
        return true;
    while (backwardStarts.empty () || backwardStarts.back () > 0)
    {
        if (backwardStarts.size () > limit)
            return false;
        if (!extendBackward ())
            break;
    }
    return true;
}

int MidiTickGrid::barIndexAtTick (std::int64_t tick) const
{
    if (anchor <= 0 && tick <= 0)
        return 1;
    if (anchor <= 0 || tick >= anchor)
    {
        while (forwardStarts.empty () || forwardStarts.back () <= tick)
            if (!extendForward ())
                break;
        // The count of starts at or before the tick is the bar number: with starts 0, 1920 and
        // 3840, tick 2000 gives 2.
        const auto it = std::upper_bound (forwardStarts.begin (), forwardStarts.end (), tick);
        return static_cast<int> (it - forwardStarts.begin ());
    }

    while ((backwardStarts.empty () || backwardStarts.back () > tick) &&
           (backwardStarts.empty () || backwardStarts.back () > 0))
        if (!extendBackward ())
            break;
    // Starts fall with k; the bar holding the tick is the first whose start is at or before it.
    const auto it = std::lower_bound (backwardStarts.begin (), backwardStarts.end (), tick,
                                      [] (std::int64_t start, std::int64_t t) { return start > t; });
    return -static_cast<int> (it - backwardStarts.begin ());
}

std::int64_t MidiTickGrid::barStartTick (int bar) const
{
    if (bar == 1 || (anchor <= 0 && bar <= 1))
        return anchor > 0 ? anchor : 0;
    if (bar > 1)
    {
        const auto wanted = static_cast<size_t> (bar);
        while (forwardStarts.size () < wanted)
            if (!extendForward ())
                break;
        // When the walk cannot go on, later bars all report the last cached start; a caller can
        // tell because the next start no longer grows.
        return forwardStarts[std::min (wanted, forwardStarts.size ()) - 1];
    }
    // Bar 0 needs one cached start and bar -2 needs three; subtracting in 64 bits keeps the lowest
    // int from overflowing.
    const auto wanted = static_cast<size_t> (1 - static_cast<std::int64_t> (bar));
    while (backwardStarts.size () < wanted)
        if (!extendBackward ())
            break;
    if (backwardStarts.empty ())
        return anchor;
    return std::max<std::int64_t> (0, backwardStarts[std::min (wanted, backwardStarts.size ()) - 1]);
}

std::int64_t MidiTickGrid::ticksToMicros (std::int64_t tick) const
{
    if (tick <= 0)
        return 0;
    const auto it = std::upper_bound (tempoSegments.begin (), tempoSegments.end (), tick,
                                      [] (std::int64_t t, const TempoSegment& s) { return t < s.tick; });
    const auto& segment = *(it - 1);
    return segment.startMicros + segment.micros * (tick - segment.tick);
}

} // namespace quillbeat
