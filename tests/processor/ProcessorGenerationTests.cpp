/*
 * Runs speech generation through the processor and checks what it leaves behind: the WAV in the
 * cue slot, the render report, the session state and the log. A typical test loads a song with
 * prepareWithSong, starts a pass, and pumps the message loop until the session is ready or
 * settled, because the outcome is delivered there. Other tests disturb that path with repeated
 * starts, a settings change, destruction, an unusable voice pack or a withdrawn output. Across
 * them, render files must not stay in the slot, and the player must be ready just when a current
 * track exists. Two further tests check the render file's name and its removal together with its
 * result.
 */
#include "common/UiTexts.h"
#include "processor/GenerationFixture.h"
#include "processor/GenerationRequest.h"
#include "speech/SpeechAssetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// The empty subclass gives these tests a suite name of their own on top of the shared fixture.
class ProcessorGeneration : public ProcessorFixture
{
};

// Hashes with the system's sha256sum, so the program's own digest is compared with an independent
// one. The tool prints the digest, spaces and then the path; the text before the first space is
// the digest. If the tool cannot be started the result is empty.
juce::String sha256sumOf (const juce::File& file)
{
    juce::ChildProcess child;
    if (!child.start (juce::StringArray{"sha256sum", file.getFullPathName ()}))
        return {};
    return child.readAllProcessOutput ().upToFirstOccurrenceOf (" ", false, false);
}

// The value must be an array, since getArray gives null for anything else; the caller asserts this
// first.
int countEventsWithStatus (const juce::var& events, const juce::String& wanted)
{
    int n = 0;
    for (const auto& e : *events.getArray ())
        n += e["status"].toString () == wanted ? 1 : 0;
    return n;
}
} // namespace

TEST_F (ProcessorGeneration, APassPublishesAVerifiedMonoTrackIntoTheSlot)
{
    prepareWithSong (6, 44100.0);
    ASSERT_TRUE (generateToReady ());

    const auto wav = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                         .getChildFile ("Documents/Quillbeat/Quillbeaet_Cue_1/Quillbeaet_cue_1.wav");
    ASSERT_TRUE (wav.existsAsFile ());
    juce::WavAudioFormat format;
    // The reader takes over the released stream, and the true argument has the stream deleted if
    // no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (wav.createInputStream ().release (), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // A finished pass leaves the published name alone in the folder, with no render file beside
    // it.
    EXPECT_TRUE (renderFilesIn (wav.getParentDirectory ()).isEmpty ());

    const auto s = status ();
    EXPECT_EQ (s.sessionState, SessionState::Ready);
    EXPECT_EQ (s.statusText, "Generation complete \xe2\x80\x94 press play");
    EXPECT_TRUE (Access::player (p ()).isOutputReady ());
    EXPECT_TRUE (s.hasWaveform);
    EXPECT_GT (p ().getOutputThumbnail ().getTotalLength (), 0.0);
    EXPECT_EQ (s.outputMaxProjectBar, 2147483647);

    const auto report = s.renderReport;
    ASSERT_TRUE (report.isObject ());
    EXPECT_EQ (report["schemaVersion"].toString (), "quillbeat.desktop-render-result/1");
    EXPECT_TRUE (static_cast<bool> (report["verified"]));
    EXPECT_EQ (report["humanListening"].toString (), "not_performed");
    const auto artifact = report["artifact"];
    // Three digests must agree: the one in the report, the one in the status and the one computed
    // from the file on disk.
    EXPECT_EQ (artifact["sha256"].toString (), sha256sumOf (wav));
    EXPECT_EQ (artifact["sha256"].toString (), s.artifactSha256);
    EXPECT_EQ (artifact["path"].toString (), wav.getFullPathName ());
    EXPECT_EQ (artifact["bytes"].toString (), juce::String (wav.getSize ()));
    // Sample counts and the document revision are carried as text. A JSON reader that stores
    // numbers as doubles keeps whole numbers exact only up to 2^53.
    EXPECT_TRUE (artifact["sampleCount"].isString ());
    EXPECT_EQ (artifact["sampleCount"].toString (), juce::String (reader->lengthInSamples));
    EXPECT_TRUE (report["documentRevision"].isString ());

    const auto events = report["events"];
    const auto counts = report["counts"];
    ASSERT_TRUE (events.isArray ());
    // The expected count covers the whole event list, while the emitted and excluded counts are
    // each checked against the events with that status.
    EXPECT_EQ (static_cast<int> (counts["expectedCues"]), events.size ());
    EXPECT_EQ (static_cast<int> (counts["emittedCues"]), countEventsWithStatus (events, "emitted"));
    EXPECT_EQ (static_cast<int> (counts["excludedCues"]), countEventsWithStatus (events, "excluded"));
    EXPECT_EQ (s.emittedCueCount, static_cast<int> (counts["emittedCues"]));
    EXPECT_GE (s.emittedCueCount, 6);
    const auto first = events[0];
    // A var holds a whole number as int or int64 depending on how it was made, so both are
    // accepted.
    EXPECT_TRUE (first["projectBar"].isInt () || first["projectBar"].isInt64 ());
    EXPECT_TRUE (first["actualStartSample"].isString ());
    EXPECT_TRUE (first["eventId"].toString ().startsWith (report["documentId"].toString () + ":1:"));
}

