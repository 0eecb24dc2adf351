/*
 * Paints grilles, display panels, plates, text, lights and glows into off-screen images and
 * compares single pixels, ink bounds or pixel counts with values worked out from the geometry
 * passed in. Layout and measuring functions that return numbers are checked directly, without
 * painting. The two palettes are built once and shared as constants; a test that needs plainer
 * colours changes its own copy. Images start out transparent, so that alpha shows where something
 * was drawn, except in the glow test, which starts from an opaque colour and looks for change
 * instead.
 */
#include "ui/look/PaintingKit.h"
#include "ui/look/UiFonts.h"

#include "PaintProbe.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
const auto kAirport = makeThemePalette (kSkinAirport);
const auto kMilitary = makeThemePalette (kSkinMilitary);

// Sum of the three colour channels, 0 to 765, with alpha left out. A step of 3 is therefore about
// one level per channel.
int brightness (juce::Colour c)
{
    return c.getRed () + c.getGreen () + c.getBlue ();
}
} // namespace

TEST (PaintingKit, GrilleDotsSitOnTheTwoPixelLattice)
{
    // The hole is the panel reduced by 12, so the ring is 12 wide. Rows 2 to 9 stay inside its top
    // band, and columns 30 to 59 keep clear of the corners.
    const juce::Rectangle<float> outer (0.0f, 0.0f, 200.0f, 100.0f);
    const auto image = paintImage (
        200, 110, [&] (juce::Graphics& g) { drawGrillePanel (g, outer, outer.reduced (12.0f), 16.0f, 12.0f); });
    // In the ring's top band the gradient is the same along a row: a dot is darker than its right neighbour.
    for (int y = 2; y < 10; ++y)
        for (int x = 30; x < 60; ++x)
        {
            // On even rows and columns the last term asks for x and y to leave the same remainder
            // when divided by 4, which staggers the dots: (32, 4) and (34, 6) are dots, (34, 4) is
            // not. Other pixels on even rows are left unchecked, since the right neighbour may
            // itself be a dot.
            const bool dot = x % 2 == 0 && y % 2 == 0 && ((x ^ y) & 3) == 0;
            const int step = brightness (image.getPixelAt (x + 1, y)) - brightness (image.getPixelAt (x, y));
            if (dot)
            {
                EXPECT_GT (step, 3) << x << "," << y;
            }
            else if (y % 2 == 1)
            {
                EXPECT_LE (std::abs (step), 9) << "no dots on odd rows: " << x << "," << y;
            }
        }
    EXPECT_EQ (image.getPixelAt (100, 50), withAlphaByte (juce::Colours::black, 0x80))
        << "the hole shows only the shadow";
}

// Patterns must be anchored to the panel and not to the clip. If a dot or scanline loop began at
// the clip's edge, a partial repaint would leave a seam beside pixels painted earlier.
TEST (PaintingKit, AClippedRepaintMatchesTheFullPaintInsideTheClip)
{
    const juce::Rectangle<float> outer (0.0f, 0.0f, 240.0f, 160.0f);
    const auto full = paintImage (240, 170,
                                  [&] (juce::Graphics& g)
                                  {
                                      drawGrillePanel (g, outer, outer.reduced (12.0f), 16.0f, 12.0f);
                                      drawDisplayPanel (g, outer.reduced (30.0f), kMilitary);
                                  });
    // The clips take in the top band of the ring, its left band, and two pieces of the display
    // panel. The first three have an odd coordinate, so a lattice counted from the clip would land
    // on the wrong pixels.
    for (const auto& clip : {juce::Rectangle<int> (61, 3, 31, 9), juce::Rectangle<int> (5, 40, 7, 77),
                             juce::Rectangle<int> (47, 51, 23, 29), juce::Rectangle<int> (120, 100, 13, 11)})
    {
        const auto part = paintImage (240, 170,
                                      [&] (juce::Graphics& g)
                                      {
                                          g.reduceClipRegion (clip);
                                          drawGrillePanel (g, outer, outer.reduced (12.0f), 16.0f, 12.0f);
                                          drawDisplayPanel (g, outer.reduced (30.0f), kMilitary);
                                      });
        // JUCE softens a path clip's edge against a rectangle clip by one level in 255; a misplaced dot or
        // scanline would differ by far more.
        EXPECT_EQ (differingPixels (part.getClippedImage (clip), full.getClippedImage (clip), 3), 0)
            << clip.toString ();
        EXPECT_TRUE (boundsOf (part, hasInk).getUnion (clip) == clip) << "nothing outside the clip";
    }
}

