#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quillbeat::speechpack
{

// What one atom id says, and in which language it is spoken.
struct AtomWords
{
    bool english = false;
    juce::String text;
};

// The words of an atom id from the atom grammar; nothing for an id the builder does not know how to voice.
std::optional<AtomWords> wordsForAtom (const juce::String& atomId);

// The Chinese whole-number reading used for meter numbers ("十七", "一百二十八", "二百五十五").
juce::String chineseMeterNumber (int n);

} // namespace quillbeat::speechpack
