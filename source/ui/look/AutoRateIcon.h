#pragma once

#include <juce_graphics/juce_graphics.h>

// The "Auto" speaking-rate symbol: two arrows circling a letter A.
namespace quillbeat
{
// The symbol fitted to the rectangle's shorter side, times scale.
void drawAutoRateIcon (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour, float scale);
} // namespace quillbeat
