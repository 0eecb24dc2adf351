/*
 * Feeds scripted playhead reports and a scripted clock into the capture of a recording pass and
 * checks what it collects. A test makes a capture for one host kind, hands it playing blocks and
 * often a stopped one, then reads the start decision, boundaries, events and length. The longer
 * runs feed their blocks from a second thread and join it before reading. One of them also goes
 * through the hand-over: seal under the lock, copy, reset, flush the log and build a timeline. The
 * clock value is shared by the tests, so one that depends on elapsed time has to set it first.
 */
#include "timeline/RecordPassCapture.h"

#include "common/DiagnosticLog.h"
#include "timeline/RecordPassTimeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quillbeat;
using Position = juce::AudioPlayHead::PositionInfo;

namespace
{
constexpr double kRate = 48000.0;

// Atomic because the thread that runs the capture may differ from the one that set the time. It
// sits at namespace scope because the capture takes its clock as a plain function, which cannot
// carry state of its own.
std::atomic<double> scriptedNowMs{1000.0};
double scriptedClock ()
{
    return scriptedNowMs.load ();
}

// An empty optional stands for a host that does not report the value, which is a different input
// from a reported zero. Designated initialisers must follow the order of these members, so moving
// one breaks the cases below.
struct Fields
{
    bool playing = true;
    std::optional<juce::int64> samples;
    std::optional<double> seconds;
    std::optional<double> ppq;
    std::optional<double> barStart;
    std::optional<double> bpm;
    std::optional<juce::int64> barCount;
    std::optional<std::pair<int, int>> meter;
};

// Copies only the values that are set, so the capture can tell a missing sample position from
// sample 0 and has to take its fallback.
Position toPosition (const Fields& f)
{
    Position p;
    p.setIsPlaying (f.playing);
    if (f.samples)
        p.setTimeInSamples (*f.samples);
    if (f.seconds)
        p.setTimeInSeconds (*f.seconds);
    if (f.ppq)
        p.setPpqPosition (*f.ppq);
    if (f.barStart)
        p.setPpqPositionOfLastBarStart (*f.barStart);
    if (f.bpm)
        p.setBpm (*f.bpm);
    if (f.barCount)
        p.setBarCount (*f.barCount);
    if (f.meter)
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature{f.meter->first, f.meter->second});
    return p;
}

// The kind is a plain int so that a case can also pass a number without a host behind it, such as
// 7. The capture starts with its transport stopped, so the first playing report counts as a
// transport start.
RecordPassCapture makeCapture (int kind)
{
    RecordPassCapture capture;
    capture.hostKind = static_cast<HostKind> (kind);
    capture.clock = scriptedClock;
    return capture;
}

// A song at a steady tempo and meter, played from its start in equal blocks.
struct SteadySong
{
    double bpm = 120.0;
    int num = 4;
    int den = 4;
    int block = 500;
    bool giveBarCount = false;

    double quartersPerBar () const { return num * 4.0 / den; }

    // At 120 BPM a quarter lasts 24000 samples, so block 192 is sample 96000, ppq 4.0 and the
    // second 4/4 bar with bar start 4.0. A host bar count starts at 1, hence the added one.
    Position at (int blockIndex, bool playing = true) const
    {
        const auto sample = static_cast<juce::int64> (blockIndex) * block;
        const auto ppq = static_cast<double> (sample) / (kRate * 60.0 / bpm);
        // The small addition keeps a downbeat in its own bar when the division comes out a hair
        // below a whole number; without it floor would put that block in the bar before.
        const auto barIndex = std::floor (ppq / quartersPerBar () + 1.0e-9);
        Fields f;
        f.playing = playing;
        f.samples = sample;
        f.ppq = ppq;
        f.barStart = barIndex * quartersPerBar ();
        f.bpm = bpm;
        f.meter = std::pair{num, den};
        if (giveBarCount)
            f.barCount = static_cast<juce::int64> (barIndex) + 1;
        return toPosition (f);
    }

    // Keeps the clock in step with the samples: block 768 is sample 384000, which is 8000 ms after
    // the start at 2000. Wall-clock and host lengths then agree at the end of a pass.
    double clockAt (int blockIndex) const { return 2000.0 + (blockIndex * block * 1000.0) / kRate; }
};

