// The local automation endpoint of the standalone program: opened after a prepareToPlay, never in a plug-in,
// and released before anything else when the processor closes.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "processor/ProcessorAutomationOwner.h"

namespace quillbeat
{
void QuillbeatAudioProcessor::startLocalAutomation ()
{
    // A rate change may withdraw the output or bring back one withdrawn for the rate.
    refreshAfterStateLoad ();
    if (!isStandaloneWrapper () || automationEndpoint != nullptr || isClosing)
        return;
    if (automationOwner == nullptr)
        automationOwner = std::make_unique<ProcessorAutomationOwner> (*this);
    ErrorInfo error;
    automationEndpoint = Automation::StandaloneAutomationBridge::create (*automationOwner, error);
    if (automationEndpoint == nullptr)
        DiagnosticLog::instance ().add ("Local automation unavailable: " + error.message, {});
}

void QuillbeatAudioProcessor::stopLocalAutomation ()
{
    automationEndpoint.reset ();
}

juce::File QuillbeatAudioProcessor::getLocalAutomationSocket () const
{
    return automationEndpoint != nullptr ? automationEndpoint->getSocketFile () : juce::File ();
}
} // namespace quillbeat
