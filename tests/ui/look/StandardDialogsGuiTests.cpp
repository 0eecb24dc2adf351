// The four standard dialogs on a real X display: every answer reaches the caller exactly once.
#include "ui/look/DialogPieces.h"
#include "ui/look/DialogUnits.h"
#include "ui/look/StandardDialogContents.h"
#include "ui/look/StandardDialogs.h"

#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
const auto kAirport = makeThemePalette (kSkinAirport);
const juce::String kOneLine ("Replace the recorded timeline?");
// Sixteen copies of a 67-character sentence, 1072 characters in all, enough to overflow a squeezed
// window.
const juce::String kLongText =
    juce::String::repeatedString ("The timeline of this file replaces the one recorded from the host. ", 16);

// Gives each test a fresh anchor window to open dialogs over. A failed ASSERT leaves a test early
// with its dialog still open, and some tests end that way on purpose; TearDown closes such dialogs
// while the anchor still exists.
struct StandardDialogsGui : ::testing::Test
{
    AnchorWindow anchor{{100, 50, 800, 620}};

    void TearDown () override { closeDialogsSilently (); }
};

// One reported answer of the option dialog. The comparison lets whole vectors of answers be
// checked at once, which covers their number as well as their values.
struct OptionAnswer
{
    bool confirmed, option;
    bool operator== (const OptionAnswer& other) const { return confirmed == other.confirmed && option == other.option; }
};
} // namespace

TEST_F (StandardDialogsGui, ConfirmAnswersByItsButtons)
{
    const struct
    {
        const char* name;
        bool pressConfirm;
    } cases[] = {{"right-hand button confirms", true}, {"left-hand button cancels", false}};
    for (const auto& c : cases)
    {
        // Collects answers instead of keeping the last one, so a second call shows up as an extra
        // element. The callback refers to locals of this loop pass, so the dialog must be gone
        // before the pass ends.
        std::vector<bool> answers;
        // Starts as true so that the later check for false can pass only if the callback ran and
        // overwrote it.
        bool modalWhenCalled = true;
        showConfirmDialog (&anchor, kAirport, 1.0f, "Import MIDI", kOneLine, "Replace", "Cancel",
                           [&] (bool confirmed)
                           {
                               answers.push_back (confirmed);
                               // Either the window is already gone or it is no longer modal. A
                               // callback that opens another dialog would otherwise do so
                               // underneath a modal one.
                               modalWhenCalled = theDialog () != nullptr && theDialog ()->isCurrentlyModal ();
                           });
        auto* content = contentOf<ConfirmContent> (theDialog ());
        ASSERT_NE (content, nullptr);
        EXPECT_GT (content->getConfirmButton ().getX (), content->getCancelButton ().getX ()) << "cancel on the left";
        click (c.pressConfirm ? content->getConfirmButton () : content->getCancelButton ());
        // Read straight after the click: the answer has to arrive by then, not at some later point
        // while the window closes. The size is checked again once the dialog is gone.
        ASSERT_EQ (answers, std::vector<bool>{c.pressConfirm}) << c.name;
        EXPECT_FALSE (modalWhenCalled) << "the modal state ended before the callback";
        ASSERT_TRUE (noDialogLeft ()) << c.name;
        EXPECT_EQ (answers.size (), 1u) << "no second answer when the window goes";
    }
}

