/*
 * Fills and tests the failure record that operations pass along by reference.
 */
#include "processor/automation/ErrorInfo.h"

namespace quillbeat
{

bool ErrorInfo::isClear () const
{
    // Every field counts: a record with an empty code but an observed revision of 3 is not clear.
    return code.isEmpty () && path.isEmpty () && message.isEmpty () && !retryable && observedDocumentRevision == 0;
}

bool setError (ErrorInfo& error, const juce::String& code, const juce::String& path, const juce::String& message,
               std::int64_t observedDocumentRevision, bool retryable)
{
    error.code = code;
    error.path = path;
    error.message = message;
    error.retryable = retryable;
    error.observedDocumentRevision = observedDocumentRevision;
    return false;
}

} // namespace quillbeat
