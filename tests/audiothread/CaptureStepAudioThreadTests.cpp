// The recording-pass capture step, run block by block on an audio thread of its own: a whole pass, from
// the block that starts it to the block that ends it, neither allocates nor locks, and its log lines reach
// the diagnostic log only when the message thread flushes them.
#include "ThreadActivity.h"

#include "common/DiagnosticLog.h"
#include "timeline/RecordPassCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace quillbeat;
using quillbeat::testing::ScopedActivityCount;
using quillbeat::testing::ThreadActivity;
using Position = juce::AudioPlayHead::PositionInfo;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The play head of a host playing a 4/4 song at 120 BPM from its start, block by block, then stopping.
std::vector<Position> playedBlocks (int bars, bool giveBarCount)
{
    const auto samplesPerBar = kRate * 2.0;
    const auto blocks = static_cast<int> (std::ceil (bars * samplesPerBar / kBlock));
    std::vector<Position> positions;
    for (int k = 0; k <= blocks; ++k)
    {
        const auto sample = static_cast<juce::int64> (k) * kBlock;
        const auto ppq = static_cast<double> (sample) / (kRate / 2.0);
        const auto barIndex = std::floor (ppq / 4.0 + 1.0e-9);
        Position p;
        p.setIsPlaying (k < blocks);
        p.setTimeInSamples (sample);
        p.setPpqPosition (ppq);
        p.setPpqPositionOfLastBarStart (barIndex * 4.0);
        p.setBpm (120.0);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        if (giveBarCount)
            p.setBarCount (static_cast<juce::int64> (barIndex) + 1);
        positions.push_back (p);
    }
    return positions;
}

// Runs the blocks on a thread of their own, as the host's audio callback would, and counts that thread.
ThreadActivity captureOnAudioThread (RecordPassCapture& capture, const std::vector<Position>& blocks,
                                     juce::CriticalSection* captureLock = nullptr)
{
    ThreadActivity activity;
    std::thread audio (
        [&]
        {
            const ScopedActivityCount scope;
            for (const auto& position : blocks)
            {
                if (captureLock != nullptr)
                    tryCaptureHostPosition (*captureLock, capture, position, kRate, true);
                else
                    captureHostPosition (capture, position, kRate, true);
            }
            activity = scope.counted ();
        });
    audio.join ();
    return activity;
}

int logLineCount ()
{
    return juce::StringArray::fromLines (DiagnosticLog::instance ().joined ()).size ();
}
} // namespace

TEST (CaptureStepOnTheAudioThread, AWholePassAllocatesAndLocksNothing)
{
    const struct
    {
        const char* name;
        HostKind kind;
        bool barCount;
        bool viaTryLock;
        juce::String end;
    } cases[] = {
        {"Logic", hostKindLogic, true, false, "pass end engine=logic-dense-repair-v5 boundaries=0 events=63 "},
        {"Cubase", hostKindCubase, false, false, "pass end engine=cubase-rec-deferred-v5 boundaries=64 events=0 "},
        {"generic host", hostKindGeneric, false, false, "pass end engine=cubase-rec-deferred-v5 boundaries=64 "},
        {"Cubase under the capture try-lock", hostKindCubase, false, true,
         "pass end engine=cubase-rec-deferred-v5 boundaries=64 events=0 "},
        {"Pro Tools, which never starts a pass", hostKindProTools, false, false, ""},
    };
    const auto logic = playedBlocks (64, true);
    const auto others = playedBlocks (64, false);
    for (const auto& c : cases)
    {
        RecordPassCapture capture;
        capture.hostKind = c.kind;
        resetRecordPassCapture (capture);
        juce::CriticalSection captureLock;
        const auto linesBefore = logLineCount ();

        const auto activity =
            captureOnAudioThread (capture, c.barCount ? logic : others, c.viaTryLock ? &captureLock : nullptr);

        EXPECT_EQ (activity.allocations, 0) << c.name;
        EXPECT_EQ (activity.frees, 0) << c.name;
        EXPECT_EQ (activity.locks, 0) << c.name;
        EXPECT_EQ (activity.waits, 0) << c.name;
        EXPECT_EQ (logLineCount (), linesBefore) << c.name << ": nothing is logged on the audio thread";

        const auto expectedLines = c.end.isEmpty () ? 0 : 2;
        EXPECT_EQ (flushRecordPassLog (capture), expectedLines) << c.name;
        if (expectedLines > 0)
        {
            EXPECT_TRUE (capture.finished) << c.name;
            EXPECT_EQ (capture.droppedEvents, 0) << c.name;
            const auto log = DiagnosticLog::instance ().joined ();
            EXPECT_TRUE (log.contains ("[record] pass start engine=")) << c.name;
            EXPECT_TRUE (log.contains ("[record] " + c.end)) << c.name << "\n" << log;
        }
    }
}

TEST (CaptureStepOnTheAudioThread, EventsPastTheReservedRoomAreDroppedAndCounted)
{
    constexpr int extraBars = 5;
    const auto bars = static_cast<int> (kCapturedBarCapacity) + extraBars;
    // One block on every downbeat: enough for a deferred host to report every bar start.
    std::vector<Position> blocks;
    for (int bar = 0; bar <= bars; ++bar)
    {
        Position p;
        p.setIsPlaying (bar < bars);
        p.setTimeInSamples (static_cast<juce::int64> (bar) * 96000);
        p.setPpqPosition (bar * 4.0);
        p.setPpqPositionOfLastBarStart (bar * 4.0);
        p.setBpm (120.0);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        blocks.push_back (p);
    }
    RecordPassCapture capture;
    capture.hostKind = hostKindCubase;
    resetRecordPassCapture (capture);

    const auto activity = captureOnAudioThread (capture, blocks);

    EXPECT_TRUE (activity.isQuiet ());
    EXPECT_EQ (capture.boundaries.size (), kCapturedBarCapacity);
    EXPECT_EQ (capture.boundaries.back ().sample, static_cast<juce::int64> (kCapturedBarCapacity - 1) * 96000);
    EXPECT_EQ (capture.droppedEvents, extraBars);
    ASSERT_EQ (flushRecordPassLog (capture), 2);
    EXPECT_TRUE (DiagnosticLog::instance ().joined ().contains (" dropped=" + juce::String (extraBars)));
}

TEST (CaptureStepOnTheAudioThread, LinesWaitWhileTheMessageThreadIsBusy)
{
    // Passes keep ending on the audio thread while nobody flushes: the queue holds what it can, drops the
    // rest without blocking, and a later flush writes the kept lines in order.
    const auto shortPass = playedBlocks (1, false);
    RecordPassCapture capture;
    capture.hostKind = hostKindCubase;
    resetRecordPassCapture (capture);
    ThreadActivity total;
    for (int pass = 0; pass < kCaptureLogCapacity; ++pass)
    {
        const auto activity = captureOnAudioThread (capture, shortPass);
        total.allocations += activity.allocations;
        total.locks += activity.locks;
    }
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.locks, 0);
    EXPECT_EQ (capture.logQueue.droppedCount (), static_cast<juce::uint32> (kCaptureLogCapacity));
    EXPECT_EQ (flushRecordPassLog (capture), kCaptureLogCapacity);
    EXPECT_EQ (flushRecordPassLog (capture), 0);
}
