#pragma once

#include "ui/look/ThemePalette.h"

// Glows and lamps: the halo around the primary button, its drop shadow, the display's divider, the
// status lamp, and texts drawn over softer copies of themselves. Layered fills, never blurs.
namespace quillbeat
{
void drawDisplayGlow (juce::Graphics& g, juce::Rectangle<float> rect, float scale, bool active, bool enabled,
                      float cornerRadius, int theme);
void drawDoubleDropShadow (juce::Graphics& g, juce::Rectangle<float> rect, float scale, bool enabled,
                           float cornerRadius);

// The corner of that shadow and glow: a rounded badge (pill) or half the shorter side.
float badgeCornerRadius (juce::Rectangle<float> rect, float scale, bool pill);

// A 1 px line of the golden ratio's share of the rect's width, centred, at y.
void drawGoldenDivider (juce::Graphics& g, juce::Rectangle<int> rect, int y, const ThemePalette& palette);

void drawLed (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, bool lit, bool halo);

// Monospaced status text, faint when inactive, over three glow passes when active with glow.
void drawGlowText (juce::Graphics& g, juce::Rectangle<int> rect, const juce::String& text, juce::Colour colour,
                   bool active, bool glow, float scale);
void drawGlowLayers (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> rect, const juce::Font& font,
                     juce::Colour face, juce::Colour glow, juce::Justification justification);

// The framework's default monospaced family at the height, plain.
juce::Font makeMonospacedFont (float height);
} // namespace quillbeat
