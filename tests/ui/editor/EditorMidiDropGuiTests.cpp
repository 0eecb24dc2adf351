// A MIDI file dropped on the window of the real processor: the drop overlay, the question before a timeline
// is replaced, the notice and the warnings, the failures that keep the old session whole, and answers that
// come after the window has gone. The drag target's methods are called as the framework calls them; the
// dialogs are answered with the pointer and the keyboard; the busy overlay's 300 ms run on the test's clock.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/MessageLoop.h"
#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "common/UserPrefs.h"
#include "gui/GuiTestSupport.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "support/ScratchFolders.h"
#include "support/SongFixtures.h"
#include "timeline/MidiTimelineImport.h"
#include "ui/look/StandardDialogContents.h"
#include "ui/support/EditorProbe.h"
#include "ui/support/UnreachableServices.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Used both for prepareToPlay and for the tests' own importMidiTimeline calls, so a file read
// directly is read at the same rate as the one dropped on the window.
constexpr double kRate = 48000.0;

// The bar count comes back later as totalBars, so the tests pick one that tells the sessions
// apart: 5 or 6 bars dropped over the 8 of makeProject. The file is really written, because a drop
// of a missing file starts no import.
juce::File songFile (const juce::String& name, int bars, int numerator = 4)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    return writeSongMidi (file, {{1, numerator, 4, 120.0}}, bars);
}

// Notes over four bars and no tempo or meter event: the importer reads it with its defaults and warns.
juce::File fileWithWarnings ()
{
    juce::MidiMessageSequence track;
    for (int beat = 0; beat < 16; ++beat)
    {
        // At 480 ticks to the quarter the last beat, number 15, starts at tick 7200 and its note
        // ends at 7440, inside the fourth bar of 4/4, which ends at 7680.
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), beat * 480.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), beat * 480.0 + 240.0);
    }
    track.updateMatchedPairs ();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("No Tempo.mid");
    // A juce::FileOutputStream on an existing file starts writing at its end, so without the
    // delete a file left by an earlier run would keep its old bytes in front of the new ones.
    file.deleteFile ();
    // The stream is flushed and closed when it goes out of scope at the return, so callers find
    // the complete file.
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}

// The .mid name gets the file through the drop and the question; it fails only when it is read.
// Each call writes the same text, so a second read gives the same error to compare with.
juce::File corruptFile ()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Broken.mid");
    file.replaceWithText ("MThd this is no MIDI file");
    return file;
}

// Called before the DropWindow is built. A "don't show again" stored by an earlier case would
// otherwise keep the notice away from tests that wait for it.
void forgetPrefs ()
{
    userPrefsPath ().deleteFile ();
    UserPrefs::reset ();
}

// One processor with an editor on the desktop, which a test can close and open again while the
// processor and its session live on. The clock belongs to the struct and not to the editor, so
// delayed calls can still be run after the editor has gone.
struct DropWindow
{
    DropWindow () : processor (unreachableServices (), FeedbackHandOff::ofThisSystem ())
    {
        processor.prepareToPlay (kRate, 512);
        open ();
    }

