#pragma once

// An automation owner made of a real document service and nothing else: it hands out its document the way the
// processor does and starts no render.

#include "processor/automation/AutomationOwner.h"
#include "processor/automation/DocumentService.h"

#include <atomic>

namespace quillbeat::testing
{

class DocumentOnlyOwner final : public Automation::AutomationOwner
{
public:
    DocumentOnlyOwner ()
    {
        ErrorInfo error;
        DocumentSnapshot created;
        service.createDocument (created, error);
        documentId = created.documentId;
    }

    DocumentSnapshot getDocumentSnapshot () override
    {
        ++documentReads;
        DocumentSnapshot current;
        ErrorInfo error;
        service.getDocument (documentId, current, error);
        return current;
    }

    bool applyAutomationSettingsPatch (std::int64_t expectedRevision, const juce::var& patch, DocumentSnapshot& out,
                                       ErrorInfo& error) override
    {
        return service.updateSettings (documentId, expectedRevision, patch, out, error);
    }

    bool startAutomationJob (std::int64_t, int&, ErrorInfo& error) override { return rendersNothing (error); }
    bool cancelAutomationJob (int, ErrorInfo& error) override { return rendersNothing (error); }
    Automation::AutomationJobProgress getAutomationJobProgress () override { return {}; }

    DocumentService service;
    juce::String documentId;
    std::atomic<int> documentReads{0}; // how often a request reached the owner

private:
    static bool rendersNothing (ErrorInfo& error)
    {
        return setError (error, "render_unavailable", "$.documentId", "This owner renders nothing", 0);
    }
};

} // namespace quillbeat::testing
