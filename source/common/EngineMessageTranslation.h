#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Shows a stored engine or status message in the current UI language: a message recognised by an
// English or a Chinese fragment is rebuilt with the text getters, any other comes back unchanged.
namespace quillbeat
{
juce::String translateEngineMessage (const juce::String& message);

// True when the message contains the Chinese key (exact case) or the English key (any case);
// an empty key counts as contained.
bool matchEngineText (const juce::String& message, const char* chineseKey, const char* englishKey);

// The rest of the message after a leading Chinese key (exact case) or English key (any case).
std::optional<juce::String> stripEnginePrefix (const juce::String& message, const char* chineseKey,
                                               const char* englishKey);

// The text between the first pair of ASCII double quotes, else between the first 「 and a later 」.
std::optional<juce::String> quoteName (const juce::String& message);
} // namespace quillbeat