    // Open dialogs go first, while the editor that opened them still exists, then the editor
    // itself. The body runs before the members are destroyed, so the messages drained last still
    // find the processor and the clock alive.
    ~DropWindow ()
    {
        closeDialogsSilently ();
        editor = nullptr;
        // With true the call returns false instead of waiting once nothing is pending, which ends
        // the loop.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    // Also used by tests that have set editor to null, to put a new window on the same session.
    // The clock is set before anything can be dropped, so the busy hold lands in time.delayed and
    // does not wait on real time. Without addToDesktop the editor would have no native window and
    // isShowing would stay false.
    void open ()
    {
        editor = std::make_unique<QuillbeatAudioProcessorEditor> (processor, processor);
        editor->setClock (time.clock ());
        editor->setSize (540, 620);
        editor->addToDesktop (0);
        editor->setTopLeftPosition ({120, 80});
        editor->setVisible (true);
        dispatchMessagesUntil ([this] { return editor->isShowing (); });
    }

    EditorSnapshot snapshot () { return processor.takeEditorSnapshot (); }

    // The three checks use one snapshot, so they describe the same moment. Settled says nothing
    // about success: a window whose import was cancelled, with no timeline at all, is settled too.
    bool settled ()
    {
        const auto s = snapshot ();
        return !s.generation.running && s.status.sessionState != SessionState::Generating && !s.status.waveformLoading;
    }

    // For steps that need a finished cue track: an idle session passes settled but not this.
    bool ready () { return settled () && snapshot ().status.sessionState == SessionState::Ready; }

    // An eight-bar project with bar 2 muted, generated: what an import must not cost.
    void makeProject ()
    {
        // Needs a window without a timeline and the notice not switched off: the drop then skips
        // the question about old data and goes straight to the notice. With the notice suppressed,
        // answerNotice would wait for a dialog that does not come.
        drop (songFile ("Old Song.mid", 8));
        answerNotice (true, false);
        endBusy ();
        ASSERT_TRUE (pump ([this] { return ready (); }));
        // The current override of bar 2 is read first and only its mute flag changed, so its other
        // settings are sent back as they were. The accepted count of 1 proves the edit was not
        // turned down.
        auto edit = processor.getBarCueOverride (2);
        edit.muteBar = true;
        ASSERT_EQ (processor.applyCueOverrideBatch ({edit}).acceptedCount, 1);
        ASSERT_TRUE (pump ([this] { return settled (); }));
        processor.startSpeechGeneration ();
        ASSERT_TRUE (pump ([this] { return ready (); }));
        // The timer is called by hand, once after the generation has ended and again a second
        // later on the test's clock; by then the generation overlay must have let go. Later drops
        // in the tests are made on a window with no overlay held.
        editor->timerCallback ();
        time.now += 1000;
        editor->timerCallback ();
        ASSERT_FALSE (editor->isGenerationOverlayHeld ());
    }

    // Enter, then drop, at a point inside the 540 by 620 window. The framework would ask
    // isInterestedInFileDrag first; this helper does not, so tests that care about the answer ask
    // for it themselves.
    void drop (const juce::File& file)
    {
        const juce::StringArray paths{file.getFullPathName ()};
        editor->fileDragEnter (paths, 100, 100);
        editor->filesDropped (paths, 100, 100);
    }

    // Runs the message loop until the open dialog has content of the asked type. It returns null
    // if the wait gives up or another kind of dialog is open, so a wrong dialog shows as a failed
    // check and not as a bad cast.
    template<typename Content> Content* waitForDialog ()
    {
        dispatchMessagesUntil ([] { return contentOf<Content> (theDialog ()) != nullptr; });
        return contentOf<Content> (theDialog ());
    }

    // Ticks the option as asked and presses Continue or Cancel on the notice.
    void answerNotice (bool proceed, bool tick)
    {
        auto* notice = waitForDialog<ConfirmWithOptionContent> ();
        ASSERT_NE (notice, nullptr) << "the notice";
        if (tick)
            click (notice->getOption ());
        click (proceed ? notice->getConfirmButton () : notice->getCancelButton ());
        // The dialog has to be gone before the test goes on, or a later theDialog could still find
        // the answered one.
        ASSERT_TRUE (noDialogLeft ());
    }

    // The busy overlay's hold runs out on the test's clock.
    void endBusy ()
    {
        // The clock moves before the delayed calls run, so a callback that reads the time sees the
        // whole hold as elapsed. A continued import adopts its timeline in here; before this call
        // the processor still has its old session.
        time.now += QuillbeatAudioProcessorEditor::kBusyMinimumMs;
        time.runDelayed ();
    }

    QuillbeatAudioProcessor processor;
    // Tests move now forward by hand and look into delayed to see whether a hold has begun and for
    // how long.
    ManualClock time;
    // Null stands for a closed window. It is declared after the processor and the clock it uses,
    // so it is destroyed before them.
    std::unique_ptr<QuillbeatAudioProcessorEditor> editor;
};

// Gives an empty text when the dialog is missing or of another kind, so a comparison with the
// expected message fails cleanly.
juce::String messageOf (PluginDialogWindow* dialog)
{
    if (auto* content = contentOf<MessageContent> (dialog))
        return content->getMessageEditor ().getText ();
    return {};
}

// What a failed or refused import must leave as it was.
struct SessionFacts
{
    int totalBars = 0;
    SessionState state = SessionState::Idle;
    juce::String outputPath;
    // Kept apart from the path, since the path can stay the same while the file behind it is
    // deleted.
    bool outputOnDisk = false;
    bool barTwoMuted = false;

    // EXPECT_EQ compares through this. A field added above has to be added here too, or a change
    // in it would go unnoticed.
    bool operator== (const SessionFacts& o) const
    {
        return totalBars == o.totalBars && state == o.state && outputPath == o.outputPath &&
               outputOnDisk == o.outputOnDisk && barTwoMuted == o.barTwoMuted;
    }
};

// Asks only the processor, so it also works while the editor is closed. The values follow the
// field order of SessionFacts, because the braces fill it by position.
SessionFacts factsOf (DropWindow& window)
{
    const auto status = window.snapshot ().status;
    return {status.totalBars, status.sessionState, status.outputPath, juce::File (status.outputPath).existsAsFile (),
            window.processor.getBarCueOverride (2).muteBar};
}

// GoogleTest finds this by the argument's namespace and prints the values when a comparison fails,
// in place of raw bytes.
void PrintTo (const SessionFacts& f, std::ostream* os)
{
    *os << "bars " << f.totalBars << ", state " << (int)f.state << ", output " << f.outputPath << " on disk "
        << f.outputOnDisk << ", bar 2 muted " << f.barTwoMuted;
}
} // namespace