TEST (PaintingKit, DisplayDotsEverySixPixelsOnScanlinesEveryThree)
{
    // A white well and a red accent make both patterns plain to see.
    auto palette = kAirport;
    palette.well = juce::Colours::white;
    palette.accent = juce::Colour (0xffff0000);
    const juce::Rectangle<float> panel (0.0f, 0.0f, 200.0f, 120.0f);
    const auto image = paintImage (200, 130, [&] (juce::Graphics& g) { drawDisplayPanel (g, panel, palette); });
    const auto matrix = displayMatrixRect (panel).toNearestInt ();
    // A margin of 8 on each side leaves 200 - 16 by 120 - 16. The rows and columns below are
    // counted from this origin, so the test stops here if it has moved.
    ASSERT_EQ (matrix, juce::Rectangle<int> (8, 8, 184, 104));

    // Scanlines: rows 8, 11, 14, ... are darker than the two rows below them.
    for (int y = 20; y < 100; y += 3)
    {
        // Column 14 is midway between the dot columns 11 and 17, so only scanlines change the
        // reading. Row 20 is 8 + 4 * 3, a scanline row.
        const int x = 14;
        const int line = image.getPixelAt (x, y).getBlue ();
        EXPECT_GT (image.getPixelAt (x, y + 1).getBlue () - line, 3) << y;
        EXPECT_LE (std::abs (image.getPixelAt (x, y + 2).getBlue () - image.getPixelAt (x, y + 1).getBlue ()), 1) << y;
    }
    // Dots: at (11 + 6i, 11 + 6j), a red tint on a scanline row; none between them.
    for (int y = 23; y < 100; y += 6)
        for (int x = 17; x < 180; x += 6)
        {
            // Both pixels are on the same scanline row, so the difference comes from the dot
            // alone. Red over white takes green away, and x + 3 is midway to the next dot.
            EXPECT_GT (image.getPixelAt (x + 3, y).getGreen () - image.getPixelAt (x, y).getGreen (), 3)
                << x << "," << y;
            EXPECT_LE (std::abs (image.getPixelAt (x + 3, y).getGreen () - image.getPixelAt (x + 2, y).getGreen ()), 1);
        }
}

TEST (PaintingKit, ScanlinesAndDotGridAlone)
{
    // The area begins at row 1, so lines fall on rows 1, 4, 7 and so on to 19, each one pixel high
    // and fully opaque. Row 0 is above the area and must stay clear.
    const auto lines = paintImage (30, 20,
                                   [] (juce::Graphics& g) {
                                       drawScanlines (g, {0.0f, 1.0f, 30.0f, 19.0f}, 2.0f);
                                   });
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ (lines.getPixelAt (5, y).getAlpha (), (y >= 1 && (y - 1) % 3 == 0) ? 255 : 0) << y;

    auto palette = kAirport;
    palette.accent = juce::Colours::white;
    const auto dots = paintImage (40, 40,
                                  [&] (juce::Graphics& g) {
                                      drawDotGrid (g, {2.0f, 2.0f, 36.0f, 36.0f}, palette);
                                  });
    // The first dot sits 3 pixels in from the area's edge at 2, then one every 6: 5, 11, 17, 23,
    // 29, 35. Six each way gives 36, which also holds every dot to a single pixel.
    const auto inked = countPixels (dots, dots.getBounds (), hasInk);
    EXPECT_EQ (inked, 36) << "dots at 5, 11, ..., 35 across and down";
    EXPECT_TRUE (hasInk (dots.getPixelAt (5, 11)));
    EXPECT_FALSE (hasInk (dots.getPixelAt (8, 11)));
}

