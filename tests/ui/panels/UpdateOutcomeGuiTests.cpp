// What the user sees of a release check, against a release service on 127.0.0.1: the update dialog and
// its three buttons, and the messages of a manual check.
#include "ui/panels/UpdateOutcome.h"

#include "common/MessageLoop.h"
#include "common/ProductInfo.h"
#include "common/ScopedUiLanguage.h"
#include "common/UiTexts.h"
#include "processor/services/LocalHttpServer.h"
#include "ui/look/StandardDialogContents.h"
#include "ui/panels/ProcessorSession.h"
#include "ui/panels/UpdateAvailableContent.h"

#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// Shared by all tests below; the endpoint must match the path the update check asks for, or the
// server's answer would never be used.
const auto kAirport = makeThemePalette (kSkinAirport);
const juce::String kLatestEndpoint ("/v1/release/latest");
const juce::String kInstaller ("https://dl.maker.tld/qb-2.6.0-win-setup.exe");

// A release answer as the service would send it. The version and notes are put in without
// escaping, so pass only text that needs none in JSON.
juce::String release (const juce::String& version)
{
    return "{\"version\": \"" + version + "\", \"download_url_win\": \"" + kInstaller +
           "\", \"user_release_notes\": \"- faster\"}";
}

// Each test gets its own local server, a session pointed at it and an anchor window for the
// dialogs. Tests write **session: the first star opens the unique_ptr, the second asks the
// ProcessorSession for the session it holds.
struct UpdateOutcomeGui : ::testing::Test
{
    ScopedUiLanguage english{kEnglish};
    LocalHttpServer server;
    std::unique_ptr<ProcessorSession> session;
    std::unique_ptr<AnchorWindow> anchor = std::make_unique<AnchorWindow> (juce::Rectangle<int> (100, 50, 540, 620));

    void SetUp () override
    {
        ASSERT_TRUE (server.isRunning ());
        // A version skipped in an earlier run would otherwise still be stored when the new session
        // starts.
        updatePrefsFile ().deleteFile ();
        session = std::make_unique<ProcessorSession> (servicesAt (server.hostAndPort ()));
    }
    void TearDown () override
    {
        // Open dialogs were given the session, so they are closed before it is destroyed. The
        // preferences file goes last, when no session is left to use it.
        closeDialogsSilently ();
        session.reset ();
        updatePrefsFile ().deleteFile ();
    }

    // Null when the open dialog holds some other content, so callers assert on the result before
    // they go on.
    UpdateAvailableContent* showRelease (const UpdateInfo& info, float scale = 1.0f)
    {
        showUpdateAvailableDialog (anchor.get (), kAirport, scale, **session, info);
        return contentOf<UpdateAvailableContent> (theDialog ());
    }

    // An empty string when the dialog is not a message, so that a comparison with the expected
    // text fails instead of the test crashing.
    juce::String messageShown ()
    {
        auto* content = contentOf<MessageContent> (theDialog ());
        return content != nullptr ? content->getMessageEditor ().getText () : juce::String ();
    }
};
} // namespace

// The dialog is 392 by 400 units, each multiplied by the scale. The three buttons of 112 with gaps
// of 8 fill the width between margins of 20: 20 + 112 + 8 = 140, then 260, ending at 372.
TEST_F (UpdateOutcomeGui, TheDialogLaysOutItsTextAndThreeButtonsInUnits)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> text, skip, later, download;
    };
    const Case cases[] = {
        {1.0f, {20, 62, 352, 276}, {20, 356, 112, 36}, {140, 356, 112, 36}, {260, 356, 112, 36}},
        {2.0f, {40, 124, 704, 552}, {40, 712, 224, 72}, {280, 712, 224, 72}, {520, 712, 224, 72}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        auto* content = showRelease ({"2.6.0", "- faster", kInstaller}, c.scale);
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getBounds ().getWidth (), juce::roundToInt (392 * c.scale));
        EXPECT_EQ (content->getBounds ().getHeight (), juce::roundToInt (400 * c.scale));
        EXPECT_EQ (content->getNotesEditor ().getBounds (), c.text);
        EXPECT_EQ (content->getSkipButton ().getBounds (), c.skip);
        EXPECT_EQ (content->getLaterButton ().getBounds (), c.later);
        EXPECT_EQ (content->getDownloadButton ().getBounds (), c.download);
        // The notes keep their size whatever the scale.
        EXPECT_EQ (content->getNotesEditor ().getFont ().getHeight (), 12.5f);
        // Each case opens a dialog of its own, so the last one is closed before theDialog is asked
        // again.
        closeDialogsSilently ();
    }
}

