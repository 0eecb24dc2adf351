// The window's answers to the update checks and the issue report, on the real processor with a recording
// desktop and a release service on 127.0.0.1, driven through the Settings page as a user drives it. The
// window's clock is the test's, so the busy overlay ends when the test runs its delayed calls.
#include "ui/editor/QuillbeatAudioProcessorEditor.h"

#include "common/DiagnosticLog.h"
#include "common/MessageLoop.h"
#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "processor/services/LocalHttpServer.h"
#include "ui/look/StandardDialogContents.h"
#include "ui/panels/ProcessorSession.h"
#include "ui/panels/SettingsPageHarness.h"
#include "ui/panels/UpdateAvailableContent.h"
#include "ui/support/EditorProbe.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// The automatic check asks only the first endpoint; a release served on the second reaches only a manual one.
const juce::String kFirstEndpoint ("/v1/release/latest");
const juce::String kSecondEndpoint ("/release-latest.json");

// Builds the JSON answer of the release service. The version goes in twice, as its own field and
// inside the installer's name, so release ("2.6.0") yields a URL ending in qb-2.6.0-win-setup.exe.
// The notes stay empty.
juce::String release (const juce::String& version)
{
    return "{\"version\": \"" + version + "\", \"download_url_win\": \"https://dl.maker.tld/qb-" + version +
           "-win-setup.exe\", \"user_release_notes\": \"\"}";
}

// Members are destroyed in reverse order, so the server and the UI language outlast the session,
// and the session outlasts the window that refers to its processor. TearDown keeps the same order
// by hand.
struct EditorServiceAnswersGui : ::testing::Test
{
    ScopedUiLanguage english{kEnglish};
    LocalHttpServer server;
    std::unique_ptr<ProcessorSession> session;
    ManualClock time;
    std::unique_ptr<QuillbeatAudioProcessorEditor> window;

    void SetUp () override
    {
        ASSERT_TRUE (server.isRunning ());
        // Deleted before the session is built, so the processor cannot start from update
        // preferences that an earlier run left on the disk.
        updatePrefsFile ().deleteFile ();
        session = std::make_unique<ProcessorSession> (servicesAt (server.hostAndPort ()));
    }
    void TearDown () override
    {
        // Dialogs go first because they lie over the window, then the window because it holds
        // references to the session's processor. The preferences file is deleted last, when no
        // session is left to write it.
        closeDialogsSilently ();
        window.reset ();
        session.reset ();
        updatePrefsFile ().deleteFile ();
    }

    void open ()
    {
        // The one processor serves as both constructor arguments, the audio processor and the
        // session the editor talks to. The test's clock is set before the window becomes visible,
        // so no time of the real clock enters its overlay.
        window = std::make_unique<QuillbeatAudioProcessorEditor> (*session->processor, *session->processor);
        window->setClock (time.clock ());
        window->addToDesktop (0);
        window->setTopLeftPosition (100, 40);
        window->setVisible (true);
    }

    SettingsPanel& openSettingsPage ()
    {
        auto& tab = *child<juce::Button> (*window, "settingsTab");
        pressAndReleaseAt (tab, tab.getLocalBounds ().getCentre ());
        auto& page = *child<SettingsPanel> (*window, "settingsPanel");
        EXPECT_TRUE (page.isShowing ());
        return page;
    }

