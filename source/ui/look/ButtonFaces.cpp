/*
 * Draws button faces as stacks of translucent layers, where later calls cover earlier ones, so the
 * order of the calls is part of the look. Small helpers fill a rounded shape with a gradient, fade
 * or clip, and the faces are composed from them. Measures are multiples of a unit mostly derived
 * from the height, which lets a face scale as a whole. The primary face first gets its rectangles
 * from primaryFaceGeometry and then paints metal, shading, rims and a state film into them.
 */
#include "ui/look/ButtonFaces.h"

#include "ui/look/SkinImages.h"
#include "ui/look/UiFonts.h"

#include "common/UiLanguage.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
struct Stop
{
    double at;
    juce::uint32 argb;
};

// A vertical gradient over the shape's own top and bottom edges.
void fillRoundedGradient (juce::Graphics& g, juce::Rectangle<float> rect, float radius,
                          std::initializer_list<Stop> stops)
{
    // The first and last stops colour the top and bottom edges whatever their positions say, and
    // only stops strictly between 0 and 1 are added. The list must not be empty.
    const auto first = *stops.begin ();
    const auto last = *(stops.end () - 1);
    juce::ColourGradient gradient = juce::ColourGradient::vertical (juce::Colour (first.argb), rect.getY (),
                                                                    juce::Colour (last.argb), rect.getBottom ());
    for (const auto& stop : stops)
        if (stop.at > 0.0 && stop.at < 1.0)
            gradient.addColour (stop.at, juce::Colour (stop.argb));
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (rect, radius);
}

// A vertical gradient between two y positions, filled over the rounded rectangle.
void fillRoundedFade (juce::Graphics& g, juce::Rectangle<float> rect, float radius, juce::Colour from, float fromY,
                      juce::Colour to, float toY)
{
    // Beyond fromY and toY the end colours carry on, so a fade that starts or ends at zero alpha
    // leaves the rest of the shape as it was.
    g.setGradientFill (juce::ColourGradient (from, rect.getX (), fromY, to, rect.getX (), toY, false));
    g.fillRoundedRectangle (rect, radius);
}

void clipToRounded (juce::Graphics& g, juce::Rectangle<float> rect, float radius)
{
    // This can only narrow the clip, so callers need a saved graphics state to get the earlier one
    // back.
    juce::Path shape;
    shape.addRoundedRectangle (rect, radius);
    g.reduceClipRegion (shape);
}

juce::Colour rgbAlpha (juce::uint32 rgb, int alpha)
{
    // rgb has no alpha byte of its own: it is made opaque first, then given the alpha.
    return withAlphaByte (juce::Colour (0xff000000u | rgb), alpha);
}

constexpr int kSpeckleSeed = 49157;
constexpr int kSpeckleStep = 9781;
constexpr int kSpeckleModulus = 9973;
constexpr float kSpecklesPerPixel = 0.014f;
constexpr int kMinimumSpeckles = 24;
constexpr float kTrashIconSize = 14.04f;
} // namespace

void drawClippedTopLine (juce::Graphics& g, juce::Rectangle<float> c, float r, float dy, float t, juce::Colour colour)
{
    const float x0 = c.getX () + r;
    const float x1 = c.getRight () - r;
    // On a shape with next to no straight edge between its corners, such as a circle, there is no
    // room for the line.
    if (x0 + 0.5f >= x1)
        return;
    juce::Graphics::ScopedSaveState state (g);
    clipToRounded (g, c, r);
    g.setColour (colour);
    g.drawLine (x0, c.getY () + dy, x1, c.getY () + dy, t);
}

