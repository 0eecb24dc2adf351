/*
 * Runs release checks against a local HTTP server, some directly on the test thread, others
 * through an UpdateChecker whose worker hands its result to the message thread. The fixture points
 * both service hosts at that server and tells from running breadcrumb counts how many workers a
 * test started and how many have ended. Tests that cancel, supersede or destroy a checker first
 * wait until its request has reached the server, then run the message loop so that a wrong
 * delivery would show. Others compare the lines the diagnostic log gained. The last tests cover
 * the stored skipped version and the endpoint list.
 */
#include "processor/services/UpdateChecker.h"

#include "common/DiagnosticLog.h"
#include "common/MessageLoop.h"
#include "processor/services/BreadcrumbCount.h"
#include "processor/services/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr const char* kRunningVersion = "2.5.0";
const juce::String kEndpoint1 = "/v1/release/latest";
const juce::String kEndpoint2 = "/release-latest.json";
const juce::String kEndpoint3 = "/wp-json/quillbeat/v1/release/latest";

// With no URL the record is still a valid release, but one without a Windows download. The values
// are pasted in unescaped, so they must not hold quotes or raw line breaks.
juce::String release (const juce::String& version, const juce::String& windowsUrl = {})
{
    return "{\"version\": \"" + version + "\", \"download_url_win\": \"" + windowsUrl +
           "\", \"user_release_notes\": \"- faster\"}";
}

// Lines the diagnostic log gained since the fixture began, without their time stamps.
class LogSince
{
public:
    // Stores how many lines exist now, which is also the index of the first new one. This holds
    // only while the log grows at its end and drops no earlier lines.
    LogSince () : start (lines ().size ()) {}

    juce::StringArray added () const
    {
        juce::StringArray result;
        const auto all = lines ();
        // Cuts after the first "] ", the end of the time stamp: "[2030-01-01 00:00:00] [update] Up
        // to date" becomes "[update] Up to date", with the category kept.
        for (int i = start; i < all.size (); ++i)
            result.add (all[i].fromFirstOccurrenceOf ("] ", false, false));
        return result;
    }

private:
    static juce::StringArray lines () { return juce::StringArray::fromLines (DiagnosticLog::instance ().joined ()); }
    int start;
};

// Breadcrumb counts go on growing from test to test, so begun and ended workers are measured
// against baselines taken before the test starts a check.
class UpdateCheckerTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        ASSERT_TRUE (server.isRunning ());
        // The local server speaks plain HTTP, so the scheme changes along with the hosts. The
        // maker domain stays a different name, which keeps the trust test for download links
        // independent of where the record came from.
        settings.scheme = "http";
        settings.makerDomain = "maker.tld";
        settings.releaseServiceHost = server.hostAndPort ();
        settings.webSiteHost = server.hostAndPort ();
        // A skipped version left on disk would otherwise carry over into this test.
        updatePrefsFile ().deleteFile ();
        threadsBefore = countBreadcrumbs ("update-thread-begin");
    }

    // No worker outlives its test.
    void TearDown () override
    {
        const int started = countBreadcrumbs ("update-thread-begin") - threadsBefore;
        // Waits up to ten seconds for as many exits as this test had begins. Without it a late
        // worker could write log lines and breadcrumbs into the next test and upset its baselines.
        EXPECT_TRUE (waitForBreadcrumbs ("update-thread-exit", exitsBefore + started, 10000));
        updatePrefsFile ().deleteFile ();
    }

    juce::String url (const juce::String& path) const { return server.baseUrl () + path; }

    UpdateCheckResult checkNow (bool tryAllEndpoints)
    {
        // The request runs on the calling thread, so the result and its log lines are complete on
        // return and neither a worker nor the message loop is involved.
        CancellableHttp http;
        return checkLatestRelease (kRunningVersion, http, tryAllEndpoints, settings);
    }

    // Waits for the server to have received n requests.
    bool waitForHits (int n)
    {
        for (int i = 0; i < 1000 && server.hits ().size () < n; ++i)
            juce::Thread::sleep (5);
        return server.hits ().size () >= n;
    }

    // Runs the message loop until every started worker has ended, then a little longer so a
    // stray delivery would show.
    void settle ()
    {
        const int started = countBreadcrumbs ("update-thread-begin") - threadsBefore;
        // Messages must be dispatched while waiting, because results reach their callbacks through
        // this thread's message loop. A plain sleep would leave a wrong delivery queued and
        // unseen.
        dispatchMessagesUntil ([&] { return countBreadcrumbs ("update-thread-exit") >= exitsBefore + started; });
        const auto until = juce::Time::getMillisecondCounter () + 100;
        dispatchMessagesUntil ([&] { return juce::Time::getMillisecondCounter () > until; });
    }

    LocalHttpServer server;
    ServiceSettings settings;
    LogSince log;
    // Stands for the life of the callback's owner. It is shared with the checker, so it can still
    // be read after the owner is gone; storing false forbids delivery.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    int threadsBefore = 0;
    // Set when the fixture is constructed, thus before SetUp and before any worker of this test.
    int exitsBefore = countBreadcrumbs ("update-thread-exit");
};
} // namespace