// Searches one log shared by the whole process, so it can also match a line that another test
// flushed. Search for text that tells the passes apart.
bool logContains (const juce::String& line)
{
    return DiagnosticLog::instance ().joined ().contains (line);
}
} // namespace

// Only the first playing block decides, so each case is a single call on a fresh capture. The
// Cubase rows pin an inclusive range of samples 0 to 2048, the Logic rows one second, 48000
// samples, into the first bar.
TEST (RecordPassCapture, PassStartIsDecidedPerHostKind)
{
    struct Case
    {
        const char* name;
        int kind;
        Fields fields;
        bool starts;
    };
    // Seconds are converted before the range check: 0.05 s at 48000 Hz is 2400 samples, which is
    // past 2048 and starts nothing. Without a bar start the ppq position decides, and it must lie
    // below 4. Reporting nothing at all still starts a Cubase pass, while Logic needs a bar count
    // or a bar start.
    const std::vector<Case> cases{
        {"cubase at sample 0 on bar start 0", 1, {.samples = 0, .ppq = 0.0, .barStart = 0.0}, true},
        {"cubase at sample 2048", 1, {.samples = 2048, .barStart = 0.0}, true},
        {"cubase at sample 2049", 1, {.samples = 2049, .barStart = 0.0}, false},
        {"cubase before sample 0", 1, {.samples = -1, .barStart = 0.0}, false},
        {"cubase with bar start 0.05", 1, {.samples = 0, .barStart = 0.05}, false},
        {"cubase without any position field", 1, {}, true},
        {"cubase from ppq alone below 4", 1, {.samples = 0, .ppq = 3.9}, true},
        {"cubase from ppq alone at 4", 1, {.samples = 0, .ppq = 4.0}, false},
        {"cubase seconds count as samples", 1, {.seconds = 0.05, .barStart = 0.0}, false},
        {"generic like cubase", 3, {.samples = 100, .barStart = 0.0}, true},
        {"pro tools never", 2, {.samples = 0, .ppq = 0.0, .barStart = 0.0}, false},
        {"unknown kind never", 7, {.samples = 0, .barStart = 0.0}, false},
        {"logic in bar 1 at its start", 0, {.samples = 0, .barCount = 1}, true},
        {"logic one second into bar 1", 0, {.samples = 48000, .barCount = 1}, true},
        {"logic more than one second into bar 1", 0, {.samples = 48001, .barCount = 1}, false},
        {"logic in bar 2", 0, {.samples = 0, .barCount = 2}, false},
        {"logic host bar 0 counts as first bar", 0, {.samples = 0, .barCount = 0}, true},
        {"logic from bar start alone", 0, {.samples = 0, .barStart = 0.0}, true},
        {"logic from bar start 4", 0, {.samples = 0, .barStart = 4.0}, false},
        {"logic without fields", 0, {.samples = 0}, false},
    };

    for (const auto& c : cases)
    {
        auto capture = makeCapture (c.kind);
        captureHostPosition (capture, toPosition (c.fields), kRate, true);
        EXPECT_EQ (capture.active, c.starts) << c.name;
    }
}

// The position used here would start a pass, so what prevents it is either the transport state or
// the collect flag, one at a time.
TEST (RecordPassCapture, StartsOnlyWhenTheTransportStartsAndCollectIsOn)
{
    const Fields atZero{.samples = 0, .barStart = 0.0};

    auto alreadyPlaying = makeCapture (1);
    alreadyPlaying.wasPlaying = true;
    captureHostPosition (alreadyPlaying, toPosition (atZero), kRate, true);
    EXPECT_FALSE (alreadyPlaying.active);

    auto notCollecting = makeCapture (1);
    captureHostPosition (notCollecting, toPosition (atZero), kRate, false);
    EXPECT_FALSE (notCollecting.active);
    // The transport state is followed even while collect is off. Turning collect on in the middle
    // of playback therefore finds the transport already running and starts no pass.
    EXPECT_TRUE (notCollecting.wasPlaying);
    EXPECT_TRUE (notCollecting.boundaries.empty ());
}