TEST (PaintingKit, RivetsOnlyWhereTheyFit)
{
    // Both sides must be long enough: 19 by 19 has rivets, while a side of 18 rules them out even
    // beside one of 40.
    const struct
    {
        float width, height;
        bool rivets;
    } cases[] = {{20, 20, true}, {19, 19, true}, {17, 40, false}, {40, 17, false}, {18, 40, false}};
    for (const auto& c : cases)
    {
        const auto image = paintImage (50, 50,
                                       [&] (juce::Graphics& g) {
                                           drawRivetedPlate (g, {0.0f, 0.0f, c.width, c.height}, 4.0f, 1.0f);
                                       });
        EXPECT_EQ (rivetLayout ({0.0f, 0.0f, c.width, c.height}, 1.0f).fits, c.rivets) << c.width << "x" << c.height;
        // The rivet head's lighter disc below and right of each centre, clear of its slot and glint.
        const juce::Colour head (0xff6a5a40);
        const int nearX = 6, nearY = 6;
        // The far probes move with the plate's size: for 20 wide it is ceil (14.5) = 15, for 19 it
        // is ceil (13.5) = 14. Where rivets do not fit, the same four probes must show some other
        // colour.
        const int farX = (int)std::ceil (c.width - 5.5f), farY = (int)std::ceil (c.height - 5.5f);
        for (const auto& p : {juce::Point<int> (nearX, nearY), juce::Point<int> (farX, nearY),
                              juce::Point<int> (nearX, farY), juce::Point<int> (farX, farY)})
            EXPECT_EQ (image.getPixelAt (p.x, p.y) == head, c.rivets)
                << c.width << "x" << c.height << " " << p.toString ();
    }
    // At a scale of 0.1 both sizes stop at their lower limits instead of shrinking further.
    EXPECT_FLOAT_EQ (rivetLayout ({0, 0, 100, 100}, 0.1f).inset, 2.8f);
    EXPECT_FLOAT_EQ (rivetLayout ({0, 0, 100, 100}, 0.1f).headRadius, 1.6f);
}

TEST (PaintingKit, HeaderModulesOnTheReferenceLayout)
{
    const juce::Rectangle<float> header (0.0f, 0.0f, 512.0f, 98.0f);
    const auto airport = headerModulePlates (header, kSkinAirport, {}, {});
    ASSERT_EQ (airport.size (), 5);
    // Plates are 8 apart with 16 left at both ends: 16 + 68 + 8 = 92, 92 + 176 + 8 = 276, and 428
    // + 68 = 496 = 512 - 16. Tall and low plates share the middle row 58, as 26 + 32 and 40 + 18.
    EXPECT_EQ (airport[0].rect, juce::Rectangle<float> (16.0f, 26.0f, 68.0f, 64.0f));
    EXPECT_EQ (airport[1].rect, juce::Rectangle<float> (92.0f, 26.0f, 176.0f, 64.0f));
    EXPECT_EQ (airport[2].rect, juce::Rectangle<float> (276.0f, 40.0f, 68.0f, 36.0f));
    EXPECT_EQ (airport[4].rect, juce::Rectangle<float> (428.0f, 40.0f, 68.0f, 36.0f));
    EXPECT_FLOAT_EQ (airport[2].cornerRadius, 6.0f);

    const auto military = headerModulePlates (header, kSkinMilitary, {}, {});
    EXPECT_EQ (military[3].rect, juce::Rectangle<float> (368.0f, 26.0f, 36.0f, 63.0f));
    EXPECT_FLOAT_EQ (military[3].cornerRadius, 5.0f);

    // A given rect replaces its slot with a plate fitted around it.
    const auto fitted = headerModulePlates (header, kSkinAirport, {20, 30, 50, 40}, {});
    ASSERT_EQ (fitted.size (), 5);
    // The plate grows 3 left and right and 4 above and below the given rect: 20 - 3 = 17, 50 + 6 =
    // 56, 30 - 4 = 26, 40 + 8 = 48. Slot 1, given no rect, stays where it was.
    EXPECT_EQ (fitted[0].rect, juce::Rectangle<float> (17.0f, 26.0f, 56.0f, 48.0f));
    EXPECT_EQ (fitted[1].rect, airport[1].rect);
    const auto fittedMilitary =
        headerModulePlates (header.withSize (1024.0f, 196.0f), kSkinMilitary, {}, {100, 60, 200, 80});
    EXPECT_EQ (fittedMilitary[1].rect, juce::Rectangle<float> (94.0f, 54.0f, 212.0f, 92.0f));
}

