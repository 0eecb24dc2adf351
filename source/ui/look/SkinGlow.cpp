/*
 * Paints light and shadow out of plain translucent fills: a halo, drop shadows, a divider, a lamp
 * and glowing text. Each drawing function works alone on the Graphics it is given and keeps
 * nothing between calls, but leaves its last colour, gradient or font set there. Depth comes from
 * stacking, so the order of fills matters: a lamp's core or a text's face goes on after its glow.
 */
#include "ui/look/SkinGlow.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr int kGlowLayers = 20;

int alphaByte (float alpha)
{
    return alpha <= 0.0f ? 0 : std::min ((int)std::lround (alpha * 255.0f), 255);
}

int scaledAlpha (juce::Colour colour, float factor)
{
    return std::min ((int)std::lround (factor * (float)colour.getAlpha ()), 255);
}
} // namespace

// The halo is twenty nested translucent layers, each only 1 or 2 in 255 opaque. JUCE's 8-bit blending
// truncates such layers into a colour shift instead of adding them up, so each ring between two
// layers is filled once, with the alpha all the layers over it add up to.
void drawDisplayGlow (juce::Graphics& g, juce::Rectangle<float> rect, float scale, bool active, bool enabled,
                      float corner, int theme)
{
    const float f = (active ? 1.0f : 0.35f) * (enabled ? 1.0f : 0.36f);
    const float s = std::max (scale, 0.75f);
    const bool military = isMilitarySkin (theme);
    const juce::Colour top (military ? 0xffd4f878u : 0xff62d4e8u);
    const juce::Colour bottom (military ? 0xff98dc40u : 0xfff8dea0u);

    const auto layer = [&] (int n)
    {
        // The halo spreads less up and down than sideways: at scale 1 the outermost layer, n = 20,
        // reaches 15.6 px to each side and 11.2 px above and below, with a corner 2.8 px larger.
        const float t = 0.78f * (float)n * s;
        return std::make_pair (rect.expanded (t, 0.72f * t), corner + 0.18f * t);
    };
    // A layer's own alpha, as the byte it would be drawn with.
    const auto layerAlpha = [&] (int n, float share)
    {
        const float fromCentre = 1.0f - (float)n / (float)kGlowLayers;
        // Rounding to a byte decides which layers count. Active and enabled, n = 20 gives 0.92, so
        // 1, and n = 1 gives 1.65, so 2; enabled but inactive, the factor 0.35 leaves the top
        // colour only its four innermost layers.
        return (float)alphaByte ((fromCentre * fromCentre * 0.0032f + 0.0036f) * f * share) / 255.0f;
    };

    // What a stack lets through is the product of its layers' transparencies: two layers of 1/255
    // add up to 1 - (254/255)^2, about 2/255. The loop must run from the outside in, because ring
    // n is covered by layers n to 20.
    float clearTop = 1.0f, clearBottom = 1.0f;
    for (int n = kGlowLayers; n >= 1; --n)
    {
        clearTop *= 1.0f - layerAlpha (n, 1.0f);
        clearBottom *= 1.0f - layerAlpha (n, 0.88f);
        const auto [outer, outerCorner] = layer (n);
        juce::Path ring;
        ring.addRoundedRectangle (outer, outerCorner);
        // The even-odd rule turns the next smaller layer into a hole, so the rings don't stack up.
        // The innermost layer has no hole and also fills the rect itself.
        if (n > 1)
        {
            const auto [inner, innerCorner] = layer (n - 1);
            ring.addRoundedRectangle (inner, innerCorner);
            ring.setUsingNonZeroWinding (false);
        }
        g.setGradientFill (juce::ColourGradient::vertical (top.withAlpha (1.0f - clearTop), outer.getY (),
                                                           bottom.withAlpha (1.0f - clearBottom), outer.getBottom ()));
        g.fillPath (ring);
    }
}

