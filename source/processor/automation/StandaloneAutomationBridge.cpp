/*
 * Carries automation requests from the local IPC server's threads to the message thread and brings
 * the answers back. The server's handler calls dispatchOnMessageThread, which posts a
 * PostedRequest and waits in short slices; the message runs handleRequest there and fulfils a
 * shared promise, and the waiting thread then passes the answer through verifyRenderArtifact. The
 * bridge, the handler and the posted messages share one AutomationBridgeState, whose alive flag,
 * cleared first in the destructor, tells waiters and messages to give up.
 */
#include "processor/automation/StandaloneAutomationBridge.h"

#include "processor/automation/AutomationDispatch.h"
#include "processor/automation/AutomationEnvelope.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <future>

namespace quillbeat::Automation
{

namespace
{
using Clock = std::chrono::steady_clock;

// Short, so that waiters of a closing program let go quickly.
constexpr auto kWaitSlice = std::chrono::milliseconds (10);

const juce::String kInstanceIdPath = "$.instanceId";

// A juce::var shares its object instead of copying it, so the fields are set on the object the
// caller passed in. A response that is not an object comes back unstamped.
juce::var stampResponse (juce::var response, const juce::var& request, const juce::String& instanceId)
{
    if (auto* object = response.getDynamicObject ())
    {
        object->setProperty ("schemaVersion", 1);
        // A request without a requestId yields a void value here, which JSON writes as null.
        object->setProperty ("requestId", request.getProperty ("requestId", {}));
        object->setProperty ("instanceId", instanceId);
    }
    return response;
}

// Holds shares of everything it uses, because it may still sit in the queue after its waiter has
// returned and the bridge is gone.
class PostedRequest final : public juce::MessageManager::MessageBase
{
public:
    PostedRequest (std::shared_ptr<AutomationBridgeState> sharedState,
                   std::shared_ptr<std::promise<juce::var>> answerPromise, juce::var envelope,
                   std::shared_ptr<std::atomic<bool>> pendingFlag)
        : state (std::move (sharedState)), promise (std::move (answerPromise)), request (std::move (envelope)),
          pending (std::move (pendingFlag))
    {
    }

