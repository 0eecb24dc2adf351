#pragma once

#include "ui/look/ThemePalette.h"

// The busy spinner: an accent arc over a faint track, with a soft glow; the caller turns the angle.
namespace quillbeat
{
struct SpinnerGeometry
{
    juce::Point<float> centre;
    float radius = 0.0f;
    float strokeWidth = 0.0f;
};

inline constexpr float kSpinnerArcRadians = 4.523894f;

SpinnerGeometry spinnerGeometry (juce::Rectangle<float> rect, float scale, float size);

// The arc runs from angle to angle + kSpinnerArcRadians (radians, clockwise from 12 o'clock).
void drawSpinner (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<float> rect, float scale, float size,
                  float angle);
} // namespace quillbeat
