#pragma once

#include "ui/look/ThemePalette.h"

// Bevelled plates: light frames in the airport skin, riveted heavy frames in the military skin, and the
// layouts of plates on the editor's header and action panels.
namespace quillbeat
{
// A frame of three strokes, no fill; style 1 is heavy, any other light.
void drawPlate (juce::Graphics& g, juce::Rectangle<float> rect, float cornerRadius, int style);

// A heavy plate with a rivet in each corner when the rivets fit.
void drawRivetedPlate (juce::Graphics& g, juce::Rectangle<float> rect, float cornerRadius, float rivetScale);

// Rivet inset and head radius for a rivet scale, and whether they fit a plate of that size.
struct RivetLayout
{
    float inset = 0.0f;
    float headRadius = 0.0f;
    bool fits = false;
};
RivetLayout rivetLayout (juce::Rectangle<float> rect, float rivetScale);

void drawRivet (juce::Graphics& g, juce::Point<float> centre, float headRadius);

// Riveted in the military skin, light in the airport skin.
void drawThemedPlate (juce::Graphics& g, juce::Rectangle<float> rect, float cornerRadius, const ThemePalette& palette,
                      float rivetScale);
void drawPlateForTheme (juce::Graphics& g, juce::Rectangle<float> rect, float cornerRadius, int theme,
                        float rivetScale);

void drawPanelPlate (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette);
void drawScaledModulePlate (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette, float scale);

// The header's five module plates on a 512 x 98 unit layout; slots 0 and 1 give way to plates fitted
// around rects a and b when those are not empty.
void drawHeaderModules (juce::Graphics& g, juce::Rectangle<float> header, const ThemePalette& palette,
                        juce::Rectangle<int> a, juce::Rectangle<int> b);

// The plates of the header, in drawing order, with their corner radius and rivet scale.
struct ModulePlate
{
    juce::Rectangle<float> rect;
    float cornerRadius = 0.0f;
};
juce::Array<ModulePlate> headerModulePlates (juce::Rectangle<float> header, int theme, juce::Rectangle<int> a,
                                             juce::Rectangle<int> b);

// The action panel: plates at a and b (when not empty) and two dividers at x1 and x2.
void drawModulePlate (juce::Graphics& g, juce::Rectangle<float> bounds, const ThemePalette& palette, float scale,
                      juce::Rectangle<float> a, juce::Rectangle<float> b, int x1, int x2, float top, float bottom);

void drawWellPlate (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette);

inline juce::Rectangle<float> plateSlotRect (float x, float y, float scale)
{
    return {x, y, 22.0f * scale, 12.0f * scale};
}
} // namespace quillbeat