TEST (PaintingKit, ControlFaceColoursAndPress)
{
    // The last two rows show that pressing darkens whichever base colour applies: 0x1e3048 to
    // 0x1b2c42 when on, 0x121c2a to 0x101926 when off.
    const struct
    {
        bool on, down, hovered;
        juce::uint32 airport;
    } cases[] = {
        {false, false, false, 0xff121c2a}, // control
        {true, false, false, 0xff1e3048},  // highlight
        {true, false, true, 0xff2a3b52},   // highlight lightened
        {true, true, true, 0xff1b2c42},    // down wins over hover: darkened
        {false, true, false, 0xff101926},
    };
    for (const auto& c : cases)
        EXPECT_EQ (controlFaceColour (kAirport, c.on, c.down, c.hovered).getARGB (), c.airport)
            << c.on << c.down << c.hovered;

    // Military faces that are off have no outline, so the half-pixel press shows at the edges.
    const auto up = paintImage (40, 22,
                                [] (juce::Graphics& g) {
                                    drawControlFace (g, {0.0f, 0.0f, 40.0f, 20.0f}, kMilitary, false, false, false);
                                });
    const auto down = paintImage (40, 22,
                                  [] (juce::Graphics& g) {
                                      drawControlFace (g, {0.0f, 0.0f, 40.0f, 20.0f}, kMilitary, false, true, false);
                                  });
    // The face is 20 high. Unpressed it fills row 0 and stops before row 20; moved down by half a
    // pixel it covers half of each, and half of 255 is about 128.
    EXPECT_EQ (up.getPixelAt (20, 0).getAlpha (), 255);
    EXPECT_NEAR (down.getPixelAt (20, 0).getAlpha (), 128, 2);
    EXPECT_FALSE (hasInk (up.getPixelAt (20, 20)));
    EXPECT_NEAR (down.getPixelAt (20, 20).getAlpha (), 128, 2);
    EXPECT_EQ (down.getPixelAt (20, 10), controlFaceColour (kMilitary, false, true, false));
}

TEST (PaintingKit, SpinnerGeometryAndArc)
{
    const auto small = spinnerGeometry ({0.0f, 0.0f, 40.0f, 20.0f}, 1.0f, 58.0f);
    // The radius is 0.38 of the shorter side, 20 * 0.38 = 7.6, and the stroke 0.055 of the size,
    // 58 * 0.055 = 3.19. At half scale that would be about 1.6, so the floor of 2.5 takes over.
    EXPECT_FLOAT_EQ (small.radius, 7.6f);
    EXPECT_NEAR (small.strokeWidth, 3.19f, 1e-5f);
    EXPECT_FLOAT_EQ (small.centre.x, 20.0f);
    EXPECT_FLOAT_EQ (spinnerGeometry ({0, 0, 40, 20}, 0.5f, 58.0f).strokeWidth, 2.5f);
    // Comparisons with a NaN are false, so what std::max returns for one depends on the order of
    // its arguments; this pins the result to the floor.
    EXPECT_FLOAT_EQ (spinnerGeometry ({0, 0, 40, 20}, 1.0f, std::nanf ("")).strokeWidth, 2.5f)
        << "a size that is not a number draws at the floor";

    const auto image = paintImage (100, 100,
                                   [] (juce::Graphics& g) {
                                       drawSpinner (g, kAirport, {0.0f, 0.0f, 100.0f, 100.0f}, 1.0f, 58.0f, 0.0f);
                                   });
    // Radius 38 around (50, 50); angle 0 is 12 o'clock and the arc runs clockwise for 259 degrees.
    EXPECT_EQ (image.getPixelAt (88, 50), kAirport.accent) << "3 o'clock: on the arc";
    EXPECT_EQ (image.getPixelAt (50, 88), kAirport.accent) << "6 o'clock: on the arc";
    // 5.6 radians is about 321 degrees, past the arc's 259 but short of a full turn. Sine goes to
    // x and minus cosine to y because the angle starts at 12 o'clock, which gives pixel (26, 20).
    const auto track = image.getPixelAt ((int)(50 + 38 * std::sin (5.6)), (int)(50 - 38 * std::cos (5.6)));
    EXPECT_NEAR (track.getAlpha (), 0x38, 6) << "past the arc only the faint track";
    EXPECT_FALSE (hasInk (image.getPixelAt (50, 50)));
    // The stroke ends about 1.6 beyond radius 38, so a point 42 from the centre is outside it.
    EXPECT_TRUE (hasInk (image.getPixelAt (50 + 38 + 4, 50))) << "the glow reaches past the stroke";
}