void drawKeyCap (juce::Graphics& g, juce::Rectangle<float> c, float u, bool groove)
{
    // Half the shorter side as radius turns the rectangle into a pill.
    const float r = std::min (c.getWidth (), c.getHeight ()) / 2.0f;
    g.setColour (withAlphaByte (juce::Colours::black, 89));
    g.fillRoundedRectangle (c.translated (0.0f, 0.75f * u), r);
    fillRoundedGradient (g, c, r, {{0.0, 0xff323a44}, {0.45, 0xff262e38}, {1.0, 0xff181e26}});
    fillRoundedFade (g, c, r, withAlphaByte (juce::Colours::black, 71), c.getY (), juce::Colours::transparentBlack,
                     c.getY () + 0.55f * c.getHeight ());
    drawClippedTopLine (g, c, r, 0.85f * u, u, withAlphaByte (juce::Colours::white, 26));
    g.setColour (rgbAlpha (0x4a5664, 128));
    g.drawRoundedRectangle (c, r, 0.75f * u);
    if (!groove)
        return;
    // The groove is a dark line with a fainter light one half a unit to its right, which reads as
    // a lit edge. Both stop 4 units short of the cap's top and bottom.
    const float mid = c.getCentreX ();
    g.setColour (withAlphaByte (juce::Colours::black, 178));
    g.drawLine (mid, c.getY () + 4.0f * u, mid, c.getBottom () - 4.0f * u, u);
    g.setColour (rgbAlpha (0x566474, 56));
    g.drawLine (mid + 0.5f * u, c.getY () + 4.0f * u, mid + 0.5f * u, c.getBottom () - 4.0f * u, 0.75f * u);
}

void drawKeyFace (juce::Graphics& g, juce::Rectangle<float> k, bool groove)
{
    // The face is laid out for a height of 28: at 56 the unit is 2 and the cap is inset by 6.
    const float u = k.getHeight () / 28.0f;
    const float r = std::min (k.getWidth (), k.getHeight ()) / 2.0f;
    fillRoundedGradient (g, k, r, {{0.0, 0xff101010}, {1.0, 0xff020202}});
    g.setColour (rgbAlpha (0x3a3a38, 36));
    g.drawLine (k.getX () + 0.28f * r, k.getBottom () - u, k.getRight () - 0.28f * r, k.getBottom () - u, 0.75f * u);
    drawKeyCap (g, k.reduced (3.0f * u), u, groove);
}

PrimaryFaceGeometry primaryFaceGeometry (juce::Rectangle<float> rect, bool enabled, bool isDown, bool military)
{
    PrimaryFaceGeometry geometry;
    const float e = rect.getHeight () / 62.0f;
    // A disabled button stays in place even when it is reported as down.
    const float press = isDown && enabled ? 0.75f * e : 0.0f;
    geometry.unit = e;
    if (military)
    {
        // The military face fills the whole rectangle, and the mount stays empty with radius 0, so
        // the drawing code must not use it in this case. At a height of 62 the corner radius is 6
        // - 0.75 = 5.25.
        geometry.face = rect.translated (0.0f, press);
        geometry.faceRadius = std::max (std::min (0.14f * rect.getHeight (), 6.0f * e) - 0.75f * e, 2.0f);
        return geometry;
    }
    geometry.mount = rect;
    geometry.mountRadius = std::min (rect.getWidth (), rect.getHeight ()) / 2.0f;
    // At a height of 62 the airport face is inset by 6.5 and 49 high. A press moves the face but
    // not the mount, so the ring around it looks uneven while the button is held.
    geometry.face = {rect.getX () + 6.5f * e, rect.getY () + 6.5f * e + press,
                     std::max (rect.getWidth () - 13.0f * e, 0.0f), std::max (rect.getHeight () - 13.0f * e, 0.0f)};
    geometry.faceRadius = std::min (geometry.face.getWidth (), geometry.face.getHeight ()) / 2.0f;
    return geometry;
}