    // The page's column scrolled by the wheel, a notch at a time, until the control shows whole.
    static void scrollIntoView (SettingsPanel& page, juce::Component& control)
    {
        // Relies on the viewport being the page's first child; a page laid out otherwise needs
        // another lookup here.
        auto& viewport = *dynamic_cast<juce::Viewport*> (page.getChildComponent (0));
        auto* window = page.getTopLevelComponent ();
        // The viewport's centre relative to the top-level window, the coordinates in which the
        // peer takes mouse events, so the wheel turns over the column.
        const auto at = viewport.localPointToGlobal (viewport.getLocalBounds ().getCentre ()).toFloat () -
                        window->getScreenPosition ().toFloat ();
        const juce::MouseWheelDetails notch{0.0f, -0.25f, false, false, false};
        // The view area is in the coordinates of the scrolled component, so the control has to be
        // a direct child of that component for the comparison to hold. The limit of 100 notches
        // ends the loop for a control that never fits.
        for (int n = 0; n < 100 && !viewport.getViewArea ().contains (control.getBoundsInParent ()); ++n)
            window->getPeer ()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at,
                                                  nextGestureTime (), notch);
        ASSERT_TRUE (viewport.getViewArea ().contains (control.getBoundsInParent ()));
    }

    // Gives null while no dialog is open or when it was opened over another window, so a test can
    // poll it in pump until the right dialog appears.
    template<typename Content> Content* dialogOverWindow ()
    {
        auto* dialog = theDialog ();
        if (dialog == nullptr || !dialog->wasOpenedOver (*window))
            return nullptr;
        return contentOf<Content> (dialog);
    }

    // The busy overlay ends once its 300 ms have passed on the window's clock; the next refresh gives the
    // controls back.
    void endOfBusyMinimum ()
    {
        // The order counts: the clock moves first, so that the delayed call is due when runDelayed
        // looks for it, and only then does the refresh see the overlay's time as over.
        time.now += QuillbeatAudioProcessorEditor::kBusyMinimumMs;
        time.runDelayed ();
        window->timerCallback ();
    }
};
} // namespace

