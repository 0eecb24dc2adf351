/*
 * Turns the host's play head readings, block by block, into bar starts, tempo changes and meter
 * changes for one recording pass. captureHostPosition drives it: a change from stopped to playing
 * may begin a pass, playing blocks are polled, and a stop seals it. Deferred hosts store raw bar
 * boundaries in quarter notes, while the others store numbered bars from the bar tracker. Both
 * paths share lastBoundaryPpq to recognise a bar start already handled. Log entries are queued as
 * plain numbers and become text only in flushRecordPassLog.
 */
#include "timeline/RecordPassCapture.h"

#include "common/DiagnosticLog.h"
#include "timeline/TimelineServices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillbeat
{
namespace
{
constexpr double kPpqTolerance = 1.0e-9;
constexpr double kBoundarySlackQuarters = 0.05;
constexpr double kDeferredTempoThreshold = 0.5;
constexpr double kDenseTempoThreshold = 0.01;
constexpr double kMeterStickSeconds = 0.05;
constexpr juce::int64 kMeterStickFallback = 4096;
constexpr juce::uint64 kCubaseStartSampleLimit = 2048;
constexpr double kCubaseStartBarStart = 0.05;
constexpr double kFirstBarQuarters = 4.0;
constexpr const char* kLogCategory = "record";

using Position = juce::AudioPlayHead::PositionInfo;

int kindValue (const RecordPassCapture& capture)
{
    return static_cast<int> (capture.hostKind);
}

// Relies on the numeric order of the host kinds: a kind added between these two bounds becomes
// deferred as well.
bool isDeferredKind (const RecordPassCapture& capture)
{
    const auto kind = kindValue (capture);
    return kind >= hostKindCubase && kind <= hostKindGeneric;
}

bool isKnownKind (const RecordPassCapture& capture)
{
    const auto kind = kindValue (capture);
    return kind >= hostKindLogic && kind <= hostKindGeneric;
}

double now (const RecordPassCapture& capture)
{
    return capture.clock != nullptr ? capture.clock () : highResolutionMillisecondClock ();
}

// Cuts to whole milliseconds, so 1234.9 becomes 1234. Negative readings are lifted to 0 first
// because a negative double has no valid unsigned conversion.
juce::uint32 nowTruncated (const RecordPassCapture& capture)
{
    return static_cast<juce::uint32> (static_cast<std::uint64_t> (std::max (0.0, now (capture))));
}

// Bar count given and at most 1, else last bar start below four quarters, else unknown (false).
bool firstBarByHostFields (const Position& position)
{
    if (const auto barCount = position.getBarCount ())
        return *barCount <= 1;
    if (const auto lastBarStart = position.getPpqPositionOfLastBarStart ())
        return *lastBarStart < kFirstBarQuarters;
    return false;
}

// Deferred hosts get 0 without touching the bar tracker, which currentBarNumber may advance.
juce::int32 eventBar (RecordPassCapture& capture, const Position& position)
{
    return isDeferredKind (capture) ? 0 : currentBarNumber (capture, position);
}

// Appends without ever growing the list: past its reserved room the event is dropped and counted.
template<typename List, typename Event> bool appendReserved (RecordPassCapture& capture, List& list, const Event& event)
{
    // push_back reallocates only when size has reached capacity, so this test is what keeps the
    // audio thread from allocating.
    if (list.size () >= list.capacity ())
    {
        ++capture.droppedEvents;
        return false;
    }
    list.push_back (event);
    return true;
}

void reserveLists (RecordPassCapture& capture)
{
    capture.barEvents.reserve (kCapturedBarCapacity);
    capture.boundaries.reserve (kCapturedBarCapacity);
    capture.tempoEvents.reserve (kCapturedChangeCapacity);
    capture.meterEvents.reserve (kCapturedChangeCapacity);
}

// The counters are copied at the moment of the call, so an entry must be queued after the steps
// that change them.
void queueLogLine (RecordPassCapture& capture, RecordPassLogEntry::Kind kind, juce::int64 sample, double rate)
{
    RecordPassLogEntry entry;
    entry.kind = kind;
    entry.hostKind = capture.hostKind;
    entry.sample = sample;
    entry.sampleRate = rate;
    entry.boundaries = static_cast<juce::int32> (capture.boundaries.size ());
    entry.barEvents = static_cast<juce::int32> (capture.barEvents.size ());
    entry.polls = capture.pollCount;
    entry.droppedEvents = capture.droppedEvents;
    capture.logQueue.push (entry);
}

// Stores a bar start only when it lies about one full bar beyond the last accepted one. Blocks
// inside the same bar repeat the same position and are skipped here.
void collectBoundary (RecordPassCapture& capture, const Position& position, juce::int64 eventSample)
{
    const auto lastBarStart = position.getPpqPositionOfLastBarStart ();
    if (!lastBarStart)
        return;

    const auto p = *lastBarStart;
    // Bar length in quarter notes: 6/8 gives 3.0 and 7/8 gives 3.5. Without a usable signature it
    // is taken as 4.
    auto barQuarters = 4.0;
    if (const auto sig = position.getTimeSignature (); sig && sig->numerator > 0 && sig->denominator > 0)
        barQuarters = sig->numerator * 4.0 / sig->denominator;

    const auto last = capture.lastBoundaryPpq;
    // Refuses a repeat, a jump backwards and a start that comes too early. In 4/4 after 8.0, a
    // start at 11.9 is refused and 12.0 is accepted. After a jump back nothing is stored until the
    // song passes the old position again.
    if ((last >= 0.0 && std::abs (p - last) <= kPpqTolerance) || p <= last + kPpqTolerance ||
        p - last < barQuarters - kBoundarySlackQuarters)
        return;

    const auto kept = appendReserved (capture, capture.boundaries,
                                      makeBoundary (position, eventSample, capture.tempo, capture.num, capture.den));
    // Moves on even when the list was full, so a dropped boundary is counted once and not again on
    // each block of its bar.
    capture.lastBoundaryPpq = p;

    const auto count = capture.boundaries.size ();
    // A bar's length is known only when the next one starts, so the guess goes to the previous
    // entry: starts at 4.0 and 10.0 make it 6/4. If the append was dropped, the last two entries
    // would be an older pair.
    if (kept && count >= 2)
    {
        auto& previous = capture.boundaries[count - 2];
        const auto span = capture.boundaries[count - 1].barStartPpq - previous.barStartPpq;
        if (span > kBoundarySlackQuarters)
            applyMeterGuess (previous, span);
    }
}

void collectBarEvent (RecordPassCapture& capture, const Position& position, juce::int64 eventSample)
{
    const auto lastBarStart = position.getPpqPositionOfLastBarStart ();
    if (!lastBarStart)
        return;

    // The tracker is fed before the duplicate tests, so it also sees the blocks that those tests
    // discard.
    const auto reading = capture.barTracker.update (position);
    if (!reading || !reading->isDownbeat)
        return;

    const auto p = *lastBarStart;
    const auto bar = static_cast<juce::int32> (reading->bar);
    if (capture.lastBoundaryPpq >= 0.0 && std::abs (p - capture.lastBoundaryPpq) <= kPpqTolerance)
        return;
    // Stored bar numbers strictly increase, so a bar played again after a jump back adds nothing.
    if (bar <= 0 || (!capture.barEvents.empty () && bar <= capture.barEvents.back ().bar))
        return;

    capture.lastBoundaryPpq = p;
    appendBarEvent (capture, position, eventSample, bar);
}

void poll (RecordPassCapture& capture, const Position& position, double rate, bool hasSample, juce::int64 s,
           juce::int64 eventSample)
{
    // With no host sample the start sample stands in, which cannot raise maxSample; the clock
    // estimate below does that instead.
    if (!hasSample)
        s = capture.startSample;
    ++capture.pollCount;
    capture.sampleRate = rate;

    if (rate > 0.0)
    {
        capture.maxSample = std::max (capture.maxSample, s);
        if (isKnownKind (capture) && capture.startMs != 0)
        {
            // Keeps the pass growing with wall-clock time even when the host reports no position.
            const auto elapsed = std::llround ((now (capture) - static_cast<double> (capture.startMs)) * rate / 1000.0);
            // Two seconds at 48000 Hz give at least startSample + 96000. A clock behind the start
            // time counts as no time passed.
            capture.maxSample = std::max (capture.maxSample, capture.startSample + std::max<juce::int64> (0, elapsed));
        }
    }

    if (isDeferredKind (capture))
        collectBoundary (capture, position, eventSample);
    else
        collectBarEvent (capture, position, eventSample);

    // These follow the bar step because recordMeterEvent may correct the newest boundary, which
    // must already include the one from this block.
    recordTempoEvent (capture, position, eventSample);
    recordMeterEvent (capture, position, eventSample);
}
} // namespace

RecordPassCapture::RecordPassCapture ()
{
    reserveLists (*this);
}

double highResolutionMillisecondClock ()
{
    return juce::Time::getMillisecondCounterHiRes ();
}

std::optional<MeterGuess> meterGuessForSpan (double spanQuarters)
{
    if (spanQuarters >= 5.5)
        return MeterGuess{6, 4};
    if (spanQuarters >= 3.5)
        return MeterGuess{4, 4};
    if (spanQuarters >= 1.5)
        return MeterGuess{2, 4};
    return std::nullopt;
}

void applyMeterGuess (RecordedBoundary& boundary, double spanQuarters)
{
    // A span too short for a guess leaves the boundary's meter as it was.
    if (const auto guess = meterGuessForSpan (spanQuarters))
    {
        boundary.num = guess->num;
        boundary.den = guess->den;
    }
}

// Returns the pass state to its defaults. Log entries still waiting in the queue survive and can
// be written later.
void resetRecordPassCapture (RecordPassCapture& capture)
{
    capture.active = false;
    capture.wasPlaying = false;
    capture.finished = false;
    capture.tempoSeen = false;
    capture.hostGaveTempoOrMeter = false;
    capture.startSample = 0;
    capture.maxSample = 0;
    capture.sampleRate = 0.0;
    capture.startMs = 0;
    capture.endMs = 0;
    capture.pollCount = 0;
    capture.lastBoundaryPpq = -1.0;
    capture.lastLoggedTempo = 0.0;
    capture.tempo = 120.0;
    capture.num = 4;
    capture.den = 4;
    capture.droppedEvents = 0;
    capture.barEvents.clear ();
    capture.boundaries.clear ();
    capture.tempoEvents.clear ();
    capture.meterEvents.clear ();
    // clear keeps the storage, so this allocates only if the room is missing, for example in a
    // copy of a capture.
    reserveLists (capture);
    capture.barTracker.reset ();
}

juce::String formatRecordPassLogLine (const RecordPassLogEntry& entry)
{
    const juce::String engine (recordEngineName (entry.hostKind));
    if (entry.kind == RecordPassLogEntry::Kind::passStart)
        return "pass start engine=" + engine + " sample=" + juce::String (entry.sample) + " bar=" + "1" +
               " rate=" + juce::String (entry.sampleRate, 1);

    auto line = "pass end engine=" + engine + " boundaries=" + juce::String (entry.boundaries) +
                " events=" + juce::String (entry.barEvents) + " maxSample=" + juce::String (entry.sample) +
                " polls=" + juce::String (entry.polls);
    // Shown only when events were lost, so its presence tells the reader that the lists are
    // incomplete.
    if (entry.droppedEvents > 0)
        line << " dropped=" << entry.droppedEvents;
    return line;
}

int flushRecordPassLog (RecordPassCapture& capture)
{
    int count = 0;
    RecordPassLogEntry entry;
    while (capture.logQueue.pop (entry))
    {
        DiagnosticLog::instance ().add (formatRecordPassLogLine (entry), kLogCategory);
        ++count;
    }
    return count;
}

// Runs one block through the pass: detect a start, poll, detect the stop, then remember the play
// state for the next call.
void captureHostPosition (RecordPassCapture& capture, const Position& position, double sampleRate, bool collect)
{
    const auto playing = position.getIsPlaying ();
    // A time in seconds counts only with a positive rate, since it has to be converted to samples.
    const auto hasSample =
        position.getTimeInSamples ().hasValue () || (sampleRate > 0.0 && position.getTimeInSeconds ().hasValue ());
    const auto s = hasSample ? positionToSamples (position, sampleRate) : juce::int64{0};
    // Without a position, events are stamped with the furthest sample reached, so they do not fall
    // back to 0.
    const auto eventSample = hasSample ? s : capture.maxSample;

    if (collect)
    {
        const auto justStarted = !capture.wasPlaying && playing;
        if (justStarted && !capture.active && isRecordPassStart (capture, position, s, hasSample, sampleRate))
            beginRecordPass (capture, hasSample ? s : 0, position, sampleRate);

        if (!capture.active)
        {
            // Must be stored before the early return too. Otherwise a refused start would look
            // like a new one on the next block, and a pass could begin in mid-song.
            capture.wasPlaying = playing;
            return;
        }

        // The block that begins a pass is polled as well. Its first bar is not stored twice,
        // because beginRecordPass has already set lastBoundaryPpq.
        if (playing)
            poll (capture, position, sampleRate, hasSample, s, eventSample);
    }

    // Outside the collect branch, so a stop closes an active pass even while nothing is being
    // collected.
    if (capture.active && capture.wasPlaying && !playing)
        endRecordPass (capture, sampleRate);
    capture.wasPlaying = playing;
}

bool tryCaptureHostPosition (juce::CriticalSection& captureLock, RecordPassCapture& capture, const Position& position,
                             double sampleRate, bool collect)
{
    const juce::ScopedTryLock lock (captureLock);
    // A skipped block leaves wasPlaying untouched, so a start or stop that falls in it can still
    // be noticed by the next call that gets the lock.
    if (!lock.isLocked ())
        return false;
    captureHostPosition (capture, position, sampleRate, collect);
    return true;
}

// Returns 0 when the bar is unknown. Logic's own bar count wins over the tracker; deferred hosts
// use only the tracker, with 1 as the lowest bar. Asking can change the tracker's state.
juce::int32 currentBarNumber (RecordPassCapture& capture, const Position& position)
{
    const auto kind = kindValue (capture);
    if (kind == hostKindLogic)
    {
        if (const auto barCount = position.getBarCount ())
            return static_cast<juce::int32> (*barCount);
        if (const auto reading = capture.barTracker.update (position))
            return static_cast<juce::int32> (reading->bar);
        return 0;
    }
    if (isDeferredKind (capture))
    {
        if (const auto reading = capture.barTracker.update (position))
            return std::max<juce::int32> (static_cast<juce::int32> (reading->bar), 1);
        return 0;
    }
    return 0;
}

// True when the host claims the first bar although the sample position is more than one second in.
// At 48000 Hz, 48001 qualifies and 48000 does not.
bool hostPositionInFirstBar (const Position& position, juce::int64 hostSample, double sampleRate)
{
    if (sampleRate <= 0.0 || !firstBarByHostFields (position))
        return false;
    return hostSample > static_cast<juce::int64> (sampleRate);
}

// Decides whether playback begins at the top of the song. The bar query may advance the tracker,
// which beginRecordPass resets afterwards.
bool isRecordPassStart (RecordPassCapture& capture, const Position& position, juce::int64 hostSample, bool hasSample,
                        double sampleRate)
{
    const auto bar = currentBarNumber (capture, position);
    const auto kind = kindValue (capture);

    if (kind == hostKindLogic)
    {
        if (bar > 1)
            return false;
        // A claimed first bar that lies over a second into the song is not accepted as a start.
        if (hasSample && hostPositionInFirstBar (position, hostSample, sampleRate))
            return false;
        if (bar != 0)
            return true;
        // Reached only with an unknown bar, so the host's remaining fields decide.
        return firstBarByHostFields (position);
    }

    // The start must lie within 2048 samples, about 43 ms at 48000 Hz. captureHostPosition passes
    // 0 for a missing sample, which meets the limit. The bar start is then preferred, next the
    // play position, and with neither the start is accepted.
    if (kind == hostKindCubase || kind == hostKindGeneric)
    {
        // Read unsigned so that a negative sample is refused as well.
        if (static_cast<juce::uint64> (hostSample) > kCubaseStartSampleLimit)
            return false;
        if (const auto lastBarStart = position.getPpqPositionOfLastBarStart ())
            return *lastBarStart < kCubaseStartBarStart;
        if (const auto ppq = position.getPpqPosition ())
            return *ppq < kFirstBarQuarters;
        return true;
    }

    return false; // Pro Tools never starts a pass
}

// Clears the previous pass, takes the host's tempo and meter, and stores the first bar. It reuses
// the reserved lists, so it can run on the audio thread.
void beginRecordPass (RecordPassCapture& capture, juce::int64 startSample, const Position& position, double sampleRate)
{
    capture.active = true;
    capture.finished = false;
    // A pre-roll position below zero starts the pass at sample 0.
    capture.startSample = capture.maxSample = std::max<juce::int64> (startSample, 0);
    capture.sampleRate = sampleRate;
    capture.startMs = nowTruncated (capture);
    capture.endMs = 0;
    capture.pollCount = 0;
    capture.lastBoundaryPpq = -1.0;
    capture.tempoSeen = capture.hostGaveTempoOrMeter = false;
    capture.lastLoggedTempo = 0.0;
    capture.tempo = 120.0;
    capture.num = capture.den = 4;
    capture.droppedEvents = 0;
    capture.barEvents.clear ();
    capture.boundaries.clear ();
    capture.tempoEvents.clear ();
    capture.meterEvents.clear ();
    // Inside a pass the tracker counts bars itself.
    capture.barTracker.reset ();
    capture.barTracker.followHostBarCount = false;

    // The host's tempo and meter replace the 120 and 4/4 defaults before the first boundary is
    // built, because makeBoundary takes these fields as its fallbacks.
    if (const auto bpm = position.getBpm ())
    {
        capture.tempo = *bpm;
        capture.hostGaveTempoOrMeter = true;
    }
    if (const auto sig = position.getTimeSignature ())
    {
        capture.num = sig->numerator;
        capture.den = sig->denominator;
        capture.hostGaveTempoOrMeter = true;
    }

    const auto lastBarStart = position.getPpqPositionOfLastBarStart ();
    if (isDeferredKind (capture))
    {
        auto first = makeBoundary (position, capture.startSample, capture.tempo, capture.num, capture.den);
        // A negative bar start is lifted to 0 and kept as the reference: after -4.0, a start at
        // 0.0 counts as a repeat and 4.0 as the next bar in 4/4.
        first.barStartPpq = std::max (0.0, first.barStartPpq);
        appendReserved (capture, capture.boundaries, first);
        capture.lastBoundaryPpq = first.barStartPpq;
    }
    else
    {
        capture.lastBoundaryPpq = lastBarStart ? *lastBarStart : 0.0;
        appendBarEvent (capture, position, capture.startSample, 1);
    }

    // Called after the first bar is stored, so that the opening meter can also be written to the
    // first boundary.
    recordTempoEvent (capture, position, capture.startSample);
    recordMeterEvent (capture, position, capture.startSample);

    queueLogLine (capture, RecordPassLogEntry::Kind::passStart, capture.startSample, sampleRate);
}

// Makes sure a finished pass has a bar, given room in the list, and stretches maxSample to the
// length measured by the clock.
void sealRecordPassBoundaries (RecordPassCapture& capture, double sampleRate)
{
    // The rate from the last poll, or from the start, stands in when the caller has none.
    const auto rate = sampleRate > 0.0 ? sampleRate : capture.sampleRate;

    if (isDeferredKind (capture))
    {
        if (capture.boundaries.empty ())
            appendReserved (capture, capture.boundaries,
                            RecordedBoundary{capture.startSample, 0.0, 0.0, capture.tempo, capture.num, capture.den});
    }
    else if (capture.barEvents.empty ())
    {
        appendReserved (capture, capture.barEvents,
                        RecordedBarEvent{capture.startSample, 1, capture.tempo, capture.num, capture.den, 0.0});
    }

    if (!isKnownKind (capture) || rate <= 0.0 || capture.startMs == 0)
        return;

    // An endMs of 0 means the pass has not been closed, so the time up to now is measured.
    const auto end = capture.endMs != 0 ? static_cast<double> (capture.endMs) : now (capture);
    const auto elapsed = end - static_cast<double> (capture.startMs);
    // A pass too short for the millisecond clock but with at least one poll counts as a tenth of a
    // second, 4800 samples at 48000 Hz. With no poll either, maxSample stays as it is.
    double length = 0.0;
    if (elapsed > 0.0)
        length = elapsed * rate / 1000.0;
    else if (capture.pollCount > 0)
        length = rate / 10.0;
    else
        return;

    capture.maxSample =
        std::max (capture.maxSample, capture.startSample + std::max<juce::int64> (std::llround (length), 1));
}

void endRecordPass (RecordPassCapture& capture, double sampleRate)
{
    // The end time is set before sealing, which measures up to it. The log entry comes last
    // because sealing can raise the maxSample it reports.
    capture.endMs = nowTruncated (capture);
    sealRecordPassBoundaries (capture, sampleRate);
    capture.active = false;
    capture.finished = true;

    queueLogLine (capture, RecordPassLogEntry::Kind::passEnd, capture.maxSample, sampleRate);
}

// Missing positions become 0, while a missing tempo or meter comes from the caller's values.
RecordedBoundary makeBoundary (const Position& position, juce::int64 sample, double fallbackTempo, juce::int32 num,
                               juce::int32 den)
{
    RecordedBoundary boundary;
    boundary.sample = sample;
    boundary.barStartPpq = position.getPpqPositionOfLastBarStart ().orFallback (0.0);
    boundary.ppqPosition = position.getPpqPosition ().orFallback (0.0);
    boundary.bpm = position.getBpm ().orFallback (fallbackTempo);
    boundary.num = num;
    boundary.den = den;
    if (const auto sig = position.getTimeSignature ())
    {
        boundary.num = sig->numerator;
        boundary.den = sig->denominator;
    }
    return boundary;
}

// Unlike makeBoundary, it does not borrow the pass's tempo or meter: a missing tempo is stored as
// 0 and a missing meter stays 4/4.
void appendBarEvent (RecordPassCapture& capture, const Position& position, juce::int64 sample, juce::int32 bar)
{
    RecordedBarEvent event;
    event.sample = sample;
    event.bar = std::max<juce::int32> (bar, 1);
    event.bpm = position.getBpm ().orFallback (0.0);
    if (const auto sig = position.getTimeSignature ())
    {
        event.num = sig->numerator;
        event.den = sig->denominator;
    }
    event.barStartPpq = position.getPpqPositionOfLastBarStart ().orFallback (0.0);
    appendReserved (capture, capture.barEvents, event);
}

void recordTempoEvent (RecordPassCapture& capture, const Position& position, juce::int64 sample)
{
    const auto bpm = position.getBpm ();
    if (!bpm)
        return;

    const auto bar = eventBar (capture, position);
    // Leaves before tempoSeen is set, so the same tempo is tried again on later blocks until the
    // bar is known.
    if (!isDeferredKind (capture) && bar <= 0)
        return;

    const auto threshold = isDeferredKind (capture) ? kDeferredTempoThreshold : kDenseTempoThreshold;
    // Compares with the last logged tempo, not the last block's, so slow drift adds up. For a
    // deferred host at 120.0, 120.3 is skipped and 120.6 is stored.
    if (capture.tempoSeen && std::abs (*bpm - capture.lastLoggedTempo) <= threshold)
        return;

    // Updated before the append, so a change lost to a full list is not counted again on each
    // block.
    capture.tempoSeen = true;
    capture.lastLoggedTempo = *bpm;
    appendReserved (capture, capture.tempoEvents,
                    RecordedTempoEvent{sample, bar, *bpm, position.getPpqPosition ().orFallback (0.0)});
}

void recordMeterEvent (RecordPassCapture& capture, const Position& position, juce::int64 sample)
{
    const auto sig = position.getTimeSignature ();
    if (!sig)
        return;

    const auto bar = eventBar (capture, position);
    if (!isDeferredKind (capture) && bar <= 0)
        return;

    const auto num = static_cast<juce::int32> (sig->numerator);
    const auto den = static_cast<juce::int32> (sig->denominator);
    // Only a change from the last stored meter goes on, including the boundary correction further
    // down.
    if (!capture.meterEvents.empty () && capture.meterEvents.back ().num == num &&
        capture.meterEvents.back ().den == den)
        return;

    appendReserved (capture, capture.meterEvents,
                    RecordedMeterEvent{sample, bar, num, den, position.getPpqPosition ().orFallback (0.0)});

    if (capture.boundaries.empty ())
        return;

    // A meter reported just after a bar start belongs to that bar.
    const auto window =
        capture.sampleRate > 0.0 ? std::llround (capture.sampleRate * kMeterStickSeconds) : kMeterStickFallback;
    auto& newest = capture.boundaries.back ();
    const auto after = sample - newest.sample;
    // At 48000 Hz the window is 2400 samples: with a boundary at 96000, a change at 98000 rewrites
    // its meter and one at 99000 does not. A change stamped before the boundary is left out too.
    if (after >= 0 && after <= window)
    {
        newest.num = num;
        newest.den = den;
    }
}
} // namespace quillbeat
