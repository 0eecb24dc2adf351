#include "processor/services/CancellableHttp.h"

#include "common/ShutdownBreadcrumbs.h"
#include "common/Utf8Text.h"

#include <curl/curl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>

namespace quillbeat
{
namespace
{
constexpr const char* kAgentName = "Quillbeat";
// A stalled answer: less than this many bytes a second over kTimeoutMs. A release record is a few
// kilobytes, so only a server that trickles or stays silent falls below it.
constexpr long kLowSpeedBytesPerSecond = 64;
constexpr long kMaxRedirects = 5;
// How curl words a time-out of the low-speed limit, as opposed to one of the overall limit.
constexpr const char* kLowSpeedMessage = "too slow";
// Upper bound of one wait; cancel() wakes it at once.
constexpr int kPollMs = 1000;

void initialiseCurlOnce ()
{
    static const bool initialised = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
    juce::ignoreUnused (initialised);
}

// Writes "http-request-end" however the request is left.
struct RequestBreadcrumbs
{
    RequestBreadcrumbs () { appendShutdownBreadcrumb ("http-request-begin"); }
    ~RequestBreadcrumbs () { appendShutdownBreadcrumb ("http-request-end"); }
};

struct CurlHandles
{
    std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> easy{curl_easy_init (), &curl_easy_cleanup};
    std::unique_ptr<CURLM, decltype (&curl_multi_cleanup)> multi{curl_multi_init (), &curl_multi_cleanup};
    std::unique_ptr<curl_slist, decltype (&curl_slist_free_all)> headers{nullptr, &curl_slist_free_all};
    bool added = false;
    char errorText[CURL_ERROR_SIZE] = {}; // curl's words for the failure; lives as long as the handle

    ~CurlHandles ()
    {
        if (added)
            curl_multi_remove_handle (multi.get (), easy.get ());
    }
};
} // namespace

struct CancellableHttp::Transfer
{
    const std::atomic<bool>& cancelled;
    std::string body;
    bool capReached = false;
    std::string location; // of the last answer that named one, for a redirect that was refused

    static size_t header (char* data, size_t size, size_t count, void* user)
    {
        const size_t bytes = size * count;
        constexpr const char* kLocation = "location:";
        const auto nameLength = std::strlen (kLocation);
        if (bytes <= nameLength || ::strncasecmp (data, kLocation, nameLength) != 0)
            return bytes;
        const std::string_view value (data + nameLength, bytes - nameLength);
        const auto first = value.find_first_not_of (" \t");
        const auto last = value.find_last_not_of (" \t\r\n");
        static_cast<Transfer*> (user)->location =
            first == std::string_view::npos ? std::string () : std::string (value.substr (first, last - first + 1));
        return bytes;
    }

    static size_t write (char* data, size_t size, size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*> (user);
        const size_t bytes = size * count;
        const size_t room = kMaxBodyBytes - transfer.body.size ();
        transfer.body.append (data, std::min (bytes, room));
        if (bytes <= room)
            return bytes;
        // Returning less than was delivered stops the transfer; the rest is never read.
        transfer.capReached = true;
        return room;
    }

    static int progress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer*> (user)->cancelled.load () ? 1 : 0;
    }
};

CancellableHttp::CancellableHttp () : wakeFd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    initialiseCurlOnce ();
}

CancellableHttp::~CancellableHttp ()
{
    if (wakeFd >= 0)
        ::close (wakeFd);
}

void CancellableHttp::cancel ()
{
    if (cancelled.exchange (true) || wakeFd < 0)
        return;
    // Non-blocking; without the wake-up the request still sees the flag within kPollMs.
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
}

HttpResponse CancellableHttp::request (const juce::String& url, const juce::String& verb, const juce::String& body,
                                       const juce::String& headers)
{
    RequestBreadcrumbs breadcrumbs;
    if (cancelled.load ())
        return {};

    bool expected = false;
    if (!requesting.compare_exchange_strong (expected, true))
        return {};

    // Frees the slot however the request is left.
    const std::unique_ptr<std::atomic<bool>, void (*) (std::atomic<bool>*)> slot{
        &requesting, [] (std::atomic<bool>* flag) { flag->store (false); }};
    return perform (url, verb, body, headers);
}

