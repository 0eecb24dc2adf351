#pragma once

// Fingerprints of JSON values (settings, timeline, edit state): the SHA-256 of their single-line UTF-8
// text, so equal values give equal digests and any change of the text changes the digest.

#include <juce_core/juce_core.h>

namespace quillbeat
{

// The text that is hashed: the project's single-line JSON, numbers with a fraction rounded to at most 15
// decimal places.
juce::String hashedJsonText (const juce::var& value);

// 64 lowercase hexadecimal digits of the SHA-256 of the text's UTF-8 bytes (no terminator).
juce::String sha256HexOfText (const juce::String& text);

// sha256HexOfText of hashedJsonText.
juce::String computeSettingsDigest (const juce::var& value);

} // namespace quillbeat
