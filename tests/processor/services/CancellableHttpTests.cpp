/*
 * Drives CancellableHttp against a local HTTP server whose routes set the status, body, delay or a
 * stalling mode. The tests read both sides: the HttpResponse the caller gets, and the hits the
 * server recorded, which show whether a request was sent at all. They cover body trimming and
 * capping, failures, redirects, the time-out, cancelling from another thread and refusing a second
 * concurrent request. Breadcrumb counts show that refused requests are logged too.
 */
#include "processor/services/CancellableHttp.h"

#include "processor/services/BreadcrumbCount.h"
#include "processor/services/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
constexpr const char* kUpdateHeaders = "Accept: application/json\r\nUser-Agent: Quillbeat-Update/1\r\n";

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
}

class CancellableHttpTest : public ::testing::Test
{
protected:
    void SetUp () override { ASSERT_TRUE (server.isRunning ()); }

    HttpResponse get (const juce::String& path, const juce::String& headers = kUpdateHeaders)
    {
        return http->request (server.baseUrl () + path, "GET", {}, headers);
    }

    // Waits until the server has received n requests.
    bool waitForHits (int n)
    {
        // Polls up to 1000 times with 5 ms sleeps, so it gives up after roughly 5 seconds. The
        // count is read once more at the end to include a hit that came during the last sleep.
        for (int i = 0; i < 1000 && server.hits ().size () < n; ++i)
            juce::Thread::sleep (5);
        return server.hits ().size () >= n;
    }

    // Declared before http, so the server is still there when the fixture's own hold on the client
    // is released.
    LocalHttpServer server;
    // Shared ownership lets a test swap in a fresh client or give another thread its own hold on
    // this one.
    std::shared_ptr<CancellableHttp> http = std::make_shared<CancellableHttp> ();
};
} // namespace

TEST_F (CancellableHttpTest, AnswersAreOkWhateverTheirStatusAndTheBodyIsTrimmedAndCapped)
{
    struct Case
    {
        const char* name;
        int status;
        juce::String body;
        int repeat;
        // When empty, the body's text is not compared and expectedLength alone decides, which
        // spares the capped cases a huge literal.
        juce::String expectedBody;
        int expectedLength;
    };
    const juce::String padded = " \r\n\t {\"version\": \"2.6.0\"} \n\n ";
    // In the last case 500000 copies of "abc " make 2000000 characters. The cut falls right after
    // a space, which is then trimmed, giving one less than the cap. That result relies on the cap
    // being a multiple of 4 and below 2000000.
    const Case cases[] = {
        {"not found keeps its page", 404, "  <h1>Not Found</h1>\n", 1, "<h1>Not Found</h1>", 18},
        {"server error", 503, "down for maintenance", 1, "down for maintenance", 20},
        {"padded white space trimmed", 200, padded, 1, "{\"version\": \"2.6.0\"}", 20},
        {"empty body", 204, "", 1, "", 0},
        {"two million bytes cut to the cap", 200, "x", 2000000, {}, (int)CancellableHttp::kMaxBodyBytes},
        {"cut text ending in white space trimmed", 200, "abc ", 500000, {}, (int)CancellableHttp::kMaxBodyBytes - 1},
    };
    for (const auto& c : cases)
    {
        server.setRoute ("/answer", jsonObject ({{"status", c.status}, {"body", c.body}, {"repeat", c.repeat}}));
        // A new client for each case, so none depends on what the one before left behind.
        http = std::make_shared<CancellableHttp> ();
        const auto response = get ("/answer");
        EXPECT_TRUE (response.ok) << c.name;
        EXPECT_EQ (response.statusCode, c.status) << c.name;
        EXPECT_EQ (response.body.length (), c.expectedLength) << c.name;
        if (c.expectedBody.isNotEmpty ())
        {
            EXPECT_EQ (response.body, c.expectedBody) << c.name;
        }
    }
}