void drawPrimaryFace (juce::Graphics& g, juce::Rectangle<float> rect, bool enabled, bool isDown, bool isOver,
                      bool military)
{
    const auto geometry = primaryFaceGeometry (rect, enabled, isDown, military);
    const float e = geometry.unit;
    const auto m = geometry.mount;
    const float rm = geometry.mountRadius;
    const auto f = geometry.face;
    const float rf = geometry.faceRadius;
    const auto shade = [] (int alpha) { return rgbAlpha (0x080c10, alpha); };
    // White at zero alpha, so that the highlights fade in strength and not in hue.
    const auto clearWhite = juce::Colours::white.withAlpha ((juce::uint8)0);

    if (!military)
    {
        fillRoundedGradient (g, m, rm, {{0.0, 0xff1a2834}, {0.38, 0xff141e28}, {0.68, 0xff101820}, {1.0, 0xff0a1018}});
        drawBrushedMetal (g, m, rm);
    }
    if (military)
    {
        fillRoundedGradient (g, f, rf, {{0.0, 0xff3d7840}, {0.38, 0xff326838}, {0.68, 0xff285830}, {1.0, 0xff1a3220}});
        drawMilitaryFaceTexture (g, f, rf);
    }
    else
    {
        fillRoundedGradient (g, f, rf, {{0.0, 0xff2a4854}, {0.42, 0xff223c48}, {0.72, 0xff1c343e}, {1.0, 0xff182830}});
        drawBrushedMetal (g, f, rf);
    }

    // These two layers come after the face fill and therefore tint the face as well as the strip
    // around it. A pressed face goes without them.
    if (!isDown)
    {
        g.setColour (shade (41));
        g.fillRoundedRectangle (f.translated (0.0f, 2.0f * e), rf);
        g.setColour (shade (26));
        g.fillRoundedRectangle (
            {f.getX () - 0.6f * e, f.getY () + e, std::max (f.getWidth () + 1.2f * e, 0.0f), f.getHeight ()},
            rf + 0.6f * e);
    }

    if (!military)
    {
        // The sheen and the shade span the mount's full height and pass over the face too, as it
        // is already painted.
        juce::Graphics::ScopedSaveState state (g);
        clipToRounded (g, m, rm);
        fillRoundedFade (g, m, rm, withAlphaByte (juce::Colours::white, 15), m.getY (), clearWhite,
                         m.getY () + 0.32f * m.getHeight ());
        fillRoundedFade (g, m, rm, shade (0), m.getY () + 0.52f * m.getHeight (), shade (56), m.getBottom ());
    }
    {
        // The clip to the face has to end with this block, because the outline that follows
        // reaches about 1.25 units beyond the face.
        juce::Graphics::ScopedSaveState state (g);
        clipToRounded (g, f, rf);
        fillRoundedFade (g, f, rf, withAlphaByte (juce::Colours::white, 20), f.getY (), clearWhite,
                         f.getY () + 0.5f * f.getHeight ());
        fillRoundedFade (g, f, rf, withAlphaByte (juce::Colours::white, 28), f.getY (), clearWhite,
                         f.getY () + 0.38f * f.getHeight ());
        fillRoundedFade (g, f, rf, shade (0), f.getY () + 0.68f * f.getHeight (), shade (20), f.getBottom ());
        drawClippedTopLine (g, f, rf, 1.1f * e, e, withAlphaByte (juce::Colours::white, 46));
    }

    g.setColour (shade (87));
    g.drawRoundedRectangle ({f.getX () - 0.35f * e, f.getY () - 0.35f * e, std::max (f.getWidth () + 0.7f * e, 0.0f),
                             std::max (f.getHeight () + 0.7f * e, 0.0f)},
                            rf + 0.35f * e, 1.8f * e);

    const auto innerRim = f.reduced (0.2f * e);
    for (const bool upper : {true, false})
    {
        // Saved anew for each half: with the upper clip still in force, the lower one would leave
        // hardly anything to draw on.
        juce::Graphics::ScopedSaveState state (g);
        clipToRoundedHalf (g, f, rf, upper);
        const juce::uint32 rgb = upper ? (military ? 0xe0f878u : 0x7ae8f8u) : (military ? 0xb8e848u : 0xf5c878u);
        const float alpha = upper ? (enabled ? 0.62f : 0.28f) : (enabled ? 0.55f : 0.24f);
        g.setColour (juce::Colour (0xff000000u | rgb).withAlpha (alpha));
        g.drawRoundedRectangle (innerRim, rf - 0.2f * e, 1.05f * e);
    }

    if (!military)
    {
        g.setColour (rgbAlpha (0x0c141c, 140));
        g.drawRoundedRectangle (rect.reduced (0.5f), rm - 0.5f, 0.75f * e);
    }

    // Disabled comes before pressed and pressed before hover, so one film at most is laid on. The
    // press film covers just the face, while the other two cover the mount as well when there is
    // one.
    const auto outerFilm = military ? f : m;
    const float outerRadius = military ? rf : rm;
    if (!enabled)
    {
        g.setColour (withAlphaByte (juce::Colours::black, 82));
        g.fillRoundedRectangle (outerFilm, outerRadius);
    }
    else if (isDown)
    {
        g.setColour (withAlphaByte (juce::Colours::black, 31));
        g.fillRoundedRectangle (f, rf);
    }
    else if (isOver)
    {
        g.setColour (withAlphaByte (juce::Colours::white, 8));
        g.fillRoundedRectangle (outerFilm, outerRadius);
    }
}

