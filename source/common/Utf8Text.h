#pragma once

// Bytes from outside the program become text only through here: JUCE's strings trust their UTF-8 and step
// past the end of a cut sequence.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace quillbeat
{
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8 (const std::uint8_t* text, std::size_t size);

// The bytes as text, each byte that does not start a well-formed sequence (and each NUL, which a string
// cannot hold) replaced by U+FFFD.
juce::String textFromUtf8 (const void* data, std::size_t size);

// The same repair of a string that may have been made from unchecked bytes; reads only up to its end.
juce::String withValidUtf8 (const juce::String& text);
} // namespace quillbeat
