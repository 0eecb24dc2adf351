/*
 * Keeps the settings documents in a map and changes them by optimistic concurrency: a caller names
 * the revision it read, and the call is refused if the document has moved on. A change is built in
 * a working copy, checked and digested before anything stored is touched, so a failure can return
 * early with the document intact. Comparing digests then decides whether the revisions move at
 * all. The public methods take the one mutex; the local helpers and digestOfTimeline rely on their
 * caller holding it.
 */
#include "processor/automation/DocumentService.h"

#include "processor/automation/SettingsChecks.h"
#include "processor/automation/SettingsPatch.h"
#include "processor/automation/TimelineDigest.h"

namespace quillbeat
{

namespace
{
const juce::String kNotInService = "Document is not open in this service";
const juce::String kNotOpen = "Document is not open";

// The range test comes first, so an impossible number is reported as a bad request and a plausible
// but stale one as a conflict. With the document at revision 7, an expected 0 gives
// invalid_revision and an expected 6 gives revision_conflict, which is marked retryable. Both
// errors carry the 7 back to the caller.
bool checkExpectedRevision (const DocumentSnapshot& document, std::int64_t expectedRevision, ErrorInfo& error)
{
    const auto current = document.documentRevision;
    if (expectedRevision < 1 || expectedRevision > kMaxDocumentRevision)
        return setError (error, "invalid_revision", "$.expectedRevision",
                         "Expected a positive JSON-safe document revision", current);
    if (expectedRevision != current)
        return setError (error, "revision_conflict", "$.expectedRevision",
                         "Document changed; read it again before retrying", current, true);
    return true;
}

// Only checks; the caller moves the counters when it commits.
bool bumpDocumentRevision (const DocumentSnapshot& document, ErrorInfo& error)
{
    // Strictly below the limit, because the commit that follows adds one and may reach the limit
    // but not pass it.
    if (document.documentRevision < kMaxDocumentRevision)
        return true;
    return setError (error, "revision_exhausted", "$.documentRevision", "Document revision limit reached",
                     document.documentRevision);
}

juce::String newDocumentId ()
{
    return "document." + juce::Uuid ().toString ();
}

// A template, so the same lookup gives const methods a const pointer and writers a mutable one.
// The pointer leads into the map and must not be used after the lock is released. Null means the
// error is already filled.
template<typename Documents>
auto findDocument (Documents& documents, const juce::String& documentId, const juce::String& notFoundMessage,
                   ErrorInfo& error) -> decltype (&documents.begin ()->second)
{
    const auto found = documents.find (documentId);
    if (found != documents.end ())
        return &found->second;
    setError (error, "document_not_found", "$.documentId", notFoundMessage, 0);
    return nullptr;
}
} // namespace

bool DocumentService::createDocument (DocumentSnapshot& out, ErrorInfo& error)
{
    error = {};
    const std::lock_guard guard (lock);
    if (documents.size () >= kMaxDocuments)
        return setError (error, "resource_limit", "$.documentId",
                         "Too many open documents; close one before creating another", 0);

    DocumentSnapshot document;
    // Equal document and saved revisions make a new document start out not dirty. The timeline
    // revision stays 0 because no timeline has been applied yet.
    document.documentRevision = 1;
    document.settingsRevision = 1;
    document.savedRevision = 1;
    document.settings.desktop = DesktopSettings{};
    // The id must be unused: emplace on an existing key would keep the older document and hand
    // that one back as the new one.
    do
        document.documentId = newDocumentId ();
    while (documents.count (document.documentId) != 0);
    // Taken after the last change to the settings, so that the stored digest describes them as
    // they are kept.
    document.settingsDigest = settingsDigest (document.settings);

    // The key is copied before the document is moved from, because a pair initialises its first
    // member first.
    out = documents.emplace (document.documentId, std::move (document)).first->second;
    return true;
}

bool DocumentService::getDocument (const juce::String& documentId, DocumentSnapshot& out, ErrorInfo& error) const
{
    error = {};
    const std::lock_guard guard (lock);
    const auto* document = findDocument (documents, documentId, kNotInService, error);
    if (document == nullptr)
        return false;
    out = *document;
    return true;
}

bool DocumentService::updateSettings (const juce::String& documentId, std::int64_t expectedRevision,
                                      const juce::var& patch, DocumentSnapshot& out, ErrorInfo& error)
{
    error = {};
    const std::lock_guard guard (lock);
    auto* document = findDocument (documents, documentId, kNotInService, error);
    if (document == nullptr || !checkExpectedRevision (*document, expectedRevision, error))
        return false;

    const auto revision = document->documentRevision;
    // The patch and both checks work on this copy and stop at the first failure, whose error is
    // the one reported. The stored settings are not touched until the checks have passed.
    auto working = document->settings;
    if (!applySettingsPatch (working, patch, error, revision) || !checkSupported (working, error, revision) ||
        !checkEndBar (working, document->projectTimeline.get (), error, revision))
        return false;

    auto digest = settingsDigest (working);
    if (digest != document->settingsDigest)
    {
        // Has to come before the first assignment; a refusal after it would leave new settings
        // under an old revision.
        if (!bumpDocumentRevision (*document, error))
            return false;
        document->settings = std::move (working);
        document->settingsDigest = std::move (digest);
        ++document->settingsRevision;
        ++document->documentRevision;
    }
    out = *document;
    return true;
}

bool DocumentService::markSaved (const juce::String& documentId, std::int64_t revision, ErrorInfo& error)
{
    error = {};
    const std::lock_guard guard (lock);
    auto* document = findDocument (documents, documentId, kNotOpen, error);
    if (document == nullptr || !checkExpectedRevision (*document, revision, error))
        return false;
    // The revision was just found equal to the document's own, so isDirty turns false until the
    // next change moves the document revision. Saving moves no other counter.
    document->savedRevision = revision;
    return true;
}

bool DocumentService::prepareRender (const juce::String& documentId, std::int64_t expectedRevision,
                                     DocumentSnapshot& out, ErrorInfo& error) const
{
    error = {};
    const std::lock_guard guard (lock);
    const auto* document = findDocument (documents, documentId, kNotInService, error);
    if (document == nullptr || !checkExpectedRevision (*document, expectedRevision, error))
        return false;

    const auto revision = document->documentRevision;
    // Timelines arrive through applyDesktopState alone, so a document that has seen nothing but
    // settings patches is refused here.
    if (document->projectTimeline == nullptr)
        return setError (error, "no_timeline", "$.documentId", "Load a validated timeline before rendering", revision);
    if (!checkSupported (document->settings, error, revision))
        return false;
    out = *document;
    return true;
}

bool DocumentService::applyDesktopState (const juce::String& documentId, std::int64_t expectedRevision,
                                         const AutomationSettings& desktopSettings,
                                         const std::shared_ptr<const ProjectTimeline>& timeline,
                                         const juce::String& sourceDigest, const juce::String& editStateDigest,
                                         DocumentSnapshot& out, ErrorInfo& error)
{
    error = {};
    const std::lock_guard guard (lock);
    auto* document = findDocument (documents, documentId, kNotOpen, error);
    if (document == nullptr || !checkExpectedRevision (*document, expectedRevision, error))
        return false;

    // The desktop's settings go through the same validation as any patch.
    const auto revision = document->documentRevision;
    // Starts from default settings rather than the stored ones, because the desktop state replaces
    // the document's settings instead of patching them.
    AutomationSettings working;
    // The end bar is checked against the incoming timeline, since that is the one these settings
    // will be stored with.
    if (!applySettingsPatch (working, settingsToVar (desktopSettings), error, revision) ||
        !checkSupported (working, error, revision) || !checkEndBar (working, timeline.get (), error, revision))
        return false;

    auto digest = settingsDigest (working);
    // Must run before the commit below: its shortcut compares with the timeline and source digest
    // still stored from the previous call.
    auto newTimelineDigest = digestOfTimeline (*document, timeline, sourceDigest);
    const bool settingsChanged = digest != document->settingsDigest;
    const bool timelineChanged = newTimelineDigest != document->timelineDigest;
    const bool editChanged = editStateDigest != document->editStateDigest;

    // When all three fingerprints match, nothing is stored, so the document keeps its old timeline
    // pointer even if the caller passed an equal timeline at another address.
    if (settingsChanged || timelineChanged || editChanged)
    {
        if (!bumpDocumentRevision (*document, error))
            return false;
        document->settings = std::move (working);
        document->settingsDigest = std::move (digest);
        document->projectTimeline = timeline;
        document->timelineDigest = std::move (newTimelineDigest);
        timelineSources[documentId] = sourceDigest;
        document->editStateDigest = editStateDigest;
        // One call moves the document revision once, however much changed. From document 4,
        // settings 2, timeline 1, a call with new settings and a new timeline ends at 5, 3 and 2;
        // a change of the edit state alone ends at 5, 2 and 1.
        document->settingsRevision += settingsChanged ? 1 : 0;
        document->timelineRevision += timelineChanged ? 1 : 0;
        ++document->documentRevision;
    }
    out = *document;
    return true;
}

// Equal pointers can stand for equal content because a timeline is not changed after it is handed
// over. The source digest must match too, as it is an input of the hash: the same timeline from
// another source is digested afresh.
juce::String DocumentService::digestOfTimeline (const DocumentSnapshot& document,
                                                const std::shared_ptr<const ProjectTimeline>& timeline,
                                                const juce::String& sourceDigest) const
{
    if (timeline == nullptr)
        return {};
    // The same immutable timeline from the same source digests as before: skip walking it again.
    const auto source = timelineSources.find (document.documentId);
    if (timeline == document.projectTimeline && source != timelineSources.end () && source->second == sourceDigest)
        return document.timelineDigest;
    return timelineDigest (*timeline, sourceDigest);
}

// Sets the counter without a range check and leaves savedRevision alone, so the document reads as
// dirty afterwards unless the two happen to match.
bool DocumentService::setDocumentRevisionForTesting (const juce::String& documentId, std::int64_t revision)
{
    const std::lock_guard guard (lock);
    const auto found = documents.find (documentId);
    if (found == documents.end ())
        return false;
    found->second.documentRevision = revision;
    return true;
}

} // namespace quillbeat