std::vector<Speckle> brushedMetalSpeckles (juce::Rectangle<float> area)
{
    // An area of 100 by 40 gets 0.014 * 4000 = 56 speckles, and small areas still get 24.
    const int count =
        std::max ((int)std::lround (kSpecklesPerPixel * area.getWidth () * area.getHeight ()), kMinimumSpeckles);
    std::vector<Speckle> speckles ((size_t)count);
    // The sequence restarts from the same seed at each call, which keeps the pattern from
    // flickering between paints. The first value, 49157, gives q = 0, a dark speckle 93% of the
    // way across; the next, 58938, gives q = 0.39, which is none.
    juce::uint32 v = kSpeckleSeed;
    for (auto& speckle : speckles)
    {
        const float q = (float)((v >> 4) & 255u) / 255.0f;
        speckle.position = {area.getX () + (float)(v % kSpeckleModulus) / (float)kSpeckleModulus * area.getWidth (),
                            area.getY () +
                                (float)((v / 2048u) % kSpeckleModulus) / (float)kSpeckleModulus * area.getHeight ()};
        speckle.shade = q;
        speckle.kind = q < 0.32f ? Speckle::dark : q > 0.9f ? Speckle::light : Speckle::none;
        v += kSpeckleStep;
    }
    return speckles;
}

// The speckles stay inside the rounded area like the texture, so none lands outside a pill.
void drawBrushedMetal (juce::Graphics& g, juce::Rectangle<float> area, float r)
{
    // Needed because the minimum count would produce speckles even for an empty area.
    if (area.getWidth () <= 0.0f || area.getHeight () <= 0.0f)
        return;
    juce::Graphics::ScopedSaveState state (g);
    clipToRounded (g, area, r);
    const auto texture = getSkinImage (kMetalAirport);
    if (texture.isValid ())
        drawSkinImage (g, area, r, texture, 0.46f);
    // Speckles outside the clip are skipped before they reach the renderer.
    const auto visible = g.getClipBounds ().toFloat ().expanded (1.0f);
    for (const auto& speckle : brushedMetalSpeckles (area))
    {
        if (!visible.contains (speckle.position))
            continue;
        if (speckle.kind == Speckle::dark)
        {
            g.setColour (juce::Colours::black.withAlpha (0.06f + 0.06f * speckle.shade));
            g.fillRect (juce::Rectangle<float> (speckle.position.x, speckle.position.y, 1.0f, 1.0f));
        }
        else if (speckle.kind == Speckle::light)
        {
            g.setColour (withAlphaByte (juce::Colours::white, 8));
            g.fillRect (juce::Rectangle<float> (speckle.position.x, speckle.position.y, 0.75f, 0.75f));
        }
    }
}

void drawMilitaryFaceTexture (juce::Graphics& g, juce::Rectangle<float> area, float r)
{
    juce::Graphics::ScopedSaveState state (g);
    clipToRounded (g, area, r);
    const auto texture = getSkinImage (kMetalMilitary);
    if (texture.isValid ())
        drawSkinImage (g, area, r, texture, 0.38f);
    // The green tint goes on even when the texture image is not valid.
    g.setColour (rgbAlpha (0x6bff6b, 10));
    g.fillRoundedRectangle (area, r);
}

