// The dialog window on a real X display: placement, dragging, Escape and the owner's end of its dialogs.
#include "ui/look/DialogPieces.h"
#include "ui/look/DialogUnits.h"
#include "ui/look/StandardDialogContents.h"
#include "ui/look/StandardDialogs.h"

#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Shared by the dialogs opened below, so a case differs from the next only in its anchor, scale
// and callback.
const auto kAirport = makeThemePalette (kSkinAirport);
const juce::String kOneLine ("Replace the recorded timeline?");

// The texts are fixed because the expected heights depend on them, such as the 164 px at scale 1.
// Tests that look only at the window leave the callback empty.
void openConfirm (juce::Component* anchor, float scale, std::function<void (bool)> callback = {})
{
    showConfirmDialog (anchor, kAirport, scale, "Import MIDI", kOneLine, "Replace", "Cancel", std::move (callback));
}

// Closes whatever a test left open, so the next one starts with an empty desktop.
struct DialogTest : ::testing::Test
{
    // gtest runs this even when a fatal assertion has left the test body early. The body's locals
    // are gone by then, including the vectors and counters that callbacks capture by reference, so
    // the dialogs have to end without calling back.
    void TearDown () override { closeDialogsSilently (); }
};
} // namespace

using DialogWindowGui = DialogTest;

// At scale 1 the x is 100 + (800 - 392) / 2 = 304 and the y is 50 + 14 = 64. Width and offset grow
// with the scale: at 1.5 they are 588 and 21, which gives y 71. At 0.75 the offset of 10.5 goes to
// the even neighbour 10, hence y 60.
TEST_F (DialogWindowGui, PlacedOverTheAnchor)
{
    AnchorWindow anchor ({100, 50, 800, 620});
    const struct
    {
        const char* name;
        float scale;
        juce::Rectangle<int> bounds;
    } cases[] = {
        {"scale 1: centred, 14 px below the top", 1.0f, {304, 64, 392, 164}},
        {"scale 0.75: offset round (10.5) = 10, width 294",
         0.75f,
         {100 + (800 - 294) / 2, 60, 294, dialogHeightForMessage (0.75f, kOneLine)}},
        {"scale 1.5", 1.5f, {100 + (800 - 588) / 2, 71, 588, dialogHeightForMessage (1.5f, kOneLine)}},
    };
    for (const auto& c : cases)
    {
        openConfirm (&anchor, c.scale);
        auto* dialog = theDialog ();
        ASSERT_NE (dialog, nullptr) << c.name;
        EXPECT_EQ (dialog->getBounds (), c.bounds) << c.name;
        EXPECT_TRUE (dialog->isCurrentlyModal ()) << c.name;
        EXPECT_TRUE (dialog->isAlwaysOnTop ()) << c.name;
        EXPECT_TRUE (dialog->isShowing ()) << c.name;
        EXPECT_FALSE (dialog->isUsingNativeTitleBar ()) << c.name;
        EXPECT_EQ (dialog->getTitleBarHeight (), 0) << c.name;
        EXPECT_FALSE (dialog->isResizable ()) << c.name;
        // The scale passed in is already part of the bounds, so the desktop factor has to stay the
        // global one or the window would be scaled twice. The function is virtual, so asking
        // through the base class still reaches the window's own answer.
        EXPECT_FLOAT_EQ (static_cast<juce::Component*> (dialog)->getDesktopScaleFactor (),
                         juce::Desktop::getInstance ().getGlobalScaleFactor ());
        // Each case has to be gone before the next one opens, or two dialogs would be on the
        // desktop when the next case asks for its own.
        dialog->exitModalState (0);
        ASSERT_TRUE (noDialogLeft ());
    }
}