// Follows one pass from the audio callback to the finished timeline, in the order the hand-over
// needs: capture, seal, copy, reset, flush, build.
TEST (RecordPassCapture, CubasePassOnAnAudioThreadBecomesATimeline)
{
    SteadySong song;
    const int playedBlocks = 768; // four bars of 96000 samples in blocks of 500
    juce::CriticalSection captureLock;
    auto live = makeCapture (1);

    std::thread audio (
        [&]
        {
            // The loop runs one step past the last played block. Block 768 reports a stopped
            // transport at sample 384000, and that report is what ends the pass.
            for (int k = 0; k <= playedBlocks; ++k)
            {
                // The time has to be set before the call, because the capture reads the clock
                // while it handles the block.
                scriptedNowMs = song.clockAt (k);
                tryCaptureHostPosition (captureLock, live, song.at (k, k < playedBlocks), kRate, true);
            }
        });
    audio.join ();

    RecordPassCapture finished;
    {
        const juce::ScopedLock held (captureLock);
        ASSERT_TRUE (live.finished);
        ASSERT_FALSE (live.active);
        // Sealing comes before the copy so that the copy has its final boundaries, and the reset
        // comes last because it empties the lists. Log lines still queued in the live capture
        // survive the reset, as the flush further down shows.
        sealRecordPassBoundaries (live, kRate);
        finished = live;
        resetRecordPassCapture (live);
    }
    EXPECT_TRUE (live.boundaries.empty ());
    EXPECT_FALSE (live.finished);

    // Four bars give four boundaries, at 0, 96000, 192000 and 288000. The stopping block sits on
    // the next downbeat but opens no fifth bar, and it does not count as a poll either.
    ASSERT_EQ (finished.boundaries.size (), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (finished.boundaries[i].sample, static_cast<juce::int64> (i) * 96000);
        EXPECT_DOUBLE_EQ (finished.boundaries[i].barStartPpq, 4.0 * static_cast<double> (i));
    }
    EXPECT_EQ (finished.maxSample, 384000);
    EXPECT_EQ (finished.pollCount, playedBlocks);
    // An unchanged tempo and meter are stored once, with the first report, and not again for each
    // block.
    ASSERT_EQ (finished.tempoEvents.size (), 1u);
    ASSERT_EQ (finished.meterEvents.size (), 1u);

    // Must run before the flush, since it shows that the pass end left nothing in the log by
    // itself.
    EXPECT_FALSE (logContains ("pass end engine=cubase-rec-deferred-v5 boundaries=4 events=0 maxSample=384000"))
        << "the audio thread only queues its lines";
    EXPECT_EQ (flushRecordPassLog (live), 2);
    EXPECT_TRUE (logContains ("[record] pass start engine=cubase-rec-deferred-v5 sample=0 bar=1 rate=48000.0"));
    EXPECT_TRUE (logContains (
        "[record] pass end engine=cubase-rec-deferred-v5 boundaries=4 events=0 maxSample=384000 polls=768"));

    const auto timeline = finishRecordPass (finished, kRate);
    ASSERT_TRUE (timeline.has_value ());
    EXPECT_TRUE (timeline->hasCurrentLookupIndex ());
    EXPECT_EQ (timeline->totalSamples, 384000);
    EXPECT_EQ (timeline->analysisStartBar, 1);
    EXPECT_EQ (timeline->totalBars, 4);
    ASSERT_EQ (timeline->barSampleMap.size (), 4u);
    EXPECT_EQ (timeline->barSampleMap[3].bar, 4);
    EXPECT_EQ (timeline->barSampleMap[3].sample, 288000);
    ASSERT_EQ (timeline->tempoChanges.size (), 1u);
    EXPECT_DOUBLE_EQ (timeline->tempoChanges[0].bpm, 120.0);
    ASSERT_EQ (timeline->timeSigChanges.size (), 1u);
    EXPECT_EQ (timeline->timeSigChanges[0].num, 4);
}

