/*
 * Draws one frame of the spinner for a given angle, keeping no state of its own. spinnerGeometry
 * derives centre, radius and stroke from the rect and scale; drawSpinner then layers glow, track
 * and arc on that geometry.
 */
#include "ui/look/Spinner.h"

#include <cmath>

namespace quillbeat
{
namespace
{
constexpr float kMinimumStroke = 2.5f;

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

// The radius follows the shorter side of the rect, but the stroke follows scale * size. At scale
// 1, a size of 40 gives 2.2, raised to 2.5, and a size of 100 gives 5.5.
SpinnerGeometry spinnerGeometry (juce::Rectangle<float> rect, float scale, float size)
{
    // A size or scale that is not a number leaves the stroke at its floor instead of a NaN path.
    const float stroke = scale * size * 0.055f;
    return {rect.getCentre (), std::min (rect.getWidth (), rect.getHeight ()) * 0.38f,
            std::isnan (stroke) ? kMinimumStroke : std::max (stroke, kMinimumStroke)};
}

void drawSpinner (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<float> rect, float scale, float size,
                  float angle)
{
    if (rect.getWidth () <= 0.0f || rect.getHeight () <= 0.0f)
        return;
    const auto geometry = spinnerGeometry (rect, scale, size);
    const float end = angle + kSpinnerArcRadians;
    // Strokes the widest and furthest ring first. With an opaque glow colour the alphas are 92, 61
    // and 31 for n = 3, 2 and 1.
    for (int n = 3; n >= 1; --n)
    {
        const int alpha = std::min ((int)std::lround (palette.accentGlow.getAlpha () * 0.12f * (float)n), 255);
        g.setColour (withAlphaByte (palette.accentGlow, alpha));
        strokeArc (g, geometry.centre, geometry.radius + 1.4f * (float)n * scale, angle, end,
                   geometry.strokeWidth + 0.6f * (float)n);
    }
    g.setColour (withAlphaByte (palette.accent, 0x38));
    // The full-circle track goes under the arc, so it shows only where the arc is not.
    strokeArc (g, geometry.centre, geometry.radius, 0.0f, juce::MathConstants<float>::twoPi, geometry.strokeWidth);
    g.setColour (palette.accent);
    strokeArc (g, geometry.centre, geometry.radius, angle, end, geometry.strokeWidth);
}
} // namespace quillbeat
