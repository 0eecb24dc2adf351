/*
 * Builds panels, frames, wells and the display from stacked fills. Each surface is painted from
 * back to front, so the order of calls makes the look: shadow, body, pattern, then outlines and
 * highlights. The skin picks a grille or chrome frame and the well texture, with a gradient
 * standing in when the texture does not decode. Large patterns are tiled or limited to the visible
 * part to keep repaints cheap. Ring clips are set inside a saved state, so they never reach the
 * caller's later drawing.
 */
#include "ui/look/SkinPanels.h"

#include "ui/look/SkinImages.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
// Shared by drawMetalPanel and drawBezel, so the panel's gradient starts exactly at the frame's
// inner edge.
constexpr float kBezelWidth = 12.0f;
// Has to stay a whole number: drawDotGrid casts it to int for the tile's size, and a lost fraction
// would make the tile and the dot count disagree.
constexpr float kDotPitch = 6.0f;
constexpr float kDotOffset = 3.0f;
constexpr float kScanlinePitch = 3.0f;

void fillVertical (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour top, juce::Colour bottom, float corner)
{
    g.setGradientFill (juce::ColourGradient::vertical (top, rect.getY (), bottom, rect.getBottom ()));
    if (corner > 0.0f)
        g.fillRoundedRectangle (rect, corner);
    else
        g.fillRect (rect);
}

// A recessed body: the skin's well texture when it decodes, else a gradient between two colours.
void fillWellBody (juce::Graphics& g, juce::Rectangle<float> rect, float corner, int theme, float opacity,
                   juce::Colour top, juce::Colour bottom)
{
    const auto texture = getMetalWellSkinImage (theme);
    // The opacity applies to the texture only; the gradient keeps the alpha of its own colours.
    if (texture.isValid ())
        drawSkinImage (g, rect, corner, texture, opacity);
    else
        fillVertical (g, rect, top, bottom, corner);
}

// With the even-odd rule the area inside both outlines counts as outside, so only the band between
// them stays paintable. The clip lasts until the caller's saved state ends.
void clipToRing (juce::Graphics& g, juce::Rectangle<float> outer, juce::Rectangle<float> inner, float c, float c2)
{
    juce::Path ring;
    ring.addRoundedRectangle (outer, c);
    ring.addRoundedRectangle (inner, c2);
    ring.setUsingNonZeroWinding (false);
    g.reduceClipRegion (ring);
}

// The first step of a lattice (origin + k * pitch) at or after `from`.
float firstLatticePoint (float origin, float pitch, float from)
{
    // Never steps back before the origin. With origin 10, pitch 3 and from 17 the result is 10 +
    // ceil (7 / 3) * 3 = 19.
    return from <= origin ? origin : origin + std::ceil ((from - origin) / pitch) * pitch;
}

juce::Rectangle<float> visiblePart (const juce::Graphics& g, juce::Rectangle<float> rect)
{
    return rect.getIntersection (g.getClipBounds ().toFloat ().expanded (1.0f));
}

bool isWholePixels (juce::Rectangle<float> r)
{
    return r.getX () == std::floor (r.getX ()) && r.getY () == std::floor (r.getY ()) &&
           r.getRight () == std::floor (r.getRight ()) && r.getBottom () == std::floor (r.getBottom ());
}

// A lattice of identical marks as one tiled fill: the marks of one period are drawn once into the
// tile, so a window-sized lattice costs one clipped fill instead of thousands of small ones. The tile
// is placed at whole pixels, so it is copied, never resampled.
void fillLattice (juce::Graphics& g, const juce::Image& tile, juce::Point<int> anchor, juce::Rectangle<int> area)
{
    // Without the saved state the tiled image would remain the current fill for the caller's next
    // shapes.
    juce::Graphics::ScopedSaveState state (g);
    g.setTiledImageFill (tile, anchor.x, anchor.y, 1.0f);
    g.fillRect (area);
}

// One period (4 x 4 px, anchored at 0, 0) of the grille: 1 px squares where the lattice's x and y
// match the rect's corner in parity and ((x XOR y) AND 3) is 0.
juce::Image grilleTile (juce::Point<int> corner, juce::Colour colour)
{
    // Starts out transparent, so the tiled fill adds only the marks. For a corner at 0, 0 these
    // are the pixels 0, 0 and 2, 2, which repeat as diagonals.
    juce::Image tile (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (tile);
    g.setColour (colour);
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 4; ++u)
            if ((u - corner.x) % 2 == 0 && (v - corner.y) % 2 == 0 && ((u ^ v) & 3) == 0)
                g.fillRect (u, v, 1, 1);
    return tile;
}
} // namespace

