// The window on the real processor with the project's speech pack: its layout, its overlay over real
// generations (one that runs, one that never starts, one cancelled from the socket), the settings it
// leaves alone when it opens, and its face in both skins on every page. The window's clock is the test's.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/DiagnosticLog.h"
#include "common/MessageLoop.h"
#include "common/ScopedUiLanguage.h"
#include "processor/QuillbeatAudioProcessor.h"
#include "support/SongFixtures.h"
#include "ui/look/PaintProbe.h"
#include "ui/support/EditorProbe.h"
#include "ui/support/UnreachableServices.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// A real processor with a window opened on it on demand, driven by a clock that moves only when a
// test moves it. A test prepares the processor, imports a song, pumps messages until settled or
// ready holds, then opens the window and calls its timerCallback by hand. Generations therefore
// take real time, while the overlay's timing is counted on the manual clock.
struct Session
{
    Session () : processor (unreachableServices (), FeedbackHandOff::ofThisSystem ()) {}

    // The window goes first because it refers to the processor and uses the clock. What its
    // closing leaves in the message queue is then delivered while both still exist.
    ~Session ()
    {
        window = nullptr;
        drainPostedMessages ();
    }

    EditorSnapshot snapshot () { return processor.takeEditorSnapshot (); }
    int64_t documentRevision () { return snapshot ().status.documentRevision; }

    // A song read from a MIDI file the way a drop reads it; the processor then generates its cues.
    void importSong (int bars = 8)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("window-song.mid");
        // Two sections, 4/4 at 120 from bar 1 and 3/4 at 96 from bar 5, so the default eight bars
        // include a change of tempo and meter.
        writeSongMidi (file, {{1, 4, 4, 120.0}, {5, 3, 4, 96.0}}, bars);
        bool delivered = false;
        processor.importMidiFileAsync (file.getFullPathName (),
                                       [this, file, &delivered] (MidiImportDelivery delivery)
                                       {
                                           // The import only hands over a result; the processor's
                                           // document changes here, when the result is applied. An
                                           // empty string means that it was accepted.
                                           EXPECT_EQ (
                                               processor.applyMidiImportResult (delivery, file.getFullPathName ()), "");
                                           // Set even when the result was refused, so the wait
                                           // below ends and the failure is reported by the
                                           // expectation above and not as a timeout.
                                           delivered = true;
                                       });
        // The callback writes to a local by reference, so this waits for it before returning. A
        // failed ASSERT leaves this helper only; the calling test goes on to its own checks.
        ASSERT_TRUE (pump ([&] { return delivered; }));
    }

    // Nothing generating; with a pass's output loaded once it has one.
    bool settled ()
    {
        // One snapshot serves all three conditions, so they describe the same moment.
        const auto s = snapshot ();
        return !s.generation.running && s.status.sessionState != SessionState::Generating && !s.status.waveformLoading;
    }

    // A cancelled pass can settle too, so this also asks for the Ready state. Tests that expect
    // output wait for this one, the others for settled.
    bool ready () { return settled () && snapshot ().status.sessionState == SessionState::Ready; }

    void open ()
    {
        // The processor is passed twice, once as the audio processor and once as the session the
        // window reads, the place a FakeEditorSession takes in the tests without a real processor.
        window = std::make_unique<QuillbeatAudioProcessorEditor> (processor, processor);
        window->setClock (time.clock ());
    }

    // Members are destroyed in reverse order, so the window is declared last, after the processor
    // it refers to and the clock it was given.
    QuillbeatAudioProcessor processor;
    ManualClock time;
    std::unique_ptr<QuillbeatAudioProcessorEditor> window;
};

bool overlayShown (QuillbeatAudioProcessorEditor& editor)
{
    return editor.getGeneratingOverlay ().isVisible ();
}

// A project generated once and saved as a host saves it; the track's path beside it.
struct SavedProject
{
    juce::MemoryBlock state;
    juce::String track;
};

// Runs a whole session to its end and returns only the saved state and the track's path. The
// session is gone by then, so callers load the state into a processor that shares nothing with the
// first but the files on disk.
SavedProject generatedProject (int readingMode, bool tempoCues)
{
    Session session;
    session.processor.prepareToPlay (48000.0, 512);
    // Both settings go in before the import, because the import starts the generation and the pass
    // should run with them.
    session.processor.setReadingMode (readingMode);
    session.processor.setAnnouncePreviews (tempoCues, true);
    session.importSong ();
    SavedProject saved;
    // An EXPECT, since ASSERT macros return without a value and cannot be used in a function that
    // returns one.
    EXPECT_TRUE (pump ([&] { return session.ready (); }));
    saved.track = session.snapshot ().status.outputPath;
    session.processor.getStateInformation (saved.state);
    return saved;
}
} // namespace

