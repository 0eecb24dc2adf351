/*
 * Strokes the frames, rivets and dividers of both skins and works out where the header's plates
 * lie. The themed functions choose a corner and a scale, then go through drawThemedPlate to
 * drawPlateForTheme, which picks the riveted or the light frame by theme. headerModulePlates holds
 * the header's geometry and draws nothing; drawHeaderModules paints the plates it returns, in
 * order. No state is kept between calls, but the Graphics is left with the last colour set.
 */
#include "ui/look/SkinPlates.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
// A horizontal span in header units. The top (26) and height (64) are the same for all slots, so
// headerModulePlates holds them instead.
struct Slot
{
    int x, width;
};

// The header's reference layout: 512 x 98 units, 16-unit margins, 8-unit gaps.
constexpr float kHeaderUnitsWide = 512.0f;
constexpr float kHeaderUnitsHigh = 98.0f;
// Slots 0 and 1 are fallbacks for the fitted plates; slots 2 to 4 carry the small centred plates.
// The last slot ends at 428 + 68 = 496, which leaves the 16-unit margin.
constexpr Slot kHeaderSlots[] = {{16, 68}, {92, 176}, {276, 68}, {352, 68}, {428, 68}};

// The height factor is held within 15% of 1, so an unusual panel height changes corners and rivets
// only a little. Scale 1 at a height of 49 gives 0.5, clamped to 0.85.
float moduleScale (float scale, float height)
{
    return std::max (scale, 0.75f) * std::clamp (height / kHeaderUnitsHigh, 0.85f, 1.15f);
}

void strokeRounded (juce::Graphics& g, juce::Rectangle<float> rect, float corner, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRoundedRectangle (rect, corner, thickness);
}
} // namespace

// Strokes a dark edge, a light line inside it, then a thinner dark line that partly covers the
// light one. In the heavy style the light line spans 1.5 to 2.5 px from the edge and the last
// stroke 1.425 to 2.275, so a sliver of full light remains on the inner side. The order therefore
// matters. Corner radii never fall below 1.
void drawPlate (juce::Graphics& g, juce::Rectangle<float> rect, float r, int style)
{
    if (rect.isEmpty ())
        return;
    const bool heavy = style == 1;
    const float b = heavy ? 1.15f : 0.75f;
    const float rb = heavy ? std::max (r - 0.35f, 1.0f) : std::max (r - 0.5f, 1.0f);
    const float light = heavy ? 2.0f : 1.5f;

    strokeRounded (g, rect.reduced (b), rb, heavy ? 1.35f : 1.0f,
                   juce::Colours::black.withAlpha (heavy ? 0.62f : 0.44f));
    strokeRounded (g, rect.reduced (light), std::max (r - 0.25f, 1.0f), light / 2.0f,
                   juce::Colour (heavy ? 0x52b8d8b0u : 0x298aa0b4u));
    strokeRounded (g, rect.reduced (heavy ? b + 0.7f : b + 0.5f), std::max (rb - 0.5f, 1.0f), heavy ? 0.85f : 0.5f,
                   juce::Colours::black.withAlpha (heavy ? 0.36f : 0.2f));
}

RivetLayout rivetLayout (juce::Rectangle<float> rect, float k)
{
    RivetLayout layout;
    layout.inset = std::max (5.5f * k, 2.8f);
    layout.headRadius = std::max (3.2f * k, 1.6f);
    // Two insets plus 2.2 head radii keep the centres of neighbouring rivets further apart than
    // two radii, so the heads do not touch. At k = 1 this is 11 + 7.04 = 18.04 px, needed in both
    // directions; with both floors in force it is 9.12 px.
    const float needed = 2.0f * layout.inset + 2.2f * layout.headRadius;
    layout.fits = needed <= rect.getWidth () && needed <= rect.getHeight ();
    return layout;
}

