/*
 * Paints toggle controls and two icons straight into a given rectangle, keeping no state between
 * calls. The switches are laid out in design units, and one scale factor fits the whole figure
 * into the rectangle and centres it, so proportions hold at any size. Painting runs from back to
 * front: the body or key first, then recess, glow, lamp and lever. The lamp switch and the lever
 * switch share the glow painter, which has to run before the lamp itself is filled.
 */
#include "ui/look/ToggleFaces.h"

#include "ui/look/ButtonFaces.h"
#include "ui/look/ControlFace.h"
#include "ui/look/SkinImages.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
// The lever switch's lamp is green in both skins.
const juce::Colour kLeverLampOn (0xff6bff6b);
const juce::Colour kLeverLampOff (0xff263326);

void fillVertical (juce::Graphics& g, juce::Rectangle<float> rect, float radius, juce::Colour top, juce::Colour bottom)
{
    // The gradient spans the rectangle's own height, so top and bottom land exactly on its edges
    // whatever its size.
    g.setGradientFill (juce::ColourGradient::vertical (top, rect.getY (), bottom, rect.getBottom ()));
    g.fillRoundedRectangle (rect, radius);
}

juce::Colour rgbAlpha (juce::uint32 rgb, int alpha)
{
    return withAlphaByte (juce::Colour (0xff000000u | rgb), alpha);
}

// A sound wave bulging to the right in its own units: two mirrored cubic halves from (0, 0) through
// (width, height / 2) to (0, height).
juce::Path soundWave (float bend, float width, float shoulder, float height)
{
    juce::Path wave;
    wave.startNewSubPath (0.0f, 0.0f);
    // Both control points next to the middle have x = width, so the curve is vertical there and
    // the halves join without a kink. The second half mirrors the first about height / 2.
    wave.cubicTo (bend, bend, width, shoulder, width, height / 2.0f);
    wave.cubicTo (width, height - shoulder, bend, height - bend, 0.0f, height);
    return wave;
}
} // namespace