TEST (EditorOnProcessor, ReferenceLayoutInChinese)
{
    ScopedUiLanguage chinese (kChinese);
    Session session;
    session.open ();
    auto& editor = *session.window;
    editor.setSize (540, 620);
    const auto& layout = editor.getLayout ();
    // Centred in the 540 wide window: 163 + 214 / 2 = 270. The Generate button is centred as well,
    // 155 + 230 / 2 = 270.
    EXPECT_EQ (layout.tabArea, juce::Rectangle<int> (163, 17, 214, 34));
    EXPECT_EQ (child (editor, "generateButton")->getBounds (), juce::Rectangle<int> (155, 382, 230, 58));
    EXPECT_EQ (layout.waveformWell, juce::Rectangle<int> (24, 458, 492, 120));
    // The view lies 4 pixels inside the well on each side: 24 + 4 = 28, 492 - 8 = 484 and 120 - 8
    // = 112.
    EXPECT_EQ (child (editor, "waveformView")->getBounds (), juce::Rectangle<int> (28, 462, 484, 112));
    editor.setBoundsConstrained ({0, 0, 1000, 1000});
    // A square request is brought back to the 540 to 620 proportion. Sizes are whole pixels, so
    // the ratio may be off by one pixel of width, which is 1 / height.
    EXPECT_NEAR ((double)editor.getWidth () / editor.getHeight (), 540.0 / 620.0, 1.0 / editor.getHeight ());
    editor.setBoundsConstrained ({0, 0, 945, 1085});
    // 945 / 540 and 1085 / 620 are both 1.75. The tab area scales to 214 * 1.75 = 374.5 and 34 *
    // 1.75 = 59.5, and both round up.
    EXPECT_EQ (editor.getLayout ().tabArea.getWidth (), 375);
    EXPECT_EQ (editor.getLayout ().tabArea.getHeight (), 60);
}

TEST (EditorOnProcessor, TheOverlayFollowsRealGenerations)
{
    Session session;
    session.processor.prepareToPlay (48000.0, 512);
    session.importSong ();
    // The pass set off by the import must be over before the window opens, so that the overlay
    // below can come only from the click.
    ASSERT_TRUE (pump ([&] { return session.ready (); }));
    session.open ();
    auto& editor = *session.window;
    auto& time = session.time;

    // A pass that ends before 500 ms have passed on the window's clock keeps the overlay to the 500th.
    const auto start = time.now;
    child<juce::Button> (editor, "generateButton")->onClick ();
    editor.timerCallback ();
    EXPECT_TRUE (overlayShown (editor));
    // However long the real pass takes, the window's clock still stands at the start, so for the
    // window the pass ends at 0 ms.
    ASSERT_TRUE (pump ([&] { return session.ready (); })) << DiagnosticLog::instance ().joined ();
    time.now = start + 100;
    editor.timerCallback ();
    EXPECT_TRUE (overlayShown (editor));
    time.now = start + 499;
    editor.timerCallback ();
    EXPECT_TRUE (overlayShown (editor));
    time.now = start + 500;
    editor.timerCallback ();
    EXPECT_FALSE (overlayShown (editor));

    // A pass cancelled from the socket never finishes: the overlay goes once nothing generates.
    int job = 0;
    ErrorInfo error;
    ASSERT_TRUE (session.processor.startAutomationJob (session.documentRevision (), job, error)) << error.message;
    // This tick comes before the cancel so that the window sees the pass while it runs and puts up
    // its overlay.
    editor.timerCallback ();
    EXPECT_TRUE (overlayShown (editor)) << "the socket's pass holds it too";
    ASSERT_TRUE (session.processor.cancelAutomationJob (job, error)) << error.message;
    // Waits for settled and not for ready, since a cancelled pass need not lead to the Ready
    // state.
    ASSERT_TRUE (pump ([&] { return session.settled (); }));
    // The clock has not moved since the overlay went up, so this is exactly its 500th millisecond.
    time.now += 500;
    editor.timerCallback ();
    EXPECT_FALSE (overlayShown (editor));
}

// A session that never generated, at another engine rate than its timeline's: Generate starts no pass,
// so none ever finishes. The overlay goes after its 500 ms and the status line says why.
TEST (EditorOnProcessor, AGenerateThatStartsNoPassReleasesTheWindow)
{
    const auto saved = generatedProject (0, true);
    Session session;
    // The saved project was generated at 48000, so this rate is the mismatch that keeps Generate
    // from starting a pass.
    session.processor.prepareToPlay (44100.0, 512);
    session.processor.setStateInformation (saved.state.getData (), (int)saved.state.getSize ());
    ASSERT_TRUE (pump ([&] { return session.settled (); }));
    // Loading the state must not have generated anything, or the window would have an earlier pass
    // to go by and the case would not be tested.
    ASSERT_EQ (session.snapshot ().generation.startedCount, 0);
    session.open ();
    auto& editor = *session.window;
    auto& time = session.time;

    const auto start = time.now;
    child<juce::Button> (editor, "generateButton")->onClick ();
    editor.timerCallback ();
    EXPECT_TRUE (overlayShown (editor));
    EXPECT_FALSE (session.snapshot ().generation.running) << "no pass started";
    time.now = start + 499;
    editor.timerCallback ();
    EXPECT_TRUE (overlayShown (editor));
    time.now = start + 500;
    editor.timerCallback ();
    EXPECT_FALSE (overlayShown (editor)) << "the window is not frozen";
    const auto status = child<juce::Label> (editor, "statusLine")->getText ();
    EXPECT_EQ (status, session.snapshot ().status.statusText);
    // Two empty texts would pass the comparison above, so the line must also say something.
    EXPECT_NE (status, "");
}