void drawRivetedPlate (juce::Graphics& g, juce::Rectangle<float> rect, float r, float k)
{
    drawPlate (g, rect, r, 1);
    const auto layout = rivetLayout (rect, k);
    // A plate too small for its rivets keeps the heavy frame and loses all four.
    if (!layout.fits)
        return;
    const float i = layout.inset;
    drawRivet (g, {rect.getX () + i, rect.getY () + i}, layout.headRadius);
    drawRivet (g, {rect.getRight () - i, rect.getY () + i}, layout.headRadius);
    drawRivet (g, {rect.getX () + i, rect.getBottom () - i}, layout.headRadius);
    drawRivet (g, {rect.getRight () - i, rect.getBottom () - i}, layout.headRadius);
}

void drawRivet (juce::Graphics& g, juce::Point<float> c, float h)
{
    g.setColour (juce::Colour (0xff2a2418));
    g.fillEllipse (c.x - h, c.y - h, 2.0f * h, 2.0f * h);
    // The second disc leaves a dark rim 0.18 h wide. The discs and line lengths follow h, while
    // the two line thicknesses stay fixed.
    const float inner = 0.82f * h;
    g.setColour (juce::Colour (0xff6a5a40));
    g.fillEllipse (c.x - inner, c.y - inner, 2.0f * inner, 2.0f * inner);
    g.setColour (juce::Colour (0xd91a1408));
    g.drawLine (c.x - 0.45f * h, c.y, c.x + 0.45f * h, c.y, 1.0f);
    g.setColour (withAlphaByte (juce::Colours::white, 0x1f));
    g.drawLine (c.x - 0.35f * h, c.y - 0.35f * h, c.x + 0.15f * h, c.y - 0.55f * h, 0.75f);
}

void drawPlateForTheme (juce::Graphics& g, juce::Rectangle<float> rect, float corner, int theme, float rivetScale)
{
    if (isMilitarySkin (theme))
        drawRivetedPlate (g, rect, corner, rivetScale);
    else
        drawPlate (g, rect, corner, 0);
}

void drawThemedPlate (juce::Graphics& g, juce::Rectangle<float> rect, float corner, const ThemePalette& palette,
                      float rivetScale)
{
    drawPlateForTheme (g, rect, corner, palette.theme, rivetScale);
}

void drawPanelPlate (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette)
{
    // The corner stays at 8 px at any size; only the rivets shrink or grow. A 256 x 98 panel gives
    // a rivet scale of 0.5.
    const float rivetScale = std::min (rect.getHeight () / kHeaderUnitsHigh, rect.getWidth () / kHeaderUnitsWide);
    drawThemedPlate (g, rect, 8.0f, palette, rivetScale);
}

void drawScaledModulePlate (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette, float scale)
{
    const float k = moduleScale (scale, rect.getHeight ());
    drawThemedPlate (g, rect, 8.0f * k, palette, k);
}

