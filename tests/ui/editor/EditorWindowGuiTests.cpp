// The window on a real display: its tooltips, its notice dialog, the dialogs it ends when it closes, and
// the steppers the refresh leaves alone while the user types. Timers that matter are driven by the test.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "gui/GuiTestSupport.h"
#include "ui/look/StandardDialogContents.h"
#include "ui/look/StandardDialogs.h"
#include "ui/support/EditorProbe.h"
#include "ui/support/FakeEditorSession.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// The window on the desktop at a place of its own, as a host shows it.
struct ShownWindow
{
    explicit ShownWindow (juce::Point<int> at = {120, 80})
    {
        // The fake session is filled before the editor is built, so the window finds a ready
        // session with a timeline of 16 bars from its first look.
        session.snapshot.status.hasTimeline = true;
        session.snapshot.status.totalBars = 16;
        session.snapshot.status.sessionState = SessionState::Ready;
        editor = std::make_unique<QuillbeatAudioProcessorEditor> (processor, session);
        editor->setClock (time.clock ());
        editor->addToDesktop (0);
        editor->setTopLeftPosition (at);
        editor->setVisible (true);
        // Tooltips show only in the process whose window has the focus.
        editor->toFront (true);
        // Waits for both conditions, since a visible window in a background process would show no
        // tip.
        dispatchMessagesUntil ([this] { return editor->isShowing () && juce::Process::isForegroundProcess (); });
    }

    // Runs before the members go, so no dialog is left over a window that is being destroyed.
    ~ShownWindow () { closeDialogsSilently (); }

    juce::Point<float> centreOf (const juce::String& id)
    {
        return child (*editor, id)->getScreenBounds ().getCentre ().toFloat ();
    }

    // The editor is declared last and so destroyed first, while the session, the processor and the
    // clock it uses still exist.
    FakeEditorSession session;
    SilentProcessor processor;
    ManualClock time;
    std::unique_ptr<QuillbeatAudioProcessorEditor> editor;
};

// An empty string stands for a dialog with other content, which the closing test uses to tell a
// confirmation from a message.
juce::String messageOf (PluginDialogWindow* dialog)
{
    if (auto* content = contentOf<MessageContent> (dialog))
        return content->getMessageEditor ().getText ();
    return {};
}
} // namespace

TEST (EditorWindowGui, ATipShowsAfterHoveringAndGoesForGoodAfterFourSeconds)
{
    ShownWindow window;
    auto& editor = *window.editor;
    auto& tips = editor.getTooltipWindow ();
    juce::uint32 now = 50000;
    // The tooltip window has a clock apart from the editor's. With its ticker stopped, time passes
    // for it only when the test moves now and calls checkTipTimeout.
    tips.setClock ([&now] { return now; });
    tips.stopTicker ();
    auto* metronome = child (editor, "metronomeButton");

    sendMouse (editor, window.centreOf ("metronomeButton"), false);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return tips.isVisible (); })) << "shown after hovering";
    EXPECT_EQ (tips.getTipFor (*metronome), textMetronomeTooltip ());

    tips.checkTipTimeout (); // the tick that sees it come up
    // The four seconds count from the tick above, at 50000. At 53999 the tip still shows; one more
    // millisecond makes 54000 and the next tick hides it.
    now += 3999;
    tips.checkTipTimeout ();
    EXPECT_TRUE (tips.isVisible ());
    now += 1;
    tips.checkTipTimeout ();
    EXPECT_FALSE (tips.isVisible ()) << "4,000 ms after it came up";
    EXPECT_EQ (tips.getDismissedComponent (), metronome);
    EXPECT_EQ (tips.getTipFor (*metronome), "") << "it stays away while the pointer stays";
    // The message loop runs on with the pointer unmoved, so a hover that brought the tip back
    // would show here.
    runMessages (400);
    EXPECT_FALSE (tips.isVisible ());

    // Elsewhere (the window's background, without a tip) and back: it shows again.
    sendMouse (editor, editor.getScreenBounds ().getTopLeft ().toFloat () + juce::Point<float> (6.0f, 300.0f), false);
    // The tick that finds the pointer elsewhere forgets the dismissed control; without it the tip
    // would stay away on the return.
    now += 100;
    tips.checkTipTimeout ();
    EXPECT_EQ (tips.getDismissedComponent (), nullptr);
    sendMouse (editor, window.centreOf ("metronomeButton"), false);
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return tips.isVisible (); }));

    // A dialog over the window blocks the control: no tip.
    showMessageDialog (&editor, editor.getPalette (), 1.0f, "Title", "Message", "OK");
    EXPECT_EQ (tips.getTipFor (*metronome), "");
}

