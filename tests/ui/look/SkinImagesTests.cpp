/*
 * Exercises the skin textures in three ways: what getSkinImage decodes and shares, how the tiling
 * and drawing helpers paint them, and whether the generator tool still produces the files in
 * resources/skin. The kImages table feeds the size, seam and generator tests, so one added row
 * puts a new texture through those three. The painting tests render through paintImage and read
 * single pixels or the bounds of the ink back. The last test starts a separate program, which has
 * to sit beside the test executable.
 */
#include "ui/look/SkinImages.h"

#include "PaintProbe.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// One row per texture. The two flags name the directions in which the picture must repeat without
// a visible join. The two mounts have both off, so expectSeamless measures them but asserts
// nothing.
const struct
{
    int index;
    const char* file;
    int width, height;
    bool tilesAcross, tilesDown;
} kImages[] = {
    {kChromeSilver, "chrome-silver.png", 256, 16, true, false}, // a strip: light at the top, dark below
    {kMetalAirport, "metal-airport.png", 512, 128, true, true},
    {kMetalMilitary, "metal-military.png", 512, 128, true, true},
    {kMetalWellAirport, "metal-well-airport.png", 128, 128, true, true},
    {kMetalWellMilitary, "metal-well-military.png", 128, 128, true, true},
    {kPlateMilitary, "plate-military.png", 512, 512, true, true},
    {kCtaMountAirport, "cta-mount-airport.png", 178, 60, false, false},
    {kCtaMountMilitary, "cta-mount-military.png", 178, 60, false, false},
};

// Adds the absolute red, green and blue differences of each pixel pair along two lines and divides
// by the line's length, so the result runs from 0 to 765. Two columns that differ by 2 in each
// channel give 6. With columns set, x0 and x1 pick the lines and the y arguments are ignored;
// otherwise y0 and y1 pick rows and the x arguments are ignored.
double meanDifference (const juce::Image& image, int x0, int y0, int x1, int y1, bool columns)
{
    const int n = columns ? image.getHeight () : image.getWidth ();
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const auto a = columns ? image.getPixelAt (x0, i) : image.getPixelAt (i, y0);
        const auto b = columns ? image.getPixelAt (x1, i) : image.getPixelAt (i, y1);
        sum += std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ()) +
               std::abs (a.getBlue () - b.getBlue ());
    }
    return sum / n;
}

// The step across the wrap (last column to the first) against the mean step between neighbours inside.
void expectSeamless (const juce::Image& image, bool across, bool down, const char* name)
{
    const int w = image.getWidth (), h = image.getHeight ();
    double insideColumns = 0.0, insideRows = 0.0;
    for (int x = 0; x + 1 < w; ++x)
        insideColumns += meanDifference (image, x, 0, x + 1, 0, true);
    for (int y = 0; y + 1 < h; ++y)
        insideRows += meanDifference (image, 0, y, 0, y + 1, false);
    // A width of w has w - 1 neighbouring pairs. The image must therefore be at least two pixels
    // wide and high, or the mean is not a number.
    insideColumns /= w - 1;
    insideRows /= h - 1;
    if (across)
    {
        // The limit scales with the texture's own grain: a mean inside step of 5 allows a wrap
        // step below 9. The added 1.0 lets a flat texture pass, whose inside step is 0.
        EXPECT_LT (meanDifference (image, w - 1, 0, 0, 0, true), 1.6 * insideColumns + 1.0) << name;
    }
    if (down)
    {
        EXPECT_LT (meanDifference (image, 0, h - 1, 0, 0, false), 1.6 * insideRows + 1.0) << name;
    }
}
} // namespace

TEST (SkinImages, EveryImageDecodesAtItsSize)
{
    for (const auto& expected : kImages)
    {
        const auto image = getSkinImage (expected.index);
        // An image that failed to decode ends the test here, since its size would say nothing
        // more.
        ASSERT_TRUE (image.isValid ()) << expected.file;
        EXPECT_EQ (image.getWidth (), expected.width) << expected.file;
        EXPECT_EQ (image.getHeight (), expected.height) << expected.file;
        EXPECT_EQ (skinImageFileName (expected.index), expected.file);
    }
}