HttpResponse CancellableHttp::perform (const juce::String& url, const juce::String& verb, const juce::String& body,
                                       const juce::String& headers)
{
    CurlHandles handles;
    CURL* easy = handles.easy.get ();
    if (easy == nullptr || handles.multi == nullptr || cancelled.load ())
        return {};

    Transfer transfer{cancelled, {}, false, {}};
    const std::string urlText = url.toStdString ();
    const std::string verbText = verb.toStdString ();
    const std::string bodyText = body.toStdString ();

    curl_easy_setopt (easy, CURLOPT_URL, urlText.c_str ());
    curl_easy_setopt (easy, CURLOPT_USERAGENT, kAgentName);
    curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may never downgrade to plain http.
    curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt (easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, kTimeoutMs / 1000);
    curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt (easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt (easy, CURLOPT_ERRORBUFFER, handles.errorText);
    curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, &Transfer::header);
    curl_easy_setopt (easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt (easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt (easy, CURLOPT_XFERINFODATA, &transfer);

    if (bodyText.empty ())
    {
        if (verbText != "GET")
            curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, verbText.c_str ());
    }
    else
    {
        curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)bodyText.size ());
        curl_easy_setopt (easy, CURLOPT_POSTFIELDS, bodyText.c_str ());
        if (verbText != "POST")
            curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, verbText.c_str ());
    }

    juce::StringArray headerLines;
    headerLines.addTokens (headers, "\r\n", "");
    headerLines.removeEmptyStrings ();
    for (const auto& line : headerLines)
        handles.headers.reset (curl_slist_append (handles.headers.release (), line.toRawUTF8 ()));
    if (handles.headers != nullptr)
        curl_easy_setopt (easy, CURLOPT_HTTPHEADER, handles.headers.get ());

    if (curl_multi_add_handle (handles.multi.get (), easy) != CURLM_OK)
        return {};
    handles.added = true;

    CURLcode result = CURLE_OK;
    for (int running = 1; running > 0 && !cancelled.load ();)
    {
        if (curl_multi_perform (handles.multi.get (), &running) != CURLM_OK)
        {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0)
        {
            int queued = 0;
            if (auto* message = curl_multi_info_read (handles.multi.get (), &queued); message != nullptr)
                result = message->data.result;
            break;
        }
        curl_waitfd wake{wakeFd, CURL_WAIT_POLLIN, 0};
        curl_multi_poll (handles.multi.get (), &wake, wakeFd >= 0 ? 1u : 0u, kPollMs, nullptr);
    }

    HttpResponse response;
    long status = 0;
    curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = (int)status;
    if (cancelled.load ())
        return response;

    // A redirect to another scheme than https is refused, not an answer to judge by its status.
    if (result == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status <= 399)
    {
        response.failure = "redirect to a non-https address refused (" +
                           textFromUtf8 (transfer.location.data (), transfer.location.size ()) + ")";
        return response;
    }
    if (result == CURLE_OPERATION_TIMEDOUT)
    {
        curl_off_t connectedUs = 0;
        curl_easy_getinfo (easy, CURLINFO_CONNECT_TIME_T, &connectedUs);
        if (connectedUs == 0)
            response.failure = "no connection within " + juce::String (kTimeoutMs) + " ms";
        else if (std::strstr (handles.errorText, kLowSpeedMessage) != nullptr)
            response.failure =
                "the server sent less than " + juce::String (kLowSpeedBytesPerSecond) + " bytes a second";
        else
            response.failure = "no complete answer within " + juce::String (kRequestTimeoutMs) + " ms";
        return response;
    }

    // Once the status is in, a failure part-way through the body keeps what was read, as a body
    // longer than the cap keeps its first kMaxBodyBytes.
    const bool bodyRead = result == CURLE_OK || transfer.capReached || status != 0;
    if (!bodyRead)
    {
        response.failure = "no connection";
        return response;
    }

    response.ok = true;
    response.bodyCut = transfer.capReached;
    response.body = textFromUtf8 (transfer.body.data (), transfer.body.size ()).trim ();
    return response;
}
} // namespace quillbeat