TEST (EditorWindowGui, TheNoticeOfBarsNotGeneratedOpensOncePerGeneration)
{
    ScopedUiLanguage english (kEnglish);
    ShownWindow window;
    auto& editor = *window.editor;
    auto& status = window.session.snapshot.status;
    // The serial tells one generation's notice from the next, while the count only fills its text.
    status.unfitBarCount = 3;
    status.unfitReportSerial = 7;

    editor.timerCallback ();
    auto* dialog = theDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (messageOf (dialog), textBarsNotGenerated (3));
    closeDialogsSilently ();
    // The serial is still 7, so this refresh must open nothing although the dialog is gone.
    editor.timerCallback ();
    EXPECT_TRUE (openDialogs ().empty ()) << "once for generation 7, even when dismissed at once";

    // The next one waits until the overlay of its generation is gone.
    window.session.snapshot.generation = {1, 0, true};
    // This refresh sees a generation running and raises the overlay. Serial 8 then arrives with
    // the generation ended but the clock unmoved, so the overlay is still up and the notice has to
    // wait.
    editor.timerCallback ();
    status.unfitReportSerial = 8;
    window.session.snapshot.generation = {1, 1, false};
    editor.timerCallback ();
    EXPECT_TRUE (openDialogs ().empty ()) << "not under the spinner";
    // Now the overlay's least time has passed, and a single refresh both takes it away and opens
    // the waiting notice.
    window.time.now += 500;
    editor.timerCallback ();
    EXPECT_EQ (openDialogs ().size (), 1u);
}

TEST (EditorWindowGui, ClosingTheWindowEndsOnlyItsOwnDialogs)
{
    ShownWindow first ({60, 60});
    ShownWindow second ({700, 60});
    showMessageDialog (first.editor.get (), first.editor->getPalette (), 1.0f, "First", "Over the first", "OK");
    bool secondAnswered = false;
    // The callback only sets a flag, which shows later that the second dialog was not answered on
    // the way.
    showConfirmDialog (second.editor.get (), second.editor->getPalette (), 1.0f, "Second", "Over the second", "Yes",
                       "No", [&] (bool) { secondAnswered = true; });
    ASSERT_EQ (openDialogs ().size (), 2u);

    first.editor = nullptr;
    // The count is awaited through the message loop, so the dialog may close after the editor's
    // destructor has returned.
    ASSERT_TRUE (dispatchMessagesUntil ([] { return openDialogs ().size () == 1; }));
    // The dialog left has no message content, so it cannot be the first window's; the next line
    // finds the second window's confirmation.
    EXPECT_EQ (messageOf (theDialog ()), "");
    EXPECT_NE (contentOf<ConfirmContent> (theDialog ()), nullptr) << "the other window's dialog stays";
    EXPECT_FALSE (secondAnswered);
}

TEST (EditorWindowGui, TheRefreshLeavesATypedStepperAlone)
{
    ShownWindow window;
    auto& editor = *window.editor;
    // A reference into the fake session's snapshot, so what is written here reaches the window at
    // its next timerCallback.
    auto& barCues = window.session.snapshot.status.settings.barCues;
    barCues.useCustomStartBar = true;
    barCues.customStartBar = 3;
    editor.timerCallback ();
    auto* stepper = child<juce::Slider> (editor, "startBarSlider");
    EXPECT_EQ (stepper->getValue (), 3.0);

    juce::Label* box = nullptr;
    // The slider's text box is a Label among its children; the search goes by type.
    for (auto* c : stepper->getChildren ())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            box = label;
    ASSERT_NE (box, nullptr);
    box->showEditor ();
    ASSERT_NE (box->getCurrentTextEditor (), nullptr);
    // The field must really hold the focus, for that is what tells the refresh that the user may
    // be typing.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return box->getCurrentTextEditor ()->hasKeyboardFocus (true); }));

    // Both the bar and the switch change in the session while the field has the focus, and the
    // refresh has to hold back both.
    barCues.customStartBar = 9;
    barCues.useCustomStartBar = false;
    editor.timerCallback ();
    EXPECT_EQ (stepper->getValue (), 3.0) << "the user may be typing";
    EXPECT_TRUE (child<juce::Button> (editor, "customStartSwitch")->getToggleState ());
    // Returning false leaves the key to the text field; true would swallow the space as a shortcut
    // of the window.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))) << "space types in the field";

    // True discards what the field holds, so closing it does not commit the old 3 over the
    // session's 9. Once the focus is away, the next refresh catches up with both changes.
    box->hideEditor (true);
    editor.grabKeyboardFocus ();
    editor.timerCallback ();
    EXPECT_EQ (stepper->getValue (), 9.0);
    EXPECT_FALSE (child<juce::Button> (editor, "customStartSwitch")->getToggleState ());
}