TEST (PaintingKit, GlowLayersAddUpToAHaloThatSpreadsWithTheScale)
{
    const juce::Colour navy (0xff0f2035);
    const auto differsFromNavy = [navy] (juce::Colour c) { return c != navy; };
    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = paintImage (
            300, 200,
            [&] (juce::Graphics& g) {
                drawDisplayGlow (g, {100.0f, 80.0f, 100.0f, 40.0f}, scale, true, true, 8.0f, kSkinAirport);
            },
            navy);
        // The outermost of the 20 layers is grown by 0.78 * 20 * scale across, 0.72 of that up and down.
        const auto ink = boundsOf (image, differsFromNavy);
        // At scale 1 the left edge is 100 - 15.6 = 84.4 and the top about 68.8; at scale 2 they
        // are 68.8 and about 57.5.
        EXPECT_NEAR (ink.getX (), 100.0f - 15.6f * scale, 2.0) << scale;
        EXPECT_NEAR (ink.getY (), 80.0f - 11.232f * scale, 2.0) << scale;
        // Where all twenty overlap they add up to about a tenth of the glow colour: cyan over navy.
        const auto centre = image.getPixelAt (150, 100);
        EXPECT_GE (centre.getGreen () - navy.getGreen (), 8) << scale;
        EXPECT_GE (centre.getRed () - navy.getRed (), 5) << "layers add, they do not shift the colour";
        // Ten scaled pixels above the rect only the outermost layers still reach, so the glow must
        // be weaker there than in the middle.
        EXPECT_GT (centre.getGreen (), image.getPixelAt (150, (int)(80 - 10 * scale)).getGreen ());
    }
    const auto military = [] (bool active)
    {
        return paintImage (
            300, 200,
            [&] (juce::Graphics& g) {
                drawDisplayGlow (g, {100, 80, 100, 40}, 1.0f, active, true, 8.0f, kSkinMilitary);
            },
            juce::Colours::black);
    };
    const auto idle = military (false).getPixelAt (150, 100), lit = military (true).getPixelAt (150, 100);
    EXPECT_LT (idle.getGreen (), lit.getGreen ()) << "an inactive glow is fainter";
    EXPECT_GT (lit.getGreen (), lit.getBlue () + 5) << "military green";
}

TEST (PaintingKit, ShadowsDividersLedsAndCorners)
{
    const auto none = paintImage (60, 60,
                                  [] (juce::Graphics& g) {
                                      drawDoubleDropShadow (g, {10, 10, 40, 31}, 1.0f, false, 4.0f);
                                  });
    EXPECT_TRUE (boundsOf (none, hasInk).isEmpty ());
    const auto shadow = paintImage (60, 60,
                                    [] (juce::Graphics& g) {
                                        drawDoubleDropShadow (g, {10, 10, 40, 31}, 1.0f, true, 4.0f);
                                    });
    // The rect ends at 10 + 31 = 41 and the offset is 5 * 0.5 = 2.5, so the shadow ends at 43.5.
    // Row 43 is partly covered, which makes the exclusive bottom 44.
    EXPECT_EQ (boundsOf (shadow, hasInk).getBottom (), 44) << "the lower copy 5 e down, e = 31 / 62";

    const auto divider = paintImage (220, 20,
                                     [] (juce::Graphics& g) {
                                         drawGoldenDivider (g, {10, 0, 200, 20}, 7, kMilitary);
                                     });
    const auto line = boundsOf (divider, hasInk);
    EXPECT_EQ (line.getY (), 7);
    EXPECT_EQ (line.getHeight (), 1);
    EXPECT_NEAR (line.getWidth (), 200 / 1.618034, 1.5);
    EXPECT_NEAR (line.getCentreX (), 110, 1);

    const auto lit = paintImage (40, 40,
                                 [] (juce::Graphics& g) {
                                     drawLed (g, {20, 20}, 5.0f, juce::Colours::red, true, true);
                                 });
    const auto dark = paintImage (40, 40,
                                  [] (juce::Graphics& g) {
                                      drawLed (g, {20, 20}, 5.0f, juce::Colours::red, false, true);
                                  });
    // Three below the centre is inside the radius of 5; nine below is past the rim but within the
    // halo's reach of 10.
    EXPECT_GT (lit.getPixelAt (20, 23).getAlpha (), 250);
    EXPECT_LT (dark.getPixelAt (20, 23).getAlpha (), 0x40);
    EXPECT_TRUE (hasInk (lit.getPixelAt (20, 29))) << "the halo reaches twice the radius";

    // Halving the scale takes the radius from 6 to 4.5 and not to 3. On a low badge the height
    // limits it instead: 0.14 * 20 = 2.8 even at scale 2. With the flag off the ends are half
    // circles, 62 / 2 = 31.
    EXPECT_FLOAT_EQ (badgeCornerRadius ({0, 0, 200, 62}, 1.0f, true), 6.0f);
    EXPECT_FLOAT_EQ (badgeCornerRadius ({0, 0, 200, 62}, 0.5f, true), 4.5f);
    EXPECT_FLOAT_EQ (badgeCornerRadius ({0, 0, 200, 20}, 2.0f, true), 2.8f);
    EXPECT_FLOAT_EQ (badgeCornerRadius ({0, 0, 200, 62}, 1.0f, false), 31.0f);
}

