#pragma once

// The automation endpoint of the standalone program. Each request comes on a thread of the local IPC server,
// is answered on the message thread (where the owner and the job table are touched) within a bounded time,
// and a finished render's file is hashed again before its answer leaves.

#include "processor/automation/AutomationBridgeState.h"
#include "processor/automation/LocalIpcServer.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>

namespace quillbeat::Automation
{

struct BridgeOptions
{
    // Tests shorten it; the program waits the full 20 seconds.
    std::chrono::milliseconds requestDeadline{20000};
    LocalIpcLimits ipc;
};

class StandaloneAutomationBridge
{
public:
    using State = AutomationBridgeState;

    // Message thread. Null when the local IPC server did not start; error then says why.
    static std::unique_ptr<StandaloneAutomationBridge> create (AutomationOwner& owner, ErrorInfo& error,
                                                               const BridgeOptions& options = BridgeOptions ());

    // Message thread. Requests still waiting are answered within one poll slice; requests posted but not yet
    // run find the state no longer alive and do nothing.
    ~StandaloneAutomationBridge ();

    const juce::String& getInstanceId () const { return state->instanceId; }
    juce::File getSocketFile () const { return server->getSocketFile (); }

private:
    explicit StandaloneAutomationBridge (std::shared_ptr<State> sharedState);

    std::shared_ptr<State> state;
    std::unique_ptr<LocalIpcServer> server;

    JUCE_DECLARE_NON_COPYABLE (StandaloneAutomationBridge)
};

// Any thread but the message thread: posts the request there and waits for its answer until the deadline.
juce::var dispatchOnMessageThread (const std::shared_ptr<AutomationBridgeState>& state, const juce::var& request);

// Message thread: the answer of dispatchRequest with "schemaVersion", "requestId" and "instanceId" added.
juce::var handleRequest (AutomationBridgeState& state, const juce::var& request);

// A succeeded "render.status" or "render.result" answer leaves only when its artifact still has the size and
// SHA-256 it was rendered with; otherwise the answer is the receipt's error. Other answers pass unchanged.
juce::var verifyRenderArtifact (const AutomationBridgeState& state, const juce::var& request, const juce::var& response,
                                std::chrono::steady_clock::time_point deadline);

} // namespace quillbeat::Automation