TEST (SkinImages, TexturesJoinAtTheirEdges)
{
    for (const auto& expected : kImages)
        expectSeamless (getSkinImage (expected.index), expected.tilesAcross, expected.tilesDown, expected.file);
}

TEST (SkinImages, TheSkinsDifferInColour)
{
    const auto navy = getSkinImage (kMetalAirport).getPixelAt (10, 10);
    const auto olive = getSkinImage (kMetalMilitary).getPixelAt (10, 10);
    // One sample pixel per skin is enough: the margins of 20 and 15 demand a clear blue or green
    // cast, not an exact colour.
    EXPECT_GT (navy.getBlue (), navy.getRed () + 20);
    EXPECT_GT (olive.getGreen (), olive.getBlue () + 15);
    // Comparing the pixel data checks identity, not likeness: both calls must hand out the same
    // shared pixels.
    EXPECT_EQ (getMetalSkinImage (kSkinMilitary).getPixelData (), getSkinImage (kMetalMilitary).getPixelData ());
    EXPECT_EQ (getMetalWellSkinImage (kSkinAirport).getPixelData (), getSkinImage (kMetalWellAirport).getPixelData ());
    // A skin number that is neither of the two falls back to the airport texture.
    EXPECT_EQ (getMetalWellSkinImage (5).getPixelData (), getSkinImage (kMetalWellAirport).getPixelData ());
}

TEST (SkinImages, DecodedOnceAndSharedOutsideTheRangeEmpty)
{
    EXPECT_EQ (getSkinImage (kPlateMilitary).getPixelData (), getSkinImage (kPlateMilitary).getPixelData ());
    // The uncached loader decodes again, so its pixels are a separate object even for the same
    // index.
    EXPECT_NE (loadSkinImageUncached (kPlateMilitary).getPixelData (), getSkinImage (kPlateMilitary).getPixelData ());
    // Both ends are probed: 8 is one past the eight textures, -1 one before the first. Either
    // gives an invalid image, which callers can test for.
    EXPECT_FALSE (getSkinImage (8).isValid ());
    EXPECT_FALSE (getSkinImage (-1).isValid ());
    EXPECT_FALSE (loadSkinImageUncached (8).isValid ());
    const char notAnImage[] = "not an image";
    // The size counts the terminating zero too, 13 bytes that match no image format.
    EXPECT_FALSE (loadImageFromMemory (notAnImage, sizeof (notAnImage)).isValid ());
    EXPECT_FALSE (loadImageFromMemory (nullptr, 0).isValid ());
}

TEST (SkinImages, TilesAtNativeSizeCutAtTheArea)
{
    const auto well = getSkinImage (kMetalWellAirport);
    const auto painted = paintImage (320, 140,
                                     [&] (juce::Graphics& g) {
                                         tileSkinImage (g, {10.0f, 5.0f, 300.0f, 130.0f}, well, 1.0f);
                                     });
    // Three tiles across, 128, 128 and 44 px wide, each the image's own top-left pixels.
    juce::Array<juce::Rectangle<int>> tiles;
    // Tiles come row by row from the top left. The area ends at x 310 and y 135, so the third
    // column keeps 310 - 266 = 44 px and the second row 135 - 133 = 2 px.
    forEachSkinImageTile ({10.0f, 5.0f, 300.0f, 130.0f}, 128, 128, [&] (juce::Rectangle<int> t) { tiles.add (t); });
    ASSERT_EQ (tiles.size (), 6);
    EXPECT_EQ (tiles[0], juce::Rectangle<int> (10, 5, 128, 128));
    EXPECT_EQ (tiles[1], juce::Rectangle<int> (138, 5, 128, 128));
    EXPECT_EQ (tiles[2], juce::Rectangle<int> (266, 5, 44, 128));
    EXPECT_EQ (tiles[5], juce::Rectangle<int> (266, 133, 44, 2));

    // Column 43 is the last one the cut third tile still has, so the same probes work in all three
    // tiles. The exact match also rules out any scaling or blending at opacity 1.
    for (const auto& probe : {juce::Point<int> (0, 0), juce::Point<int> (43, 127), juce::Point<int> (20, 60)})
        for (const int tileX : {10, 138, 266})
            EXPECT_EQ (painted.getPixelAt (tileX + probe.x, 5 + probe.y), well.getPixelAt (probe.x, probe.y))
                << tileX << " " << probe.toString ();
    EXPECT_EQ (painted.getPixelAt (138 + 127, 5 + 127), well.getPixelAt (127, 127));
    // Just past the right edge at 310 and the bottom edge at 135, yet still inside the 320 x 140
    // canvas.
    EXPECT_FALSE (hasInk (painted.getPixelAt (311, 60)));
    EXPECT_FALSE (hasInk (painted.getPixelAt (100, 137)));
}

