#pragma once

// What the automation bridge shares between the server's threads, the requests posted to the message thread
// and their verification: it outlives the bridge, and once alive is false nothing touches the owner again.

#include "processor/automation/AutomationJob.h"
#include "processor/automation/AutomationOwner.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>

namespace quillbeat::Automation
{

struct AutomationBridgeState
{
    AutomationBridgeState (AutomationOwner& bridgeOwner, std::chrono::milliseconds deadline);

    AutomationOwner* const owner;
    std::atomic<bool> alive{true};
    const juce::String instanceId; // "standalone-" + 32 lowercase hexadecimal digits, new for every bridge
    const std::chrono::milliseconds requestDeadline; // for the wait and the re-verification together
    AutomationJobTable jobs;                         // message thread only
};

} // namespace quillbeat::Automation