TEST (EditorMidiDropGui, TheOverlayShowsForAMidiFileOverTheWorkPageOnly)
{
    DropWindow window;
    auto& editor = *window.editor;
    // The file exists under this name in capitals, so the first case tests the extension's letter
    // case and not a missing file.
    const auto midi = songFile ("SONG.MID", 4).getFullPathName ();
    // Page, busy state and paths vary one at a time against the first case. A single MIDI file
    // among others is enough. Putting "studio" before the full path gives a text that still ends
    // in .MID but is no longer an absolute path on this machine, so the ending alone must not
    // decide.
    const struct
    {
        const char* name;
        int page;
        bool busy;
        juce::StringArray paths;
        bool shown;
    } cases[] = {
        {"a MIDI file in capitals over the Work page", QuillbeatAudioProcessorEditor::workPage, false, {midi}, true},
        {"a text file among others", QuillbeatAudioProcessorEditor::workPage, false, {"/tmp/a.txt", midi}, true},
        {"a text file", QuillbeatAudioProcessorEditor::workPage, false, {"/tmp/a.txt"}, false},
        {"another host's file", QuillbeatAudioProcessorEditor::workPage, false, {"studio" + midi}, false},
        {"the Settings page", QuillbeatAudioProcessorEditor::settingsPage, false, {midi}, false},
        {"the Fine-tune page", QuillbeatAudioProcessorEditor::fineTunePage, false, {midi}, false},
        {"a busy operation", QuillbeatAudioProcessorEditor::workPage, true, {midi}, false},
    };
    for (const auto& c : cases)
    {
        editor.showPage (c.page);
        if (c.busy)
            editor.beginBusyOperation ();
        EXPECT_EQ (editor.isInterestedInFileDrag (c.paths), c.shown) << c.name;
        // Called even where the editor has just said it is not interested, so the enter method
        // must refuse by itself and not rely on the caller having asked.
        editor.fileDragEnter (c.paths, 10, 10);
        EXPECT_EQ (editor.getMidiDropOverlay ().isVisible (), c.shown) << c.name;
        if (c.shown)
        {
            EXPECT_EQ (editor.getMidiDropOverlay ().getBounds (), editor.getLocalBounds ()) << c.name;
            // JUCE paints later children over earlier ones, so the last child is the one in front.
            EXPECT_EQ (editor.getChildren ().getLast (), &editor.getMidiDropOverlay ()) << c.name << ": in front";
        }
        editor.fileDragExit (c.paths);
        EXPECT_FALSE (editor.getMidiDropOverlay ().isVisible ()) << c.name;
        if (c.busy)
        {
            // Ending the operation still leaves the minimum hold to run out, so the clock is moved
            // as well. Otherwise the editor would stay busy and refuse the drags below for the
            // wrong reason.
            editor.endBusyOperation (nullptr);
            window.endBusy ();
        }
    }

    // A move follows the drag's content; a drop always hides the overlay, and a drop of nothing usable starts
    // nothing.
    editor.showPage (QuillbeatAudioProcessorEditor::workPage);
    editor.fileDragEnter ({midi}, 10, 10);
    editor.fileDragMove ({"/tmp/a.txt"}, 20, 20);
    EXPECT_FALSE (editor.getMidiDropOverlay ().isVisible ());
    editor.fileDragMove ({midi}, 30, 30);
    EXPECT_TRUE (editor.getMidiDropOverlay ().isVisible ());
    // Both dropped names end in .mid, so only a look at the disk can turn them down: one is a
    // folder, the other does not exist. An import that begins moves the counter to 1, so 0 shows
    // that none did.
    const auto folder = freshScratchFolder ("album.mid");
    editor.filesDropped ({folder.getFullPathName (), "/tmp/missing.mid"}, 30, 30);
    EXPECT_FALSE (editor.getMidiDropOverlay ().isVisible ());
    EXPECT_FALSE (editor.isBusy ());
    EXPECT_EQ (editor.getMidiImportCounter (), 0) << "a folder named .mid and a missing file are no import";
}

