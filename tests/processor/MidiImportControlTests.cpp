// The processor's MIDI import: real files read on the background job, the completion on the test's
// message thread, adoption into the real processor and generation with the real speech pack.
#include "common/UiTexts.h"
#include "processor/GenerationFixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr double kRate = 48000.0;

// This only builds the path and creates nothing, which the "missing.mid" case relies on.
juce::File scratchFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
}

// Writes a file timed in frames instead of quarter notes: 25 frames a second with 40 ticks each
// give 1000 ticks a second, so the end of track at 8000 lies eight seconds in. The file is
// otherwise well formed, and the import must still refuse it.
juce::File writeSmpteMidi (const juce::File& file)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::endOfTrack (), 8000.0);
    juce::MidiFile midi;
    midi.setSmpteTimeFormat (25, 40);
    midi.addTrack (track);
    // FileOutputStream appends to an existing file, so a leftover from an earlier run has to go
    // first or its bytes would stay in front of the new ones.
    file.deleteFile ();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}

class MidiImportControl : public ProcessorFixture
{
protected:
    // Imports the file and waits for its completion on the message thread.
    std::optional<MidiImportDelivery> importAndWait (const juce::File& file)
    {
        // The callback fills this while the pump runs. If it is still empty afterwards, no
        // completion came in time, so callers check it before looking inside.
        std::optional<MidiImportDelivery> got;
        p ().importMidiFileAsync (file.getFullPathName (), [&got] (MidiImportDelivery d) { got = std::move (d); });
        pumpUntil ([&got] { return got.has_value (); });
        return got;
    }

    juce::File eightBars ()
    {
        // Bars 1 to 4 are 4/4 at 120 BPM and bars 5 to 8 are 3/4. The 0.0 at bar 5 adds no tempo
        // change, as the logged tempoChanges=1 shows.
        return writeSongMidi (scratchFile ("Eight Bars.mid"), {{1, 4, 4, 120.0}, {5, 3, 4, 0.0}}, 8);
    }
};

TEST_F (MidiImportControl, AnImportedSongIsAdoptedLoggedAndGenerated)
{
    p ().prepareToPlay (kRate, 512);
    const auto file = eightBars ();
    const auto delivery = importAndWait (file);
    ASSERT_TRUE (delivery.has_value ());
    ASSERT_TRUE (delivery->ok) << delivery->message;

    EXPECT_EQ (p ().applyMidiImportResult (*delivery, file.getFullPathName ()), "");
    // The log line counts the entries at bar 1 as well, giving one tempo and two meters. The
    // status below counts only what changes after the start, so the same song reads 0 and 1 there.
    EXPECT_TRUE (logHas ("[import] MIDI Eight Bars.mid | bars=8 | tempoChanges=1 | tsChanges=2"));
    EXPECT_TRUE (logHas (textTimelineImportedFromMidi ()));
    auto st = status ();
    EXPECT_TRUE (st.hasTimeline);
    EXPECT_EQ (st.totalBars, 8);
    EXPECT_EQ (st.tempoChangeCount, 0);
    EXPECT_EQ (st.timeSigChangeCount, 1);
    // Applying the result starts the speech by itself; the test makes no separate call for it.
    EXPECT_EQ (st.sessionState, SessionState::Generating);

    // The same result a second time is stale: the first application moved the revision.
    EXPECT_EQ (p ().applyMidiImportResult (*delivery, file.getFullPathName ()), textProjectOrRateChanged ());
    // The refused second application must not disturb the generation that the first one started.
    EXPECT_TRUE (pumpUntil ([this] { return status ().sessionState == SessionState::Ready; }));
}