// This host kind counts bars itself, so the pass fills the bar events and leaves the boundaries
// empty.
TEST (RecordPassCapture, LogicPassCollectsBarEventsOnDownbeats)
{
    SteadySong song;
    song.giveBarCount = true;
    const int playedBlocks = 768;
    auto capture = makeCapture (0);

    std::thread audio (
        [&]
        {
            for (int k = 0; k <= playedBlocks; ++k)
            {
                scriptedNowMs = song.clockAt (k);
                captureHostPosition (capture, song.at (k, k < playedBlocks), kRate, true);
            }
        });
    audio.join ();

    ASSERT_TRUE (capture.finished);
    EXPECT_TRUE (capture.boundaries.empty ());
    ASSERT_FALSE (capture.barEvents.empty ());
    EXPECT_EQ (capture.barEvents.front ().bar, 1);
    EXPECT_EQ (capture.barEvents.front ().sample, 0);
    // Only the order of the bars and their place on multiples of 96000 are pinned, not how many
    // there are. For the same reason the text searched for in the end line stops at "events=".
    for (std::size_t i = 1; i < capture.barEvents.size (); ++i)
    {
        EXPECT_GT (capture.barEvents[i].bar, capture.barEvents[i - 1].bar);
        EXPECT_EQ (capture.barEvents[i].sample % 96000, 0) << "bar events sit on downbeats";
    }
    ASSERT_EQ (capture.tempoEvents.size (), 1u);
    EXPECT_EQ (capture.tempoEvents[0].bar, 1);
    EXPECT_EQ (flushRecordPassLog (capture), 2);
    EXPECT_TRUE (logContains ("pass start engine=logic-dense-repair-v5 sample=0 bar=1 rate=48000.0"));
    EXPECT_TRUE (logContains ("pass end engine=logic-dense-repair-v5 boundaries=0 events="));
}

// With neither samples nor seconds in the reports, the length has to come from the clock. Blocks
// are 10 ms apart, which is 480 samples at 48000 Hz.
TEST (RecordPassCapture, HostWithoutPositionsGrowsByWallClock)
{
    auto capture = makeCapture (3);
    for (int k = 0; k <= 10; ++k)
    {
        scriptedNowMs = 1000.0 + 10.0 * k;
        // The bar start moves at blocks 4 and 8. Block 4 finds the length reached at block 3, 30
        // ms or 1440 samples, and block 8 finds 70 ms or 3360 samples. The stop at 100 ms makes
        // the total 4800.
        Fields f{.playing = k < 10, .ppq = static_cast<double> (k), .barStart = 4.0 * std::floor (k / 4.0)};
        captureHostPosition (capture, toPosition (f), kRate, true);
    }

    ASSERT_TRUE (capture.finished);
    ASSERT_EQ (capture.boundaries.size (), 3u);
    // A boundary takes the length the pass had reached before its block.
    EXPECT_EQ (capture.boundaries[0].sample, 0);
    EXPECT_EQ (capture.boundaries[1].sample, 3 * 480);
    EXPECT_EQ (capture.boundaries[2].sample, 7 * 480);
    EXPECT_EQ (capture.maxSample, 100 * 48);
}

// The clock stands still between start and stop, so the measured length is zero. The pass then
// gets 4800 samples, 100 ms at this rate, counted from its start at sample 1000.
TEST (RecordPassCapture, PassEndingInItsFirstMillisecondStillHasLength)
{
    scriptedNowMs = 5000.0;
    auto capture = makeCapture (1);
    captureHostPosition (capture, toPosition ({.samples = 1000, .barStart = 0.0}), kRate, true);
    captureHostPosition (capture, toPosition ({.playing = false, .samples = 1000}), kRate, true);

    ASSERT_TRUE (capture.finished);
    EXPECT_EQ (capture.startSample, 1000);
    EXPECT_EQ (capture.maxSample, 1000 + 4800);
}

// The first tempo report always makes one event here, so a count of 1 means that the second report
// was ignored and 2 that it was recorded.
TEST (RecordPassCapture, TempoEventsNeedAChangeAboveTheHostKindsThreshold)
{
    struct Case
    {
        const char* name;
        int kind;
        double secondTempo;
        std::size_t events;
    };
    // A change of exactly 0.5 does not count for Cubase. Both 120.0 and 120.5 are exact in binary,
    // so this row tests the limit itself and not a rounding error.
    const std::vector<Case> cases{
        {"cubase ignores 0.4 bpm of drift", 1, 120.4, 1},
        {"cubase ignores exactly 0.5", 1, 120.5, 1},
        {"cubase records 0.6", 1, 120.6, 2},
        {"logic records 0.4", 0, 120.4, 2},
        {"logic ignores 0.005", 0, 120.005, 1},
    };

    for (const auto& c : cases)
    {
        scriptedNowMs = 1000.0;
        auto capture = makeCapture (c.kind);
        captureHostPosition (capture, toPosition ({.samples = 0, .barStart = 0.0, .bpm = 120.0, .barCount = 1}), kRate,
                             true);
        captureHostPosition (
            capture, toPosition ({.samples = 500, .barStart = 0.0, .bpm = c.secondTempo, .barCount = 1}), kRate, true);
        EXPECT_EQ (capture.tempoEvents.size (), c.events) << c.name;
        // Both kinds are given a bar count of 1, but only the Logic event carries it; the Cubase
        // event keeps bar 0.
        EXPECT_EQ (capture.tempoEvents.front ().bar, c.kind == 0 ? 1 : 0) << c.name;
    }
}