void clipToRoundedHalf (juce::Graphics& g, juce::Rectangle<float> f, float r, bool upper)
{
    clipToRounded (g, f, r);
    // The halves overlap by a pixel so that no seam shows. With a face from y = 10 to 58, the
    // upper clip runs to 34 and the lower starts at 33. The spare margins outside do no harm, as
    // the rounded clip already bounds the shape.
    const auto b = f.getSmallestIntegerContainer ();
    if (upper)
        g.reduceClipRegion (b.getX () - 3, b.getY () - 3, b.getWidth () + 6,
                            juce::roundToInt (f.getHeight () / 2.0f) + 3);
    else
        g.reduceClipRegion (b.getX () - 3, juce::roundToInt (f.getY () + f.getHeight () / 2.0f) - 1, b.getWidth () + 6,
                            b.getHeight () + 9);
}

void drawTextCentredAt (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Colour colour,
                        float x, float y)
{
    juce::GlyphArrangement glyphs;
    // The text is laid out at the origin first, because its box is known only after layout. The
    // glyphs are then moved by the distance between the box's centre and the wanted point.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    glyphs.moveRangeOfGlyphs (0, -1, x - box.getCentreX (), y - box.getCentreY ());
    g.setColour (colour);
    glyphs.draw (g);
}

void drawUiLanguageFace (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette, float unit,
                         bool hover)
{
    const float k = std::max (unit, 0.75f);
    const float l = std::max (rect.getWidth () - 4.0f * k, 0.0f);
    const float h = std::max (rect.getHeight () - 3.0f * k, 0.0f);
    const float cx = rect.getX () + 2.0f * k + l / 2.0f;
    const float cy = rect.getY () + 1.5f * k + h / 2.0f;
    const float d = std::sqrt (l * l + h * h);
    const float c = std::min (l, h);
    // Guards the divisions by d further down; it is 0 only when both sides are.
    if (d <= 0.0f)
        return;

    const bool english = isEnglishUi ();
    auto chinese = english ? palette.textSecondary : palette.accent;
    auto latin = english ? palette.accent : palette.textSecondary;
    if (hover)
    {
        chinese = chinese.brighter (0.08f);
        latin = latin.brighter (0.08f);
    }

    g.setColour (withAlphaByte (palette.textMuted, 224));
    g.drawLine (cx - 0.35f * l, cy + 0.35f * h, cx + 0.35f * l, cy - 0.35f * h, std::max (0.95f * k, 0.75f));

    // The marks sit on either side of the divider, along its normal (h, l) / d. With l = 40 and h
    // = 30, d is 50 and the offset 7.8, so each moves 4.68 across and 6.24 down or up.
    const float offset = 0.26f * c;
    drawTextCentredAt (g, makeCjkFont (std::min (0.3f * c, 7.5f * k)), juce::String::fromUTF8 ("中"), chinese,
                       cx - offset * h / d, cy - offset * l / d);
    drawTextCentredAt (g, makeUiFont (std::min (0.285f * c, 7.0f * k), kUiFontSemiBold), "EN", latin,
                       cx + offset * h / d, cy + offset * l / d);
}

void drawTrashIcon (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour)
{
    // The rectangle gives only the centre: the icon neither shrinks nor grows with it, and can
    // stick out of a smaller one.
    const float s = kTrashIconSize;
    const float cx = rect.getCentreX ();
    const float x0 = cx - s / 2.0f;
    const float y0 = rect.getCentreY () - s / 2.0f;
    g.setColour (colour);
    g.fillRoundedRectangle (x0 + 0.12f * s, y0, 0.76f * s, 0.14f * s, 1.0f);
    g.drawLine (cx - 0.12f * s, y0 - 0.04f * s, cx + 0.12f * s, y0 - 0.04f * s, 1.6f);
    g.fillRoundedRectangle (x0 + 0.08f * s, y0 + 0.22f * s, 0.84f * s, 0.78f * s, 2.0f);
    g.setColour (colour.darker (0.35f));
    // The slots start at 0.28, 0.46 and 0.64 of the size and are 0.08 wide, so together they run
    // from 0.28 to 0.72, centred on the bin.
    for (int i = 0; i < 3; ++i)
        g.fillRect (
            juce::Rectangle<float> (x0 + (0.28f + 0.18f * (float)i) * s, y0 + 0.3604f * s, 0.08f * s, 0.4836f * s));
}
} // namespace quillbeat