void drawPanelBackdrop (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette)
{
    if (isMilitarySkin (palette.theme))
    {
        g.setColour (withAlphaByte (juce::Colours::black, 0x9e));
        g.fillRoundedRectangle (rect.translated (0.0f, 6.0f), 16.0f);
        return;
    }
    g.setColour (withAlphaByte (juce::Colours::black, 0x8c));
    g.fillRoundedRectangle (rect.translated (0.0f, 8.0f), 16.0f);
    fillVertical (g, rect, juce::Colour (0xff0a1221), juce::Colour (0xff0a1421), 16.0f);
}

void fillMetalPanelGradient (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette)
{
    fillVertical (g, rect, lightenedBy (palette.surface, 0.952381f), darkenedBy (palette.background, 0.9090909f), 0.0f);
}

// The texture and frames some designs lay under the final gradient would be covered by it completely,
// so they are not drawn.
void drawMetalPanel (juce::Graphics& g, juce::Rectangle<int> rect, const ThemePalette& palette)
{
    // fillAll covers the whole clip region, not just rect, so the strip outside the gradient gets
    // a colour too. In the other skin this function leaves that strip untouched.
    if (isMilitarySkin (palette.theme))
        g.fillAll (palette.background);
    fillMetalPanelGradient (g, rect.toFloat ().reduced (kBezelWidth), palette);
}

void drawBezel (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette)
{
    const auto inner = rect.reduced (kBezelWidth);
    if (isMilitarySkin (palette.theme))
    {
        drawGrillePanel (g, rect, inner, 16.0f, 12.0f);
        return;
    }
    drawChromeBar (g, rect, inner, 16.0f, 12.0f);
    g.setColour (withAlphaByte (juce::Colours::white, 0x2e));
    g.drawLine (rect.getX () + 16.0f, rect.getY () + 1.5f, rect.getRight () - 16.0f, rect.getY () + 1.5f, 1.25f);
}

void fillGrilleDots (juce::Graphics& g, juce::Rectangle<float> rect, juce::Rectangle<float> hole, juce::Colour colour)
{
    const auto visible = visiblePart (g, rect);
    if (visible.isEmpty ())
        return;
    // On whole pixels one tile can stand for the entire lattice. The hole is not looked at on this
    // path: dots over it are hidden only by the clip the caller has set.
    if (isWholePixels (rect))
    {
        // C++ keeps the sign of a remainder, so the + 4 and second % 4 are needed to bring a
        // corner at -3 to 1. The tile is anchored at 0, 0 rather than at the corner because the
        // pattern tests absolute coordinates.
        const auto corner = rect.getPosition ().toInt ();
        fillLattice (g, grilleTile ({(corner.x % 4 + 4) % 4, (corner.y % 4 + 4) % 4}, colour), {0, 0},
                     rect.toNearestInt ());
        return;
    }
    // Off the pixel grid each square covers parts of four pixels: drawn one by one.
    juce::RectangleList<float> dots;
    for (float y = firstLatticePoint (rect.getY (), 2.0f, visible.getY () - 1.0f);
         y < rect.getBottom () && y < visible.getBottom (); y += 2.0f)
    {
        // True when the row's squares lie wholly within the hole's height; a row that only cuts
        // the hole's edge gets its dots in full.
        const bool rowCrossesHole = y >= hole.getY () && y + 1.0f <= hole.getBottom ();
        for (float x = firstLatticePoint (rect.getX (), 2.0f, visible.getX () - 1.0f);
             x < rect.getRight () && x < visible.getRight (); x += 2.0f)
        {
            if (rowCrossesHole && x >= hole.getX () && x + 1.0f <= hole.getRight ())
            {
                // Dots wholly inside the hole would be clipped away: go on with the first one that is not.
                float past = firstLatticePoint (rect.getX (), 2.0f, hole.getRight () - 1.0f);
                // With rect starting at 0.5 and the hole ending at 21.5, past is first 20.5, whose
                // square still ends inside at 21.5, so it moves on to 22.5.
                if (past + 1.0f <= hole.getRight ())
                    past += 2.0f;
                // Two less, because continue runs the loop's own step of 2 before the next test.
                x = past - 2.0f;
                continue;
            }
            if ((((int)x ^ (int)y) & 3) == 0)
                dots.addWithoutMerging ({x, y, 1.0f, 1.0f});
        }
    }
    g.setColour (colour);
    if (!dots.isEmpty ())
        g.fillRectList (dots);
}

