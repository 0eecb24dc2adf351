// The window's refresh, overlays and setting controls over a scripted session, ticked by the test with
// a clock of its own: no message loop, no real time.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "ui/support/EditorProbe.h"
#include "ui/support/FakeEditorSession.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// A real editor over a scripted session, with the test in the place of the message loop and the
// clock. A test changes the session's snapshot, moves the time and ticks; the editor learns of the
// change at that tick by comparing the snapshot with what it saw before. Calls going the other way
// are recorded by the fake session and checked there. The clock and the ticks are independent:
// ticking moves no time, and moving the time refreshes nothing.
struct Window
{
    Window (std::function<void (FakeEditorSession&)> prepare = {})
    {
        session.snapshot.status.hasTimeline = true;
        session.snapshot.status.totalBars = 32;
        session.snapshot.status.sessionState = SessionState::Recorded;
        // Runs before the editor is built, so its values are what the window finds on opening and
        // not a later change. An empty function leaves the recorded 32 bar session as it is.
        if (prepare)
            prepare (session);
        editor = std::make_unique<QuillbeatAudioProcessorEditor> (processor, session);
        editor->setClock (time.clock ());
    }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->timerCallback ();
    }

    bool overlayShown () { return editor->getGeneratingOverlay ().isVisible (); }

    // Generation passes as the session would report them.
    void passStarts ()
    {
        auto& generation = session.snapshot.generation;
        ++generation.startedCount;
        generation.running = true;
        session.snapshot.status.sessionState = SessionState::Generating;
    }
    void passEnds (bool finished)
    {
        auto& generation = session.snapshot.generation;
        // A pass that finished brings the finished count level with the started one. A cancelled
        // pass leaves it behind, which is how the two endings differ for the window, along with
        // the state.
        if (finished)
            generation.finishedCount = generation.startedCount;
        generation.running = false;
        session.snapshot.status.sessionState = finished ? SessionState::Ready : SessionState::Recorded;
    }

    FakeEditorSession session;
    SilentProcessor processor;
    ManualClock time;
    std::unique_ptr<QuillbeatAudioProcessorEditor> editor;
};
} // namespace

// The overlay goes at the later of two moments, 500 ms from the start or the end of the pass. A
// pass of 100 ms is held to 500, one of 2000 ms releases at 2000, and one cancelled after 1000 ms
// at 1000. Where no pass starts, the 500 ms alone decide.
TEST (EditorRefresh, AGenerationHoldsTheOverlayHalfASecondFromItsStart)
{
    const struct
    {
        const char* name;
        int passLengthMs;  // when the pass ends, from Generate
        bool passStarts;   // the session starts a pass at all
        bool passFinishes; // it runs to its end (not cancelled elsewhere)
        int releasedAtMs;  // the first tick without the overlay
    } cases[] = {
        {"a 100 ms pass", 100, true, true, 500},
        {"a 2 s pass", 2000, true, true, 2000},
        {"no pass starts (another engine rate)", 0, false, false, 500},
        {"cancelled from the socket", 200, true, false, 500},
        {"cancelled after a second", 1000, true, false, 1000},
    };
    for (const auto& c : cases)
    {
        Window window;
        if (c.passStarts)
            window.session.onCall = [&window] (const juce::String& name)
            {
                if (name == "startSpeechGeneration")
                    window.passStarts ();
            };
        const auto start = window.time.now;
        child<juce::Button> (*window.editor, "generateButton")->onClick ();
        // Checked before the first tick: the click itself takes hold of the overlay and does not
        // wait for a refresh.
        EXPECT_TRUE (window.editor->isGenerationOverlayHeld ()) << c.name;
        window.tick ();
        EXPECT_TRUE (window.overlayShown ()) << c.name;

        int releasedAt = -1;
        // Steps one millisecond at a time, so the release is found exactly. If the overlay never
        // goes, the value stays -1 and the check below fails.
        for (int ms = 0; ms <= 3000 && releasedAt < 0; ms += 1)
        {
            window.time.now = start + (juce::uint32)ms;
            // The pass ends before the tick of the same millisecond, so a release at the pass's
            // end falls on that very number.
            if (c.passStarts && ms == c.passLengthMs)
                window.passEnds (c.passFinishes);
            window.tick ();
            if (!window.overlayShown ())
                releasedAt = ms;
        }
        EXPECT_EQ (releasedAt, c.releasedAtMs) << c.name;
        EXPECT_FALSE (window.editor->isGenerationOverlayHeld ()) << c.name;
    }
}

