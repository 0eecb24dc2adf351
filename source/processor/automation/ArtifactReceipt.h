#pragma once

// Receipts of rendered files: the path, size and SHA-256 of exactly the bytes that were rendered, so a file
// handed out later can be proven to be that file. A file that changes while it is hashed gets no receipt.

#include "processor/automation/ErrorInfo.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace quillbeat::AutomationArtifacts
{

struct ArtifactReceipt
{
    juce::String artifactId; // set by callers that name artifacts; rendered files leave it empty
    juce::String path;       // as passed to hashArtifact
    juce::String sha256;     // 64 lowercase hexadecimal digits
    std::int64_t bytes = 0;  // above 0 in a valid receipt
};

// The cancel predicate is polled before opening, once per 64 KiB read and after hashing; it must be cheap
// and thread-safe. On failure the receipt is left as it was and the error names the file path.
bool hashArtifact (const juce::String& path, ArtifactReceipt& receipt, ErrorInfo& error, std::int64_t byteBudget,
                   const std::function<bool ()>& shouldCancel);

// hashArtifact without a byte budget.
bool makeArtifactReceipt (const juce::String& path, ArtifactReceipt& receipt, ErrorInfo& error,
                          const std::function<bool ()>& shouldCancel);

// True when the file still has the receipt's size and SHA-256.
bool verifyArtifactReceipt (const ArtifactReceipt& receipt, ErrorInfo& error,
                            const std::function<bool ()>& shouldCancel);

bool isLowercaseHexSha256 (const juce::String& text);

// Sets code, path and message, clears retryable, keeps the observed revision; returns false.
bool setArtifactError (ErrorInfo& error, const juce::String& code, const juce::String& path,
                       const juce::String& message);

} // namespace quillbeat::AutomationArtifacts
