#pragma once

// What the automation bridge asks of the program it drives. The standalone program's processor implements
// it; every call comes on the message thread, one request at a time.

#include "processor/automation/DocumentSnapshot.h"
#include "processor/automation/ErrorInfo.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quillbeat::Automation
{

// The generation facts a render job follows, read together under the owner's state lock.
struct AutomationJobProgress
{
    int automationJobId = 0;       // the generation that the last automation start launched
    juce::var automationJobResult; // its render report once published; void until then
    int generationJobCounter = 0;  // the latest generation started (a cancel moves it too)
    int lastFinishedJobId = 0;     // the last generation the generation thread finished
    bool generating = false;       // the session is in its Generating state
    juce::String statusText;       // the processor's status line, the message of a failed render
};

class AutomationOwner
{
public:
    virtual ~AutomationOwner () = default;

    // The current document, as a copy.
    virtual DocumentSnapshot getDocumentSnapshot () = 0;

    // Validates the patch against the document at expectedRevision and adopts the result; out is the
    // document afterwards. A refused patch changes nothing.
    virtual bool applyAutomationSettingsPatch (std::int64_t expectedRevision, const juce::var& patch,
                                               DocumentSnapshot& out, ErrorInfo& error) = 0;

    // Freezes the document at expectedRevision and starts a generation of it; generation is its id.
    virtual bool startAutomationJob (std::int64_t expectedRevision, int& generation, ErrorInfo& error) = 0;

    // Stops that generation when it is still the current one and running.
    virtual bool cancelAutomationJob (int generation, ErrorInfo& error) = 0;

    virtual AutomationJobProgress getAutomationJobProgress () = 0;
};

} // namespace quillbeat::Automation
