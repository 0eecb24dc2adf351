#pragma once

// The processor as the automation bridge sees it: the document, the settings patch and the automation
// render jobs, all through the processor's public operations on the message thread.

#include "processor/automation/AutomationOwner.h"

namespace quillbeat
{
class QuillbeatAudioProcessor;

class ProcessorAutomationOwner final : public Automation::AutomationOwner
{
public:
    explicit ProcessorAutomationOwner (QuillbeatAudioProcessor& owningProcessor) : processor (owningProcessor) {}

    DocumentSnapshot getDocumentSnapshot () override;
    bool applyAutomationSettingsPatch (std::int64_t expectedRevision, const juce::var& patch, DocumentSnapshot& out,
                                       ErrorInfo& error) override;
    bool startAutomationJob (std::int64_t expectedRevision, int& generation, ErrorInfo& error) override;
    bool cancelAutomationJob (int generation, ErrorInfo& error) override;
    Automation::AutomationJobProgress getAutomationJobProgress () override;

private:
    QuillbeatAudioProcessor& processor;
};
} // namespace quillbeat
