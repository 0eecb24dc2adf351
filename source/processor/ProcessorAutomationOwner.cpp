/*
 * Forwards each automation call unchanged to the processor's method of the same name and returns
 * its answer. It keeps no state and takes no lock of its own; revisions, output arguments and
 * errors are left to the processor. The processor is held by reference, so it must outlive this
 * object.
 */
#include "processor/ProcessorAutomationOwner.h"

#include "processor/QuillbeatAudioProcessor.h"

namespace quillbeat
{
DocumentSnapshot ProcessorAutomationOwner::getDocumentSnapshot ()
{
    return processor.getDocumentSnapshot ();
}

bool ProcessorAutomationOwner::applyAutomationSettingsPatch (std::int64_t expectedRevision, const juce::var& patch,
                                                             DocumentSnapshot& out, ErrorInfo& error)
{
    return processor.applyAutomationSettingsPatch (expectedRevision, patch, out, error);
}

bool ProcessorAutomationOwner::startAutomationJob (std::int64_t expectedRevision, int& generation, ErrorInfo& error)
{
    return processor.startAutomationJob (expectedRevision, generation, error);
}

bool ProcessorAutomationOwner::cancelAutomationJob (int generation, ErrorInfo& error)
{
    return processor.cancelAutomationJob (generation, error);
}

Automation::AutomationJobProgress ProcessorAutomationOwner::getAutomationJobProgress ()
{
    return processor.getAutomationJobProgress ();
}
} // namespace quillbeat