TEST (EditorRefresh, ANewStartWhileHeldStampsTheOverlayAgain)
{
    Window window;
    const auto start = window.time.now;
    window.passStarts ();
    window.tick ();
    EXPECT_TRUE (window.overlayShown ());
    window.time.now = start + 300;
    window.passEnds (true);
    // The first pass ends and the second starts between two ticks, so the window never sees the
    // running flag drop. Only the started count, gone from 1 to 2, tells it that this is another
    // pass.
    window.passStarts (); // the socket or a restart began another pass
    window.tick ();
    window.time.now = start + 600;
    window.passEnds (true);
    window.tick ();
    // Counted from the first start the overlay would have gone at 500. The second start was seen
    // at 300, so it stays until 300 + 500 = 800, although the pass itself is over.
    EXPECT_TRUE (window.overlayShown ()) << "500 ms from the second start";
    window.time.now = start + 800;
    window.tick ();
    EXPECT_FALSE (window.overlayShown ());
}

TEST (EditorRefresh, ABusyOperationStandsThreeHundredMilliseconds)
{
    Window window;
    auto& editor = *window.editor;
    const auto start = window.time.now;
    int completions = 0;

    editor.beginBusyOperation ();
    EXPECT_TRUE (window.overlayShown ());
    EXPECT_TRUE (editor.getGeneratingOverlay ().isActive ());
    window.time.now = start + 50;
    editor.endBusyOperation ([&] { ++completions; });
    // 50 of the 300 ms have passed, so the end is put off by the other 250. The manual clock keeps
    // such calls in a list, and they run only when the test asks for it.
    ASSERT_EQ (window.time.delayed.size (), 1u);
    EXPECT_EQ (window.time.delayed.front ().milliseconds, 250);
    EXPECT_TRUE (window.overlayShown ()) << "held for the rest of the 300 ms";
    // The completion waits together with the overlay, so what follows an operation does not start
    // under it.
    EXPECT_EQ (completions, 0);
    window.time.now = start + 300;
    window.time.runDelayed ();
    EXPECT_FALSE (window.overlayShown ());
    EXPECT_FALSE (editor.getGeneratingOverlay ().isActive ()) << "its spinner stops";
    EXPECT_EQ (completions, 1);

    // An operation that took 2 s ends at once.
    editor.beginBusyOperation ();
    window.time.now += 2000;
    editor.endBusyOperation ([&] { ++completions; });
    // 2000 ms is past the minimum, so nothing is queued and the completion runs within the call
    // itself.
    EXPECT_TRUE (window.time.delayed.empty ());
    EXPECT_FALSE (window.overlayShown ());
    EXPECT_EQ (completions, 2);

    // A second operation begun while the first is held: the first's completion is dropped.
    editor.beginBusyOperation ();
    window.time.now += 100;
    // Adds 100 where the others add 1, so a completion that ran by mistake would show as 102 and
    // could not be taken for a normal one.
    editor.endBusyOperation ([&] { completions += 100; });
    editor.beginBusyOperation ();
    // The delayed end of the first operation comes due while the second is running. It must do
    // nothing then, or it would take the overlay away from the second.
    window.time.runDelayed ();
    EXPECT_TRUE (window.overlayShown ()) << "the second still holds it";
    EXPECT_EQ (completions, 2);
    window.time.now += 400;
    // 400 ms after the second began, more than its 300, so it ends at once. An empty completion is
    // allowed.
    editor.endBusyOperation ({});
    EXPECT_FALSE (window.overlayShown ());

    // Ending one while a generation holds the overlay leaves it up, its spinner turning.
    window.passStarts ();
    // The tick lets the window see the running pass, so the overlay has two holders when the busy
    // operation begins and one when it ends.
    window.tick ();
    editor.beginBusyOperation ();
    window.time.now += 400;
    editor.endBusyOperation ({});
    EXPECT_TRUE (window.overlayShown ());
    EXPECT_TRUE (editor.getGeneratingOverlay ().isActive ());
}

