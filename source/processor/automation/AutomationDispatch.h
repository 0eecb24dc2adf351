#pragma once

// What an automation request does once it is on the message thread: the envelope and instance checks in
// their order, then one operation against the owner's document and the bridge's job table.

#include "processor/automation/AutomationBridgeState.h"

#include <juce_core/juce_core.h>

namespace quillbeat::Automation
{

constexpr int kMaxRequestIdLength = 128;
constexpr int kMaxReportOffset = 100000;
constexpr int kMaxReportPageSize = 1000;

// Message thread only. Always an ok or an error envelope; the first failing check answers.
juce::var dispatchRequest (AutomationBridgeState& state, const juce::var& request);

} // namespace quillbeat::Automation