void drawDoubleDropShadow (juce::Graphics& g, juce::Rectangle<float> rect, float scale, bool enabled, float corner)
{
    if (!enabled)
        return;
    // Offsets are measured against a height of 62 px: there, at scale 1, the shadows fall 5 and 3
    // px. The fainter, farther one goes first.
    const float e = std::max (scale, 0.75f) * rect.getHeight () / 62.0f;
    g.setColour (withAlphaByte (juce::Colours::black, 0x42));
    g.fillRoundedRectangle (rect.translated (0.0f, 5.0f * e), corner);
    g.setColour (withAlphaByte (juce::Colours::black, 0x6b));
    g.fillRoundedRectangle (rect.translated (0.0f, 3.0f * e), corner);
}

float badgeCornerRadius (juce::Rectangle<float> rect, float scale, bool pill)
{
    // At scale 1 a height of 62 px gives min (8.68, 6) = 6; from a scale of about 1.45 the 14
    // percent bound takes over.
    if (pill)
        return std::min (0.14f * rect.getHeight (), std::max (scale, 0.75f) * rect.getHeight () / 62.0f * 6.0f);
    return std::min (rect.getWidth (), rect.getHeight ()) / 2.0f;
}

void drawGoldenDivider (juce::Graphics& g, juce::Rectangle<int> rect, int y, const ThemePalette& palette)
{
    const float width = (float)rect.getWidth () / 1.618034f;
    if (width <= 0.0f)
        return;
    g.setColour (withAlphaByte (skinAccent (palette), 0x59));
    g.fillRect (
        juce::Rectangle<float> ((float)rect.getX () + ((float)rect.getWidth () - width) / 2.0f, (float)y, width, 1.0f));
}

void drawLed (juce::Graphics& g, juce::Point<float> c, float r, juce::Colour colour, bool lit, bool halo)
{
    const auto core = lit ? colour : withAlphaByte (colour, 0x2e);
    if (halo)
    {
        g.setColour (core.withAlpha (lit ? 0.35f : 0.08f));
        g.fillEllipse (c.x - 2.0f * r, c.y - 2.0f * r, 4.0f * r, 4.0f * r);
    }
    g.setColour (core);
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.35f : 0.05f));
    g.fillEllipse (c.x - 0.45f * r, c.y - 0.55f * r, 0.7f * r, 0.5f * r);
}

juce::Font makeMonospacedFont (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName (), height, juce::Font::plain);
}

void drawGlowText (juce::Graphics& g, juce::Rectangle<int> rect, const juce::String& text, juce::Colour colour,
                   bool active, bool glow, float scale)
{
    if (text.isEmpty ())
        return;
    g.setFont (makeMonospacedFont (10.0f * scale));
    // The passes use 42, 28 and 14 percent of the colour's own alpha at the very place of the
    // text, so they strengthen the soft glyph edges rather than spread outwards.
    if (active && glow)
        for (int n = 3; n >= 1; --n)
        {
            g.setColour (withAlphaByte (colour, scaledAlpha (colour, (float)n * 0.14f)));
            g.drawText (text, rect, juce::Justification::centredLeft, false);
        }
    g.setColour (active ? colour : withAlphaByte (colour, 0x2e));
    g.drawText (text, rect, juce::Justification::centredLeft, false);
}

void drawGlowLayers (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> rect, const juce::Font& font,
                     juce::Colour face, juce::Colour glow, juce::Justification justification)
{
    g.setFont (font);
    // The weights 0.54, 0.36 and 0.18 scale the glow's own alpha: an opaque glow gives 138, 92 and
    // 46, a translucent one proportionally less.
    for (int n = 3; n >= 1; --n)
    {
        g.setColour (withAlphaByte (glow, scaledAlpha (glow, (float)n * 0.18f)));
        g.drawText (text, rect, justification, false);
    }
    g.setColour (face);
    g.drawText (text, rect, justification, false);
}
} // namespace quillbeat