// A blank line parts the version line from the notes; without notes the text ends after the
// version line, with no empty lines behind it.
TEST_F (UpdateOutcomeGui, TheTextIsTheVersionLineThenTheNotesWhenThereAreAny)
{
    const struct
    {
        const char* notes;
        const char* text;
    } cases[] = {
        {"", "Current version 2.5.0, latest version 2.6.0"},
        {"- faster\n- fewer clicks", "Current version 2.5.0, latest version 2.6.0\n\n- faster\n- fewer clicks"}};
    for (const auto& c : cases)
    {
        auto* content = showRelease ({"2.6.0", c.notes, kInstaller});
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getNotesEditor ().getText (), c.text);
        EXPECT_TRUE (content->getNotesEditor ().isReadOnly ());
        closeDialogsSilently ();
    }
}

// The release is offered as " v2.6.0 ", yet it is stored as 2.6.0, without the spaces and the
// leading v, and is then found under that bare form.
TEST_F (UpdateOutcomeGui, SkipStoresTheBareVersionAndLaterOrEscapeStoreNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (UpdateAvailableContent&)> answer;
        bool skipped;
    };
    // Skip has to come last: the preferences file is not deleted between the cases, and the first
    // two expect that it does not exist.
    const Case cases[] = {
        {"Later", [] (UpdateAvailableContent& c) { click (c.getLaterButton ()); }, false},
        {"Escape",
         [] (UpdateAvailableContent&) { pressKey (*theDialog (), juce::KeyPress (juce::KeyPress::escapeKey)); }, false},
        {"Skip This Version", [] (UpdateAvailableContent& c) { click (c.getSkipButton ()); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* content = showRelease ({" v2.6.0 ", "", kInstaller});
        ASSERT_NE (content, nullptr);
        c.answer (*content);
        ASSERT_TRUE (noDialogLeft ());
        EXPECT_TRUE (session->desktop.links.isEmpty ());
        EXPECT_EQ (updatePrefsFile ().existsAsFile (), c.skipped);
        EXPECT_EQ ((*session)->isVersionSkipped ("2.6.0"), c.skipped);
    }
    EXPECT_EQ (updatePrefsFile ().loadFileAsString (), "{\"skippedVersion\": \"2.6.0\"}");
}

// Calls openDownloadPage directly for the choice of address, then goes through the dialog's button
// once. The address is trimmed before it is judged, and whatever is refused leads to the product
// page, so the user still gets somewhere.
TEST_F (UpdateOutcomeGui, DownloadOpensOnlyATrustedLinkElseTheProductPage)
{
    const juce::String productPage ("https://maker.tld/qb");
    const struct
    {
        const char* name;
        // The third address only begins with the maker's domain; its host ends in another one, so
        // comparing the start of the text would not be enough.
        juce::String url;
        juce::String opened;
    } cases[] = {
        {"trusted, with spaces around", "  " + kInstaller + "\n", kInstaller},
        {"white space only", " \t ", productPage},
        {"another domain", "https://maker.tld.evil.example/qb.exe", productPage},
        {"not https", "http://dl.maker.tld/qb.exe", productPage},
        {"a local file", "file:///etc/passwd", productPage},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        session->desktop.links.clear ();
        openDownloadPage ({"2.6.0", "", c.url}, anchor.get (), **session, kAirport, 1.0f);
        EXPECT_EQ (session->desktop.links, juce::StringArray (c.opened));
        EXPECT_TRUE (openDialogs ().empty ());
    }

    // Through the dialog's button, and with a launcher that fails.
    session->desktop.links.clear ();
    session->desktop.opens = false;
    click (showRelease ({"2.6.0", "", kInstaller})->getDownloadButton ());
    // The click replaces the update dialog with a message, which may take a few turns of the
    // message loop.
    ASSERT_TRUE (pump ([this] { return contentOf<MessageContent> (theDialog ()) != nullptr; }));
    // The installer's address was tried first; the message then names the releases page, not the
    // address that failed.
    EXPECT_EQ (session->desktop.links, juce::StringArray (kInstaller));
    EXPECT_EQ (messageShown (), "Cannot open browser. Please visit manually:\n" + juce::String (kReleasesPageUrl));
    // Choosing the download does not mark the version as skipped.
    EXPECT_FALSE (updatePrefsFile ().existsAsFile ());
}

TEST_F (UpdateOutcomeGui, AManualCheckShowsItsOutcomeOverTheAnchor)
{
    struct Case
    {
        const char* name;
        // Prepares what the check will meet. The last case replaces the session with one that has
        // no service to reach, so a case added after it would inherit that session.
        std::function<void ()> serve;
        bool dialog;
        juce::String message;
    };
    const Case cases[] = {
        {"newer release", [this] { server.answer (kLatestEndpoint, 200, release ("2.6.0")); }, true, {}},
        {"same release", [this] { server.answer (kLatestEndpoint, 200, release ("2.5.0")); }, false,
         "You are on the latest version (2.5.0)."},
        {"no service", [this] { session = std::make_unique<ProcessorSession> (servicesNowhere ()); }, false,
         "Cannot reach update server. Please try again later or visit:\n" + juce::String (kReleasesPageUrl)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.serve ();
        int finished = 0;
        // With no handler for the release, the check shows the update dialog itself.
        checkForUpdatesInteractive (anchor.get (), **session, kAirport, 1.0f, nullptr, [&] { ++finished; });
        ASSERT_TRUE (pump ([&] { return finished > 0; }));
        // The callback must come exactly once, whatever the outcome.
        EXPECT_EQ (finished, 1);
        ASSERT_NE (theDialog (), nullptr);
        EXPECT_TRUE (theDialog ()->wasOpenedOver (*anchor));
        if (c.dialog)
        {
            auto* content = contentOf<UpdateAvailableContent> (theDialog ());
            ASSERT_NE (content, nullptr);
            // The service sent "- faster" and the dialog shows a bullet. A release handed straight
            // to the dialog keeps its hyphen, so the change is made on the way through the check.
            EXPECT_EQ (content->getNotesEditor ().getText (),
                       "Current version 2.5.0, latest version 2.6.0\n\n" + juce::String::fromUTF8 ("• faster"));
        }
        else
            EXPECT_EQ (messageShown (), c.message);
        closeDialogsSilently ();
    }
}

// With a handler the release goes to it in place of the dialog, and the finished callback still
// runs. The second half delivers an outcome by hand, to fix the moment at which the anchor goes
// away.
TEST_F (UpdateOutcomeGui, AnOwnHandlerTakesTheReleaseAndAGoneAnchorDropsTheOutcome)
{
    server.answer (kLatestEndpoint, 200, release ("2.6.0"));
    std::vector<UpdateInfo> offered;
    int finished = 0;
    checkForUpdatesInteractive (
        anchor.get (), **session, kAirport, 1.0f, [&] (const UpdateInfo& info) { offered.push_back (info); },
        [&] { ++finished; });
    ASSERT_TRUE (pump ([&] { return finished > 0; }));
    ASSERT_EQ (offered.size (), 1u);
    EXPECT_EQ (offered[0].version, "2.6.0");
    EXPECT_TRUE (openDialogs ().empty ());

    // The outcome arrives after the window it was meant for closed: nothing is shown, nothing called.
    UpdateCheckCaptures captures;
    captures.anchor = anchor.get ();
    captures.session = session->processor.get ();
    // Shares the counter with the check above, so a callback made for the lost anchor would raise
    // it to 2.
    captures.onFinished = [&] { ++finished; };
    auto deliver = postUpdateCheckOutcome (captures);
    // The anchor must go after the captures are handed over and before the result is delivered;
    // that order is the situation under test.
    anchor.reset ();
    deliver (UpdateCheckResult{true, true, {"2.6.0", "", kInstaller}});
    // Posted after the outcome, so it runs after it.
    bool drained = false;
    juce::MessageManager::callAsync ([&] { drained = true; });
    ASSERT_TRUE (pump ([&] { return drained; }));
    EXPECT_TRUE (openDialogs ().empty ());
    EXPECT_EQ (finished, 1);
}