TEST (EditorRefresh, TheSpinnerSitsOverTheReadoutOnWorkAndCentredElsewhere)
{
    Window window;
    auto& editor = *window.editor;
    editor.beginBusyOperation ();
    // The spinner is in place as soon as the operation begins, with no tick in between.
    EXPECT_EQ (editor.getGeneratingOverlay ().getSpinnerBounds (), child (editor, "bigReadout")->getBounds ());
    editor.showPage (QuillbeatAudioProcessorEditor::settingsPage);
    // The page has changed while the overlay is up, and after a tick the spinner must stand in the
    // middle of the window. It keeps the readout's size and changes only its place.
    window.tick ();
    const auto readout = child (editor, "bigReadout")->getBounds ();
    const auto centred = editor.getGeneratingOverlay ().getSpinnerBounds ();
    EXPECT_EQ (centred.getCentre (), editor.getLocalBounds ().getCentre ());
    EXPECT_EQ (centred.getWidth (), readout.getWidth ());
    EXPECT_EQ (centred.getHeight (), readout.getHeight ());
}

TEST (EditorRefresh, BlinksEightTicksOnAndSevenOff)
{
    Window window;
    auto& editor = *window.editor;
    window.passStarts ();
    juce::String pattern;
    // 45 ticks are three whole periods of 15, which shows that the count wraps without losing or
    // gaining a tick.
    for (int tick = 0; tick < 45; ++tick)
    {
        window.tick ();
        pattern << (editor.isBlinkPhaseOn () ? "1" : "0");
    }
    // The state changed at the first tick, which starts the count at 0: 8 ticks on, 7 off, again and again.
    EXPECT_EQ (pattern, "111111110000000"
                        "111111110000000"
                        "111111110000000");
    window.passEnds (true);
    // The pass is over and 600 ms is past the 500 the overlay stands, so nothing but the new state
    // is left for this tick to act on.
    window.time.now += 600;
    window.tick ();
    EXPECT_EQ (editor.getBlinkCounter (), 0) << "a change of state starts it again";
}

TEST (EditorRefresh, OpeningTheWindowChangesNoSetting)
{
    Window window (
        [] (FakeEditorSession& session)
        {
            auto& settings = session.snapshot.status.settings;
            settings.barReadingMode = 1;
            settings.barCues.announceBars = false;
            settings.announceTempoPreview = false;
            settings.barCues.useCustomStartBar = true;
            settings.barCues.customStartBar = 5;
            session.snapshot.status.previewMuted = true;
            session.snapshot.status.outputAvailable = true;
        });
    auto& editor = *window.editor;
    window.tick (3);
    EXPECT_EQ (editor.getSkinTheme (), kSkinMilitary) << "the skin follows the stored mode";
    // Item ids are one above the mode, so mode 1 selects item 2.
    EXPECT_EQ (child<juce::ComboBox> (editor, "readingModeBox")->getSelectedId (), 2);
    EXPECT_FALSE (child<juce::Button> (editor, "announceBarsToggle")->getToggleState ());
    EXPECT_FALSE (child<juce::Button> (editor, "announceTempoToggle")->getToggleState ());
    EXPECT_TRUE (child<juce::Button> (editor, "announceTimeSigToggle")->getToggleState ());
    EXPECT_TRUE (child<juce::Button> (editor, "customStartSwitch")->getToggleState ());
    EXPECT_EQ (child<juce::Slider> (editor, "startBarSlider")->getValue (), 5.0);

    // The pointer over each switch and away again: their states change, the settings do not.
    for (const auto* id : {"announceBarsToggle", "announceTempoToggle", "announceTimeSigToggle", "customStartSwitch",
                           "customEndSwitch", "mutePreviewButton", "generateButton"})
    {
        auto* button = child<juce::Button> (editor, id);
        // Goes through the hover look and back without a click, which runs the state-change
        // handlers. A handler that did not compare values would send a setting here.
        button->setState (juce::Button::buttonOver);
        button->setState (juce::Button::buttonNormal);
    }
    window.tick ();
    // The list of changes must be empty after opening, ticking and hovering; if it is not, the
    // message names the calls.
    EXPECT_EQ (window.session.changes (), juce::StringArray ()) << window.session.changes ().joinIntoString (" ");
}

