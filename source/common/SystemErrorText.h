#pragma once

#include <juce_core/juce_core.h>

// Failures of system calls as people read them.
namespace quillbeat
{
// "<message> (<the system's text for errorNumber>)"; safe on any thread, unlike strerror.
juce::String withSystemReason (const juce::String& message, int errorNumber);
} // namespace quillbeat
