#pragma once

// The one failure record of the settings operations, the document service, the artifact receipts and the
// automation bridge: what failed, where in the request (or which file), and whether a retry can succeed.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quillbeat
{

struct ErrorInfo
{
    juce::String code; // snake_case; empty when nothing failed
    juce::String path; // JSON path of the offending input, or a file path
    juce::String message;
    bool retryable = false;
    std::int64_t observedDocumentRevision = 0;

    bool isClear () const;
};

// Fills every field and returns false, so a validator can return its result directly.
bool setError (ErrorInfo& error, const juce::String& code, const juce::String& path, const juce::String& message,
               std::int64_t observedDocumentRevision, bool retryable = false);

} // namespace quillbeat