TEST (SkinImages, ClippedTilingDrawsOnlyInsideTheClipAndEmptyAreasNothing)
{
    const auto well = getSkinImage (kMetalWellMilitary);
    const auto clipped = paintImage (300, 100,
                                     [&] (juce::Graphics& g)
                                     {
                                         g.reduceClipRegion (140, 0, 20, 100);
                                         tileSkinImage (g, {0.0f, 0.0f, 300.0f, 100.0f}, well, 1.0f);
                                     });
    // The ink must fill the clip exactly: less would mean a tile was skipped although it crosses
    // the clip, more that the clip was ignored.
    EXPECT_EQ (boundsOf (clipped, hasInk), juce::Rectangle<int> (140, 0, 20, 100));

    // No height, then no width: either alone must be enough to draw nothing.
    for (const auto& area :
         {juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 0.0f), juce::Rectangle<float> (0.0f, 0.0f, 0.0f, 50.0f)})
    {
        const auto nothing =
            paintImage (100, 50, [&] (juce::Graphics& g) { drawSkinImage (g, area, 4.0f, well, 1.0f); });
        EXPECT_TRUE (boundsOf (nothing, hasInk).isEmpty ());
    }
    const auto invalid = paintImage (100, 50,
                                     [&] (juce::Graphics& g) {
                                         // Here the area is fine and the image is the invalid one.
                                         drawSkinImage (g, {0.0f, 0.0f, 100.0f, 50.0f}, 4.0f, {}, 1.0f);
                                     });
    EXPECT_TRUE (boundsOf (invalid, hasInk).isEmpty ());
}

TEST (SkinImages, DrawnClippedToTheRoundedAreaAtTheOpacity)
{
    const auto well = getSkinImage (kMetalWellAirport);
    const auto painted = paintImage (100, 60,
                                     [&] (juce::Graphics& g) {
                                         drawSkinImage (g, {0.0f, 0.0f, 100.0f, 60.0f}, 20.0f, well, 0.5f);
                                     });
    // With a radius of 20 the corner's circle is centred on (20, 20); this pixel lies about 26
    // away from it, well outside.
    EXPECT_FALSE (hasInk (painted.getPixelAt (1, 1))) << "the rounded corner is clipped";
    // Half of 255 is 127.5, so either rounding passes.
    EXPECT_NEAR (painted.getPixelAt (50, 30).getAlpha (), 128, 1);
}

// The committed images are the generator's output: it still draws the same pixels.
TEST (SkinImages, TheGeneratorDrawsTheCommittedImages)
{
    const auto tool =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quillbeat-skinart");
    ASSERT_TRUE (tool.existsAsFile ());
    const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("skinart");
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray{tool.getFullPathName (), "--out", out.getFullPathName ()}));
    // The exit code means something only after the process has ended, hence the wait of up to 60
    // seconds before it is read.
    ASSERT_TRUE (process.waitForProcessToFinish (60'000));
    ASSERT_EQ (process.getExitCode (), 0u);

    // The build must define QUILLBEAT_SOURCE_DIR as a string literal holding the source root.
    const juce::File committed (juce::String (QUILLBEAT_SOURCE_DIR) + "/resources/skin");
    for (const auto& expected : kImages)
    {
        const auto fresh = juce::ImageFileFormat::loadFrom (out.getChildFile (expected.file));
        const auto kept = juce::ImageFileFormat::loadFrom (committed.getChildFile (expected.file));
        ASSERT_TRUE (fresh.isValid () && kept.isValid ()) << expected.file;
        // Decoded pixels are compared, not file bytes, so a different PNG compression of the same
        // picture still passes.
        EXPECT_EQ (differingPixels (fresh, kept), 0) << expected.file;
    }
}