namespace
{
// The id of a process that has ended and been reaped.
int endedProcess ()
{
    // The child leaves at once through _exit, which skips the exit handlers and stream buffers it
    // inherited. The parent must wait for it: an ended child that has not been reaped still holds
    // its process id and would look alive.
    const auto child = ::fork ();
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return static_cast<int> (child);
}
} // namespace

TEST_F (ProcessorGeneration, ARepublishedSlotIsReplacedWholeAndLeftoversAreSwept)
{
    prepareWithSong ();
    ASSERT_TRUE (generateToReady ());
    // Changing the reading mode after a finished pass makes the output out of date, which gives
    // the next pass an existing slot to fill again.
    p ().setReadingMode (1);
    EXPECT_EQ (status ().statusText, textSettingsUpdated ());
    EXPECT_EQ (Access::ensureCueSlot (p ()), 1); // the emptied slot is taken back

    const auto folder = cueSlotFolder (1);
    const auto leftover = folder.getChildFile (".render-0123456789abcdef0123456789abcdef.wav");
    leftover.replaceWithText ("a dead process's render");
    // A partial file's name is a dot, the render file's name, another dot, a writer part and
    // ".partial". The render name starts with a dot itself, hence the two dots in front.
    const juce::String render = "..render-0123456789abcdef0123456789abcdef.wav.";
    const auto partial = folder.getChildFile (render + "x1.partial");
    partial.replaceWithText ("an earlier version's partial render");
    // The writer part here is a process id and a suffix, as in "4711-1f". This id belongs to a
    // process that has ended, so the file counts as a leftover.
    const auto deadWriters = folder.getChildFile (render + juce::String (endedProcess ()) + "-1f.partial");
    deadWriters.replaceWithText ("a dead process's partial render");
    // The parent of the test program is still running and is not the test itself, so a file under
    // its id must survive the sweep.
    const auto liveWriters =
        folder.getChildFile (render + juce::String (static_cast<int> (::getppid ())) + "-1f.partial");
    liveWriters.replaceWithText ("a running process's partial render");
    const auto keep = folder.getChildFile ("notes.txt");
    keep.replaceWithText ("not ours to sweep");
    ASSERT_TRUE (generateToReady ());
    EXPECT_FALSE (leftover.exists ());
    EXPECT_FALSE (partial.exists ());
    EXPECT_FALSE (deadWriters.exists ());
    EXPECT_TRUE (liveWriters.existsAsFile ());
    // The sweep rightly leaves this file, so the test removes it before checking that no render
    // file remains.
    liveWriters.deleteFile ();
    EXPECT_TRUE (keep.existsAsFile ());
    EXPECT_TRUE (renderFilesIn (folder).isEmpty ());
    EXPECT_EQ (status ().artifactSha256, sha256sumOf (cueSlotWavPath (1)));
}

TEST_F (ProcessorGeneration, ThreeStartsDuringAPassGiveExactlyOneMorePass)
{
    prepareWithSong (16);
    p ().startSpeechGeneration ();
    EXPECT_EQ (p ().takeEditorSnapshot ().generation.startedCount, 1);
    // No messages are pumped between these calls, so the first pass cannot be completed on the
    // message thread in between. The three requests merge into one: the started count stays at 1
    // now and reaches 2 after the pass.
    for (int i = 0; i < 3; ++i)
        p ().startSpeechGeneration ();
    EXPECT_EQ (p ().takeEditorSnapshot ().generation.startedCount, 1);

    ASSERT_TRUE (pumpUntil ([this] { return p ().takeEditorSnapshot ().generation.startedCount == 2; }));
    ASSERT_TRUE (pumpUntil ([this] { return status ().sessionState == SessionState::Ready; }));
    pumpFor (2500); // past two timer ticks
    // A separate pass for each request would have brought the count to 4.
    EXPECT_EQ (p ().takeEditorSnapshot ().generation.startedCount, 2);
    EXPECT_EQ (p ().takeEditorSnapshot ().generation.finishedCount, 2);
    EXPECT_EQ (status ().sessionState, SessionState::Ready);
}