TEST (PaintingKit, GlowTextFaintWhenInactive)
{
    const auto colour = juce::Colour (0xff62d4e8);
    const auto active = paintImage (120, 30,
                                    [&] (juce::Graphics& g) {
                                        drawGlowText (g, {0, 0, 120, 30}, "READY", colour, true, false, 1.5f);
                                    });
    const auto idle = paintImage (120, 30,
                                  [&] (juce::Graphics& g) {
                                      drawGlowText (g, {0, 0, 120, 30}, "READY", colour, false, false, 1.5f);
                                  });
    // The strongest pixel is compared because which pixels a glyph covers depends on the font.
    const auto maxAlpha = [] (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight (); ++y)
            for (int x = 0; x < image.getWidth (); ++x)
                best = std::max (best, (int)image.getPixelAt (x, y).getAlpha ());
        return best;
    };
    EXPECT_EQ (maxAlpha (active), 255);
    EXPECT_LE (maxAlpha (idle), 0x2e);
    EXPECT_EQ (boundsOf (active, hasInk).getX (), boundsOf (idle, hasInk).getX ()) << "left aligned";
    const auto empty = paintImage (120, 30,
                                   [&] (juce::Graphics& g) {
                                       drawGlowText (g, {0, 0, 120, 30}, {}, colour, true, true, 1.0f);
                                   });
    EXPECT_TRUE (boundsOf (empty, hasInk).isEmpty ());
}

TEST (PaintingKit, EngravedTextDropsEmptyLinesAndCentresTheBlock)
{
    const auto two = paintImage (200, 100,
                                 [] (juce::Graphics& g) {
                                     drawEngravedText (g, {0, 0, 200, 100}, "FIRST\n\nSECOND", kAirport, 1.0f);
                                 });
    const auto ink = boundsOf (two, hasInk);
    EXPECT_NEAR (ink.getCentreY (), 50, 2);
    EXPECT_NEAR (ink.getCentreX (), 100, 2);
    // Two bands of ink, one per non-empty line, with a clear gap between them.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < 100; ++y)
    {
        // A band is counted on its first inked row, when the row above had none. Alpha up to 40
        // counts as blank, so faint edges do not join the two lines.
        const bool rowInk = countPixels (two, {0, y, 200, 1}, [] (juce::Colour c) { return c.getAlpha () > 40; }) > 0;
        if (rowInk && !inBand)
            ++bands;
        inBand = rowInk;
    }
    EXPECT_EQ (bands, 2);
    const auto none = paintImage (200, 100,
                                  [] (juce::Graphics& g) {
                                      drawEngravedText (g, {0, 0, 200, 100}, "\n\n", kAirport, 1.0f);
                                  });
    EXPECT_TRUE (boundsOf (none, hasInk).isEmpty ());
}

