/*
 * Lets processor tests wait on asynchronous work without leaving the message thread. The waits are
 * built on pumpUntil, which alternates between testing a condition and dispatching queued
 * messages, so callbacks posted by the processor run between two checks. The fixture owns one
 * processor per test; a test prepares it, gives it a timeline, starts generation and then reads
 * status snapshots until the state settles. Teardown destroys the processor before the next test
 * starts.
 */
#pragma once

// A real processor with a song imported from a MIDI file, driven on the test's message thread while its
// generation thread renders with the real speech pack.
#include "common/DiagnosticLog.h"
#include "processor/ProcessorTestAccess.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "speech/CueFiles.h"
#include "support/SongFixtures.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace juce
{
// Declared by hand because JUCE keeps this function out of its public headers; the signature has
// to match JUCE's own definition or the tests won't link.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace quillbeat::testing
{
using Access = ProcessorTestAccess;

// Dispatches messages until done() holds or a minute has passed (the sanitizer builds render slowly).
inline bool pumpUntil (const std::function<bool ()>& done, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter () + static_cast<juce::uint32> (timeoutMs);
    while (!done ())
    {
        // The condition is tested once more at the deadline, so work that finishes at the last
        // moment still counts as success.
        if (juce::Time::getMillisecondCounter () > end)
            return done ();
        // Passing true makes the call return at once on an empty queue; a blocking call could sit
        // past the deadline without testing done() again. The 1 ms sleep keeps the idle loop from
        // spinning.
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

inline void pumpFor (int milliseconds)
{
    // The condition never holds, so this dispatches for the full time, and the false result is
    // expected and dropped.
    pumpUntil ([] { return false; }, milliseconds);
}

inline RecordedTimeline songTimeline (int bars, double rate, const juce::String& name = "song")
{
    RecordedTimeline timeline;
    // The cast assigns only the ProjectTimeline part; the recording fields are filled in below.
    // With 6 bars, bars 1 and 2 are in 4/4 and bars 3 to 6 in 3/4.
    static_cast<ProjectTimeline&> (timeline) = makeSong (name, {{1, 4, 4, 120.0}, {3, 3, 4, 0.0}}, bars, rate);
    timeline.recordedAtMs = 1;
    timeline.barEventCount = bars;
    return timeline;
}

inline juce::StringArray logLines ()
{
    return juce::StringArray::fromLines (DiagnosticLog::instance ().joined ());
}

inline bool logHas (const juce::String& line)
{
    // A case-sensitive match on part of a line is enough.
    for (const auto& l : logLines ())
        if (l.contains (line))
            return true;
    return false;
}

inline juce::StringArray renderFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile ().getFileName ().contains (".render-"))
            names.add (entry.getFile ().getFileName ());
    return names;
}

class ProcessorFixture : public ::testing::Test
{
protected:
    void SetUp () override { cueExportRoot ().deleteRecursively (); }
    void TearDown () override
    {
        // The processor goes first, then 20 ms of dispatching drains messages still queued, so
        // they don't run during the next test.
        processor.reset ();
        pumpFor (20);
    }

    QuillbeatAudioProcessor& p () { return *processor; }

    ProcessorStatusSnapshot status ()
    {
        ProcessorStatusSnapshot out;
        out = processor->takeEditorSnapshot ().status;
        return out;
    }

    void adopt (int bars = 6, double rate = 48000.0) { Access::adoptTimeline (p (), songTimeline (bars, rate)); }

    // Prepared at the timeline's rate with a small song in place.
    void prepareWithSong (int bars = 6, double rate = 48000.0)
    {
        p ().prepareToPlay (rate, 512);
        adopt (bars, rate);
        pumpFor (5);
    }

    bool waitUntilSettled ()
    {
        // Both conditions are needed: the thread has to have stopped and the state has to have
        // left Generating.
        return pumpUntil (
            [this]
            {
                const auto s = status ().sessionState;
                return !Access::threadRunning (p ()) && s != SessionState::Generating;
            });
    }

    bool generateToReady ()
    {
        p ().startSpeechGeneration ();
        return pumpUntil (
                   [this]
                   {
                       // Error ends the wait early instead of using up the minute, and the check
                       // after the wait turns it into false. Ready without a waveform keeps
                       // waiting.
                       const auto s = status ();
                       return s.sessionState == SessionState::Error ||
                              (s.sessionState == SessionState::Ready && s.hasWaveform);
                   }) &&
               status ().sessionState == SessionState::Ready;
    }

    std::unique_ptr<QuillbeatAudioProcessor> processor = std::make_unique<QuillbeatAudioProcessor> ();
};
} // namespace quillbeat::testing