// The panel's corner on screen is (100 + 200, 50 + 100) = (300, 150). The dialog is centred on the
// panel's 500 px and not on the window's 800, so it lands at (354, 164).
TEST_F (DialogWindowGui, PlacedOverAPanelInsideTheAnchorWindow)
{
    AnchorWindow anchor ({100, 50, 800, 620}, {200, 100, 500, 400});
    openConfirm (&anchor.panel, 1.0f);
    auto* dialog = theDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getPosition (), juce::Point<int> (300 + (500 - 392) / 2, 150 + 14));
}

// The centre of the old bounds is (450, 330). Half of 392 by 164 is 196 by 82, so the new corner
// is (254, 248), the same as (400 - 146, 300 - 52).
TEST_F (DialogWindowGui, WithoutAnAnchorTheWindowKeepsItsCentre)
{
    PluginDialogWindow window (kAirport.surface);
    window.setBounds (400, 300, 100, 60);
    centreDialogOverAnchor (window, nullptr, 392, 164, 1.0f);
    EXPECT_EQ (window.getBounds (), juce::Rectangle<int> (400 - 146, 300 - 52, 392, 164));
}

TEST_F (DialogWindowGui, DraggingTheBackgroundMovesTheWholeWindow)
{
    AnchorWindow anchor ({100, 50, 800, 620});
    openConfirm (&anchor, 1.0f);
    auto* dialog = theDialog ();
    ASSERT_NE (dialog, nullptr);
    auto* content = contentOf<ConfirmContent> (dialog);
    ASSERT_NE (content, nullptr);
    const auto start = dialog->getPosition ();

    // Near the corner there is only background, so the press reaches the content itself and not
    // one of its children.
    dragOnScreen (*content, {8, 8}, {40, 25});
    EXPECT_EQ (dialog->getPosition (), start + juce::Point<int> (40, 25));
    // The pointer stays on screen; the window goes partly off it, to the left.
    dragOnScreen (*content, {300, 8}, {-600, -80});
    // Both drags add up: 40 - 600 = -560 and 25 - 80 = -55. From (304, 64) the window ends at
    // (-256, 9), so a limit that kept it on screen would show here.
    EXPECT_EQ (dialog->getPosition (), start + juce::Point<int> (-560, -55)) << "unconstrained, off screen too";
    EXPECT_LT (dialog->getX (), 0);
    EXPECT_TRUE (dialog->isCurrentlyModal ());
}

TEST_F (DialogWindowGui, APressOnAButtonDoesNotMoveTheWindow)
{
    AnchorWindow anchor ({100, 50, 800, 620});
    int answers = 0;
    openConfirm (&anchor, 1.0f, [&answers] (bool) { ++answers; });
    auto* dialog = theDialog ();
    auto* content = contentOf<ConfirmContent> (dialog);
    ASSERT_NE (content, nullptr);
    const auto start = dialog->getPosition ();
    auto& cancel = content->getCancelButton ();
    // Pressed and dragged off the button: no click, no move.
    dragOnScreen (cancel, cancel.getLocalBounds ().getCentre (), {0, 120});
    // Read after the release, so neither the drag nor the end of the press may have moved the
    // window.
    EXPECT_EQ (dialog->getPosition (), start);
    EXPECT_EQ (answers, 0);
    const auto& message = content->getMessageEditor ();
    // The editor's bounds are relative to its parent, so their centre is given as a point in the
    // content.
    dragOnScreen (*content, message.getBounds ().getCentre (), {30, 0});
    EXPECT_EQ (dialog->getPosition (), start) << "the message text is a child, not background";
}

