#pragma once

#include "ui/look/ThemePalette.h"

// Small captions stamped into the panel (a shadow below, a highlight above, the face between), and the
// measure of such a text block for layouts.
namespace quillbeat
{
// Empty lines are dropped; the remaining lines are centred as one block.
void drawEngravedText (juce::Graphics& g, juce::Rectangle<float> rect, const juce::String& text,
                       const ThemePalette& palette, float scale);

// (0, 0, width, height) of the block with its margins; empty for a text without a non-empty line.
juce::Rectangle<int> measureTextBlock (const juce::String& text, float scale);

// The measured block clipped to the area and centred in it; empty for an empty area or text.
juce::Rectangle<int> centredTextBlockBounds (juce::Rectangle<int> area, const juce::String& text, float scale);
} // namespace quillbeat