TEST_F (MidiImportControl, WhileSpeechGeneratesTheImportIsRefusedAtOnce)
{
    prepareWithSong (64, kRate);
    p ().startSpeechGeneration ();
    // The refusal below depends on this state, so the test stops here if generation did not begin.
    ASSERT_EQ (status ().sessionState, SessionState::Generating);

    std::optional<MidiImportDelivery> got;
    p ().importMidiFileAsync (eightBars ().getFullPathName (), [&got] (MidiImportDelivery d) { got = std::move (d); });
    ASSERT_TRUE (got.has_value ()); // synchronously, before any message is dispatched
    EXPECT_FALSE (got->timeline.has_value ());
    EXPECT_EQ (got->message, textSpeechGeneratingTryLater ());
    // A refusal at the door carries zeros, not the context that a started import takes along.
    EXPECT_EQ (got->context.requestId, 0);
    EXPECT_EQ (got->context.sampleRate, 0.0);
    // Lets the running generation end before the fixture is torn down.
    waitUntilSettled ();
}

// Covers both gaps in which a result can go stale: between the start and the completion, and
// between the delivery and its application.
TEST_F (MidiImportControl, AnImportMadeStaleMeanwhileIsRefused)
{
    p ().prepareToPlay (kRate, 512);
    std::optional<MidiImportDelivery> got;
    p ().importMidiFileAsync (eightBars ().getFullPathName (), [&got] (MidiImportDelivery d) { got = std::move (d); });
    {
        // The completion needs this thread to pump messages, so the reset comes first however
        // quickly the file is read. The inner scope gives the lock back before the pumping starts.
        const juce::ScopedLock sl (Access::stateLock (p ()));
        Access::resetSessionState (p ()); // bumps the revision before the completion runs
    }
    ASSERT_TRUE (pumpUntil ([&got] { return got.has_value (); }));
    EXPECT_FALSE (got->timeline.has_value ());
    EXPECT_EQ (got->message, textProjectOrRateChanged ());

    // A result that arrived in time but is applied after a rate change is refused too.
    const auto fresh = importAndWait (eightBars ());
    ASSERT_TRUE (fresh && fresh->ok);
    p ().prepareToPlay (44100.0, 512);
    EXPECT_EQ (p ().applyMidiImportResult (*fresh, "x.mid"), textProjectOrRateChanged ());
    EXPECT_EQ (p ().replaceSessionWithMidiImport (*fresh, "x.mid"), textProjectOrRateChanged ());
    // Neither refused call may leave part of the import behind.
    EXPECT_FALSE (status ().hasTimeline);
}

// A file that cannot be imported, or a result that no longer fits, leaves the old session whole.
TEST_F (MidiImportControl, ARefusedImportLeavesThePreviousTimelineAndOutput)
{
    // Six bars here against eight in the good import, so the bar count alone tells which timeline
    // is in place.
    prepareWithSong (6, kRate);
    ASSERT_TRUE (generateToReady ());
    const auto before = status ();
    ASSERT_TRUE (juce::File (before.outputPath).existsAsFile ());
    // Kept with the output path so that the loop can tell an untouched cue from one that was
    // dropped and made again.
    const auto slot = Access::cueSlotId (p ());

    const auto broken = scratchFile ("broken.mid");
    broken.replaceWithText ("MThd this is not a MIDI file");
    // Three different failures: a readable file with frame-based timing, a header tag followed by
    // plain text, and a path with no file behind it.
    const juce::File files[] = {writeSmpteMidi (scratchFile ("smpte.mid")), broken, scratchFile ("missing.mid")};
    for (const auto& file : files)
    {
        const auto delivery = importAndWait (file);
        ASSERT_TRUE (delivery.has_value ()) << file.getFileName ();
        EXPECT_FALSE (delivery->ok) << file.getFileName ();
        EXPECT_TRUE (delivery->message.isNotEmpty ()) << file.getFileName ();
        // The reason for the failure is in the delivery's message, yet both calls answer with the
        // stale text. Replacing is tried first because it is the call that clears a session, and
        // the checks below would show a clearing done too early.
        EXPECT_EQ (p ().replaceSessionWithMidiImport (*delivery, file.getFullPathName ()), textProjectOrRateChanged ());
        EXPECT_EQ (p ().applyMidiImportResult (*delivery, file.getFullPathName ()), textProjectOrRateChanged ());

        const auto now = status ();
        EXPECT_EQ (now.sessionState, SessionState::Ready) << file.getFileName ();
        EXPECT_EQ (now.totalBars, 6) << file.getFileName ();
        EXPECT_EQ (now.outputPath, before.outputPath) << file.getFileName ();
        EXPECT_TRUE (juce::File (before.outputPath).existsAsFile ()) << file.getFileName ();
        EXPECT_EQ (Access::cueSlotId (p ()), slot);
    }

    // A good import made stale by a newer timeline is refused before anything is cleared.
    std::optional<MidiImportDelivery> late;
    p ().importMidiFileAsync (eightBars ().getFullPathName (),
                              [&late] (MidiImportDelivery d) { late = std::move (d); });
    ASSERT_TRUE (pumpUntil ([&late] { return late.has_value (); }));
    // Setting the copy's id one behind creates the mismatch that a newer timeline would cause,
    // while the live revision and the session stay as they are.
    auto stale = *late;
    stale.context.requestId -= 1;
    EXPECT_EQ (p ().replaceSessionWithMidiImport (stale, "Eight Bars.mid"), textProjectOrRateChanged ());
    EXPECT_EQ (status ().outputPath, before.outputPath);
    EXPECT_TRUE (juce::File (before.outputPath).existsAsFile ());
}