TEST_F (DialogWindowGui, EscapeAnswersAsCancelOnceAndDeletesTheWindow)
{
    AnchorWindow anchor ({100, 50, 800, 620});
    std::vector<bool> answers;
    openConfirm (&anchor, 1.0f, [&answers] (bool confirmed) { answers.push_back (confirmed); });
    // The safe pointer turns null when the window is deleted, which lets the test check the
    // deletion without touching freed memory.
    juce::Component::SafePointer<PluginDialogWindow> dialog (theDialog ());
    ASSERT_NE (dialog.getComponent (), nullptr);
    pressKey (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (answers.empty ()) << "the answer comes after the modal state has ended";
    ASSERT_TRUE (noDialogLeft ());
    EXPECT_EQ (dialog.getComponent (), nullptr);
    ASSERT_EQ (answers.size (), 1u);
    EXPECT_FALSE (answers[0]);
    // Further messages run here so that a second, late answer would be counted before the size is
    // checked again.
    runMessages (50);
    EXPECT_EQ (answers.size (), 1u);
}

TEST_F (DialogWindowGui, TheCloseButtonEndsTheDialogLikeEscape)
{
    AnchorWindow anchor ({100, 50, 800, 620});
    std::vector<bool> answers;
    openConfirm (&anchor, 1.0f, [&answers] (bool confirmed) { answers.push_back (confirmed); });
    // The title bar has height 0, so there is no button to click and the handler is called
    // directly.
    theDialog ()->closeButtonPressed ();
    ASSERT_TRUE (noDialogLeft ());
    EXPECT_EQ (answers, std::vector<bool>{false});
}

// Two dialogs belong to the first window, one opened over its inner panel and one over the window
// itself. The third belongs to the second window and has to stay open and modal.
TEST_F (DialogWindowGui, EndingAnOwnersDialogsCallsNothingAndLeavesOthersOpen)
{
    AnchorWindow first ({100, 50, 800, 620});
    AnchorWindow second ({950, 50, 800, 620});
    std::vector<juce::String> answers;
    openConfirm (&first.panel, 1.0f, [&answers] (bool) { answers.push_back ("first"); });
    showAlertOkCancelDialog (&first, kAirport, 1.0f, "Warning", kOneLine, {}, "Show", "Hide", "OK", "Cancel",
                             [&answers] (bool) { answers.push_back ("first alert"); });
    openConfirm (&second, 1.0f, [&answers] (bool) { answers.push_back ("second"); });
    ASSERT_EQ (openDialogs ().size (), 3u);

    endDialogsOpenedOver (first);
    ASSERT_TRUE (dispatchMessagesUntil ([] { return openDialogs ().size () == 1; }));
    // The windows are already gone, but an answer could still be waiting in the message queue, so
    // it gets time to arrive.
    runMessages (50);
    EXPECT_TRUE (answers.empty ()) << "the owner is going away: no callback";
    auto* remaining = theDialog ();
    ASSERT_NE (remaining, nullptr);
    EXPECT_TRUE (remaining->wasOpenedOver (second));
    EXPECT_TRUE (remaining->isCurrentlyModal ());

    // The dialog that was left open still has to answer normally, which shows that its callback
    // was not dropped along with the others.
    pressKey (*remaining, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (noDialogLeft ());
    EXPECT_EQ (answers, std::vector<juce::String>{"second"});
}

TEST_F (DialogWindowGui, AnOwnerFindsDialogsWhoseAnchorIsGone)
{
    AnchorWindow window ({100, 50, 800, 620});
    auto panel = std::make_unique<juce::Component> ();
    panel->setBounds (10, 10, 400, 300);
    window.addAndMakeVisible (*panel);
    bool called = false;
    openConfirm (panel.get (), 1.0f, [&called] (bool) { called = true; });
    // With the panel deleted, the dialog can no longer walk up from its anchor to the window, so
    // the match has to come from something kept since it was opened.
    panel.reset ();
    ASSERT_NE (theDialog (), nullptr);
    EXPECT_TRUE (theDialog ()->wasOpenedOver (window)) << "by the window it was opened over";

    // An unrelated window guards against a match that says yes to any owner once the anchor is
    // gone.
    AnchorWindow elsewhere ({950, 50, 400, 300});
    EXPECT_FALSE (theDialog ()->wasOpenedOver (elsewhere));
    endDialogsOpenedOver (window);
    ASSERT_TRUE (noDialogLeft ());
    EXPECT_FALSE (called);
}