void drawGrillePanel (juce::Graphics& g, juce::Rectangle<float> outer, juce::Rectangle<float> inner, float c, float c2)
{
    if (outer.isEmpty ())
        return;
    // Painted before the ring clip is set, so the shadow also darkens the area under the hole.
    g.setColour (withAlphaByte (juce::Colours::black, 0x80));
    g.fillRoundedRectangle (outer.translated (0.0f, 3.0f), c + 1.0f);
    {
        juce::Graphics::ScopedSaveState state (g);
        clipToRing (g, outer, inner, c, c2);

        // Within the clip the metal comes first, the dots lie on it, and a sheen from faint white
        // to black shades both.
        juce::ColourGradient metal = juce::ColourGradient::vertical (juce::Colour (0xff3a3a38), outer.getY (),
                                                                     juce::Colour (0xff121210), outer.getBottom ());
        metal.addColour (0.45, juce::Colour (0xff282826));
        g.setGradientFill (metal);
        g.fillRect (outer);

        // The hole of the ring: the inner rect less its corners, where no dot can show.
        fillGrilleDots (g, outer, inner.reduced (c2), juce::Colour (0x38080808));

        g.setGradientFill (juce::ColourGradient::vertical (withAlphaByte (juce::Colours::white, 0x14), outer.getY (),
                                                           withAlphaByte (juce::Colours::black, 0x73),
                                                           outer.getBottom ()));
        g.fillRect (outer);
    }
    g.setColour (withAlphaByte (juce::Colours::white, 0x12));
    g.drawLine (outer.getX () + c, outer.getY () + 1.5f, outer.getRight () - c, outer.getY () + 1.5f, 1.0f);
}

void drawChromeBar (juce::Graphics& g, juce::Rectangle<float> outer, juce::Rectangle<float> inner, float c, float c2)
{
    if (outer.isEmpty ())
        return;
    juce::Graphics::ScopedSaveState state (g);
    clipToRing (g, outer, inner, c, c2);
    juce::ColourGradient chrome = juce::ColourGradient::horizontal (juce::Colour (0xffd1d9e3), outer.getX (),
                                                                    juce::Colour (0xff616975), outer.getRight ());
    chrome.addColour (0.35, juce::Colour (0xffadb5c2));
    chrome.addColour (0.7, juce::Colour (0xff858c99));
    g.setGradientFill (chrome);
    g.fillRect (outer);
    // An even grey veil of about 35 percent (0x59 of 255) draws the gradient's light and dark ends
    // closer together.
    g.setColour (juce::Colour (0x59c4c4c4));
    g.fillRect (outer);
}

void drawMetalWell (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette)
{
    if (rect.isEmpty ())
        return;
    // The shadow lies 1.5 px lower than the body, so it shows as a strip along the bottom edge,
    // and also through the body when the translucent texture is used.
    g.setColour (withAlphaByte (juce::Colours::black, 0x8c));
    g.fillRoundedRectangle (rect.translated (0.0f, 1.5f), 6.0f);

    fillWellBody (g, rect, 6.0f, palette.theme, 0.68f, lightenedBy (palette.well, 0.9615385f),
                  darkenedBy (palette.well, 0.8474576f));

    g.setColour (withAlphaByte (palette.midTone, 0xa6));
    g.drawRoundedRectangle (rect, 6.0f, 1.0f);
    g.setColour (withAlphaByte (juce::Colours::black, 0x59));
    g.drawRoundedRectangle (rect.reduced (1.0f), 5.5f, 1.0f);
    g.setColour (withAlphaByte (juce::Colours::white, 0x0d));
    g.drawLine (rect.getX () + 6.0f, rect.getY () + 0.5f, rect.getRight () - 6.0f, rect.getY () + 0.5f, 1.0f);
}

juce::Rectangle<float> displayScreenRect (juce::Rectangle<float> panel)
{
    return panel.reduced (6.0f);
}

juce::Rectangle<float> displayMatrixRect (juce::Rectangle<float> panel)
{
    // The matrix lies 8 px inside the panel in all: a 200 x 80 panel has a 188 x 68 screen and a
    // 184 x 64 matrix.
    return displayScreenRect (panel).reduced (2.0f);
}