TEST_F (ProcessorGeneration, ASettingsChangeDuringAPassDropsItsResult)
{
    prepareWithSong (16);
    ASSERT_TRUE (generateToReady ());
    const auto wav = cueSlotWavPath (1);
    const auto before = sha256sumOf (wav);

    // The setting changes right after the start, so the running pass works from outdated settings
    // and its result must not be published.
    p ().startSpeechGeneration ();
    p ().setReadingMode (1);
    ASSERT_TRUE (waitUntilSettled ());
    pumpFor (50);
    const auto s = status ();
    EXPECT_EQ (s.sessionState, SessionState::Recorded);
    EXPECT_EQ (s.statusText, textSettingsUpdated ());
    // The track of the earlier pass stays on disk unchanged, although the player no longer offers
    // it. An invalidation in the ready state deletes the file instead.
    EXPECT_EQ (sha256sumOf (wav), before);
    EXPECT_TRUE (renderFilesIn (wav.getParentDirectory ()).isEmpty ());
    EXPECT_FALSE (Access::player (p ()).isOutputReady ());
}

TEST_F (ProcessorGeneration, DestroyingTheProcessorMidRenderLeavesNoRenderFile)
{
    prepareWithSong (400);
    p ().startSpeechGeneration ();
    const auto folder = cueSlotFolder (1);
    // A plain sleep lets the pass get going without running the message loop, so no completion is
    // delivered before the processor is destroyed.
    juce::Thread::sleep (30);
    processor.reset ();
    pumpFor (200); // a late completion would run (and crash) here
    EXPECT_TRUE (renderFilesIn (folder).isEmpty ());
    EXPECT_FALSE (cueSlotWavPath (1).exists ());
}

TEST_F (ProcessorGeneration, AMissingOrDamagedPackEndsInErrorWithTheLibrarysText)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("none.pak");
    const auto damaged = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("damaged.pak");
    damaged.replaceWithText ("not a speech pack\nat all");
    prepareWithSong ();
    // The first file is never created and the second holds plain text. The second round also
    // starts from the error state the first one left, so an error must not block a new pass.
    for (const auto& pack : {missing, damaged})
    {
        SCOPED_TRACE (pack.getFileName ());
        SpeechAssetLibrary library;
        // The library loads the same file directly to obtain the expected error text, which is
        // then compared with the processor's status.
        ASSERT_FALSE (library.loadVoicePackFrom (0, pack));
        Access::useSpeechPack (p (), pack);
        p ().startSpeechGeneration ();
        ASSERT_TRUE (waitUntilSettled ());
        EXPECT_EQ (status ().sessionState, SessionState::Error);
        EXPECT_EQ (status ().statusText, library.getLastError ());
        EXPECT_TRUE (renderFilesIn (cueSlotFolder (1)).isEmpty ());
    }
    for (const auto& line : logLines ())
        EXPECT_FALSE (line.contains ("\r")) << line;
}

TEST_F (ProcessorGeneration, AnInvalidationWhileReadyDeletesTheSlotFilesAndWithoutATimelineDoesNothing)
{
    // Without a timeline the session stays Idle; it must not move to Recorded, the state used when
    // a timeline is there but its output is gone.
    Access::invalidateGeneratedOutput (p ());
    EXPECT_EQ (status ().sessionState, SessionState::Idle);

    prepareWithSong ();
    ASSERT_TRUE (generateToReady ());
    Access::invalidateOutputAndRefresh (p ());
    EXPECT_EQ (status ().sessionState, SessionState::Recorded);
    EXPECT_EQ (status ().statusText, textSettingsUpdated ());
    EXPECT_FALSE (cueSlotWavPath (1).exists ());
    EXPECT_FALSE (Access::player (p ()).isOutputReady ());

    ASSERT_TRUE (generateToReady ()); // the slot is taken back, not a new one
    EXPECT_EQ (status ().outputPath, cueSlotWavPath (1).getFullPathName ());
}

