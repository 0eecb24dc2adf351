#pragma once

// The versioned documents of one processor. Writers and renderers name the revision they last read, so a
// change based on a stale read is refused instead of overwriting a newer one. Hands out copies only.

#include "processor/automation/DocumentSnapshot.h"
#include "processor/automation/ErrorInfo.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace quillbeat
{

class DocumentService
{
public:
    static constexpr size_t kMaxDocuments = 16;

    // Every operation clears the error first, holds the service's lock throughout and, when it fails,
    // leaves the stored document exactly as it was.
    bool createDocument (DocumentSnapshot& out, ErrorInfo& error);
    bool getDocument (const juce::String& documentId, DocumentSnapshot& out, ErrorInfo& error) const;
    // A patch that leaves the settings digest as it was succeeds without moving any revision.
    bool updateSettings (const juce::String& documentId, std::int64_t expectedRevision, const juce::var& patch,
                         DocumentSnapshot& out, ErrorInfo& error);
    // Only the current revision can be marked saved.
    bool markSaved (const juce::String& documentId, std::int64_t revision, ErrorInfo& error);
    // The frozen copy a render carries; refused without a timeline or with settings that cannot render.
    bool prepareRender (const juce::String& documentId, std::int64_t expectedRevision, DocumentSnapshot& out,
                        ErrorInfo& error) const;
    // Replaces settings, timeline and edit-state digest from the processor's own state. The timeline is
    // shared, not copied: the caller hands over one it never changes again.
    bool applyDesktopState (const juce::String& documentId, std::int64_t expectedRevision,
                            const AutomationSettings& desktopSettings,
                            const std::shared_ptr<const ProjectTimeline>& timeline, const juce::String& sourceDigest,
                            const juce::String& editStateDigest, DocumentSnapshot& out, ErrorInfo& error);

    // Test seam: lets tests reach the revision limit without 2^53 changes.
    bool setDocumentRevisionForTesting (const juce::String& documentId, std::int64_t revision);

private:
    juce::String digestOfTimeline (const DocumentSnapshot& document,
                                   const std::shared_ptr<const ProjectTimeline>& timeline,
                                   const juce::String& sourceDigest) const;

    mutable std::mutex lock;
    std::map<juce::String, DocumentSnapshot> documents;
    // The source digest each document's timeline was applied with, by document id.
    std::map<juce::String, juce::String> timelineSources;
};

} // namespace quillbeat