// Without a timeline the drop goes straight to the notice; Continue adopts the file behind the busy overlay,
// which stands its 300 ms, and the processor generates its cues.
TEST (EditorMidiDropGui, AFirstImportShowsTheNoticeThenGenerates)
{
    forgetPrefs ();
    // The texts below are compared word for word, so the language is fixed before the window is
    // built.
    ScopedUiLanguage english (kEnglish);
    DropWindow window;
    auto& editor = *window.editor;
    // Four bars of 3/4 are 12 quarter notes, which would make only 3 bars of 4/4. The 4 expected
    // as totalBars further down therefore shows that the file's own meter was used.
    window.drop (songFile ("First.mid", 4, 3));
    // Checked before any message is dispatched: the window is busy as soon as the drop returns,
    // which is what keeps a second drop out.
    EXPECT_TRUE (editor.isBusy ());
    EXPECT_FALSE (editor.getMidiDropOverlay ().isVisible ());
    EXPECT_FALSE (editor.isInterestedInFileDrag ({songFile ("Second.mid", 4).getFullPathName ()}))
        << "no second drop while one is read";

    auto* notice = window.waitForDialog<ConfirmWithOptionContent> ();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getTitle (), "MIDI Import Notice");
    EXPECT_EQ (notice->getMessageEditor ().getText (),
               "For best results, export project MIDI from your DAW's export settings first. Dragging timeline MIDI "
               "may produce inaccurate cues.\n\nThe file is being read in the background; confirm to start import "
               "and cue generation.");
    EXPECT_EQ (notice->getConfirmButton ().getButtonText (), "Continue Import");
    EXPECT_EQ (notice->getCancelButton ().getButtonText (), "Cancel");
    EXPECT_EQ (notice->getOption ().getButtonText (), "Don't show again on import");
    window.answerNotice (true, false);

    // The test's clock has not moved since the drop, so the whole minimum is still to run, and
    // exactly one delayed call may be waiting for it.
    ASSERT_EQ (window.time.delayed.size (), 1u);
    EXPECT_EQ (window.time.delayed.front ().milliseconds, QuillbeatAudioProcessorEditor::kBusyMinimumMs)
        << "a fast import keeps the overlay its 300 ms";
    EXPECT_TRUE (editor.isBusy ());
    EXPECT_FALSE (window.processor.hasTimeline ()) << "adopted only when the overlay goes";
    window.endBusy ();
    EXPECT_FALSE (editor.isBusy ());
    EXPECT_TRUE (window.processor.hasTimeline ());
    EXPECT_EQ (window.snapshot ().status.totalBars, 4);
    EXPECT_TRUE (editor.isGenerationOverlayHeld ()) << "the import started a generation";
    EXPECT_TRUE (openDialogs ().empty ());
    EXPECT_FALSE (UserPrefs::instance ().suppressMidiTimelineImportWarning.load ());
    // Also keeps the window from being torn down in the middle of the generation.
    ASSERT_TRUE (pump ([&] { return window.settled (); }));
    EXPECT_EQ (window.snapshot ().status.sessionState, SessionState::Ready);
}

// The option is stored only with Continue; Cancel and Escape end the import and leave the window usable.
TEST (EditorMidiDropGui, TheNoticeOptionIsStoredOnlyOnContinue)
{
    const struct
    {
        const char* name;
        bool tick;
        int answer; // 0 Continue, 1 Cancel, 2 Escape
        bool stored, imported;
    } cases[] = {
        {"Cancel, ticked", true, 1, false, false},
        {"Escape, ticked", true, 2, false, false},
        {"Continue, unticked", false, 0, false, true},
        {"Continue, ticked", true, 0, true, true},
    };
    for (const auto& c : cases)
    {
        // Preferences and window are fresh for each case, so a stored option or an adopted
        // timeline cannot reach the next one.
        forgetPrefs ();
        DropWindow window;
        auto& editor = *window.editor;
        window.drop (songFile ("Notice.mid", 2));
        auto* notice = window.waitForDialog<ConfirmWithOptionContent> ();
        ASSERT_NE (notice, nullptr) << c.name;
        if (c.tick)
            click (notice->getOption ());
        if (c.answer == 2)
            pressKey (*theDialog (), juce::KeyPress (juce::KeyPress::escapeKey));
        else
            click (c.answer == 0 ? notice->getConfirmButton () : notice->getCancelButton ());
        ASSERT_TRUE (noDialogLeft ()) << c.name;
        // Read before the hold runs out, to show that the answer itself moves the counter. The
        // drop takes it to 1 and the cancel to 2; a continued import leaves it at 1.
        const int counter = editor.getMidiImportCounter ();
        window.endBusy ();
        EXPECT_FALSE (editor.isBusy ()) << c.name;
        EXPECT_FALSE (editor.isMidiImportPending ()) << c.name;
        EXPECT_EQ (UserPrefs::instance ().suppressMidiTimelineImportWarning.load (), c.stored) << c.name;
        EXPECT_EQ (window.processor.hasTimeline (), c.imported) << c.name;
        if (!c.imported)
        {
            EXPECT_EQ (counter, 2) << c.name << ": the counter moved on";
            EXPECT_TRUE (editor.isInterestedInFileDrag ({songFile ("Again.mid", 2).getFullPathName ()}))
                << c.name << ": the window takes the next drop";
        }
        if (c.stored)
        {
            // The next import without warnings goes straight through: the old timeline is asked about only.
            ASSERT_TRUE (pump ([&] { return window.settled (); }));
            // Lets the generation overlay of the first import go, as makeProject does, so that the
            // next drop is taken.
            editor.timerCallback ();
            window.time.now += 1000;
            editor.timerCallback ();
            window.drop (songFile ("Next.mid", 3));
            auto* question = window.waitForDialog<ConfirmContent> ();
            ASSERT_NE (question, nullptr);
            click (question->getConfirmButton ());
            // The file is read while messages run. A waiting delayed call means the import has
            // already reached the busy hold, past the point where the notice would have stood.
            ASSERT_TRUE (dispatchMessagesUntil ([&] { return !window.time.delayed.empty (); }));
            EXPECT_TRUE (openDialogs ().empty ()) << "no notice";
            window.endBusy ();
            EXPECT_EQ (window.snapshot ().status.totalBars, 3);
        }
        ASSERT_TRUE (pump ([&] { return window.settled (); })) << c.name;
    }
}