// The tick is reported as it stands whichever way the dialog ends, so a caller gets it with a
// cancel as well. Escape with the box ticked must give the same {false, true} as the cancel
// button.
TEST_F (StandardDialogsGui, OptionReportsItsTickWithEitherButton)
{
    const struct
    {
        const char* name;
        bool tick, pressConfirm;
        bool escape;
        OptionAnswer answer;
    } cases[] = {
        {"confirm, unticked", false, true, false, {true, false}},
        {"confirm, ticked", true, true, false, {true, true}},
        {"cancel, ticked", true, false, false, {false, true}},
        {"cancel, unticked", false, false, false, {false, false}},
        {"Escape, ticked", true, false, true, {false, true}},
    };
    for (const auto& c : cases)
    {
        std::vector<OptionAnswer> answers;
        showConfirmWithOptionDialog (&anchor, kAirport, 1.0f, "Import MIDI", kOneLine, "Import", "Cancel",
                                     "Don't ask again",
                                     [&answers] (bool confirmed, bool option) {
                                         answers.push_back ({confirmed, option});
                                     });
        auto* dialog = theDialog ();
        auto* content = contentOf<ConfirmWithOptionContent> (dialog);
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (dialog->getHeight (), 198);
        EXPECT_FALSE (content->getOption ().getToggleState ()) << "starts unticked";
        EXPECT_TRUE (content->getOption ().getProperties ()["qbCheckboxToggle"]);
        if (c.tick)
        {
            // The box is clicked like a user would, rather than set, so the test also proves that
            // the click reaches it and leaves the dialog open.
            click (content->getOption ());
            EXPECT_TRUE (content->getOption ().getToggleState ());
            EXPECT_TRUE (answers.empty ()) << "ticking alone answers nothing";
        }
        if (c.escape)
            pressKey (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
        else
            click (c.pressConfirm ? content->getConfirmButton () : content->getCancelButton ());
        ASSERT_TRUE (noDialogLeft ()) << c.name;
        // Compared after the window has gone, so an additional answer sent during closing would
        // fail here.
        EXPECT_EQ (answers, std::vector<OptionAnswer>{c.answer}) << c.name;
    }
}

TEST_F (StandardDialogsGui, AlertAnswersAndEscapeIsCancel)
{
    const struct
    {
        const char* name;
        int action; // 0 ok, 1 cancel, 2 Escape
        bool answer;
    } cases[] = {{"ok", 0, true}, {"cancel", 1, false}, {"Escape", 2, false}};
    for (const auto& c : cases)
    {
        std::vector<bool> answers;
        // The empty details argument keeps the alert at its plain height of 200.
        showAlertOkCancelDialog (&anchor, kAirport, 1.0f, "Warning", kOneLine, {}, "Show details", "Hide details", "OK",
                                 "Cancel", [&answers] (bool ok) { answers.push_back (ok); });
        auto* dialog = theDialog ();
        auto* content = contentOf<AlertOkCancelContent> (dialog);
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (dialog->getHeight (), 200);
        if (c.action == 2)
            pressKey (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
        else
            click (c.action == 0 ? content->getOkButton () : content->getCancelButton ());
        ASSERT_TRUE (noDialogLeft ()) << c.name;
        EXPECT_EQ (answers, std::vector<bool>{c.answer}) << c.name;
    }
}

// This dialog takes no callback, so its disappearance is the one result to observe.
TEST_F (StandardDialogsGui, MessageDialogClosesByItsButtonOrEscape)
{
    for (const bool escape : {false, true})
    {
        showMessageDialog (&anchor, kAirport, 1.0f, "Done", kOneLine, "OK");
        auto* dialog = theDialog ();
        auto* content = contentOf<MessageContent> (dialog);
        ASSERT_NE (content, nullptr);
        // Centred across the anchor and 14 px below its top: x is 100 + (800 - 392) / 2 = 304 and
        // y is 50 + 14 = 64.
        EXPECT_EQ (dialog->getBounds (), juce::Rectangle<int> (304, 64, 392, 164));
        if (escape)
            pressKey (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
        else
            click (content->getButton ());
        EXPECT_TRUE (noDialogLeft ()) << escape;
    }
}

TEST_F (StandardDialogsGui, DetailsGrowTheAlertDownwardsAndBack)
{
    const juce::String details ("MIDI file: tempo map has 212 changes\nTime signatures: 4\nFirst bar: 1");
    // No callback is given, as nothing is answered here; the dialog stays open until TearDown
    // closes it.
    showAlertOkCancelDialog (&anchor, kAirport, 1.0f, "Warning", kOneLine, details, "Show details", "Hide details",
                             "OK", "Cancel", {});
    auto* dialog = theDialog ();
    auto* content = contentOf<AlertOkCancelContent> (dialog);
    ASSERT_NE (content, nullptr);
    auto& toggle = content->getDetailsToggle ();
    ASSERT_TRUE (toggle.isVisible ());
    EXPECT_FALSE (content->getDetailsEditor ().isVisible ());
    // Remembered before the first click, as both the grown and the restored window are measured
    // against it.
    const auto closed = dialog->getBounds ();
    EXPECT_EQ (closed.getHeight (), 200);

    click (toggle);
    EXPECT_TRUE (content->areDetailsShown ());
    EXPECT_TRUE (content->getDetailsEditor ().isVisible ());
    EXPECT_EQ (toggle.getButtonText (), "Hide details");
    EXPECT_EQ (dialog->getPosition (), closed.getPosition ()) << "the top-left corner stays";
    // The growth depends on the details text, so the expected height comes from the same helper
    // instead of a fixed number. The width stays at 392 whatever the text.
    EXPECT_EQ (dialog->getHeight (), 200 + alertDetailsBlockHeight (1.0f, details));
    EXPECT_EQ (dialog->getWidth (), 392);
    // The opened editor must fit between the toggle and the button row, overlapping neither.
    EXPECT_GT (content->getDetailsEditor ().getY (), toggle.getBottom ());
    EXPECT_LT (content->getDetailsEditor ().getBottom (), content->getOkButton ().getY ());

    click (toggle);
    EXPECT_FALSE (content->areDetailsShown ());
    EXPECT_EQ (toggle.getButtonText (), "Show details");
    // The full bounds are compared, so a pixel gained or lost in one open and close would show.
    EXPECT_EQ (dialog->getBounds (), closed);
}

TEST_F (StandardDialogsGui, EmptyDetailsShowNoToggleButKeepItsRow)
{
    showAlertOkCancelDialog (&anchor, kAirport, 1.0f, "Warning", kOneLine, {}, "Show details", "Hide details", "OK",
                             "Cancel", {});
    auto* dialog = theDialog ();
    auto* content = contentOf<AlertOkCancelContent> (dialog);
    ASSERT_NE (content, nullptr);
    EXPECT_FALSE (content->getDetailsToggle ().isVisible ());
    // The same 200 as a closed alert that has details: hiding the toggle must not pull the buttons
    // up.
    EXPECT_EQ (dialog->getHeight (), 200);
}

TEST_F (StandardDialogsGui, ScrollBarsExactlyWhenTheTextDoesNotFit)
{
    // The window's height follows the message, so a long message fits; squeezed, it scrolls.
    for (const bool longText : {false, true})
    {
        showConfirmDialog (&anchor, kAirport, 1.0f, "Import MIDI", longText ? kLongText : kOneLine, "Replace", "Cancel",
                           {});
        auto* dialog = theDialog ();
        auto* content = contentOf<ConfirmContent> (dialog);
        ASSERT_NE (content, nullptr);
        // At the height the dialog chose for itself, neither text may need a bar.
        EXPECT_FALSE (content->getMessageEditor ().areScrollbarsShown ()) << longText;
        // At a height of 170 the single line still fits while the long text does not, so the bar
        // must follow the text and not the resize.
        dialog->setSize (dialog->getWidth (), 170);
        EXPECT_EQ (content->getMessageEditor ().areScrollbarsShown (), longText) << longText;
        // Ends this dialog without pressing a button, so the next pass starts with none open.
        dialog->exitModalState (0);
        ASSERT_TRUE (noDialogLeft ());
    }
}

TEST_F (StandardDialogsGui, AlertMessageAndDetailsScrollWhenSqueezed)
{
    showAlertOkCancelDialog (&anchor, kAirport, 1.0f, "Warning", kLongText, kLongText, "Show details", "Hide details",
                             "OK", "Cancel", {});
    auto* dialog = theDialog ();
    auto* content = contentOf<AlertOkCancelContent> (dialog);
    ASSERT_NE (content, nullptr);
    EXPECT_FALSE (content->getMessageEditor ().areScrollbarsShown ());
    click (content->getDetailsToggle ());
    // Opening the details must make the window taller rather than take room from the message.
    EXPECT_FALSE (content->getMessageEditor ().areScrollbarsShown ()) << "the window grew to hold the details";
    EXPECT_FALSE (content->getDetailsEditor ().areScrollbarsShown ());
    // Squeezed, the message gives way first; squeezed further, the details too.
    dialog->setSize (dialog->getWidth (), dialog->getHeight () - 60);
    // The missing 60 px come out of the message area alone; the details keep their full height.
    EXPECT_TRUE (content->getMessageEditor ().areScrollbarsShown ());
    EXPECT_FALSE (content->getDetailsEditor ().areScrollbarsShown ());
    // Only 50 px more than a closed one-line alert, too little to show the long details whole.
    dialog->setSize (dialog->getWidth (), 250);
    EXPECT_TRUE (content->getDetailsEditor ().areScrollbarsShown ());
}

TEST_F (StandardDialogsGui, EmptyTextsDrawNothingAndNeverCrash)
{
    // Each dialog gets empty strings, and the three that answer get an empty callback as well,
    // which they must tolerate when Escape ends them below.
    showMessageDialog (&anchor, kAirport, 1.0f, {}, {}, {});
    showConfirmDialog (&anchor, kAirport, 1.0f, {}, {}, {}, {}, {});
    showConfirmWithOptionDialog (&anchor, kAirport, 1.0f, {}, {}, {}, {}, {}, {});
    showAlertOkCancelDialog (&anchor, kAirport, 1.0f, {}, {}, {}, {}, {}, {}, {}, {});
    const auto dialogs = openDialogs ();
    // The four are open at the same time: showing one must neither replace nor close those before
    // it.
    ASSERT_EQ (dialogs.size (), 4u);
    for (auto* dialog : dialogs)
    {
        auto* content = dialog->getContentComponent ();
        // Taken at scale 1, so the pixel positions below are the content's own coordinates.
        const auto image = content->createComponentSnapshot (content->getLocalBounds ());
        // The title band holds only the surface: no title was given.
        const auto surface = kAirport.surface;
        int inked = 0;
        // Scans 240 x 20 pixels where the title would stand. A single pixel that is not exactly
        // the surface colour counts as ink.
        for (int y = 22; y < 42; ++y)
            for (int x = 60; x < 300; ++x)
                inked += image.getPixelAt (x, y) != surface;
        EXPECT_EQ (inked, 0);
    }
    // The list holds plain pointers, so closing one dialog must leave the others alive until their
    // own turn.
    for (auto* dialog : dialogs)
        pressKey (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (noDialogLeft ());
}

TEST_F (StandardDialogsGui, AtThreeQuartersScaleEveryLengthIsScaled)
{
    showConfirmDialog (&anchor, kAirport, 0.75f, "Import MIDI", kOneLine, "Replace", "Cancel", {});
    auto* dialog = theDialog ();
    auto* content = contentOf<ConfirmContent> (dialog);
    ASSERT_NE (content, nullptr);
    // 392 units at 0.75 are 294 px. The 14 units below the anchor's top become 10.5, which ends up
    // as 10: 50 + 10 = 60.
    EXPECT_EQ (dialog->getWidth (), 294);
    EXPECT_EQ (dialog->getY (), 60);
    EXPECT_EQ (content->getConfirmButton ().getHeight (), 27) << "36 units";
    EXPECT_EQ (content->getCancelButton ().getX (), 15) << "20 units";
    EXPECT_EQ (content->getConfirmButton ().getX () - content->getCancelButton ().getRight (), 9) << "12 units";
}