juce::Array<ModulePlate> headerModulePlates (juce::Rectangle<float> header, int theme, juce::Rectangle<int> a,
                                             juce::Rectangle<int> b)
{
    const bool military = isMilitarySkin (theme);
    // Positions stretch separately in x and y, while corners use the smaller factor so that they
    // stay round in a header of other proportions.
    const float ey = header.getHeight () / kHeaderUnitsHigh;
    const float ex = header.getWidth () / kHeaderUnitsWide;
    const float m = std::min (ey, ex);
    const float slotCorner = (military ? 5.0f : 6.0f) * m;

    juce::Array<ModulePlate> plates;
    const auto fitted = [&] (juce::Rectangle<int> around)
    {
        const float dy = (military ? 3.0f : 4.0f) * ey;
        plates.add ({around.toFloat ().expanded (3.0f * ex, dy), slotCorner});
    };
    for (int i = 0; i < 2; ++i)
    {
        const auto& given = i == 0 ? a : b;
        if (given.getWidth () > 0 && given.getHeight () > 0)
        {
            fitted (given);
            continue;
        }
        const auto& slot = kHeaderSlots[i];
        plates.add (
            {{header.getX () + (float)slot.x * ex, header.getY () + 26.0f * ey, (float)slot.width * ex, 64.0f * ey},
             6.0f * m});
    }

    // The small plates sit on whole pixels.
    const float unitX = (float)juce::roundToInt (header.getWidth ()) / kHeaderUnitsWide;
    const float unitY = (float)juce::roundToInt (header.getHeight ()) / kHeaderUnitsHigh;
    // Military plates are narrow and tall, airport plates wide and low; both are centred in the
    // same slots.
    const int plateWidth = juce::roundToInt ((military ? 36.0f : 68.0f) * unitX);
    const int plateHeight = juce::roundToInt ((military ? 63.0f : 36.0f) * unitY);
    for (int i = 2; i < 5; ++i)
    {
        const auto& slot = kHeaderSlots[i];
        // Each term is rounded by itself and the halving is integer division, so an odd spare
        // pixel falls to the right or bottom. In a 512 x 98 header at the origin, slot 2 starts at
        // x = 276 + (68 - 36) / 2 = 292 in the military skin, and y is 26 + (64 - 63) / 2 = 26.
        const int x = juce::roundToInt ((float)slot.x * unitX) +
                      (juce::roundToInt ((float)slot.width * unitX) - plateWidth) / 2 +
                      juce::roundToInt (header.getX ());
        const int y = juce::roundToInt (header.getY ()) + juce::roundToInt (26.0f * unitY) +
                      (juce::roundToInt (64.0f * unitY) - plateHeight) / 2;
        plates.add ({juce::Rectangle<int> (x, y, plateWidth, plateHeight).toFloat (), slotCorner});
    }
    return plates;
}

void drawHeaderModules (juce::Graphics& g, juce::Rectangle<float> header, const ThemePalette& palette,
                        juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    // The same factor as the corners in headerModulePlates, so rivets and corners scale together.
    const float m = std::min (header.getHeight () / kHeaderUnitsHigh, header.getWidth () / kHeaderUnitsWide);
    for (const auto& plate : headerModulePlates (header, palette.theme, a, b))
        drawThemedPlate (g, plate.rect, plate.cornerRadius, palette, m);
}

void drawModulePlate (juce::Graphics& g, juce::Rectangle<float> bounds, const ThemePalette& palette, float scale,
                      juce::Rectangle<float> a, juce::Rectangle<float> b, int x1, int x2, float top, float bottom)
{
    const bool military = isMilitarySkin (palette.theme);
    // bounds supplies only its height, for the scale. The plates and dividers are given in the
    // coordinates of g, not relative to bounds.
    const float k = moduleScale (scale, bounds.getHeight ());
    const float corner = (military ? 5.0f : 6.0f) * k;
    for (const auto& plate : {a, b})
        if (!plate.isEmpty ())
            drawThemedPlate (g, plate, corner, palette, k);

    if (bottom <= top + 1.0f)
        return;
    for (const int x : {x1, x2})
    {
        g.setColour (military ? withAlphaByte (palette.outline, 0x59) : withAlphaByte (juce::Colours::black, 0x61));
        g.fillRect (juce::Rectangle<float> ((float)x, top, 1.0f, bottom - top));
        // The airport skin puts a lighter column right beside the dark one, which makes the
        // divider look like a groove.
        if (!military)
        {
            g.setColour (juce::Colour (0x1f4a5664));
            g.fillRect (juce::Rectangle<float> ((float)x + 1.0f, top, 1.0f, bottom - top));
        }
    }
}

void drawWellPlate (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette)
{
    g.setColour (palette.well);
    g.fillRoundedRectangle (rect, 8.0f);
    g.setColour (withAlphaByte (palette.outline, 0x99));
    // The half-pixel inset keeps the 1 px outline wholly inside rect.
    g.drawRoundedRectangle (rect.reduced (0.5f), 8.0f, 1.0f);
}
} // namespace quillbeat