// With a project in place the drop asks first. Whatever ends the import short of adopting a timeline leaves
// the old one, its cue track on disk and its overrides as they were; only an adopted import replaces them.
TEST (EditorMidiDropGui, AFailedOrCancelledImportKeepsTheOldSession)
{
    forgetPrefs ();
    ScopedUiLanguage english (kEnglish);
    DropWindow window;
    auto& editor = *window.editor;
    window.makeProject ();
    const auto before = factsOf (window);
    // Without these the comparisons in the loop would prove little: a cue track that was never on
    // disk could not be seen to vanish, nor an unset mute to be lost.
    ASSERT_TRUE (before.outputOnDisk);
    ASSERT_TRUE (before.barTwoMuted);
    ASSERT_EQ (before.state, SessionState::Ready);

    // The import ends at three depths: before anything is read, when the file turns out
    // unreadable, and after a good read that the user then declines.
    enum Answer
    {
        cancelQuestion,
        escapeQuestion,
        confirmCorrupt,
        cancelNotice,
        escapeNotice,
    };
    const struct
    {
        const char* name;
        Answer answer;
    } cases[] = {
        {"Cancel on the question", cancelQuestion}, {"Escape on the question", escapeQuestion},
        {"a corrupt file", confirmCorrupt},         {"Cancel on the notice", cancelNotice},
        {"Escape on the notice", escapeNotice},
    };
    // The cases share one window and one project on purpose, so each also shows that the import
    // ended before it left the window ready for the next drop.
    for (const auto& c : cases)
    {
        window.drop (c.answer == confirmCorrupt ? corruptFile () : songFile ("New Song.mid", 5));
        auto* question = window.waitForDialog<ConfirmContent> ();
        ASSERT_NE (question, nullptr) << c.name;
        EXPECT_EQ (question->getTitle (), "Replace Recording Data");
        EXPECT_EQ (question->getMessageEditor ().getText (),
                   "Timeline data already exists. Importing MIDI will replace it and regenerate cues. Continue?");
        EXPECT_EQ (question->getConfirmButton ().getButtonText (), "Import");
        EXPECT_EQ (question->getCancelButton ().getButtonText (), "Cancel");
        EXPECT_FALSE (editor.isBusy ()) << "nothing read before the answer";
        if (c.answer == escapeQuestion)
            pressKey (*theDialog (), juce::KeyPress (juce::KeyPress::escapeKey));
        else
            click (c.answer == cancelQuestion ? question->getCancelButton () : question->getConfirmButton ());
        // Not checked for the two notice cases, where confirming the question lets the notice
        // follow and a dialog may rightly be open again.
        if (c.answer == cancelQuestion || c.answer == escapeQuestion || c.answer == confirmCorrupt)
        {
            ASSERT_TRUE (noDialogLeft ()) << c.name;
        }

        if (c.answer == confirmCorrupt)
        {
            // Reading happens in the background, so the failure is known only once the hold shows
            // up in the clock's list.
            ASSERT_TRUE (dispatchMessagesUntil ([&] { return !window.time.delayed.empty (); })) << c.name;
            EXPECT_TRUE (openDialogs ().empty ()) << "the error waits for the overlay to go";
            window.endBusy ();
            // The same broken file is read directly to learn the expected error, so the test does
            // not depend on the reader's wording. The error must not be empty, or it would match
            // the empty text messageOf gives when there is no message.
            MidiImportResult read;
            importMidiTimeline (read, corruptFile (), kRate);
            ASSERT_TRUE (read.error.isNotEmpty ());
            auto* message = window.waitForDialog<MessageContent> ();
            ASSERT_NE (message, nullptr) << c.name;
            EXPECT_EQ (message->getTitle (), textMidiImportTitle ());
            EXPECT_EQ (messageOf (theDialog ()), read.error) << "the reader's own error";
            EXPECT_EQ (message->getButton ().getButtonText (), textDismiss ());
            click (message->getButton ());
            ASSERT_TRUE (noDialogLeft ());
        }
        else if (c.answer == cancelNotice || c.answer == escapeNotice)
        {
            auto* notice = window.waitForDialog<ConfirmWithOptionContent> ();
            ASSERT_NE (notice, nullptr) << c.name;
            if (c.answer == escapeNotice)
                pressKey (*theDialog (), juce::KeyPress (juce::KeyPress::escapeKey));
            else
                click (notice->getCancelButton ());
            ASSERT_TRUE (noDialogLeft ()) << c.name;
            window.endBusy ();
        }
        EXPECT_FALSE (editor.isBusy ()) << c.name;
        EXPECT_TRUE (openDialogs ().empty ()) << c.name;
        // Adopting the 5-bar song would show here at once as totalBars 5 in place of 8.
        EXPECT_EQ (factsOf (window), before) << c.name;
    }

    // Confirmed and continued: the new timeline replaces the old session in one step.
    window.drop (songFile ("New Song.mid", 5));
    click (window.waitForDialog<ConfirmContent> ()->getConfirmButton ());
    window.answerNotice (true, false);
    window.endBusy ();
    // These checks come before the new generation is waited for: the new bar count, the cleared
    // mute and the deleted cue track all hold as soon as the overlay has gone.
    EXPECT_EQ (window.snapshot ().status.totalBars, 5);
    EXPECT_FALSE (window.processor.getBarCueOverride (2).muteBar) << "the old overrides went with it";
    EXPECT_FALSE (juce::File (before.outputPath).existsAsFile ()) << "and the old cue track";
    ASSERT_TRUE (pump ([&] { return window.settled (); }));
}

