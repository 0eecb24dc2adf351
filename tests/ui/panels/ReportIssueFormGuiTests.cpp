// The Report Issue form in a real window over the real processor: nothing leaves it without a description
// and a confirmation.
#include "ui/panels/SettingsPanel.h"

#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "support/SongFixtures.h"
#include "ui/look/StandardDialogContents.h"
#include "ui/panels/ProcessorSession.h"
#include "ui/panels/SettingsPageHarness.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// English wording, matched as a part of the preview, so it holds only while the fixture's language
// is in force.
constexpr const char* kTimelineBullet = "Timeline data (bars/BPM/time sig, no audio)";

// The order of the members matters. The language stands before the page builds its texts, the page
// refers to the session's processor, and it sits in the window's panel. Destruction runs
// backwards, so the page goes before the window and the session.
struct ReportIssueFormGui : ::testing::Test
{
    ScopedUiLanguage english{kEnglish};
    ProcessorSession session;
    // The page inside a window of its own, as inside the editor: dialogs open over the page's parent.
    AnchorWindow window{{120, 60, 600, 700}, {0, 0, 492, 640}};
    SettingsPanel page{*session};
    juce::StringArray submitted;

    void SetUp () override
    {
        page.setBounds (window.panel.getLocalBounds ());
        window.panel.addAndMakeVisible (page);
        page.setUiScale (1.0f);
        page.refreshStatus ();
        // Stands in for the real submission: it only records what the page hands over, so an empty
        // list means that nothing left the form.
        page.onSubmitFeedback = [this] (const juce::String& description) { submitted.add (description); };
        // Switches the form on, so each test starts with the editor and the report button showing.
        pressAndReleaseAt (control<juce::ToggleButton> (page, "reportIssueToggle"), {11, 11});
    }
    // A test that stops at a failed assertion can leave a dialog open. It must close here, while
    // the page and the window it was opened over still exist.
    void TearDown () override { closeDialogsSilently (); }

    // A two-bar song dropped on the window: the session has a timeline.
    void importTimeline ()
    {
        const auto file =
            writeSongMidi (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Two Bars.mid"),
                           {{1, 4, 4, 120.0}}, 2);
        std::optional<MidiImportDelivery> delivery;
        session->importMidiFileAsync (file.getFullPathName (),
                                      [&] (MidiImportDelivery d) { delivery = std::move (d); });
        // The import only delivers its result through the message loop. The session has no
        // timeline until that delivery is applied in the next step, where an empty string means
        // success.
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return delivery.has_value (); }));
        ASSERT_EQ (session->applyMidiImportResult (*delivery, file.getFullPathName ()), "");
        ASSERT_TRUE (session->hasTimeline ());
    }

    // Looks the dialog up afresh on each call, since every press of the report button opens a new
    // one and an older pointer would be stale.
    ConfirmContent* confirmation () { return contentOf<ConfirmContent> (theDialog ()); }
    juce::TextEditor& editor () { return control<juce::TextEditor> (page, "issueEditor"); }
    // An assertion that fails in here ends only this helper and the calling test runs on, so
    // callers check the dialog themselves.
    void pressReportIssue ()
    {
        auto& button = control<juce::TextButton> (page, "reportIssueButton");
        ASSERT_TRUE (button.isShowing ());
        pressAndReleaseAt (button, button.getLocalBounds ().getCentre ());
    }
};
} // namespace

TEST_F (ReportIssueFormGui, WhiteSpaceOnlyGetsTheMessageAndNoConfirmation)
{
    editor ().setText (" \n\t  \n");
    pressReportIssue ();
    auto* content = contentOf<MessageContent> (theDialog ());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getMessageEditor ().getText (), "Please briefly describe the issue first.");
    EXPECT_TRUE (theDialog ()->wasOpenedOver (window.panel));
    click (content->getButton ());
    EXPECT_TRUE (noDialogLeft ());
    EXPECT_TRUE (submitted.isEmpty ());
}

TEST_F (ReportIssueFormGui, ThePreviewListsTheTimelineOnlyWhenThereIsOne)
{
    // Both passes share one session, and an imported timeline stays in it, so the pass without one
    // has to come first.
    for (const bool withTimeline : {false, true})
    {
        SCOPED_TRACE (withTimeline ? "with a timeline" : "without a timeline");
        if (withTimeline)
            importTimeline ();
        editor ().setText ("Bar 3 is late");
        pressReportIssue ();
        auto* content = contentOf<ConfirmContent> (theDialog ());
        ASSERT_NE (content, nullptr);
        const auto preview = content->getMessageEditor ().getText ();
        // The address is the one that servicesAt puts into the session's settings.
        EXPECT_TRUE (preview.startsWith ("The following will be sent to help@maker.tld"));
        EXPECT_EQ (preview.contains (kTimelineBullet), withTimeline);
        EXPECT_TRUE (preview.endsWith ("Summary:\nBar 3 is late"));
        EXPECT_EQ (content->getConfirmButton ().getButtonText (), "Send");
        EXPECT_EQ (content->getCancelButton ().getButtonText (), "Cancel");
        // Closes the dialog before the next pass presses the button again, and adds a second way
        // to show that cancelling submits nothing.
        click (content->getCancelButton ());
        EXPECT_TRUE (noDialogLeft ());
    }
    EXPECT_TRUE (submitted.isEmpty ());
}

TEST_F (ReportIssueFormGui, CancelKeepsTheTextAndSendHandsOnTheTrimmedDescription)
{
    const juce::String typed ("  \n Bar 3 is late\n\nand bar 4 too \t\n");
    editor ().setText (typed);
    pressReportIssue ();
    ASSERT_NE (confirmation (), nullptr);
    click (confirmation ()->getCancelButton ());
    ASSERT_TRUE (noDialogLeft ());
    EXPECT_TRUE (submitted.isEmpty ());
    // The editor keeps the text exactly as typed, outer white space included; trimming applies
    // only to what is handed on.
    EXPECT_EQ (editor ().getText (), typed);

    // Escape answers as Cancel.
    pressReportIssue ();
    ASSERT_NE (confirmation (), nullptr);
    pressKey (*theDialog (), juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (noDialogLeft ());
    EXPECT_TRUE (submitted.isEmpty ());

    pressReportIssue ();
    ASSERT_NE (confirmation (), nullptr);
    click (confirmation ()->getConfirmButton ());
    ASSERT_TRUE (noDialogLeft ());
    // Three presses but one entry, as only the confirmed one submits. Trimming takes the white
    // space off both ends and leaves the blank line between the two sentences.
    EXPECT_EQ (submitted, juce::StringArray ("Bar 3 is late\n\nand bar 4 too"));
    EXPECT_EQ (editor ().getText (), typed);
    EXPECT_TRUE (control<juce::ToggleButton> (page, "reportIssueToggle").getToggleState ());
}
