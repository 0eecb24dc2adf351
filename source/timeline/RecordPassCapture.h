#pragma once

#include "common/SingleWriterQueue.h"
#include "timeline/HostBarTracker.h"
#include "timeline/HostKinds.h"
#include "timeline/RecordedTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The per-pass state of a recording pass: what the host's play head said, block by block, while the song
// played once. The processor owns one; the audio callback feeds it, the message thread finishes it. The
// audio-thread steps neither allocate nor lock: the lists are reserved up front and events past their
// capacity are dropped and counted, and log lines wait in a queue until the message thread writes them.
namespace quillbeat
{
// One counted bar of a Logic pass (host samples, quarter-note positions).
struct RecordedBarEvent
{
    juce::int64 sample = 0;
    juce::int32 bar = 0;
    double bpm = 0.0; // 0 when the host gave none
    juce::int32 num = 4;
    juce::int32 den = 4;
    double barStartPpq = 0.0;
};

// One new bar start reported by a deferred host (Cubase, Pro Tools, generic).
struct RecordedBoundary
{
    juce::int64 sample = 0;
    double barStartPpq = 0.0;
    double ppqPosition = 0.0;
    double bpm = 120.0;
    juce::int32 num = 4;
    juce::int32 den = 4;
};

struct RecordedTempoEvent
{
    juce::int64 sample = 0;
    juce::int32 bar = 0; // 0 for the deferred hosts
    double bpm = 0.0;
    double ppqPosition = 0.0;
};

struct RecordedMeterEvent
{
    juce::int64 sample = 0;
    juce::int32 bar = 0; // 0 for the deferred hosts
    juce::int32 num = 4;
    juce::int32 den = 4;
    double ppqPosition = 0.0;
};

// What the audio thread hands over for one "record" log line; the text is built where it is logged.
struct RecordPassLogEntry
{
    enum class Kind : juce::uint8
    {
        passStart,
        passEnd
    };

    Kind kind = Kind::passStart;
    HostKind hostKind = hostKindGeneric;
    juce::int64 sample = 0; // start: the start sample; end: the furthest sample
    double sampleRate = 0.0;
    juce::int32 boundaries = 0;
    juce::int32 barEvents = 0;
    juce::int32 polls = 0;
    juce::int32 droppedEvents = 0;
};

// Room reserved in each event list: as many bars as a recorded timeline may hold, and as many tempo or
// meter changes as a pass of that length plausibly reports.
constexpr size_t kCapturedBarCapacity = static_cast<size_t> (kMaxRestoredBars);
constexpr size_t kCapturedChangeCapacity = 16384;
constexpr int kCaptureLogCapacity = 16;

// Milliseconds of a monotonic counter; replaceable so that a pass can be replayed with a scripted clock.
using MillisecondClock = double (*) ();
double highResolutionMillisecondClock ();

struct RecordPassCapture
{
    // Reserves the event lists, so that the capture can run on the audio thread at once.
    RecordPassCapture ();

    bool active = false;
    bool wasPlaying = false;
    bool finished = false;
    bool tempoSeen = false;
    bool hostGaveTempoOrMeter = false;
    juce::int64 startSample = 0;
    juce::int64 maxSample = 0;
    double sampleRate = 0.0;
    juce::uint32 startMs = 0;
    juce::uint32 endMs = 0;
    juce::int32 pollCount = 0;
    double lastBoundaryPpq = -1.0; // -1 = no boundary or bar event yet
    double lastLoggedTempo = 0.0;
    double tempo = 120.0;
    juce::int32 num = 4;
    juce::int32 den = 4;
    std::vector<RecordedBarEvent> barEvents;
    std::vector<RecordedBoundary> boundaries;
    std::vector<RecordedTempoEvent> tempoEvents;
    std::vector<RecordedMeterEvent> meterEvents;
    juce::int32 droppedEvents = 0; // events of this pass that found their list full
    HostBarTracker barTracker;
    HostKind hostKind = hostKindGeneric;                     // set once by the owner; a reset keeps it
    MillisecondClock clock = highResolutionMillisecondClock; // a reset keeps it
    // Written by the audio-thread steps, read by flushRecordPassLog; a copy of the capture starts empty.
    SingleWriterQueue<RecordPassLogEntry, kCaptureLogCapacity> logQueue;
};

// Meter that a span of quarter notes between two bar starts suggests (6/4, 4/4 or 2/4), or none below 1.5.
struct MeterGuess
{
    juce::int32 num = 4;
    juce::int32 den = 4;
};
std::optional<MeterGuess> meterGuessForSpan (double spanQuarters);

// Empties the lists without releasing their storage, reserving it when it is missing.
void resetRecordPassCapture (RecordPassCapture& capture);

// Message thread (or whichever single thread logs): writes the queued pass lines to the diagnostic log,
// category "record", and returns how many.
int flushRecordPassLog (RecordPassCapture& capture);
juce::String formatRecordPassLogLine (const RecordPassLogEntry& entry);

// Audio thread. With collect false it only notices the end of an active pass.
void captureHostPosition (RecordPassCapture& capture, const juce::AudioPlayHead::PositionInfo& position,
                          double sampleRate, bool collect);

// Audio thread: the capture step under the owner's capture lock, which is only tried; returns false and
// skips the block when the lock is busy.
bool tryCaptureHostPosition (juce::CriticalSection& captureLock, RecordPassCapture& capture,
                             const juce::AudioPlayHead::PositionInfo& position, double sampleRate, bool collect);

bool isRecordPassStart (RecordPassCapture& capture, const juce::AudioPlayHead::PositionInfo& position,
                        juce::int64 hostSample, bool hasSample, double sampleRate);
juce::int32 currentBarNumber (RecordPassCapture& capture, const juce::AudioPlayHead::PositionInfo& position);
bool hostPositionInFirstBar (const juce::AudioPlayHead::PositionInfo& position, juce::int64 hostSample,
                             double sampleRate);

void beginRecordPass (RecordPassCapture& capture, juce::int64 startSample,
                      const juce::AudioPlayHead::PositionInfo& position, double sampleRate);
void endRecordPass (RecordPassCapture& capture, double sampleRate);
void sealRecordPassBoundaries (RecordPassCapture& capture, double sampleRate);

void recordTempoEvent (RecordPassCapture& capture, const juce::AudioPlayHead::PositionInfo& position,
                       juce::int64 sample);
void recordMeterEvent (RecordPassCapture& capture, const juce::AudioPlayHead::PositionInfo& position,
                       juce::int64 sample);
RecordedBoundary makeBoundary (const juce::AudioPlayHead::PositionInfo& position, juce::int64 sample,
                               double fallbackTempo, juce::int32 num, juce::int32 den);
void appendBarEvent (RecordPassCapture& capture, const juce::AudioPlayHead::PositionInfo& position, juce::int64 sample,
                     juce::int32 bar);
void applyMeterGuess (RecordedBoundary& boundary, double spanQuarters);
} // namespace quillbeat
