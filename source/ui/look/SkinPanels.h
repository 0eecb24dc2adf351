#pragma once

#include "ui/look/ThemePalette.h"

// The large surfaces of the skin: the editor's backdrop and metal panel, its bezel (a grille in the
// military skin, chrome in the airport skin), recessed wells and the LCD-like display.
namespace quillbeat
{
void drawPanelBackdrop (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette);
void drawMetalPanel (juce::Graphics& g, juce::Rectangle<int> rect, const ThemePalette& palette);
void fillMetalPanelGradient (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette);

void drawBezel (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette);

// Textured rings between an outer and an inner rounded rectangle.
void drawGrillePanel (juce::Graphics& g, juce::Rectangle<float> outer, juce::Rectangle<float> inner, float outerCorner,
                      float innerCorner);
void drawChromeBar (juce::Graphics& g, juce::Rectangle<float> outer, juce::Rectangle<float> inner, float outerCorner,
                    float innerCorner);

// The grille's 1 px dots: every 2 px from the rect's corner where ((int) x XOR (int) y) AND 3 is 0,
// drawn only where the clip and the region can show them.
void fillGrilleDots (juce::Graphics& g, juce::Rectangle<float> rect, juce::Rectangle<float> hole, juce::Colour colour);

void drawMetalWell (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette);
void drawDisplayPanel (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette);

// The display's screen inside its bezel, and the area of its dots and scanlines.
juce::Rectangle<float> displayScreenRect (juce::Rectangle<float> panel);
juce::Rectangle<float> displayMatrixRect (juce::Rectangle<float> panel);

// 1 px black lines every 3 px from the rect's top, at the opacity (clamped to 0..1).
void drawScanlines (juce::Graphics& g, juce::Rectangle<float> rect, float opacity);

// 1 x 1 accent dots every 6 px, starting 3 px in from the rect's left and top.
void drawDotGrid (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette);
} // namespace quillbeat
