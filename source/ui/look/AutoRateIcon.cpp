/*
 * Strokes two clockwise arcs with filled arrowheads around a letter A, all measured in one unit s
 * taken from the rectangle, so the symbol keeps its proportions at different sizes.
 */
#include "ui/look/AutoRateIcon.h"

#include <cmath>

namespace quillbeat
{
namespace
{
constexpr int kArcSegments = 24;

// Angles start at 3 o'clock and grow clockwise on screen (y grows downwards).
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return {centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle)};
}

void drawArrowArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float s,
                   const juce::PathStrokeType& stroke)
{
    juce::Path arc;
    arc.startNewSubPath (onCircle (centre, radius, from));
    for (int i = 1; i <= kArcSegments; ++i)
        arc.lineTo (onCircle (centre, radius, from + (to - from) * (float)i / (float)kArcSegments));
    g.strokePath (arc, stroke);

    const auto tip = onCircle (centre, radius, to);
    // The direction of travel at the end of a clockwise arc is its tangent.
    const juce::Point<float> forward (-std::sin (to), std::cos (to));
    // The tangent turned by a quarter: it spreads the head's base to 0.18 s, 0.16 s behind the
    // tip.
    const juce::Point<float> side (-forward.y, forward.x);
    const auto back = tip - forward * (0.16f * s);
    juce::Path head;
    head.addTriangle (tip, back + side * (0.09f * s), back - side * (0.09f * s));
    g.fillPath (head);
}
} // namespace

void drawAutoRateIcon (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour, float scale)
{
    // A 40 by 20 rectangle at scale 1 gives s = 11.6 and a radius of about 5; the stroke would be
    // 0.87 and is raised to 1.
    const float s = std::min (rect.getWidth (), rect.getHeight ()) * 0.58f * scale;
    if (s <= 0.0f)
        return;
    const auto c = rect.getCentre ();
    const float radius = 0.43f * s;
    const juce::PathStrokeType stroke (std::max (0.075f * s, 1.0f), juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);
    g.setColour (colour);
    // Each arc sweeps about 164 degrees, from -140 to 23 and from 40 to 203, which leaves two gaps
    // of about 16 degrees.
    drawArrowArc (g, c, radius, -2.4504423f, 0.40840703f, s, stroke);
    drawArrowArc (g, c, radius, 0.6911504f, 3.5499997f, s, stroke);

    juce::Path letter;
    letter.startNewSubPath (c.x - 0.16f * s, c.y + 0.23f * s);
    letter.lineTo (c.x, c.y - 0.23f * s);
    letter.lineTo (c.x + 0.16f * s, c.y + 0.23f * s);
    // The crossbar stops about 0.01 s short of the legs' centre lines, and the stroke's width
    // closes that gap.
    letter.startNewSubPath (c.x - 0.0896f * s, c.y + 0.0552f * s);
    letter.lineTo (c.x + 0.0896f * s, c.y + 0.0552f * s);
    g.strokePath (letter, stroke);
}
} // namespace quillbeat