// Some reports bring the new meter a little after the new bar start. Up to 50 ms, 2400 samples at
// 48000 Hz, the meter is written back into the latest boundary.
TEST (RecordPassCapture, MeterReportedJustAfterABoundaryRewritesIt)
{
    struct Case
    {
        const char* name;
        juce::int64 delay;
        int expectedNum;
    };
    const std::vector<Case> cases{
        {"40 ms later", 1920, 3},
        {"at the 50 ms limit", 2400, 3},
        {"60 ms later", 2880, 4},
    };

    for (const auto& c : cases)
    {
        scriptedNowMs = 1000.0;
        auto capture = makeCapture (1);
        const auto fourFour = std::pair{4, 4};
        captureHostPosition (capture, toPosition ({.samples = 0, .barStart = 0.0, .meter = fourFour}), kRate, true);
        captureHostPosition (capture, toPosition ({.samples = 96000, .barStart = 4.0, .meter = fourFour}), kRate, true);
        // The bar start stays at 4.0, so this call adds a meter event but no third boundary. The
        // event is stored in all three cases; only the rewriting of the boundary depends on the
        // delay.
        captureHostPosition (
            capture, toPosition ({.samples = 96000 + c.delay, .barStart = 4.0, .meter = std::pair{3, 4}}), kRate, true);

        ASSERT_EQ (capture.boundaries.size (), 2u) << c.name;
        ASSERT_EQ (capture.meterEvents.size (), 2u) << c.name;
        EXPECT_EQ (capture.boundaries[1].num, c.expectedNum) << c.name;
        EXPECT_EQ (capture.boundaries[0].num, 4) << c.name;
    }
}

// How long a bar was shows only when the next bar start arrives, so it is the earlier boundary
// that gets the guessed meter. The second report is at sample 90000 in each case, which leaves the
// span in quarters and the host's meter to make the difference.
TEST (RecordPassCapture, PositionSpanBetweenBoundariesGuessesTheMeter)
{
    struct Case
    {
        const char* name;
        std::pair<int, int> hostMeter;
        double secondBarStart;
        std::size_t boundaries;
        int firstNum;
        int firstDen;
    };
    const std::vector<Case> cases{
        {"six quarters make 6/4", {4, 4}, 6.0, 2, 6, 4},
        {"three quarters in 3/4 make 2/4", {3, 4}, 3.0, 2, 2, 4},
        {"three quarters in 4/4 are no new bar", {4, 4}, 3.0, 1, 4, 4},
        {"one bar keeps 4/4", {4, 4}, 4.0, 2, 4, 4},
    };

    for (const auto& c : cases)
    {
        scriptedNowMs = 1000.0;
        auto capture = makeCapture (1);
        captureHostPosition (capture, toPosition ({.samples = 0, .barStart = 0.0, .meter = c.hostMeter}), kRate, true);
        captureHostPosition (
            capture, toPosition ({.samples = 90000, .barStart = c.secondBarStart, .meter = c.hostMeter}), kRate, true);

        ASSERT_EQ (capture.boundaries.size (), c.boundaries) << c.name;
        EXPECT_EQ (capture.boundaries[0].num, c.firstNum) << c.name;
        EXPECT_EQ (capture.boundaries[0].den, c.firstDen) << c.name;
    }
}

// Collect off stops the gathering of bars but must not leave a pass open when the transport stops.
TEST (RecordPassCapture, CollectOffOnlyEndsAnActivePass)
{
    scriptedNowMs = 1000.0;
    auto capture = makeCapture (1);
    captureHostPosition (capture, toPosition ({.samples = 0, .barStart = 0.0}), kRate, true);
    ASSERT_TRUE (capture.active);

    scriptedNowMs = 1500.0;
    // The new bar start would add a boundary if collect were on. The clock has moved 500 ms, which
    // is 24000 samples and the length expected after the stop.
    captureHostPosition (capture, toPosition ({.samples = 24000, .barStart = 4.0}), kRate, false);
    EXPECT_EQ (capture.pollCount, 1) << "no poll without collect";
    EXPECT_EQ (capture.boundaries.size (), 1u);

    captureHostPosition (capture, toPosition ({.playing = false, .samples = 24000}), kRate, false);
    EXPECT_FALSE (capture.active);
    EXPECT_TRUE (capture.finished);
    EXPECT_EQ (capture.maxSample, 24000) << "the end takes the wall-clock length";
}

