#pragma once

// Replacing a small text file so that a reader sees either the old text or the new one, never half of it.

#include <juce_core/juce_core.h>

namespace quillbeat
{

// Writes the text to a temporary file beside the target and renames it over the target. False, with the
// target as it was, when any step fails (a folder that cannot be written, a full disk).
bool replaceFileWithText (const juce::File& target, const juce::String& text);

} // namespace quillbeat