TEST_F (CancellableHttpTest, SendsTheVerbTheBodyTheHeadersAndTheQuery)
{
    server.answer ("/echo", 200, "{}");
    ASSERT_TRUE (get ("/echo?channel=beta&x=1").ok);
    // The body is four characters but five bytes in UTF-8, so a length counted in characters would
    // lose its last byte.
    ASSERT_TRUE (
        http->request (server.baseUrl () + "/echo", "POST", juce::String::fromUTF8 ("caf\xc3\xa9"), "X-Probe: 1\r\n")
            .ok);
    ASSERT_TRUE (http->request (server.baseUrl () + "/echo", "GET", {}, {}).ok);

    // Hits are in the order of the requests, which ran one after another, so the indexes below
    // match the three calls above.
    const auto hits = server.hits ();
    ASSERT_EQ (hits.size (), 3);
    EXPECT_EQ (hits[0]["method"].toString (), "GET");
    EXPECT_EQ (hits[0]["path"].toString (), "/echo?channel=beta&x=1");
    EXPECT_EQ (hits[0]["headers"]["Accept"].toString (), "application/json");
    EXPECT_EQ (hits[0]["headers"]["User-Agent"].toString (), "Quillbeat-Update/1");
    EXPECT_EQ (hits[0]["body"].toString (), "");

    EXPECT_EQ (hits[1]["method"].toString (), "POST");
    EXPECT_EQ (hits[1]["body"].toString (), juce::String::fromUTF8 ("caf\xc3\xa9"));
    EXPECT_EQ (hits[1]["headers"]["X-Probe"].toString (), "1");

    // No headers of the caller's: only the agent name and no Accept of the update check.
    EXPECT_EQ (hits[2]["headers"]["User-Agent"].toString (), "Quillbeat");
    EXPECT_NE (hits[2]["headers"]["Accept"].toString (), "application/json");
}

TEST_F (CancellableHttpTest, FailuresAreNotOk)
{
    const auto refused = http->request ("http://127.0.0.1:" + juce::String (closedLocalPort ()) + "/x", "GET", {}, {});
    EXPECT_FALSE (refused.ok);
    // Status 0 stands for no HTTP answer at all, unlike the 404 and 503 cases, which are ok and
    // keep their status.
    EXPECT_EQ (refused.statusCode, 0);

    const auto malformed = http->request ("not a url at all", "GET", {}, {});
    EXPECT_FALSE (malformed.ok);

    const auto otherScheme = http->request ("file:///etc/passwd", "GET", {}, {});
    EXPECT_FALSE (otherScheme.ok);
    // An empty body shows that nothing of the local file was handed back.
    EXPECT_TRUE (otherScheme.body.isEmpty ());
}

TEST_F (CancellableHttpTest, ARedirectToPlainHttpIsNotFollowed)
{
    server.answer ("/target", 200, "followed");
    server.setRoute ("/moved", jsonObject ({{"status", 302},
                                            {"body", ""},
                                            {"headers", jsonObject ({{"Location", server.baseUrl () + "/target"}})}}));
    const auto response = get ("/moved");
    // The 302 itself comes back as the answer. The list of hits below proves that the target was
    // never asked, which the response alone could not.
    EXPECT_EQ (response.statusCode, 302);
    EXPECT_NE (response.body, "followed");
    EXPECT_EQ (server.hitPaths (), juce::StringArray{"/moved"});
}

TEST_F (CancellableHttpTest, ASilentOrTricklingServerIsCutOffByTheTimeOut)
{
    for (const auto* mode : {"silent", "trickle"})
    {
        server.setRoute ("/slow", jsonObject ({{"mode", mode}}));
        http = std::make_shared<CancellableHttp> ();
        const auto start = std::chrono::steady_clock::now ();
        const auto response = get ("/slow");
        const double seconds = secondsSince (start);
        EXPECT_FALSE (response.ok) << mode;
        // A request cut off by the time-out hands back no partial text.
        EXPECT_TRUE (response.body.isEmpty ()) << mode;
        // The two-second time-out, not a hang and not an early give-up.
        EXPECT_GE (seconds, 1.5) << mode;
        EXPECT_LE (seconds, 5.0) << mode;
    }
}

