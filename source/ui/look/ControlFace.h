#pragma once

#include "ui/look/ThemePalette.h"

// The plain rounded face of the skin's controls: tabs, toggles, icon buttons, military steppers.
namespace quillbeat
{
// On uses the highlight colour, off the control colour; down darkens it and moves the face half a
// pixel down, hover lightens it.
void drawControlFace (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette, bool on, bool down,
                      bool hovered);

// The fill colour drawControlFace uses for that state.
juce::Colour controlFaceColour (const ThemePalette& palette, bool on, bool down, bool hovered);
} // namespace quillbeat
