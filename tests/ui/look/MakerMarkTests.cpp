/*
 * Checks the mark's drawable and the functions that paint and recolour it, by painting into
 * off-screen images and measuring the pixels that come out. The expected sizes are derived from
 * the drawable's own bounds. One drawable is shared between calls, so a test also makes sure that
 * painting it in a tint leaves the shared one unchanged.
 */
#include "ui/look/MakerMark.h"

#include "PaintProbe.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
const juce::Colour kTint (0xffff00ffu);

// Looks at alpha alone, so it finds solid ink of whatever colour. Leaving out the soft antialiased
// rim can narrow the measured ink slightly, which the two-pixel tolerances below allow for.
bool isTint (juce::Colour c)
{
    return c.getAlpha () > 200;
}
} // namespace

TEST (MakerMark, ParsesOnceFromTheEmbeddedSvg)
{
    const auto* mark = getMarkDrawable ();
    ASSERT_NE (mark, nullptr);
    EXPECT_EQ (mark, getMarkDrawable ());
    const auto bounds = mark->getDrawableBounds ();
    EXPECT_GT (bounds.getWidth (), 100.0f);
    EXPECT_LE (bounds.getWidth (), 124.0f);
    EXPECT_LE (bounds.getHeight (), 124.0f);
}

TEST (MakerMark, NeverEnlargedAndCentred)
{
    // The area is larger than the mark, which the first test holds to 124 a side, so the ink must
    // keep the drawable's own size.
    const auto size = getMarkDrawable ()->getDrawableBounds ();
    const auto painted = paintImage (400, 300,
                                     [] (juce::Graphics& g) {
                                         drawMakerMark (g, {0.0f, 0.0f, 400.0f, 300.0f}, kTint);
                                     });
    const auto ink = boundsOf (painted, isTint);
    EXPECT_NEAR (ink.getWidth (), size.getWidth (), 2.0);
    EXPECT_NEAR (ink.getHeight (), size.getHeight (), 2.0);
    EXPECT_NEAR (ink.getCentreX (), 200, 2);
    EXPECT_NEAR (ink.getCentreY (), 150, 2);
}

TEST (MakerMark, ShrunkToFitKeepingItsProportions)
{
    const auto size = getMarkDrawable ()->getDrawableBounds ();
    const auto painted = paintImage (200, 62,
                                     [] (juce::Graphics& g) {
                                         drawMakerMark (g, {0.0f, 0.0f, 200.0f, 62.0f}, kTint);
                                     });
    const auto ink = boundsOf (painted, isTint);
    EXPECT_NEAR (ink.getHeight (), 62, 2);
    // The height limits here: the scale is 62 / height and the width must follow it. A mark 120 by
    // 124 would become 60 by 62.
    EXPECT_NEAR (ink.getWidth (), 62.0f * size.getWidth () / size.getHeight (), 2.0);
    EXPECT_NEAR (ink.getCentreX (), 100, 2);
}

TEST (MakerMark, DrawnAsOneColourAndTheSharedMarkStaysUntinted)
{
    const auto painted = paintImage (130, 130,
                                     [] (juce::Graphics& g) {
                                         drawMakerMark (g, {0.0f, 0.0f, 130.0f, 130.0f}, kTint);
                                     });
    const int opaque =
        countPixels (painted, painted.getBounds (), [] (juce::Colour c) { return c.getAlpha () == 255; });
    // Only fully opaque pixels are compared, because an ARGB image stores premultiplied colour and
    // a partly covered pixel may not read back as the exact tint.
    const int tinted =
        countPixels (painted, painted.getBounds (),
                     [] (juce::Colour c) { return c.getAlpha () == 255 && c.getARGB () == kTint.getARGB (); });
    EXPECT_GT (opaque, 1000);
    EXPECT_EQ (tinted, opaque);

    // This runs after the tinted paint above, so a tint left behind in the shared drawable would
    // be copied too and show up in the count.
    auto copy = getMarkDrawable ()->createCopy ();
    const auto before = paintImage (130, 130, [&] (juce::Graphics& g) { copy->drawAt (g, 0.0f, 0.0f, 1.0f); });
    EXPECT_EQ (countPixels (before, before.getBounds (), [] (juce::Colour c) { return c == kTint; }), 0);
}

TEST (MakerMark, TintReachesNestedShapesAndStrokes)
{
    juce::DrawableComposite outer; // owns and deletes its children
    auto* inner = new juce::DrawableComposite ();
    auto* stroked = new juce::DrawablePath ();
    stroked->setStrokeThickness (2.0f);
    stroked->setStrokeFill (juce::Colours::red);
    stroked->setFill (juce::Colours::blue);
    auto* plain = new juce::DrawablePath ();
    plain->setFill (juce::Colours::green);
    inner->addAndMakeVisible (stroked);
    outer.addAndMakeVisible (inner);
    outer.addAndMakeVisible (plain);

    tintDrawable (outer, kTint);
    EXPECT_EQ (stroked->getFill (), juce::FillType (kTint));
    EXPECT_EQ (stroked->getStrokeFill (), juce::FillType (kTint));
    EXPECT_EQ (plain->getFill (), juce::FillType (kTint));
    EXPECT_NE (plain->getStrokeFill (), juce::FillType (kTint)) << "no stroke, no stroke fill";
}

TEST (MakerMark, EmptyAreasDrawNothing)
{
    // One area has no width, the other a negative height; JUCE counts both as empty.
    for (const auto& area :
         {juce::Rectangle<float> (0.0f, 0.0f, 0.0f, 50.0f), juce::Rectangle<float> (0.0f, 0.0f, 50.0f, -1.0f)})
    {
        const auto painted = paintImage (60, 60, [&] (juce::Graphics& g) { drawMakerMark (g, area, kTint); });
        EXPECT_TRUE (boundsOf (painted, hasInk).isEmpty ());
    }
}