// Warnings always show their dialog, one bullet each, even with the notice switched off; Cancel and Escape
// end the import, Import Anyway adopts it.
TEST (EditorMidiDropGui, WarningsShowTheirDialogEvenWithTheNoticeOff)
{
    const auto file = fileWithWarnings ();
    MidiImportResult read;
    // Proves the fixture before it is used: the file must still give a timeline, or Import Anyway
    // would have nothing to adopt, and at least two warnings, so that the list has more than one
    // bullet.
    importMidiTimeline (read, file, kRate);
    ASSERT_TRUE (read.timeline.has_value ()) << read.error;
    ASSERT_GE (read.warnings.size (), 2);
    const struct
    {
        const char* name;
        bool english;
        int answer; // 0 Import Anyway, 1 Cancel, 2 Escape
    } cases[] = {
        {"Cancel, in Chinese", false, 1},
        {"Escape", true, 2},
        {"Import Anyway", true, 0},
    };
    for (const auto& c : cases)
    {
        forgetPrefs ();
        // Comes after forgetPrefs, which would undo it, and before the window opens.
        UserPrefs::instance ().suppressMidiImportWarning ();
        ScopedUiLanguage language (c.english ? kEnglish : kChinese);
        DropWindow window;
        window.drop (file);
        auto* alert = window.waitForDialog<AlertOkCancelContent> ();
        ASSERT_NE (alert, nullptr) << c.name;
        // Picks the text for the language of the case. fromUTF8 is needed because the Chinese
        // literals are not ASCII, which the plain juce::String constructor expects.
        const auto expected = [&] (const char* zh, const char* en)
        { return juce::String::fromUTF8 (c.english ? en : zh); };
        EXPECT_EQ (alert->getTitle (), expected ("MIDI 可能不兼容", "MIDI May Be Incompatible"));
        EXPECT_EQ (alert->getMessageEditor ().getText (),
                   expected ("MIDI 可能不兼容，请改用 DAW「导出 MIDI」含 tempo/拍号轨的文件，否则报号会与工程错位。",
                             "This MIDI may be incompatible. Export project MIDI from your DAW with tempo and "
                             "time-signature tracks, or cues will drift from the project."));
        MidiImportResult readNow; // the warnings in this language
        importMidiTimeline (readNow, file, kRate);
        auto details = expected ("检测到的问题：", "Issues found:") + "\n";
        for (const auto& warning : readNow.warnings)
            details += juce::String::fromUTF8 ("\xe2\x80\xa2 ") + warning + "\n";
        // Compared before the toggle is pressed, so the details are already filled in while folded
        // away. Each line ends in a line break, the last one too.
        EXPECT_EQ (alert->getDetailsEditor ().getText (), details) << c.name;
        EXPECT_EQ (alert->getDetailsToggle ().getButtonText (), expected ("详细", "Details"));
        click (alert->getDetailsToggle ());
        EXPECT_EQ (alert->getDetailsToggle ().getButtonText (), expected ("收起", "Hide"));
        EXPECT_EQ (alert->getOkButton ().getButtonText (), expected ("仍要导入", "Import Anyway"));
        EXPECT_EQ (alert->getCancelButton ().getButtonText (), expected ("取消", "Cancel"));
        if (c.answer == 2)
            pressKey (*theDialog (), juce::KeyPress (juce::KeyPress::escapeKey));
        else
            click (c.answer == 0 ? alert->getOkButton () : alert->getCancelButton ());
        ASSERT_TRUE (noDialogLeft ()) << c.name;
        window.endBusy ();
        EXPECT_FALSE (window.editor->isBusy ()) << c.name;
        EXPECT_EQ (window.processor.hasTimeline (), c.answer == 0) << c.name;
        EXPECT_TRUE (openDialogs ().empty ()) << c.name << ": no notice after the warnings";
        ASSERT_TRUE (pump ([&] { return window.settled (); }));
    }
}

