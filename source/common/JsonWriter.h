#pragma once

#include <juce_core/juce_core.h>

// The one JSON writer of the system: single-line UTF-8 text with ": " after keys and ", " between
// members and elements. JUCE 7's writer escapes every non-ASCII character and writes invalid escapes.
namespace quillbeat
{
// Integers are written as integers, doubles in their shortest round-trip form (always with a
// fraction or exponent, so they read back as doubles); values JSON cannot hold become null.
juce::String toSingleLineJson (const juce::var& value);
} // namespace quillbeat