TEST_F (UpdateCheckerTest, AnAutomaticCheckAsksTheFirstEndpointOnly)
{
    // The later endpoints hold a newer release, so asking either of them would change the result
    // as well as the list of paths.
    server.answer (kEndpoint1, 404, "<h1>Not Found</h1>");
    server.answer (kEndpoint2, 200, release ("2.6.0"));
    server.answer (kEndpoint3, 200, release ("2.6.0"));

    const auto result = checkNow (false);
    // Reachable means that a release was read, not that a server answered: the 404 is an answer
    // and still counts as unreachable.
    EXPECT_FALSE (result.reachable);
    EXPECT_FALSE (result.updateAvailable);
    EXPECT_TRUE (result.info.version.isEmpty ());
    EXPECT_EQ (server.hitPaths (), juce::StringArray{kEndpoint1});
    EXPECT_EQ (log.added (),
               juce::StringArray ("[update] Update check HTTP 404 (" + url (kEndpoint1) + "): <h1>Not Found</h1>",
                                  "[update] Update check: no releases in response"));
}

TEST_F (UpdateCheckerTest, EachFaultOfAnAnswerIsLoggedOnceForWhatItIs)
{
    // Well-formed JSON apart from its depth of 60,000 arrays, which a parser that recurses per
    // level could pay for with its stack.
    const auto deep = juce::String::repeatedString ("[", 60'000) + juce::String::repeatedString ("]", 60'000);
    const juce::String notJson = "[update] Update check parse error: the text is not JSON, nests too deep or holds a "
                                 "number out of range";
    const juce::String none = "[update] Update check: no releases in response";
    const auto failed = [this] (const juce::String& what)
    { return "[update] Update check failed: " + what + " (" + url (kEndpoint1) + ")"; };
    struct Case
    {
        const char* name;
        juce::var route;
        juce::StringArray lines;
    };
    // A depth count that knew only double quotes would take the brackets between the two
    // single-quoted strings for the inside of one string and miss them. The record over the cap
    // has 10 times 200,000 bytes, about twice the 1,048,576 allowed. The huge version is no fault
    // of the answer: it ranks as newer than 2.5.0, so its single line concerns the missing
    // installer and no "no releases" line follows.
    const Case cases[] = {
        {"nested too deep", jsonObject ({{"body", "{\"version\": \"2.6.0\", \"x\": " + deep + "}"}}), {notJson, none}},
        {"nesting hidden between single-quoted strings",
         jsonObject ({{"body", "{\"version\": \"2.6.0\", \"a\": ['\"', " + deep + ", '\"']}"}}),
         {notJson, none}},
        {"an error page cut inside a UTF-8 sequence",
         jsonObject ({{"status", 500}, {"bodyHex", "6f6f707320f0"}}),
         {"[update] Update check HTTP 500 (" + url (kEndpoint1) + "): oops " + juce::String::charToString (0xfffd),
          none}},
        {"a record longer than the cap",
         jsonObject ({{"body", "          "}, {"repeat", 200'000}}),
         {failed ("answer longer than 1048576 bytes"), none}},
        {"a redirect to plain http",
         jsonObject ({{"status", 302}, {"headers", jsonObject ({{"Location", url ("/elsewhere")}})}}),
         {failed ("redirect to a non-https address refused (" + url ("/elsewhere") + ")"), none}},
        {"an answer dripping without end",
         jsonObject ({{"mode", "drip"}}),
         {failed ("no complete answer within 5000 ms"), none}},
        {"a version beyond every integer",
         jsonObject ({{"body", release ("99999999999999999999999.1")}}),
         {"[update] Server has v99999999999999999999999.1 but no Windows installer; not prompting"}},
    };
    for (const auto& c : cases)
    {
        // A new start point per case keeps the lines of earlier cases out of the comparison.
        LogSince caseLog;
        server.setRoute (kEndpoint1, c.route);
        checkNow (false);
        EXPECT_EQ (caseLog.added ().joinIntoString ("\n"), c.lines.joinIntoString ("\n")) << c.name;
    }
}

TEST_F (UpdateCheckerTest, AManualCheckGoesOnUntilAnEndpointYieldsARelease)
{
    // An array is valid JSON but no release, the second answer breaks off and fails to parse, and
    // the third is good. The first two must not end a manual check.
    server.answer (kEndpoint1, 200, "[{\"version\": \"2.6.0\"}]");
    server.answer (kEndpoint2, 200, "{\"version\": ");
    server.answer (kEndpoint3, 200, release ("2.6.0", "https://dl.maker.tld/quillbeat-2.6.0-win-setup.exe"));

    const auto result = checkNow (true);
    EXPECT_TRUE (result.reachable);
    EXPECT_TRUE (result.updateAvailable);
    EXPECT_EQ (result.info.version, "2.6.0");
    EXPECT_EQ (result.info.notes, juce::String::charToString (0x2022) + " faster");
    EXPECT_EQ (server.hitPaths (), juce::StringArray (kEndpoint1, kEndpoint2, kEndpoint3));

    const auto lines = log.added ();
    // Two lines for three answers: the array leaves none of its own, the broken text leaves a
    // parse error, and "no releases" is absent because one was found in the end.
    ASSERT_EQ (lines.size (), 2) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("[update] Update check parse error: ")) << lines[0];
    EXPECT_EQ (lines[1], "[update] Update available: 2.6.0");

    for (const auto& hit : server.hits ())
    {
        EXPECT_EQ (hit["method"].toString (), "GET");
        EXPECT_EQ (hit["headers"]["Accept"].toString (), "application/json");
        EXPECT_EQ (hit["headers"]["User-Agent"].toString (), "Quillbeat-Update/1");
    }
}

TEST_F (UpdateCheckerTest, AManualCheckStopsAtTheFirstRelease)
{
    // This is the running version, so no update results, yet it is a release and that is enough to
    // stop the search.
    server.answer (kEndpoint1, 200, release ("2.5.0"));
    const auto result = checkNow (true);
    EXPECT_TRUE (result.reachable);
    EXPECT_EQ (server.hitPaths (), juce::StringArray{kEndpoint1});
}

TEST_F (UpdateCheckerTest, ReleasesAgainstTheRunningVersion)
{
    struct Case
    {
        const char* name;
        juce::String body;
        bool available;
        juce::String downloadUrl;
        juce::StringArray lines;
    };
    // Built from the same settings as the check, so the expectation follows the maker domain set
    // in SetUp.
    const auto productPage = productPageUrl (settings);
    // Version and link are judged apart. An older or equal release is up to date whatever its
    // link, and the equal one still gets the product page. A newer one prompts only if it names a
    // Windows installer, and an untrusted address then costs the link but not the prompt. With
    // just a mac package, 2.10 is newer than 2.5.0 and still not offered.
    const Case cases[] = {
        {"same version with a v",
         release ("v2.5.0", "https://dl.maker.tld/quillbeat-win-setup.exe"),
         false,
         productPage,
         {"[update] Up to date (2.5.0, latest 2.5.0)"}},
        {"older", release ("2.4.9"), false, "", {"[update] Up to date (2.5.0, latest 2.4.9)"}},
        // This platform offers the product page, never a Windows installer.
        {"newer with a trusted installer",
         release ("2.6.0", "https://dl.maker.tld/quillbeat-win-setup.exe"),
         true,
         productPage,
         {"[update] Update available: 2.6.0"}},
        {"newer with an untrusted installer",
         release ("2.6.0", "https://maker.tld@evil.example/quillbeat-win-setup.exe"),
         true,
         productPage,
         {"[update] Update available: 2.6.0"}},
        {"newer without a windows download",
         release ("2.10", "https://dl.maker.tld/quillbeat-mac.pkg"),
         false,
         "",
         {"[update] Server has v2.10 but no Windows installer; not prompting"}},
    };
    for (const auto& c : cases)
    {
        LogSince caseLog;
        server.answer (kEndpoint1, 200, c.body);
        const auto result = checkNow (false);
        EXPECT_TRUE (result.reachable) << c.name;
        EXPECT_EQ (result.updateAvailable, c.available) << c.name;
        EXPECT_EQ (result.info.downloadUrl, c.downloadUrl) << c.name;
        EXPECT_EQ (caseLog.added (), c.lines) << c.name;
    }
}

TEST_F (UpdateCheckerTest, ServerTextInTheLogIsCutAndEscaped)
{
    const auto page = "<html>\n" + juce::String::repeatedString ("secret\r\n", 500) + "</html>";
    server.answer (kEndpoint1, 500, page);
    checkNow (false);

    const auto lines = log.added ();
    ASSERT_EQ (lines.size (), 2) << lines.joinIntoString ("\n");
    const auto prefix = "[update] Update check HTTP 500 (" + url (kEndpoint1) + "): ";
    ASSERT_TRUE (lines[0].startsWith (prefix)) << lines[0];
    // Of the first 200 characters, 7 are the html line and 193 hold 24 whole "secret" lines and
    // one letter more. That makes 1 + 48 line-end characters, each written as two, so the text is
    // 249 characters long and 252 with the dots.
    const auto text = lines[0].substring (prefix.length ());
    EXPECT_TRUE (text.startsWith ("<html>\\nsecret\\r\\nsecret")) << text;
    EXPECT_TRUE (text.endsWith ("...")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // 200 characters of the page, each line end written as two.
    EXPECT_LT (text.length (), 300);

    // A version with a line break cannot forge a log line either.
    LogSince versionLog;
    // The doubled backslash puts a JSON escape into the body, so the parser produces a version
    // with a real line break in it. Unescaped in the log, the rest would look like an entry of its
    // own.
    server.answer (kEndpoint1, 200, "{\"version\": \"2.6\\n[2030-01-01 00:00:00] [app] forged\"}");
    checkNow (false);
    for (const auto& line : versionLog.added ())
        EXPECT_FALSE (line.contains ("\n")) << line;
    // The record leaves exactly one line; a second one would mean the break got through.
    EXPECT_EQ (versionLog.added ().size (), 1);
}

TEST_F (UpdateCheckerTest, ACheckDeliversOnceOnTheMessageThread)
{
    server.answer (kEndpoint1, 200, release ("2.6.0", "https://dl.maker.tld/quillbeat-win-setup.exe"));
    // The callbacks in these tests capture locals by reference, so the test must not return while
    // a delivery is still possible.
    UpdateChecker checker (settings);
    int calls = 0;
    UpdateCheckResult received;
    checker.check (
        kRunningVersion,
        [&] (UpdateCheckResult result)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance ()->isThisTheMessageThread ());
            received = result;
            ++calls;
        },
        alive, false);

    ASSERT_TRUE (dispatchMessagesUntil ([&] { return calls > 0; }));
    // Waiting for the first call alone would miss a second delivery, so the loop runs on until the
    // worker has ended.
    settle ();
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (received.reachable);
    EXPECT_TRUE (received.updateAvailable);
    EXPECT_EQ (received.info.version, "2.6.0");
    for (const auto* tag :
         {"update-thread-begin", "update-thread-after-http", "update-thread-end", "update-thread-exit"})
        EXPECT_GE (countBreadcrumbs (tag), 1) << tag;
}

TEST_F (UpdateCheckerTest, OnlyTheLatestOfTwoOverlappingChecksDelivers)
{
    // A silent route takes the request and sends no answer, which keeps the first check busy until
    // it is superseded.
    server.setRoute (kEndpoint1, jsonObject ({{"mode", "silent"}}));
    UpdateChecker checker (settings);
    int firstCalls = 0, secondCalls = 0;
    checker.check (
        kRunningVersion, [&] (UpdateCheckResult) { ++firstCalls; }, alive, false);
    // Without this wait the route could change before the first request arrives, and that request
    // would then get the good answer.
    ASSERT_TRUE (waitForHits (1));

    server.answer (kEndpoint1, 200, release ("2.6.0", "https://dl.maker.tld/quillbeat-win-setup.exe"));
    const auto start = std::chrono::steady_clock::now ();
    // An unreachable result adds 100 instead of 1, so the later comparison with 1 checks the
    // number of calls and their content together.
    checker.check (
        kRunningVersion, [&] (UpdateCheckResult result) { secondCalls += result.reachable ? 1 : 100; }, alive, false);
    // The superseded request is cancelled, not waited for (its time-out is two seconds).
    EXPECT_LT (std::chrono::steady_clock::now () - start, std::chrono::milliseconds (100));

    ASSERT_TRUE (dispatchMessagesUntil ([&] { return secondCalls > 0; }));
    settle ();
    EXPECT_EQ (firstCalls, 0);
    EXPECT_EQ (secondCalls, 1);
    // The cancelled request is logged as a lost connection, even though its callback is dropped.
    EXPECT_TRUE (log.added ().contains ("[update] Update check failed: no connection (" + url (kEndpoint1) + ")"));
}

TEST_F (UpdateCheckerTest, CancelWhileFetchingDropsTheResult)
{
    server.setRoute (kEndpoint1, jsonObject ({{"mode", "silent"}}));
    UpdateChecker checker (settings);
    int calls = 0;
    // This is a manual check, which would normally go on to the other endpoints after a failure.
    checker.check (
        kRunningVersion, [&] (UpdateCheckResult) { ++calls; }, alive, true);
    ASSERT_TRUE (waitForHits (1));

    checker.cancel ();
    // The worker runs on after cancel, so its end must be awaited before the calls, the paths and
    // the log are compared.
    settle ();
    EXPECT_EQ (calls, 0);
    // Cancelled before any release: endpoints 2 and 3 are never asked.
    EXPECT_EQ (server.hitPaths (), juce::StringArray{kEndpoint1});
    // Cancelling silences the callback, not the log: the worker still records the broken request
    // and the lack of a release.
    EXPECT_EQ (log.added (),
               juce::StringArray ("[update] Update check failed: no connection (" + url (kEndpoint1) + ")",
                                  "[update] Update check: no releases in response"));
}

TEST_F (UpdateCheckerTest, NoDeliveryOnceTheOwnerIsGone)
{
    server.answer (kEndpoint1, 200, release ("2.6.0"));
    UpdateChecker checker (settings);
    int calls = 0;
    checker.check (
        kRunningVersion, [&] (UpdateCheckResult) { ++calls; }, alive, false);

    // The result is queued for the message thread when the owner goes away.
    ASSERT_TRUE (waitForBreadcrumbs ("update-thread-end", countBreadcrumbs ("update-thread-end") + 1, 10000));
    // Cleared after the worker has finished, so only a look at the flag at delivery time can stop
    // the callback. No message may be dispatched on this thread before this line, or the callback
    // would already have run.
    alive->store (false);
    settle ();
    EXPECT_EQ (calls, 0);
}

TEST_F (UpdateCheckerTest, AnEmptyCallbackOrAliveFlagStartsNothingAndLeavesARunningCheckAlone)
{
    // The delay of 0.3 seconds keeps the first check running while the two incomplete calls below
    // are made.
    server.setRoute (kEndpoint1, jsonObject ({{"status", 200}, {"body", release ("2.6.0")}, {"delay", 0.3}}));
    UpdateChecker checker (settings);
    int calls = 0;
    checker.check (
        kRunningVersion, [&] (UpdateCheckResult) { ++calls; }, alive, false);
    ASSERT_TRUE (waitForHits (1));

    const int begins = countBreadcrumbs ("update-thread-begin");
    // A check normally supersedes the one before it, so the missing callback or flag must be
    // noticed before the running check is cancelled.
    checker.check (kRunningVersion, {}, alive, false);
    checker.check (
        kRunningVersion, [&] (UpdateCheckResult) { calls += 100; }, nullptr, false);
    EXPECT_EQ (countBreadcrumbs ("update-thread-begin"), begins);

    ASSERT_TRUE (dispatchMessagesUntil ([&] { return calls > 0; }));
    settle ();
    // One call shows that the first check survived; the call without a flag would have added 100.
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (server.hits ().size (), 1);
}

TEST_F (UpdateCheckerTest, ShutdownDuringASilentRequestReturnsAtOnceAndTheWorkerEnds)
{
    server.setRoute (kEndpoint1, jsonObject ({{"mode", "silent"}}));
    int calls = 0;
    // The optional lets the test destroy the checker at a chosen moment and time its destructor.
    std::optional<UpdateChecker> checker (std::in_place, settings);
    checker->check (
        kRunningVersion, [&] (UpdateCheckResult) { ++calls; }, alive, true);
    ASSERT_TRUE (waitForHits (1));

    // Read before the reset, because the worker may end at once and its exit would then already be
    // in the baseline.
    const int exits = countBreadcrumbs ("update-thread-exit");
    const auto start = std::chrono::steady_clock::now ();
    // The destructor must cancel the request without waiting for the worker, since it may run on
    // the message thread. The worker therefore outlives the checker for a moment, and the checks
    // below see it end by itself.
    checker.reset ();
    EXPECT_LT (std::chrono::steady_clock::now () - start, std::chrono::milliseconds (100));
    // Long before the two-second time-out of the request.
    EXPECT_TRUE (waitForBreadcrumbs ("update-thread-exit", exits + 1, 1000));
    settle ();
    EXPECT_EQ (calls, 0);
    // Although a manual check, it asks no further endpoint after the shutdown.
    EXPECT_EQ (server.hits ().size (), 1);
}

TEST_F (UpdateCheckerTest, TheSkippedVersionSurvivesARestart)
{
    {
        // The inner scope ends this checker before the next one is built, so the prefs file is all
        // that links the two.
        UpdateChecker checker (settings);
        EXPECT_FALSE (checker.isVersionSkipped ("2.6.0"));
        checker.setSkippedVersion (" v2.6 ");
    }
    // The version is normalised before it is written: " v2.6 " is stored as 2.6.
    EXPECT_EQ (updatePrefsFile ().loadFileAsString (), "{\"skippedVersion\": \"2.6\"}");
    EXPECT_EQ (updatePrefsFile ().getSiblingFile ("user-prefs.json").getParentDirectory (),
               updatePrefsFile ().getParentDirectory ());

    UpdateChecker restarted (settings);
    // The match is by version value rather than by text, so 2.6.0 counts as the stored 2.6. An
    // empty version does not match.
    for (const auto* same : {"2.6", "2.6.0", "v2.6", "V2.6.0"})
        EXPECT_TRUE (restarted.isVersionSkipped (same)) << same;
    for (const auto* other : {"2.6.1", "2.7", ""})
        EXPECT_FALSE (restarted.isVersionSkipped (other)) << other;
}

TEST_F (UpdateCheckerTest, AnUnusablePrefsFileSkipsNothing)
{
    const std::pair<const char*, const char*> cases[] = {
        {"invalid json", "{\"skippedVersion\": "},
        {"no skipped version", "{\"other\": \"2.6\"}"},
        {"not an object", "[\"2.6\"]"},
        {"empty skipped version", "{\"skippedVersion\": \"\"}"},
    };
    for (const auto& [name, text] : cases)
    {
        // SetUp deletes the prefs file and its folder may not exist yet, in which case the write
        // below would fail.
        updatePrefsFile ().getParentDirectory ().createDirectory ();
        ASSERT_TRUE (updatePrefsFile ().replaceWithText (text));
        // A new checker per case makes sure that this case's file is the one read.
        UpdateChecker checker (settings);
        EXPECT_FALSE (checker.isVersionSkipped ("2.6")) << name;
        // Compared as versions, two empty strings would be equal, so an empty stored value has to
        // mean that nothing is skipped.
        EXPECT_FALSE (checker.isVersionSkipped ("")) << name;
    }

    // The version stands before the nested part and is well formed by itself. The expected false
    // shows that a file which cannot be parsed as a whole is ignored as a whole.
    ASSERT_TRUE (updatePrefsFile ().replaceWithText (
        "{\"skippedVersion\": \"2.6\", \"x\": " + juce::String::repeatedString ("[", 60'000) +
        juce::String::repeatedString ("]", 60'000) + "}"));
    EXPECT_FALSE (UpdateChecker (settings).isVersionSkipped ("2.6")) << "nested too deep to parse";
    // Here the brackets stand between two strings that each hold a double quote, as in the server
    // answers above, so the depth limit must also respect single quotes for this file.
    ASSERT_TRUE (updatePrefsFile ().replaceWithText ("{\"skippedVersion\": \"2.6\", \"a\": ['\"', " +
                                                     juce::String::repeatedString ("[", 60'000) +
                                                     juce::String::repeatedString ("]", 60'000) + ", '\"']}"));
    EXPECT_FALSE (UpdateChecker (settings).isVersionSkipped ("2.6")) << "nesting between single-quoted strings";

    updatePrefsFile ().deleteFile ();
    // A folder under the file's name exists but cannot be read as text, which must act like a
    // missing file.
    updatePrefsFile ().createDirectory ();
    UpdateChecker folderInItsPlace (settings);
    EXPECT_FALSE (folderInItsPlace.isVersionSkipped ("2.6"));
    // Removes the folder so that later tests can write a file under this name again.
    updatePrefsFile ().deleteRecursively ();
}

TEST (ReleaseEndpoints, ProductHostsOverHttpsInOrder)
{
    // Uses the built-in settings rather than the fixture's and only builds the addresses, so no
    // request leaves the machine.
    const ServiceSettings product;
    const auto urls = releaseEndpointUrls (product);
    ASSERT_EQ (urls.size (), 3);
    EXPECT_EQ (urls[0], "https://" + product.releaseServiceHost + "/v1/release/latest");
    EXPECT_EQ (urls[1], "https://" + product.releaseServiceHost + "/release-latest.json");
    EXPECT_EQ (urls[2], "https://" + product.webSiteHost + "/wp-json/quillbeat/v1/release/latest");
    // The leading dot demands a true subdomain of the maker domain; a host that merely ends in the
    // same letters would fail.
    for (const auto& host : {product.releaseServiceHost, product.webSiteHost})
        EXPECT_TRUE (host.endsWith ("." + product.makerDomain)) << host;
}