// The audio thread may only try the lock. When it is taken the call returns false at once and
// leaves the capture as it was.
TEST (RecordPassCapture, BusyCaptureLockSkipsTheBlock)
{
    scriptedNowMs = 1000.0;
    juce::CriticalSection captureLock;
    auto capture = makeCapture (1);
    const auto start = toPosition ({.samples = 0, .barStart = 0.0});

    auto ranWhileHeld = true;
    {
        // The attempt has to come from another thread, because a juce::CriticalSection can be
        // entered again by the thread that holds it. The join stays inside this scope so that the
        // lock is held for the whole attempt.
        const juce::ScopedLock held (captureLock);
        std::thread audio ([&] { ranWhileHeld = tryCaptureHostPosition (captureLock, capture, start, kRate, true); });
        audio.join ();
    }
    EXPECT_FALSE (ranWhileHeld);
    EXPECT_FALSE (capture.active);
    // The skipped block must not mark the transport as playing. Otherwise the next block would no
    // longer look like a transport start and the pass would be lost.
    EXPECT_FALSE (capture.wasPlaying);

    auto ranWhenFree = false;
    std::thread audio ([&] { ranWhenFree = tryCaptureHostPosition (captureLock, capture, start, kRate, true); });
    audio.join ();
    EXPECT_TRUE (ranWhenFree);
    EXPECT_TRUE (capture.active);
}

// Kept capacity means that the next pass can fill its lists up to that size without allocating on
// the audio thread. The host kind and the clock describe the setup, not the pass, so they stay
// too.
TEST (RecordPassCapture, ResetKeepsTheHostKindAndTheListStorage)
{
    scriptedNowMs = 1000.0;
    auto capture = makeCapture (2);
    capture.active = true;
    capture.boundaries.resize (40);
    capture.tempo = 90.0;
    capture.lastBoundaryPpq = 12.0;
    const auto capacity = capture.boundaries.capacity ();

    resetRecordPassCapture (capture);
    EXPECT_FALSE (capture.active);
    EXPECT_TRUE (capture.boundaries.empty ());
    EXPECT_EQ (capture.boundaries.capacity (), capacity);
    EXPECT_EQ (static_cast<int> (capture.hostKind), 2);
    EXPECT_EQ (capture.clock, &scriptedClock);
    EXPECT_DOUBLE_EQ (capture.tempo, 120.0);
    EXPECT_DOUBLE_EQ (capture.lastBoundaryPpq, -1.0);
    EXPECT_TRUE (capture.barTracker.followHostBarCount);
}

// The clock is 1000 ms past the start, so a pass without length grows by 48000 samples from sample
// 700. Deferred hosts get their one bar as a boundary, Logic as a bar event with the captured
// tempo.
TEST (RecordPassCapture, SealGivesAnEmptyPassOneBarAtItsStart)
{
    struct Case
    {
        const char* name;
        int kind;
        std::size_t boundaries;
        std::size_t barEvents;
    };
    const std::vector<Case> cases{
        {"deferred host", 1, 1, 0},
        {"logic", 0, 0, 1},
    };

    for (const auto& c : cases)
    {
        scriptedNowMs = 3000.0;
        auto capture = makeCapture (c.kind);
        capture.startSample = 700;
        capture.maxSample = 700;
        capture.startMs = 2000;
        capture.tempo = 100.0;
        sealRecordPassBoundaries (capture, kRate);

        EXPECT_EQ (capture.boundaries.size (), c.boundaries) << c.name;
        EXPECT_EQ (capture.barEvents.size (), c.barEvents) << c.name;
        EXPECT_EQ (capture.maxSample, 700 + 48000) << c.name;
        if (c.boundaries == 1)
        {
            EXPECT_EQ (capture.boundaries[0].sample, 700);
        }
        if (c.barEvents == 1)
        {
            EXPECT_DOUBLE_EQ (capture.barEvents[0].bpm, 100.0);
        }
    }
}
