#pragma once

// The answer envelopes of the automation endpoint and the member check its requests go through.

#include "processor/automation/ErrorInfo.h"

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace quillbeat::Automation
{

// { "ok": true, "result": result }
juce::var okEnvelope (const juce::var& result);
// { "code", "path", "message", "retryable", "observedDocumentRevision" }
juce::var errorToVar (const ErrorInfo& error);
// { "ok": false, "error": errorToVar (error) }
juce::var errorEnvelope (const ErrorInfo& error);
juce::var errorEnvelope (const juce::String& code, const juce::String& path, const juce::String& message,
                         bool retryable = false);

// False for anything but an object; otherwise true exactly when every member name is allowed (compared
// exactly), so an empty list accepts only an empty object.
bool hasOnlyKeys (const juce::var& value, std::initializer_list<const char*> allowed);

// An integer-typed number: a double that happens to be whole is not one.
bool isJsonInteger (const juce::var& value);

} // namespace quillbeat::Automation
