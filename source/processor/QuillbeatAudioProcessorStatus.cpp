// The session state, its status line and the status snapshot.
#include "processor/QuillbeatAudioProcessor.h"

#include "common/DiagnosticLog.h"
#include "processor/WorkflowHint.h"
#include "processor/services/LogLineText.h"

namespace quillbeat
{
namespace
{
// Maintains the session state and its status line, and hands out copies of the whole status.
// setSessionState stores state and text together, while refreshStatusText derives the text anew
// from what is stored. These methods take stateLock before outputLock, so a reader cannot see a
// new state beside an old text.
constexpr const char* kStateLogCategory = "state";
} // namespace

void QuillbeatAudioProcessor::setSessionState (SessionState state, const juce::String& text)
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock ol (outputLock);
    // Compared before the assignments below overwrite the old values; repeating the same state and
    // text adds no log line.
    const bool changed = state != status.sessionState || text != status.statusText;
    status.sessionState = state;
    status.statusText = text;
    if (changed)
        DiagnosticLog::instance ().add (sessionStateName (state) + ": " + escapeControlCharacters (text),
                                        kStateLogCategory);
}

void QuillbeatAudioProcessor::refreshStatusText ()
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock ol (outputLock);
    status.statusText = workflowHintFor (status.sessionState, status.rateMismatch, status.statusText);
}

void QuillbeatAudioProcessor::getStatusSnapshot (ProcessorStatusSnapshot& out)
{
    const juce::ScopedLock sl (stateLock);
    const juce::ScopedLock ol (outputLock);
    out = status;

    DocumentSnapshot document;
    ErrorInfo error;
    // If the document is not found, the three id fields keep what the status held.
    if (documentService.getDocument (documentId, document, error))
    {
        out.documentId = document.documentId;
        out.documentRevision = document.documentRevision;
        out.settingsRevision = document.settingsRevision;
    }
}

} // namespace quillbeat