// A window opened on a session that generated before shows no overlay for the passes it never saw.
TEST (EditorOnProcessor, OpeningAfterAGenerationShowsNoOverlay)
{
    Session session;
    session.processor.prepareToPlay (48000.0, 512);
    session.importSong ();
    ASSERT_TRUE (pump ([&] { return session.ready (); }));
    // The started count must already be above zero: a window that measured it from zero would take
    // the old pass for a new one.
    ASSERT_GT (session.snapshot ().generation.startedCount, 0);
    session.open ();
    session.window->timerCallback ();
    EXPECT_FALSE (overlayShown (*session.window));
    EXPECT_FALSE (session.window->isGenerationOverlayHeld ());
}

TEST (EditorOnProcessor, OpeningTheWindowLeavesATacticalProjectAndItsTrack)
{
    // Reading mode 1 with the tempo cue off: a window that wrote other values from its controls
    // into the project while opening would be caught below.
    const auto saved = generatedProject (1, false);
    const auto& track = saved.track;
    // The track has to outlive the session that made it, as the loaded project refers to it by
    // path.
    ASSERT_TRUE (juce::File (track).existsAsFile ());

    Session session;
    session.processor.prepareToPlay (48000.0, 512);
    session.processor.setStateInformation (saved.state.getData (), (int)saved.state.getSize ());
    ASSERT_TRUE (pump ([&] { return session.snapshot ().status.outputAvailable; }));
    const auto revision = session.documentRevision ();
    // The second opening meets whatever the first one left behind, so a change made on closing
    // shows up as well.
    for (int opening = 0; opening < 2; ++opening)
    {
        session.open ();
        auto& editor = *session.window;
        for (int tick = 0; tick < 3; ++tick)
            editor.timerCallback ();
        drainPostedMessages (); // the changes a notification would have posted
        for (const auto* id : {"announceBarsToggle", "announceTempoToggle", "announceTimeSigToggle",
                               "customStartSwitch", "customEndSwitch", "mutePreviewButton"})
        {
            auto* button = child<juce::Button> (editor, id);
            // setState moves the button to its hover look and runs its state-change handlers
            // without a click. A handler that took this for a new value would write a setting.
            button->setState (juce::Button::buttonOver);
            button->setState (juce::Button::buttonNormal);
        }
        editor.timerCallback ();

        const auto now = session.snapshot ();
        EXPECT_EQ (editor.getSkinTheme (), kSkinMilitary) << opening;
        // Item ids are one above the mode, since a ComboBox keeps id 0 for no selection: mode 1 is
        // item 2.
        EXPECT_EQ (child<juce::ComboBox> (editor, "readingModeBox")->getSelectedId (), 2) << opening;
        EXPECT_EQ (now.status.settings.barReadingMode, 1) << opening;
        EXPECT_FALSE (now.status.settings.announceTempoPreview) << opening;
        EXPECT_EQ (now.status.documentRevision, revision) << "opening and hovering move no revision";
        EXPECT_TRUE (now.status.outputAvailable) << opening;
        EXPECT_EQ (now.status.outputPath, track) << opening;
        EXPECT_TRUE (juce::File (track).existsAsFile ()) << "the track is still there";
        session.window = nullptr;
    }
}

TEST (EditorOnProcessor, BothSkinsOnEveryPage)
{
    ScopedUiLanguage english (kEnglish);
    Session session;
    session.processor.prepareToPlay (48000.0, 512);
    session.importSong ();
    ASSERT_TRUE (pump ([&] { return session.ready (); }));
    for (const int mode : {0, 1})
    {
        // The mode is stored before the window is built, so each skin is the one the window opens
        // with and not the result of a switch.
        session.processor.setReadingMode (mode);
        session.open ();
        auto& editor = *session.window;
        for (const int page : {0, 1, 2})
        {
            editor.timerCallback ();
            editor.showPage (page);
            const auto image = editor.createComponentSnapshot (editor.getLocalBounds ());
            const auto bezel = image.getPixelAt (5, 310);
            const auto name = juce::String (mode == 1 ? "military" : "airport") + " page " + juce::String (page);
            keepForInspection (image, "editor-on-processor-" + name.replace (" ", "-"));
            // Silver is light and leans to blue: 180, 185, 190 passes, while the warmer 190, 185,
            // 180 fails because its blue is below its red.
            if (mode == 0)
                EXPECT_TRUE (bezel.getRed () > 160 && bezel.getBlue () > 170 && bezel.getBlue () >= bezel.getRed ())
                    << name << ": the silver bezel, " << bezel.toDisplayString (true);
            else
                EXPECT_TRUE (bezel.getRed () < 90 && bezel.getGreen () < 90 && bezel.getBlue () < 90)
                    << name << ": the grille, " << bezel.toDisplayString (true);
        }
        session.window = nullptr;
    }
}