// The question in Chinese, and answers that come after the window closed: nothing happens, nothing breaks.
TEST (EditorMidiDropGui, AnswersAfterTheWindowClosedDoNothing)
{
    forgetPrefs ();
    DropWindow window;
    {
        // Chinese holds only to the end of this block, while the notice stays open beyond it; its
        // texts are therefore checked inside.
        ScopedUiLanguage chinese (kChinese);
        window.makeProject ();
        window.drop (songFile ("Late.mid", 6));
        auto* question = window.waitForDialog<ConfirmContent> ();
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getTitle (), juce::String::fromUTF8 ("替换录制数据"));
        EXPECT_EQ (question->getMessageEditor ().getText (),
                   juce::String::fromUTF8 ("当前已有时间轴数据。导入 MIDI 将替换现有数据并重新生成报号。确定继续？"));
        EXPECT_EQ (question->getConfirmButton ().getButtonText (), juce::String::fromUTF8 ("导入"));
        click (question->getConfirmButton ());
        auto* notice = window.waitForDialog<ConfirmWithOptionContent> ();
        ASSERT_NE (notice, nullptr);
        EXPECT_EQ (notice->getTitle (), juce::String::fromUTF8 ("MIDI 导入提示"));
        EXPECT_EQ (notice->getMessageEditor ().getText (),
                   juce::String::fromUTF8 ("建议优先在工程「导出设置」中完整导出工程 MIDI。直接拖动时间轴上的 MIDI "
                                           "可能导致报号不准。\n\n文件已在后台读取，确认后将开始导入并生成报号。"));
        EXPECT_EQ (notice->getConfirmButton ().getButtonText (), juce::String::fromUTF8 ("继续导入"));
        EXPECT_EQ (notice->getOption ().getButtonText (), juce::String::fromUTF8 ("下次导入不再提示"));
    }
    // Taken with the notice still open: the 6-bar file has been read by now but not adopted, so
    // these are still the facts of the 8-bar project.
    const auto before = factsOf (window);

    // The window closes with the notice open: the notice goes unanswered.
    window.editor = nullptr;
    // Closing the editor has to take its open dialog along, or an answer could arrive for a window
    // that no longer exists.
    ASSERT_TRUE (noDialogLeft ());
    EXPECT_EQ (factsOf (window), before);

    // Continued, then closed while the busy overlay holds: its end finds no window.
    window.open ();
    window.drop (songFile ("Late.mid", 6));
    click (window.waitForDialog<ConfirmContent> ()->getConfirmButton ());
    window.answerNotice (true, false);
    // Makes sure the hold is really waiting. The clock outlives the editor, so the delayed call
    // can be run after the window is destroyed, and it must neither touch the old editor nor adopt
    // the file.
    ASSERT_FALSE (window.time.delayed.empty ());
    window.editor = nullptr;
    window.time.runDelayed ();
    EXPECT_EQ (factsOf (window), before);

    // Closed while the file is read: the result finds no window either.
    window.open ();
    window.drop (songFile ("Late.mid", 6));
    click (window.waitForDialog<ConfirmContent> ()->getConfirmButton ());
    // The question is answered but no message has run since, so the window closes with the read
    // still outstanding.
    ASSERT_TRUE (window.editor->isBusy ());
    window.editor = nullptr;
    // A second import started on the processor itself serves as a marker: its callback only sets
    // the flag and adopts nothing. Waiting for it, and a little longer, gives the first result
    // time to arrive and be dropped.
    bool read = false;
    window.processor.importMidiFileAsync (songFile ("Late.mid", 6).getFullPathName (),
                                          [&read] (MidiImportDelivery) { read = true; });
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return read; }));
    runMessages (50);
    EXPECT_TRUE (openDialogs ().empty ());
    EXPECT_EQ (factsOf (window), before);
}

