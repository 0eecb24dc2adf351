#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// One blocking HTTP(S) request on the calling thread that any other thread can abort at once.
// Held by shared pointer by the thread that runs the request and by those that may cancel it.
namespace quillbeat
{
struct HttpResponse
{
    bool ok = false;      // sent, body read, and not cancelled
    int statusCode = 0;   // 0 when no status was read
    juce::String body;    // at most kMaxBodyBytes of it, invalid UTF-8 replaced, trimmed; empty unless ok
    bool bodyCut = false; // the answer was longer than kMaxBodyBytes; the rest was not read
    juce::String failure; // when not ok and not cancelled: what went wrong, for a log line
};

class CancellableHttp
{
public:
    static constexpr size_t kMaxBodyBytes = 1048576;
    static constexpr long kTimeoutMs = 2000;
    // The whole request, however steadily a server trickles its answer.
    static constexpr long kRequestTimeoutMs = 5000;

    CancellableHttp ();
    ~CancellableHttp ();

    // Blocks until the request has finished, failed, timed out or been cancelled. A 4xx or 5xx
    // answer is ok: the caller judges the status. Headers are lines each ended by CR LF.
    HttpResponse request (const juce::String& url, const juce::String& verb, const juce::String& body,
                          const juce::String& headers);

    // Any thread, any number of times; never waits. A cancelled object refuses every later request.
    void cancel ();
    bool isCancelled () const { return cancelled.load (); }

    struct Transfer;

private:
    HttpResponse perform (const juce::String& url, const juce::String& verb, const juce::String& body,
                          const juce::String& headers);

    std::atomic<bool> cancelled{false};
    // One request at a time: a second concurrent request on the object is refused.
    std::atomic<bool> requesting{false};
    // Written by cancel() to wake the request's poll; lives as long as the object, so a cancel
    // racing the end of a request never touches a closed handle.
    int wakeFd = -1;

    JUCE_DECLARE_NON_COPYABLE (CancellableHttp)
};
} // namespace quillbeat