TEST_F (EditorServiceAnswersGui, TheAutomaticCheckOpensTheDialogOnceAndNeverForASkippedRelease)
{
    server.answer (kFirstEndpoint, 200, release ("2.6.0"));
    open ();
    // The only answer in this test that travels the whole road, from the HTTP server through the
    // window's own check to the dialog. The later ones are handed to the window directly.
    ASSERT_TRUE (pump ([this] { return dialogOverWindow<UpdateAvailableContent> () != nullptr; }))
        << DiagnosticLog::instance ().joined ();

    // Later answers to this window: the dialog was shown once already.
    window->handleAutoUpdateResult ({true, true, {"2.7.0", "", ""}});
    // 2.7.0 is newer than the release shown, and still the count stays at one: what counts is that
    // this window has had its dialog, not which version it named.
    EXPECT_EQ (openDialogs ().size (), 1u);

    // Closing the window ends the dialog opened over it. A new window asks again; what it hears is shown
    // only when it is a release not skipped.
    server.answer (kFirstEndpoint, 404, "");
    (*session)->skipVersion (" v2.6.0 ");
    // The 404 is in place before the next window opens, so that window's own check finds no
    // release and its dialogs can come only from the cases below.
    window.reset ();
    EXPECT_TRUE (noDialogLeft ());
    open ();
    struct Case
    {
        const char* name;
        UpdateCheckResult result;
        bool dialog;
    };
    // The cases share one window, so their order matters. The first three must leave its single
    // dialog unused; 2.6.1 then uses it up, and 2.7.0 opens nothing. The skip was stored as "
    // v2.6.0 " and must match "V2.6.0", so blanks and the case of the leading v do not count.
    const Case cases[] = {
        {"unreachable", {false, false, {}}, false},
        {"up to date", {true, false, {"2.5.0", "", ""}}, false},
        {"the skipped release, written otherwise", {true, true, {"V2.6.0", "", ""}}, false},
        {"a newer release", {true, true, {"2.6.1", "", ""}}, true},
        {"another newer one, after the dialog", {true, true, {"2.7.0", "", ""}}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window->handleAutoUpdateResult (c.result);
        EXPECT_EQ (dialogOverWindow<UpdateAvailableContent> () != nullptr, c.dialog);
        closeDialogsSilently ();
    }
}

TEST_F (EditorServiceAnswersGui, AManualCheckHoldsTheOverlayAndAlwaysShowsItsOutcome)
{
    // The automatic check hears nothing; the window's own dialog has been shown and 2.6.0 skipped.
    (*session)->skipVersion ("2.6.0");
    open ();
    // Uses up the window's one automatic dialog. With 2.6.0 skipped as well, both reasons for
    // silence are in force, and a manual check has to override them.
    window->handleAutoUpdateResult ({true, true, {"2.6.1", "", ""}});
    closeDialogsSilently ();
    auto& page = openSettingsPage ();
    auto& button = control<juce::TextButton> (page, "softwareUpdateButton");

    struct Case
    {
        const char* name;
        const char* served;
        const char* message; // nullptr: the update dialog
    };
    // 2.6.0 is skipped but newer than the running 2.5.0, so the update dialog opens. 2.5.0 equals
    // the running version, so a message says so instead.
    const Case cases[] = {
        {"the skipped release", "2.6.0", nullptr},
        {"the running release", "2.5.0", "You are on the latest version (2.5.0)."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Only the second endpoint gets an answer, so the check must go on past the first one to
        // find it.
        server.answer (kSecondEndpoint, 200, release (c.served));
        pressAndReleaseAt (button, button.getLocalBounds ().getCentre ());
        // The overlay is up as soon as the button is released, before any answer is waited for.
        EXPECT_TRUE (window->isBusy ());
        if (c.message == nullptr)
            ASSERT_TRUE (pump ([this] { return dialogOverWindow<UpdateAvailableContent> () != nullptr; }));
        else
        {
            ASSERT_TRUE (pump ([this] { return dialogOverWindow<MessageContent> () != nullptr; }));
            EXPECT_EQ (dialogOverWindow<MessageContent> ()->getMessageEditor ().getText (), c.message);
        }
        // The outcome is already on the screen, but the test's clock has not moved, so the overlay
        // must still hold.
        EXPECT_TRUE (window->isBusy ()) << "until 300 ms have passed";
        endOfBusyMinimum ();
        EXPECT_FALSE (window->isBusy ());
        closeDialogsSilently ();
    }
    // Showing the skipped release on request does not take back the skip.
    EXPECT_TRUE ((*session)->isVersionSkipped ("2.6.0"));
}

TEST_F (EditorServiceAnswersGui, ASentReportEndsTheOverlayInTheSessionsMessage)
{
    open ();
    auto& page = openSettingsPage ();
    // Pressed once, before the loop: a second press would switch the toggle back.
    pressAndReleaseAt (control<juce::ToggleButton> (page, "reportIssueToggle"), {11, 11});
    const auto cannotMail = juce::String::fromUTF8 ("Cannot open mail client. Log copied to clipboard — please send "
                                                    "manually to help@maker.tld");
    for (const bool mailOpens : {true, false})
    {
        SCOPED_TRACE (mailOpens ? "a mail program" : "no mail program");
        // Decides whether the recording desktop reports success in opening a link. The link is
        // recorded in both rounds, as the count of one below shows.
        session->desktop.opens = mailOpens;
        // Both records are emptied in each round, so the counts below speak of this round's report
        // alone.
        session->desktop.links.clear ();
        session->desktop.clipboard.clear ();
        control<juce::TextEditor> (page, "issueEditor").setText ("  Bar 3 is late \n");
        auto& send = control<juce::TextButton> (page, "reportIssueButton");
        scrollIntoView (page, send);
        pressAndReleaseAt (send, send.getLocalBounds ().getCentre ());
        // The confirmation is there as soon as the press returns, so nothing is pumped. The
        // overlay starts only after its confirm button is clicked.
        auto* confirmation = dialogOverWindow<ConfirmContent> ();
        ASSERT_NE (confirmation, nullptr);
        click (confirmation->getConfirmButton ());
        EXPECT_TRUE (window->isBusy ());

        ASSERT_TRUE (pump ([this] { return dialogOverWindow<MessageContent> () != nullptr; }));
        const auto message = dialogOverWindow<MessageContent> ()->getMessageEditor ().getText ();
        EXPECT_TRUE (window->isBusy ()) << "until 300 ms have passed";
        endOfBusyMinimum ();
        EXPECT_FALSE (window->isBusy ());
        ASSERT_EQ (session->desktop.links.size (), 1);
        EXPECT_TRUE (session->desktop.links[0].startsWith ("mailto:help@maker.tld"));
        if (mailOpens)
        {
            EXPECT_TRUE (message.startsWith ("Mail client opened with the full log in the message body. Local copy:\n"))
                << message;
            EXPECT_TRUE (session->desktop.clipboard.isEmpty ());
        }
        else
        {
            EXPECT_EQ (message, cannotMail);
            // The clipboard is the fallback: one entry with the user's text when the mail program
            // does not open, and none when it does.
            ASSERT_EQ (session->desktop.clipboard.size (), 1);
            EXPECT_TRUE (session->desktop.clipboard[0].contains ("Bar 3 is late"));
        }
        closeDialogsSilently ();
    }
}