// The replaced and the withdrawn track are held open only until their pages are freed off the message
// thread: nothing of the slot stays open afterwards.
TEST_F (ProcessorGeneration, ReplacedAndWithdrawnTracksLeaveNoDescriptorOpen)
{
    // Each entry in /proc/self/fd is a link to an open file. For a deleted file Linux keeps the
    // old path and adds " (deleted)" at the end, so comparing the start still finds it. The
    // closing slash keeps slot 1 from matching a folder such as one ending in "_10".
    const auto openInSlot = []
    {
        int count = 0;
        const auto slot = cueSlotFolder (1).getFullPathName () + "/";
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*",
                                                                juce::File::findFilesAndDirectories))
            count += entry.getFile ().getLinkedTarget ().getFullPathName ().startsWith (slot);
        return count;
    };
    prepareWithSong ();
    ASSERT_TRUE (generateToReady ());
    Access::invalidateOutputAndRefresh (p ()); // the slot's track is removed
    ASSERT_TRUE (generateToReady ());
    ASSERT_TRUE (generateToReady ()); // renamed over the track of the pass before
    const auto published = cueSlotWavPath (1);
    ASSERT_TRUE (published.existsAsFile ());
    EXPECT_EQ (status ().artifactSha256, sha256sumOf (published));
    // The file's name disappears at once, while its descriptor may be closed a little later on
    // another thread; that is why only the descriptor count is waited for.
    Access::invalidateGeneratedOutput (p ());
    EXPECT_FALSE (published.exists ());
    EXPECT_TRUE (pumpUntil ([&] { return openInSlot () == 0; }, 10000));
}

TEST_F (ProcessorGeneration, ADeletedOutputIsWithdrawnOnTheNextLoad)
{
    prepareWithSong ();
    ASSERT_TRUE (generateToReady ());
    // The file is removed without telling the processor, which has to notice at the next state
    // load and fall back to Recorded.
    cueSlotWavPath (1).deleteFile ();
    Access::refreshAfterStateLoad (p ());
    EXPECT_EQ (status ().sessionState, SessionState::Recorded);
    EXPECT_TRUE (status ().outputPath.isEmpty ());
    EXPECT_FALSE (Access::player (p ()).isOutputReady ());
}

TEST (GenerationRequest, RenderFilesAreNamedFromARandomUuid)
{
    const auto name = makeRenderFileName ();
    // The prefix ".render-" has 8 characters, the UUID 32 hex digits without dashes, and ".wav"
    // has 4, so the digits occupy positions 8 to 39.
    ASSERT_EQ (name.length (), 8 + 32 + 4);
    EXPECT_TRUE (name.startsWith (".render-"));
    EXPECT_TRUE (name.endsWith (".wav"));
    const auto digits = name.substring (8, 40);
    EXPECT_TRUE (digits.containsOnly ("0123456789abcdef"));
    // In a random UUID the digit at index 12 is the version, 4, and the one at index 16 holds the
    // variant bits, which leaves 8, 9, a or b.
    EXPECT_EQ (digits[12], '4');
    EXPECT_TRUE (juce::String ("89ab").containsChar (digits[16]));
    EXPECT_NE (makeRenderFileName (), name);
    EXPECT_TRUE (isPassRenderFileName (name));
    // The pattern has a fixed length: four digits in place of 32 do not make a render file name.
    EXPECT_FALSE (isPassRenderFileName (".render-0123.wav"));
}

TEST (GenerationRequest, AResultTakesItsRenderFileWithIt)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (makeRenderFileName ());
    file.replaceWithText ("render");
    {
        // The file goes when the result leaves this block, so a result that is dropped without
        // being published cleans up after itself.
        RenderResult result;
        result.request = std::make_unique<GenerationRequest> ();
        result.request->renderPath = file.getFullPathName ();
    }
    EXPECT_FALSE (file.exists ());
}

TEST_F (ProcessorGeneration, AnOutsideErrorTextIsLoggedOnOneLine)
{
    // The status keeps the raw text, while the log spells out the line break as \n and the control
    // character as \x01, so one message cannot spread over several log lines.
    Access::setSessionState (p (), SessionState::Error, "cannot open /x/a\nb\x01.wav");
    EXPECT_EQ (status ().statusText, "cannot open /x/a\nb\x01.wav");
    EXPECT_TRUE (logHas ("Error: cannot open /x/a\\nb\\x01.wav"));
}

TEST_F (ProcessorGeneration, ASecondLoadOfAnUnchangedOutputDoesNothing)
{
    prepareWithSong ();
    ASSERT_TRUE (generateToReady ());
    // An unchanged counter shows that the load did not begin new work for an output that is
    // already loaded.
    const auto counter = Access::generationCounter (p ());
    Access::loadGeneratedOutputAsync (p ());
    EXPECT_EQ (Access::generationCounter (p ()), counter);
    EXPECT_EQ (status ().sessionState, SessionState::Ready);

    // From another thread the load moves itself to the message thread.
    std::thread other ([this] { Access::loadGeneratedOutputAsync (p ()); });
    // The join comes before any pumping, so the call must return without waiting for the message
    // thread; otherwise both threads would wait for each other.
    other.join ();
    pumpFor (50);
    EXPECT_EQ (Access::generationCounter (p ()), counter);
    EXPECT_TRUE (Access::player (p ()).isOutputReady ());
}
