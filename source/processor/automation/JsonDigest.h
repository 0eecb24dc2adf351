#pragma once

// Fingerprints of JSON values: the SHA-256 of their single-line UTF-8 text, so equal values give equal
// digests and any change of the text changes the digest.

#include <juce_core/juce_core.h>

namespace quillbeat
{

// 64 lowercase hexadecimal digits of the SHA-256 of the text's UTF-8 bytes (no terminator).
juce::String sha256HexOfText (const juce::String& text);

// sha256HexOfText of the value written by the project's JSON writer.
juce::String digestOfJson (const juce::var& value);

} // namespace quillbeat