    // runPostedRequest: whoever turns pending off first, this message or its waiter, decides.
    void messageCallback () override
    {
        // The exchange lets one side through, so a request its waiter has given up does not run
        // late. The bridge is destroyed on this same thread, so alive cannot be cleared between
        // this test and the dispatch below.
        if (!pending->exchange (false) || !state->alive)
            return;
        juce::var response;
        // An exception must not escape into the message loop, and without an answer the waiter
        // would sit out its whole deadline.
        try
        {
            response = handleRequest (*state, request);
        }
        catch (...)
        {
            response = errorEnvelope ("internal_error", "$", "Standalone dispatch failed");
        }
        promise->set_value (std::move (response));
    }

private:
    const std::shared_ptr<AutomationBridgeState> state;
    const std::shared_ptr<std::promise<juce::var>> promise;
    const juce::var request;
    const std::shared_ptr<std::atomic<bool>> pending;
};

juce::var closedOrUnserved ()
{
    return errorEnvelope ("instance_unavailable", kInstanceIdPath, "Standalone closed or did not service the request");
}
} // namespace

// The owner is kept as a plain pointer, so it has to outlive the requests that reach it. Each
// state gets a fresh UUID, so an id from an earlier run does not match.
AutomationBridgeState::AutomationBridgeState (AutomationOwner& bridgeOwner, std::chrono::milliseconds deadline)
    : owner (&bridgeOwner), instanceId ("standalone-" + juce::Uuid ().toString ()), requestDeadline (deadline)
{
}

StandaloneAutomationBridge::StandaloneAutomationBridge (std::shared_ptr<State> sharedState)
    : state (std::move (sharedState))
{
}

StandaloneAutomationBridge::~StandaloneAutomationBridge ()
{
    // Cleared before the server goes: this thread is busy here and cannot run posted requests, so
    // threads waiting for an answer need the flag to stop.
    state->alive = false;
    server.reset ();
}

std::unique_ptr<StandaloneAutomationBridge>
StandaloneAutomationBridge::create (AutomationOwner& owner, ErrorInfo& error, const BridgeOptions& options)
{
    auto state = std::make_shared<State> (owner, options.requestDeadline);
    std::unique_ptr<StandaloneAutomationBridge> bridge (new StandaloneAutomationBridge (state));
    // Captures the state and not the bridge, so a call still under way when the bridge goes keeps
    // the state alive.
    auto handler = [state] (const juce::var& request) { return dispatchOnMessageThread (state, request); };
    bridge->server = startLocalIpcServer ("standalone", localIpcFolder (), std::move (handler), error, options.ipc);
    if (bridge->server == nullptr)
        return nullptr; // the destructor clears alive
    return bridge;
}

juce::var dispatchOnMessageThread (const std::shared_ptr<AutomationBridgeState>& state, const juce::var& request)
{
    // Waiting here on the message thread would wait for itself.
    jassert (!juce::MessageManager::existsAndIsCurrentThread ());
    if (!state->alive)
        return errorEnvelope ("instance_unavailable", kInstanceIdPath, "Standalone is closing");

    // The waiter keeps the promise too, so a message dropped unrun never breaks it under the waiter.
    auto promise = std::make_shared<std::promise<juce::var>> ();
    auto answer = promise->get_future ();
    auto pending = std::make_shared<std::atomic<bool>> (true);
    // JUCE counts references to the message and frees it even when post fails, so nothing is
    // deleted here.
    if (!(new PostedRequest (state, promise, request, pending))->post ())
        return errorEnvelope ("instance_unavailable", kInstanceIdPath, "Message loop unavailable");

    // One deadline covers both the wait and the artifact check: of 20 s, an answer after 15 s
    // leaves 5 s for the check.
    const auto deadline = Clock::now () + state->requestDeadline;
    for (auto now = Clock::now (); state->alive && now < deadline; now = Clock::now ())
    {
        // The last slice shrinks to the time left: with 3 ms to go it waits 3 ms, not 10.
        const auto slice = std::min<Clock::duration> (kWaitSlice, deadline - now);
        if (answer.wait_for (slice) == std::future_status::ready)
            return verifyRenderArtifact (*state, request, answer.get (), deadline);
    }
    // Withdraws a message that has not started. One already past its own exchange runs on, and its
    // answer goes unread.
    pending->exchange (false);
    return closedOrUnserved ();
}

juce::var handleRequest (AutomationBridgeState& state, const juce::var& request)
{
    return stampResponse (dispatchRequest (state, request), request, state.instanceId);
}

juce::var verifyRenderArtifact (const AutomationBridgeState& state, const juce::var& request, const juce::var& response,
                                Clock::time_point deadline)
{
    // Missing members read as void, so an answer without a result counts as not succeeded and
    // passes through unchanged.
    const auto result = response.getProperty ("result", {});
    const auto operation = request.getProperty ("operation", {}).toString ();
    const bool succeeded = response.getProperty ("ok", {}) == juce::var (true) &&
                           result.getProperty ("status", {}).toString () == "succeeded";
    if (!succeeded || (operation != "render.result" && operation != "render.status"))
        return response;

    const auto artifact = result.getProperty ("artifact", {});
    AutomationArtifacts::ArtifactReceipt receipt;
    receipt.path = artifact.getProperty ("path", {}).toString ();
    receipt.sha256 = artifact.getProperty ("sha256", {}).toString ();
    receipt.bytes = static_cast<juce::int64> (artifact.getProperty ("bytes", {}));

    ErrorInfo error;
    const auto shouldCancel = [&state, deadline] { return !state.alive || Clock::now () >= deadline; };
    if (AutomationArtifacts::verifyArtifactReceipt (receipt, error, shouldCancel))
        return response;

    // A cancel while the program still runs can only be the deadline; any other failure names the file.
    if (error.code == "cancelled" && state.alive)
        setError (error, "request_timeout", "$.jobId", "Artifact verification exceeded the request deadline", 0, true);
    // The new envelope lacks the fields handleRequest put on the response, so it is stamped again.
    return stampResponse (errorEnvelope (error), request, state.instanceId);
}

} // namespace quillbeat::Automation