void drawCheckboxFace (juce::Graphics& g, juce::Rectangle<float> b, const ThemePalette& palette, bool on, bool isDown,
                       bool isOver, bool mixed)
{
    // A mixed box gets the face of an unticked one, even when on is true.
    drawControlFace (g, b, palette, on && !mixed, isDown, isOver);
    if (!on && !mixed)
        return;
    // The mark keeps 4 pixels from each edge; the clamp stops a box under 8 pixels from giving a
    // negative size.
    const juce::Rectangle<float> i (b.getX () + 4.0f, b.getY () + 4.0f, std::max (b.getWidth () - 8.0f, 0.0f),
                                    std::max (b.getHeight () - 8.0f, 0.0f));
    if (mixed)
    {
        // The middle half of the inner box, as thick as the tick's line.
        g.setColour (palette.accent);
        g.fillRect (juce::Rectangle<float> (i.getX () + 0.25f * i.getWidth (), i.getCentreY () - 1.0f,
                                            0.5f * i.getWidth (), 2.0f));
        return;
    }
    // Maps fractions of the inner box to pixels. In a 20 pixel box the inner side is 12, so the
    // tick's low corner (0.42, 0.76) lies about 5 pixels across and 9 down.
    const auto at = [&i] (float fx, float fy)
    { return juce::Point<float> (i.getX () + fx * i.getWidth (), i.getY () + fy * i.getHeight ()); };
    juce::Path tick;
    tick.startNewSubPath (at (0.18f, 0.52f));
    tick.lineTo (at (0.42f, 0.76f));
    tick.lineTo (at (0.82f, 0.24f));
    g.setColour (palette.accent);
    g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Rectangle<float> lampSwitchLamp (juce::Rectangle<float> b, bool on)
{
    // The largest scale at which a 62 by 28 face fits; a 124 by 56 rectangle gives 2. The lamp's
    // centre sits at 17 units when off and 45 when on, 14 to either side of the face's middle.
    const float e = std::min (b.getHeight () / 28.0f, b.getWidth () / 62.0f);
    const auto face = juce::Rectangle<float> (62.0f * e, 28.0f * e).withCentre (b.getCentre ());
    return {face.getX () + (on ? 41.0f : 13.0f) * e, face.getY () + 10.0f * e, 8.0f * e, 8.0f * e};
}

void drawLampGlow (juce::Graphics& g, juce::Rectangle<float> lamp, juce::Colour a, float spread)
{
    // Goes from the widest, faintest ellipse to one of the lamp's own size, so the overlapping
    // layers grow denser inwards. The margins are 0.96, 0.64, 0.32 and 0 times the spread; for an
    // opaque colour the alphas are 46, 102, 158 and 214.
    for (int i = 0; i < 4; ++i)
    {
        const float margin = (float)(3 - i) * 0.32f * spread;
        const int alpha = std::min ((int)std::lround ((0.18f + 0.22f * (float)i) * (float)a.getAlpha ()), 255);
        g.setColour (withAlphaByte (a, alpha));
        g.fillEllipse (lamp.expanded (margin));
    }
}

void drawLampSwitch (juce::Graphics& g, juce::Rectangle<float> b, const ThemePalette& palette, bool on)
{
    // The same scale and centring as in lampSwitchLamp. Change both together, or the lamp drifts
    // off the key.
    const float e = std::min (b.getHeight () / 28.0f, b.getWidth () / 62.0f);
    const auto face = juce::Rectangle<float> (62.0f * e, 28.0f * e).withCentre (b.getCentre ());
    drawKeyFace (g, face, true);

    const auto lamp = lampSwitchLamp (b, on);
    const auto a = palette.accentAlt;
    g.setColour (juce::Colour (0xff060a10));
    // A dark disc 9 units wide behind the 8 unit lamp leaves a rim of half a unit around it.
    g.fillEllipse (lamp.getX () - 0.5f * e, lamp.getY () - 0.5f * e, 9.0f * e, 9.0f * e);
    if (on)
    {
        drawLampGlow (g, lamp, a, 4.0f * e);
        // The highlight sits 0.8 units above the lamp's centre. The radius of 4.8 units reaches
        // the lamp's bottom edge (8 - 3.2), where the plain accent is met.
        g.setGradientFill (juce::ColourGradient (a.brighter (0.5f), lamp.getX () + 4.0f * e, lamp.getY () + 3.2f * e, a,
                                                 lamp.getX () + 4.0f * e + 4.8f * e, lamp.getY () + 3.2f * e, true));
        g.fillEllipse (lamp);
        return;
    }
    g.setColour (juce::Colour (0xff141c26));
    g.fillEllipse (lamp);
    g.setColour (withAlphaByte (a, 38));
    g.drawEllipse (lamp, 0.75f * e);
}

void drawLeverSwitchBody (juce::Graphics& g, juce::Rectangle<float> d, float u)
{
    // Half the shorter side as radius makes the ends full half circles.
    const float r = std::min (d.getWidth (), d.getHeight ()) / 2.0f;
    g.setColour (withAlphaByte (juce::Colours::black, 97));
    g.fillRoundedRectangle (d.translated (0.0f, 0.9f * u), r);
    fillVertical (g, d, r, juce::Colour (0xff2a2e28), juce::Colour (0xff0e100e));
    // The texture goes over the base gradient and under the shading below, so without a valid
    // image the body is still complete.
    const auto texture = getSkinImage (kMetalWellMilitary);
    if (texture.isValid ())
        drawSkinImage (g, d, r, texture, 0.34f);
    fillVertical (g, d, r, withAlphaByte (juce::Colours::white, 13), withAlphaByte (juce::Colours::black, 122));
}

void drawLeverSwitch (juce::Graphics& g, juce::Rectangle<float> b, bool on)
{
    const float w = b.getWidth () - 8.0f;
    const float h = b.getHeight () - 11.0f;
    // The figure is 22 by 46 units inside margins of 4 pixels left, right and below and 7 above. A
    // 30 by 57 rectangle leaves 22 by 46 pixels, so one unit is one pixel. With no room left the
    // unit is zero or less and nothing is drawn.
    const float u = std::min (h / 46.0f, w / 22.0f);
    if (u <= 0.0f)
        return;
    const float x0 = b.getX () + 4.0f + (w - 22.0f * u) / 2.0f;
    const float y0 = b.getY () + 7.0f + (h - 46.0f * u) / 2.0f;

    // The top 11 units stay free for the lamp; the body takes the other 35.
    const juce::Rectangle<float> body (x0, y0 + 11.0f * u, 22.0f * u, 35.0f * u);
    drawLeverSwitchBody (g, body, u);

    // Two units off each side of the body leave a slot of 18 by 31 units, whose corner radius
    // comes to 18 / 2 - 1 = 8 units.
    const auto slot = body.reduced (2.0f * u);
    const float slotRadius = std::max (std::min (18.0f * u, 31.0f * u) / 2.0f - u, 2.0f * u);
    fillVertical (g, slot, slotRadius, juce::Colour (0xff0a0c0a), juce::Colour (0xff040504));

    const juce::Rectangle<float> lamp (x0 + 8.5f * u, y0 + u, 5.0f * u, 5.0f * u);
    if (on)
    {
        drawLampGlow (g, lamp, kLeverLampOn, 4.5f * u);
        g.setColour (kLeverLampOn);
    }
    else
    {
        g.setColour (kLeverLampOff);
    }
    g.fillEllipse (lamp);

    // On is the lower position. The lever is 10 units high and stops one unit short of either end
    // of the slot, so it travels 19 units.
    const float leverTop = on ? slot.getBottom () - 11.0f * u : slot.getY () + u;
    const juce::Rectangle<float> lever (slot.getCentreX () - 6.0f * u, leverTop, 12.0f * u, 10.0f * u);
    fillVertical (g, lever, 2.0f * u, juce::Colour (0xff383d33), juce::Colour (0xff1a1c17));
    g.setColour (rgbAlpha (0x474d42, 153));
    g.drawRoundedRectangle (lever, 2.0f * u, 0.5f * u);
    g.setColour (withAlphaByte (juce::Colours::black, 140));
    g.drawRoundedRectangle (lever.translated (0.0f, 0.5f * u), 2.0f * u, 0.5f * u);
}

void drawMetronomeIcon (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour c)
{
    const float cx = b.getCentreX ();
    const float top = b.getY () + 0.18f * b.getHeight ();
    const float bottom = b.getY () + 0.82f * b.getHeight ();
    // The floor of 1.2 pixels takes over in icons less than about 22 pixels high, so the lines
    // stay visible.
    const float k = std::max (0.055f * b.getHeight (), 1.2f);
    const juce::PathStrokeType stroke (k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (c);

    juce::Path body;
    body.startNewSubPath (cx - 0.125f * b.getWidth (), bottom);
    body.lineTo (cx + 0.125f * b.getWidth (), bottom);
    // The outline narrows to this edge, 18 percent of the way from top to bottom: 0.18 + 0.18 *
    // 0.64 = 0.2952. The arm's foot at 0.7432 is likewise 12 percent up from the bottom.
    body.lineTo (cx + 0.075f * b.getWidth (), b.getY () + 0.2952f * b.getHeight ());
    body.lineTo (cx - 0.075f * b.getWidth (), b.getY () + 0.2952f * b.getHeight ());
    body.closeSubPath ();
    g.strokePath (body, stroke);

    g.drawLine (cx, b.getY () + 0.7432f * b.getHeight (), cx + 0.09f * b.getWidth (), top, k);
    // The weight is centred across the arm's upper end, with its middle one line width below it.
    g.fillEllipse (cx + 0.09f * b.getWidth () - 1.1f * k, top - 0.1f * k, 2.2f * k, 2.2f * k);
}

void drawSpeakerIcon (juce::Graphics& g, juce::Rectangle<float> b, bool muted, juce::Colour c)
{
    // The icon is drawn on a 28 by 28 grid stretched separately in x and y. Line widths follow the
    // x scale alone.
    const float sx = b.getWidth () / 28.0f;
    const float sy = b.getHeight () / 28.0f;
    const auto at = [&] (float gx, float gy) { return juce::Point<float> (b.getX () + gx * sx, b.getY () + gy * sy); };
    const float k = 1.6f * sx;
    g.setColour (c);

    juce::Path speaker;
    speaker.startNewSubPath (at (6.0f, 10.5f));
    speaker.lineTo (at (9.2f, 10.5f));
    speaker.lineTo (at (13.5f, 7.0f));
    speaker.lineTo (at (13.5f, 21.0f));
    speaker.lineTo (at (9.2f, 17.5f));
    speaker.lineTo (at (6.0f, 17.5f));
    speaker.closeSubPath ();
    g.fillPath (speaker);

    if (muted)
    {
        g.drawLine (juce::Line<float> (at (8.0f, 8.0f), at (22.0f, 20.0f)), k);
        return;
    }
    const juce::PathStrokeType stroke (k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto strokeWave = [&] (juce::Path wave, float gx, float gy)
    {
        // Scaling comes before the move, because at() already returns pixels. Stroking the
        // transformed path keeps the line width at k instead of scaling it again.
        wave.applyTransform (juce::AffineTransform::scale (sx, sy).translated (at (gx, gy)));
        g.strokePath (wave, stroke);
    };
    // Both waves are centred on the same grid height: 11.5 + 3.4 and 9.2 + 5.7 both give 14.9.
    strokeWave (soundWave (0.9f, 1.4f, 2.1f, 6.8f), 16.5f, 11.5f);
    strokeWave (soundWave (1.5f, 2.4f, 3.5f, 11.4f), 18.8f, 9.2f);
}
} // namespace quillbeat