void drawDisplayPanel (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette)
{
    if (rect.isEmpty ())
        return;
    g.setColour (withAlphaByte (juce::Colours::black, 0x80));
    g.fillRoundedRectangle (rect.translated (0.0f, 2.5f), 8.0f);

    fillWellBody (g, rect, 8.0f, palette.theme, 0.82f, lightenedBy (palette.surface, 0.9259259f),
                  darkenedBy (palette.well, 0.9259259f));

    g.setColour (withAlphaByte (palette.midTone, 0x8c));
    g.drawRoundedRectangle (rect, 8.0f, 1.0f);
    g.setColour (withAlphaByte (juce::Colours::white, 0x0d));
    g.drawLine (rect.getX () + 8.0f, rect.getY () + 1.0f, rect.getRight () - 8.0f, rect.getY () + 1.0f, 1.0f);

    const auto screen = displayScreenRect (rect);
    g.setColour (withAlphaByte (juce::Colours::black, 0xa6));
    g.fillRoundedRectangle (screen.translated (0.0f, 1.0f), 6.0f);
    fillVertical (g, screen, darkenedBy (palette.well, 0.952381f), darkenedBy (palette.well, 0.7407407f), 6.0f);

    const auto matrix = displayMatrixRect (rect);
    // The pattern must follow the screen's fill, which would otherwise paint over it. The lines
    // come second, so they darken the dots they cross.
    drawDotGrid (g, matrix, palette);
    drawScanlines (g, matrix, 0x0a / 255.0f);

    g.setColour (withAlphaByte (palette.midTone, 0xd9));
    g.drawRoundedRectangle (screen, 6.0f, 1.25f);
    g.setColour (withAlphaByte (juce::Colours::black, 0x8c));
    g.drawRoundedRectangle (screen.reduced (0.5f), 5.5f, 1.0f);
    g.setColour (withAlphaByte (juce::Colours::white, 0x17));
    g.drawLine (matrix.getX () + 4.0f, matrix.getY () + 2.0f, matrix.getRight () - 4.0f, matrix.getY () + 2.0f, 1.0f);
}

void drawScanlines (juce::Graphics& g, juce::Rectangle<float> rect, float opacity)
{
    const auto visible = visiblePart (g, rect);
    if (visible.isEmpty ())
        return;
    // The lines are collected for a single fill. Each y is rounded, so that in an unscaled context
    // a line covers one pixel row at full strength instead of two rows partly.
    juce::RectangleList<float> lines;
    for (float y = firstLatticePoint (rect.getY (), kScanlinePitch, visible.getY () - 1.0f);
         y < rect.getBottom () && y < visible.getBottom (); y += kScanlinePitch)
        lines.addWithoutMerging ({rect.getX (), std::round (y), rect.getWidth (), 1.0f});
    g.setColour (juce::Colours::black.withAlpha (std::clamp (opacity, 0.0f, 1.0f)));
    g.fillRectList (lines);
}

void drawDotGrid (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette)
{
    const float firstX = rect.getX () + kDotOffset;
    const float firstY = rect.getY () + kDotOffset;
    // A rect of 3 px or less in either direction holds no dot; leaving here also keeps columns and
    // rows at 1 or more below.
    if (firstX >= rect.getRight () || firstY >= rect.getBottom () || visiblePart (g, rect).isEmpty ())
        return;
    // Counts the dots that start before the far edge: a width of 184 leaves 181 after the offset,
    // 181 / 6 rounds up to 31, and the last dot starts at 183.
    const int columns = (int)std::ceil ((rect.getRight () - firstX) / kDotPitch);
    const int rows = (int)std::ceil ((rect.getBottom () - firstY) / kDotPitch);
    // floor rather than a plain cast, so that negative positions too leave the dot an offset from
    // 0 to below 1 within its tile.
    const juce::Point<int> anchor ((int)std::floor (firstX), (int)std::floor (firstY));

    // One dot at its offset within a pixel, in a tile of one pitch.
    juce::Image tile (juce::Image::ARGB, (int)kDotPitch, (int)kDotPitch, true);
    {
        // The inner scope ends this drawing context before the tile is used as a fill.
        juce::Graphics tileGraphics (tile);
        tileGraphics.setColour (withAlphaByte (palette.accent, 0x09));
        tileGraphics.fillEllipse (firstX - (float)anchor.x, firstY - (float)anchor.y, 1.0f, 1.0f);
    }
    // Up to the far side of the last dot, which may reach one pixel past its start.
    fillLattice (g, tile, anchor,
                 {anchor.x, anchor.y, (columns - 1) * (int)kDotPitch + 2, (rows - 1) * (int)kDotPitch + 2});
}
} // namespace quillbeat