TEST_F (MidiImportControl, ReplacingTheSessionClearsTheOldOneAndAdoptsTheImport)
{
    prepareWithSong (6, kRate);
    ASSERT_TRUE (generateToReady ());
    // Taken as a File now because the status will describe the new session once the replacement
    // has run.
    const auto oldOutput = juce::File (status ().outputPath);
    ASSERT_TRUE (oldOutput.existsAsFile ());

    const auto file = eightBars ();
    const auto delivery = importAndWait (file);
    ASSERT_TRUE (delivery && delivery->ok);
    EXPECT_EQ (p ().replaceSessionWithMidiImport (*delivery, file.getFullPathName ()), "");
    EXPECT_FALSE (oldOutput.existsAsFile ()); // the old cue track is gone before the new one is published
    EXPECT_TRUE (logHas ("Session cleared"));
    EXPECT_EQ (status ().totalBars, 8);
    EXPECT_EQ (status ().sessionState, SessionState::Generating);
    EXPECT_TRUE (pumpUntil ([this] { return status ().sessionState == SessionState::Ready; }));
    // Checked again after generation, so the eight bars must survive the whole run and not just
    // the adoption.
    EXPECT_EQ (status ().totalBars, 8);
}

TEST_F (MidiImportControl, AnImportAbortsAPassInProgressOnce)
{
    p ().prepareToPlay (kRate, 512);
    // Counts matching lines in the whole log. The log may already hold some, so the test compares
    // against a count taken beforehand.
    const auto count = []
    {
        int n = 0;
        for (const auto& line : logLines ())
            n += line.contains ("Aborting active recording pass for MIDI import") ? 1 : 0;
        return n;
    };
    const auto before = count ();
    {
        const juce::ScopedLock cl (Access::captureLock (p ()));
        // Setting the flag alone stands in for a running pass; no audio has to be recorded.
        Access::capture (p ()).active = true;
    }
    const auto delivery = importAndWait (eightBars ());
    ASSERT_TRUE (delivery && delivery->ok);
    // The abort belongs to the import and is finished by the time of the delivery. Applying the
    // result later must not log it a second time.
    EXPECT_EQ (count (), before + 1);
    EXPECT_FALSE (Access::capture (p ()).active);
    EXPECT_EQ (p ().applyMidiImportResult (*delivery, "Eight Bars.mid"), "");
    EXPECT_EQ (count (), before + 1);
    waitUntilSettled ();
}
} // namespace