TEST_F (CancellableHttpTest, CancelFromAnotherThreadReturnsAtOnceAndEndsTheRequest)
{
    server.setRoute ("/silent", jsonObject ({{"mode", "silent"}}));
    auto pending = std::async (std::launch::async, [this] { return get ("/silent"); });
    // The request must have reached the server before the cancel, or this would test the refusal
    // of a later request instead. If the assertion fails, the future's destructor still waits for
    // the request to end.
    ASSERT_TRUE (waitForHits (1));

    // Starts above the limit checked below, so the test cannot pass unless the thread has stored a
    // measured time.
    double cancelSeconds = 1.0;
    std::thread canceller (
        [http = http, &cancelSeconds]
        {
            const auto start = std::chrono::steady_clock::now ();
            http->cancel ();
            cancelSeconds = secondsSince (start);
        });
    canceller.join ();
    // Ten milliseconds leaves no room for cancel to wait until the request has ended; that end is
    // checked separately below.
    EXPECT_LT (cancelSeconds, 0.010);

    // Well before the two-second time-out would have ended it.
    ASSERT_EQ (pending.wait_for (std::chrono::milliseconds (1000)), std::future_status::ready);
    const auto response = pending.get ();
    EXPECT_FALSE (response.ok);
    EXPECT_TRUE (response.body.isEmpty ());
}

TEST_F (CancellableHttpTest, ACancelledObjectRefusesEveryLaterRequest)
{
    server.answer ("/ok", 200, "{}");
    http->cancel ();
    // A second cancel must be harmless and leave the object cancelled.
    http->cancel ();
    // The breadcrumb file may already hold lines from earlier requests, so the test compares
    // differences, not totals.
    const int begins = countBreadcrumbs ("http-request-begin");
    const int ends = countBreadcrumbs ("http-request-end");

    const auto response = get ("/ok");
    EXPECT_FALSE (response.ok);
    EXPECT_EQ (response.statusCode, 0);
    // The refusal comes before anything is sent, yet the request still leaves its begin and end
    // breadcrumbs.
    EXPECT_TRUE (server.hits ().isEmpty ());
    EXPECT_EQ (countBreadcrumbs ("http-request-begin"), begins + 1);
    EXPECT_EQ (countBreadcrumbs ("http-request-end"), ends + 1);
}

TEST_F (CancellableHttpTest, EveryRequestLeavesItsTwoBreadcrumbs)
{
    server.answer ("/ok", 200, "{}");
    const int begins = countBreadcrumbs ("http-request-begin");
    const int ends = countBreadcrumbs ("http-request-end");
    ASSERT_TRUE (get ("/ok").ok);
    // No route is set for this path. The request counts towards the breadcrumbs all the same,
    // hence two more of each below.
    EXPECT_FALSE (get ("/missing").statusCode == 200);
    EXPECT_EQ (countBreadcrumbs ("http-request-begin"), begins + 2);
    EXPECT_EQ (countBreadcrumbs ("http-request-end"), ends + 2);
}

TEST_F (CancellableHttpTest, ASecondConcurrentRequestIsRefusedAndTheFirstCompletes)
{
    // The half-second delay keeps the first request open while the second is tried, and stays well
    // under the two-second time-out.
    server.setRoute ("/slow", jsonObject ({{"status", 200}, {"body", "first"}, {"delay", 0.5}}));
    server.answer ("/fast", 200, "second");
    auto first = std::async (std::launch::async, [this] { return get ("/slow"); });
    // Makes sure the first request is the one in progress; without this wait the second could get
    // in before it.
    ASSERT_TRUE (waitForHits (1));

    const auto second = get ("/fast");
    EXPECT_FALSE (second.ok);
    EXPECT_EQ (second.statusCode, 0);

    const auto firstResponse = first.get ();
    EXPECT_TRUE (firstResponse.ok);
    EXPECT_EQ (firstResponse.body, "first");
    // The refused request never reached the server, and refusing it did not disturb the first.
    EXPECT_EQ (server.hitPaths (), juce::StringArray{"/slow"});
}