// The session moves on while the notice waits (a bar edited meanwhile): the import read before the edit no
// longer fits, so Continue adopts nothing; the user is told, and the session stays as the edit left it.
TEST (EditorMidiDropGui, AnImportThatNoLongerFitsIsRefusedAndTheSessionStays)
{
    forgetPrefs ();
    ScopedUiLanguage english (kEnglish);
    DropWindow window;
    auto& editor = *window.editor;
    window.makeProject ();
    window.drop (songFile ("Stale.mid", 5));
    click (window.waitForDialog<ConfirmContent> ()->getConfirmButton ());
    auto* notice = window.waitForDialog<ConfirmWithOptionContent> ();
    ASSERT_NE (notice, nullptr) << "the file has been read";

    // Bar 3 and not bar 2, which makeProject has already muted, so this edit can be told from the
    // older one at the end.
    auto edit = window.processor.getBarCueOverride (3);
    edit.muteBar = true;
    ASSERT_EQ (window.processor.applyCueOverrideBatch ({edit}).acceptedCount, 1);
    ASSERT_TRUE (pump ([&] { return window.settled (); }));
    // The edit may change more than the bar, such as the session state, so the refusal is measured
    // against the session after the edit and not against the fresh project.
    const auto edited = factsOf (window);
    ASSERT_EQ (edited.totalBars, 8);

    click (notice->getConfirmButton ());
    ASSERT_TRUE (noDialogLeft ());
    window.endBusy ();
    // Like a read error, the refusal is shown only once the busy overlay has gone, hence after
    // endBusy.
    auto* message = window.waitForDialog<MessageContent> ();
    ASSERT_NE (message, nullptr) << "the user is told";
    EXPECT_EQ (message->getTitle (), textMidiImportTitle ());
    EXPECT_EQ (messageOf (theDialog ()), textProjectOrRateChanged ());
    click (message->getButton ());
    ASSERT_TRUE (noDialogLeft ());

    EXPECT_FALSE (editor.isBusy ());
    EXPECT_FALSE (editor.isMidiImportPending ());
    EXPECT_EQ (factsOf (window), edited);
    EXPECT_TRUE (window.processor.getBarCueOverride (3).muteBar) << "the edit made meanwhile stays";
    EXPECT_TRUE (editor.isInterestedInFileDrag ({songFile ("Stale.mid", 5).getFullPathName ()}))
        << "the window takes the next drop";
}

// While speech is generated a drop is not taken: no overlay, no question, no import. A generation that starts
// while the question is open makes the processor refuse the import at once, and the user reads why.
TEST (EditorMidiDropGui, WhileSpeechIsGeneratedADropDoesNothing)
{
    forgetPrefs ();
    ScopedUiLanguage english (kEnglish);
    DropWindow window;
    auto& editor = *window.editor;
    window.makeProject ();
    const auto song = songFile ("During Generation.mid", 5);

    // Generating lasts until the finished render is published on the message thread, so it holds here.
    window.processor.startSpeechGeneration ();
    ASSERT_EQ (window.snapshot ().status.sessionState, SessionState::Generating);
    EXPECT_FALSE (editor.isInterestedInFileDrag ({song.getFullPathName ()}));
    editor.fileDragEnter ({song.getFullPathName ()}, 100, 100);
    EXPECT_FALSE (editor.getMidiDropOverlay ().isVisible ());
    // Dropped in spite of the refusal above, so the drop method must check for a running
    // generation itself.
    editor.filesDropped ({song.getFullPathName ()}, 100, 100);
    EXPECT_FALSE (editor.isBusy ());
    EXPECT_FALSE (editor.isMidiImportPending ());
    EXPECT_EQ (editor.getMidiImportCounter (), 1) << "only the project's own import";
    // A question could be posted as a message and not be open yet, so the loop runs for a while
    // before its absence is believed.
    runMessages (50);
    EXPECT_TRUE (openDialogs ().empty ()) << "no question";
    ASSERT_TRUE (pump ([&] { return window.ready (); }));
    editor.timerCallback ();
    window.time.now += 1000;
    editor.timerCallback ();
    const auto before = factsOf (window);

    window.drop (song);
    auto* question = window.waitForDialog<ConfirmContent> ();
    ASSERT_NE (question, nullptr);
    // Started while the question is open, so the drop was accepted in a quiet session and only the
    // import after Import meets the generation.
    window.processor.startSpeechGeneration ();
    ASSERT_EQ (window.snapshot ().status.sessionState, SessionState::Generating);
    click (question->getConfirmButton ());
    ASSERT_TRUE (noDialogLeft ());
    // The processor refuses at once, yet the window still goes through its minimum hold, and the
    // message follows when that ends.
    EXPECT_TRUE (editor.isBusy ());
    window.endBusy ();
    auto* message = window.waitForDialog<MessageContent> ();
    ASSERT_NE (message, nullptr) << "the user is told";
    EXPECT_EQ (message->getTitle (), textMidiImportTitle ());
    EXPECT_EQ (messageOf (theDialog ()), textSpeechGeneratingTryLater ());
    click (message->getButton ());
    ASSERT_TRUE (noDialogLeft ());
    EXPECT_FALSE (editor.isBusy ());
    ASSERT_TRUE (pump ([&] { return window.ready (); }));
    // Compared field by field and without the output path: the generation started in between
    // finishes normally and may leave its cue track under another path.
    const auto after = factsOf (window);
    EXPECT_EQ (after.totalBars, before.totalBars) << "the old timeline stays";
    EXPECT_EQ (after.barTwoMuted, before.barTwoMuted) << "and its overrides";
    EXPECT_TRUE (after.outputOnDisk) << "and a cue track of its own";
}
