#pragma once

// The render jobs of the automation bridge: starting one on the owner's generation thread, following it
// with the owner's generation counters, and answering its status, its report page by page and its cancel.

#include "processor/automation/AutomationBridgeState.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quillbeat::Automation
{

constexpr int kDefaultReportPageSize = 100;

// "gui-job-" + 32 lowercase hexadecimal digits of a random UUID.
juce::String makeAutomationJobId ();

// Brings every running job up to date with the owner, in job id order.
void refreshJobStates (AutomationBridgeState& state);

// "render.start" once the envelope, the document and the revision passed.
juce::var startRenderJob (AutomationBridgeState& state, const juce::var& request, std::int64_t expectedRevision,
                          const juce::var& params, const DocumentSnapshot& document);

// "render.status", "render.result" and "render.cancel" of a job in the table; params are checked already.
juce::var answerJobOperation (AutomationBridgeState& state, const juce::String& operation, AutomationJob& job,
                              const juce::var& params, const DocumentSnapshot& document);

} // namespace quillbeat::Automation
