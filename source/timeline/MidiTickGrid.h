#pragma once

// The bar grid of a Standard MIDI file in ticks: bar 1 starts at the bar-one anchor tick, bars before it
// count down 0, -1, ...; meter and tempo lists are in tick order. Bar starts are computed once and cached.

#include <cstdint>
#include <vector>

namespace quillbeat
{

struct MidiTempoEntry
{
    std::int64_t tick = 0;
    std::int64_t microsPerQuarter = 500000;
};

struct MidiMeterEntry
{
    std::int64_t tick = 0;
    int num = 4;
    int den = 4;
};

class MidiTickGrid
{
public:
    // Both lists sorted by tick (equal ticks in file order).
    MidiTickGrid (std::int64_t anchorTick, std::int64_t ticksPerQuarter, std::vector<MidiMeterEntry> meters,
                  const std::vector<MidiTempoEntry>& tempos);

    MidiMeterEntry meterAtTick (std::int64_t tick) const;
    // Ticks of one bar of the meter in force at the tick; 0 when that length is unusable.
    std::int64_t barLengthAt (std::int64_t tick) const;
    std::int64_t barLengthOf (const MidiMeterEntry& meter) const;
    int barIndexAtTick (std::int64_t tick) const;
    std::int64_t barStartTick (int bar) const;
    std::int64_t ticksToMicros (std::int64_t tick) const;

    // Walks the bars from tick 0 up to the tick; false when that takes more than maxBars bars.
    bool coverUpTo (std::int64_t tick, int maxBars) const;

    std::int64_t anchorTick () const { return anchor; }
    std::int64_t ticksPerQuarter () const { return tpq; }

private:
    bool extendForward () const;
    bool extendBackward () const;

    std::int64_t anchor;
    std::int64_t tpq;
    std::vector<MidiMeterEntry> meterList;
    struct TempoSegment
    {
        std::int64_t tick = 0;
        std::int64_t micros = 500000;
        std::int64_t startMicros = 0;
    };
    std::vector<TempoSegment> tempoSegments;

    // forwardStarts[i] is the start of bar i + 1; backwardStarts[k] that of bar -k (unclamped).
    mutable std::vector<std::int64_t> forwardStarts;
    mutable bool forwardEnded = false;
    mutable std::vector<std::int64_t> backwardStarts;
    mutable bool backwardEnded = false;
};

} // namespace quillbeat