TEST (PaintingKit, TextBlockMeasures)
{
    EXPECT_TRUE (measureTextBlock ({}, 1.0f).isEmpty ());
    EXPECT_TRUE (measureTextBlock ("\n\n", 1.0f).isEmpty ());
    EXPECT_EQ (measureTextBlock ("Cue", 0.5f), measureTextBlock ("Cue", 0.75f)) << "the scale is at least 0.75";

    const auto font = makeUiFont (9.0f, kUiFontRegular);
    // At scale 1 the font is 9 high. The width is the text plus 24 of padding in all, and the
    // height is round (9.72) = 10.
    const auto one = measureTextBlock ("Cue preview", 1.0f);
    EXPECT_EQ (one.getPosition (), juce::Point<int> ());
    EXPECT_EQ (one.getWidth (), juce::roundToInt (font.getStringWidthFloat ("Cue preview")) + 24);
    EXPECT_EQ (one.getHeight (), juce::roundToInt (9.0f * 1.08f));
    const auto lines = measureTextBlock ("A\n\nlonger line", 2.0f);
    // Two lines remain after the empty one is dropped: round (19.44) = 19 each, plus one gap of 4,
    // makes 42.
    EXPECT_EQ (lines.getHeight (), 2 * juce::roundToInt (18.0f * 1.08f) + 4);

    EXPECT_EQ (centredTextBlockBounds ({10, 20, 200, 100}, "Cue preview", 1.0f),
               juce::Rectangle<int> (10 + 100 - one.getWidth () / 2, 20 + 50 - one.getHeight () / 2, one.getWidth (),
                                     one.getHeight ()));
    EXPECT_EQ (centredTextBlockBounds ({0, 0, 20, 5}, "Cue preview", 1.0f).getWidth (), 20) << "clipped to the area";
    EXPECT_TRUE (centredTextBlockBounds ({}, "Cue", 1.0f).isEmpty ());
    EXPECT_TRUE (centredTextBlockBounds ({0, 0, 100, 100}, {}, 1.0f).isEmpty ());
}

TEST (PaintingKit, PlatesWellsAndPanelsDrawInBothSkinsAndNothingWhenEmpty)
{
    for (const auto& palette : {kAirport, kMilitary})
    {
        const auto image = paintImage (
            300, 200,
            [&] (juce::Graphics& g)
            {
                drawPanelBackdrop (g, {0, 0, 300, 190}, palette);
                drawBezel (g, {0, 0, 300, 190}, palette);
                drawMetalPanel (g, {0, 0, 300, 190}, palette);
                drawPanelPlate (g, {20, 20, 260, 60}, palette);
                drawScaledModulePlate (g, {20, 90, 120, 40}, palette, 1.0f);
                drawModulePlate (g, {150, 90, 130, 60}, palette, 1.0f, {155, 95, 40, 20}, {}, 200, 240, 95, 145);
                drawWellPlate (g, {20, 140, 60, 30}, palette);
                drawMetalWell (g, {90, 140, 60, 30}, palette);
            });
        // The backdrop's area is 300 by 190, or 57000 pixels, so this asks for nearly all of it to
        // be covered.
        EXPECT_GT (countPixels (image, image.getBounds (), hasInk), 50000);
        EXPECT_NE (image.getPixelAt (200, 120), image.getPixelAt (201, 120)) << "the action panel's divider at 200";
    }
    // Zero width, zero height, both zero and a default rect must each leave no mark. All five
    // calls share one image, so a failure does not tell which of them drew.
    const auto nothing = paintImage (50, 50,
                                     [] (juce::Graphics& g)
                                     {
                                         drawPlate (g, {10, 10, 0, 20}, 4.0f, 1);
                                         drawMetalWell (g, {10, 10, 20, 0}, kAirport);
                                         drawDisplayPanel (g, {10, 10, 0, 0}, kMilitary);
                                         drawGrillePanel (g, {}, {}, 16.0f, 12.0f);
                                         drawSpinner (g, kAirport, {}, 1.0f, 58.0f, 0.0f);
                                     });
    EXPECT_TRUE (boundsOf (nothing, hasInk).isEmpty ());
}