TEST (EditorRefresh, SwitchesAndTheReadingModeReachTheSessionOnlyWithNewValues)
{
    Window window;
    auto& editor = *window.editor;
    auto& calls = window.session.calls;
    // Drops what the window called while it opened, so the checks below see only what the controls
    // cause.
    calls.clear ();

    auto* bars = child<juce::Button> (editor, "announceBarsToggle");
    // A synchronous notification runs the handler before the call returns, so the session can be
    // checked in the next line without a message loop.
    bars->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (window.session.changes (), juce::StringArray ("applyGenerationSettings(0,0,1,0,1)"));

    calls.clear ();
    auto* mode = child<juce::ComboBox> (editor, "readingModeBox");
    mode->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (window.session.changes (), juce::StringArray ("setReadingMode(1)"));
    // No tick has run since the choice, so the skin is changed by the choice itself and not by the
    // next refresh.
    EXPECT_EQ (editor.getSkinTheme (), kSkinMilitary) << "the skin follows at once";

    // While a report is prepared every setting springs back.
    calls.clear ();
    window.session.snapshot.taskPending = true;
    window.session.snapshot.status.settings.barReadingMode = 0;
    // Puts the box on item 2 without telling anyone, so that choosing item 1 next is a real
    // change. A ComboBox sends nothing when its selection stays the same.
    mode->setSelectedId (2, juce::dontSendNotification);
    mode->setSelectedId (1, juce::sendNotificationSync);
    mode->setSelectedId (2, juce::sendNotificationSync);
    // The stored mode is 0, so the refused choice of item 2 goes back to item 1. The two switches
    // below return to their stored values in the same way.
    EXPECT_EQ (mode->getSelectedId (), 1);
    auto* start = child<juce::Button> (editor, "customStartSwitch");
    start->setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (start->getToggleState ());
    auto* tempo = child<juce::Button> (editor, "announceTempoToggle");
    tempo->setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (tempo->getToggleState ());
    // The ladder's callback is called directly, as a press on a rung would do, and must be refused
    // like the others.
    child<RateLadderColumn> (editor, "rateLadder")->onChange (3);
    EXPECT_EQ (window.session.changes (), juce::StringArray ());
}

TEST (EditorRefresh, TheFineTuneTabNeedsATimeline)
{
    ScopedUiLanguage english (kEnglish);
    Window window ([] (FakeEditorSession& session) { session.snapshot.status.hasTimeline = false; });
    auto& editor = *window.editor;
    auto* tab = child<juce::Button> (editor, "fineTuneTab");
    window.tick ();
    EXPECT_FALSE (tab->isEnabled ());
    EXPECT_EQ (tab->getTooltip (), "Record a pass or drop a MIDI file first; fine-tune needs a timeline");
    editor.showPage (QuillbeatAudioProcessorEditor::settingsPage);
    // Calls the handler directly, which a real click on a disabled button would not do, so the
    // handler has to refuse by itself.
    tab->onClick ();
    EXPECT_EQ (editor.getCurrentPage (), QuillbeatAudioProcessorEditor::settingsPage);
    // The row of tabs must still show the page that is open: the refused tab is not left marked
    // and Settings keeps its mark.
    EXPECT_TRUE (child<juce::Button> (editor, "settingsTab")->getToggleState ());
    EXPECT_FALSE (tab->getToggleState ());

    window.session.snapshot.status.hasTimeline = true;
    window.tick ();
    EXPECT_TRUE (tab->isEnabled ());
    EXPECT_EQ (tab->getTooltip (), "");
    tab->onClick ();
    EXPECT_EQ (editor.getCurrentPage (), QuillbeatAudioProcessorEditor::fineTunePage);
    EXPECT_FALSE (child (editor, "generateButton")->isVisible ()) << "the Work page's controls hide";

    window.session.calls.clear ();
    window.session.snapshot.status.hasTimeline = false; // cleared elsewhere
    window.tick ();
    // The page closes by itself once its timeline is gone and falls back to Work, not to the
    // Settings page that was open before it.
    EXPECT_EQ (editor.getCurrentPage (), QuillbeatAudioProcessorEditor::workPage);
    EXPECT_TRUE (window.session.calls.contains ("stopAudition()")) << "leaving the page stops an audition";
}

