#pragma once

#include <juce_core/juce_core.h>

// The literal reading shared by the text getters.
namespace quillbeat::textliterals
{
// juce::String (const char*) reads its argument as ASCII; every literal of a getter is UTF-8.
inline juce::String utf8 (const char* literal)
{
    return juce::String::fromUTF8 (literal);
}
} // namespace quillbeat::textliterals