TEST (EditorRefresh, PlayButtonSpaceAndTheReadingModeColour)
{
    Window window;
    auto& editor = *window.editor;
    auto* play = child<juce::Button> (editor, "playButton");
    const juce::KeyPress space (juce::KeyPress::spaceKey);

    const struct
    {
        const char* name;
        int page;
        bool busy;
        juce::KeyPress key;
        bool toggles;
    } cases[] = {
        {"space on Work", QuillbeatAudioProcessorEditor::workPage, false, space, true},
        {"shift space", QuillbeatAudioProcessorEditor::workPage, false,
         juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0), false},
        {"space on Settings", QuillbeatAudioProcessorEditor::settingsPage, false, space, false},
        {"space while busy", QuillbeatAudioProcessorEditor::workPage, true, space, false},
        {"another key", QuillbeatAudioProcessorEditor::workPage, false, juce::KeyPress ('p'), false},
    };
    for (const auto& c : cases)
    {
        editor.showPage (c.page);
        if (c.busy)
            editor.beginBusyOperation ();
        window.session.calls.clear ();
        // The return value says whether the key was used. A key the window does not want must give
        // false, so that it can be passed on.
        EXPECT_EQ (editor.keyPressed (c.key), c.toggles) << c.name;
        EXPECT_EQ (window.session.calls.contains ("togglePlayback()"), c.toggles) << c.name;
        // The clock has not moved since the operation began, so its end is queued for the full 300
        // ms. Running the queue below lets go of the overlay, and the next case starts without a
        // busy window.
        if (c.busy)
            editor.endBusyOperation ({});
        window.time.runDelayed ();
    }

    editor.showPage (QuillbeatAudioProcessorEditor::workPage);
    window.tick ();
    EXPECT_EQ (play->getButtonText (), juce::String::fromUTF8 ("▶"));
    // Only the transport changes here; the button's sign and tooltip follow at the next tick
    // without a click.
    window.session.snapshot.transport.standalonePlaying = true;
    window.tick ();
    EXPECT_EQ (play->getButtonText (), juce::String::fromUTF8 ("⏸"));
    EXPECT_EQ (play->getTooltip (), textPause ());

    auto* mode = child<juce::ComboBox> (editor, "readingModeBox");
    window.session.snapshot.status.settings.barReadingMode = 1;
    window.tick ();
    EXPECT_EQ (mode->findColour (juce::ComboBox::textColourId).getARGB (), 0xff6bff6bu);
    window.passStarts ();
    window.tick ();
    EXPECT_FALSE (mode->isEnabled ());
    // The same green with its alpha lowered from 0xff to 0x73, which is 115 of 255 or about 45
    // percent.
    EXPECT_EQ (mode->findColour (juce::ComboBox::textColourId).getARGB (), 0x736bff6bu) << "dimmed while blocked";
}

TEST (EditorRefresh, TheWindowLeftOpenFollowsTheUiLanguage)
{
    ScopedUiLanguage english (kEnglish);
    // Opened first and closed first, while the newer window stays. If closing it removed the
    // shared handler, the newer one would not hear of the change below.
    auto older = std::make_unique<Window> ();
    Window newer;
    older = nullptr; // closing the other window leaves the language's handler in place
    newer.session.calls.clear ();
    toggleUiLanguage ();
    EXPECT_EQ (child<juce::Button> (*newer.editor, "workTab")->getButtonText (), juce::String::fromUTF8 ("工作"));
    EXPECT_TRUE (newer.session.calls.contains ("followUiLanguage()")) << "a cue language never chosen follows";
    // The language change must cause this one call and no other setting change. No tick is run, so
    // the window follows at once.
    EXPECT_EQ (newer.session.changes (), juce::StringArray ("followUiLanguage()"));
}
