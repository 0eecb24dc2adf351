/*
 * Checks the measures, colours and painting shared by the dialogs: lengths scaled with rounding,
 * heights that follow the wrapped message, fonts with a lower limit, button colours, the frame
 * with its shadow, the warning icon and the background hit test. The height tests build on each
 * other: text is measured at the message font's height, and the dialog heights add a fixed part to
 * that result. Expected heights are plain numbers for a one-line message and are computed from the
 * measured text for a long one.
 */
#include "ui/look/DialogPieces.h"
#include "ui/look/DialogUnits.h"
#include "ui/look/PluginDraggableDialogContent.h"
#include "ui/look/UiFonts.h"

#include "PaintProbe.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
const auto kAirport = makeThemePalette (kSkinAirport);
const juce::String kOneLine ("Replace the recorded timeline?");
// Twenty sentences, over a thousand characters, enough to wrap far past the minimum text height.
const juce::String kLongText =
    juce::String::repeatedString ("The timeline of this file replaces the recorded one. ", 20);
} // namespace

TEST (DialogPieces, ScaledLengthsRoundHalvesToEven)
{
    // The ties show the rule: 14 x 0.75 = 10.5 goes down to 10, while 18 x 0.75 = 13.5 goes up to
    // 14. Rounding halves up would give 11 for the first, and a dialog one pixel higher.
    const struct
    {
        float units, scale;
        int pixels;
    } cases[] = {{14, 0.75f, 10}, {10.5f, 1.0f, 10}, {11.5f, 1.0f, 12}, {392, 0.75f, 294}, {392, 1.0f, 392},
                 {20, 1.3f, 26},  {18, 0.75f, 14},   {36, 1.25f, 45},   {24, 1.5f, 36},    {-2.5f, 1.0f, -2}};
    for (const auto& c : cases)
        EXPECT_EQ (scaledPx (c.units, c.scale), c.pixels) << c.units << " x " << c.scale;
}

TEST (DialogPieces, HeightsOfOneLineDialogs)
{
    // One line fits into the minimum of 40, so these are fixed parts plus 40: 124 + 40 = 164 and
    // 160 + 40 = 200. The option adds another 34 to the plain dialog.
    EXPECT_EQ (dialogHeightForMessage (1.0f, kOneLine), 164);
    EXPECT_EQ (confirmWithOptionDialogHeight (1.0f, kOneLine), 198);
    EXPECT_EQ (alertDialogHeight (1.0f, kOneLine, {}, false), 200);
    EXPECT_EQ (alertDialogHeight (1.0f, kOneLine, "details", false), 200) << "the toggle row is always counted";
    EXPECT_EQ (dialogHeightForMessage (1.0f, {}), 164) << "an empty message keeps the 40-unit minimum";
    // A long message counts its wrapped height.
    const int tall = messageTextHeight (1.0f, kLongText);
    EXPECT_GT (tall, 40);
    EXPECT_EQ (dialogHeightForMessage (1.0f, kLongText), 124 + tall);
    EXPECT_EQ (alertDialogHeight (1.0f, kLongText, {}, false), 160 + tall);
    // Shown details add their block: 8 units and at least 24 units of text.
    EXPECT_EQ (alertDialogHeight (1.0f, kOneLine, "one line", true), 200 + 8 + 24);
    // Asking to show details that are empty adds no block.
    EXPECT_EQ (alertDialogHeight (1.0f, kOneLine, {}, true), 200);
    // The details use 0.92 of the message font, 11.5 at scale 1. This text is far higher than the
    // minimum of 24, so the measured height counts.
    EXPECT_EQ (alertDetailsBlockHeight (1.0f, kLongText),
               8 + measureWrappedTextHeight (kLongText, 0.92f * dialogMessageFontHeight (1.0f), 352));
}

TEST (DialogPieces, FontsOfDialogs)
{
    EXPECT_FLOAT_EQ (dialogMessageFontHeight (1.0f), 12.5f) << "13 x 0.92 = 11.96 is below the floor";
    // At scale 2 the product is 23.92, above the floor of 12.5, so it is used as it is.
    EXPECT_FLOAT_EQ (dialogMessageFontHeight (2.0f), 26.0f * 0.92f);
    EXPECT_FLOAT_EQ (dialogTitleFont (1.0f).getHeight (), 24.0f * 0.92f);
    EXPECT_EQ (dialogTitleFont (1.0f).getTypefaceStyle (), "SemiBold");
}

TEST (DialogPieces, WrappedTextHeights)
{
    // Empty text and a width of zero both give a height of 0.
    EXPECT_EQ (measureWrappedTextHeight ({}, 12.5f, 300), 0);
    EXPECT_EQ (measureWrappedTextHeight ("Word", 12.5f, 0), 0);
    const int one = measureWrappedTextHeight ("Word", 12.5f, 300);
    EXPECT_NEAR (one, 12.5, 1.0);
    // Three lines: the block from the first line's top to the last line's bottom, plus 2 per extra line.
    const juce::String three ("aaaa bbbb cccc");
    const float font = 20.0f;
    // Room for one four-letter word, its space and 2 px to spare, so that each word gets a line of
    // its own.
    const int width = (int)std::ceil (makeUiFont (font, kUiFontRegular).getStringWidthFloat ("aaaa ")) + 2;
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (2.0f);
    s.append (three, makeUiFont (font, kUiFontRegular));
    juce::TextLayout layout;
    layout.createLayout (s, (float)width);
    // Stops here if the words wrap differently, since the third line is read next and the 4 below
    // stands for two extra lines of 2 each.
    ASSERT_EQ (layout.getNumLines (), 3);
    const auto block = layout.getLine (0).getLineBoundsY ().getUnionWith (layout.getLine (2).getLineBoundsY ());
    EXPECT_EQ (measureWrappedTextHeight (three, font, width), juce::roundToInt (block.getLength ()) + 4);
}

TEST (DialogPieces, ButtonColours)
{
    juce::TextButton primary, secondary;
    styleDialogButton (primary, kAirport, true);
    styleDialogButton (secondary, kAirport, false);
    // The primary colours are fixed numbers, and its normal text is slightly transparent white
    // (alpha 240). The secondary button takes its colours from the palette and keeps one text
    // colour for both states.
    EXPECT_EQ (primary.findColour (juce::TextButton::buttonColourId).getARGB (), 0xff126860u);
    EXPECT_EQ (primary.findColour (juce::TextButton::buttonOnColourId).getARGB (), 0xff23736bu);
    EXPECT_EQ (primary.findColour (juce::TextButton::textColourOffId).getARGB (), 0xf0ffffffu);
    EXPECT_EQ (primary.findColour (juce::TextButton::textColourOnId).getARGB (), 0xffffffffu);
    EXPECT_EQ (secondary.findColour (juce::TextButton::buttonColourId), kAirport.button);
    EXPECT_EQ (secondary.findColour (juce::TextButton::buttonOnColourId), kAirport.highlight);
    EXPECT_EQ (secondary.findColour (juce::TextButton::textColourOffId), kAirport.text);
    EXPECT_EQ (secondary.findColour (juce::TextButton::textColourOnId), kAirport.text);
}

TEST (DialogPieces, FrameShadowBodyAndOutline)
{
    // The frame is 110 high in an image of 120, which leaves ten rows for the shadow.
    const auto image = paintImage (200, 120,
                                   [] (juce::Graphics& g) {
                                       paintDialogFrame (g, {0, 0, 200, 110}, kAirport, 1.0f);
                                   });
    EXPECT_EQ (image.getPixelAt (100, 50), kAirport.surface);
    // The outline lies over the surface at 217/255, about 85 percent.
    EXPECT_LE (channelDistance (image.getPixelAt (100, 0),
                                kAirport.surface.interpolatedWith (kAirport.outline, 0xd9 / 255.0f)),
               3)
        << "the frame along the top";
    // Row 112 is the third row below the frame. Nothing else is painted there, so the pixel's
    // alpha is that of the shadow, 87 of 255.
    EXPECT_NEAR (image.getPixelAt (100, 112).getAlpha (), 0x57, 2) << "the shadow 3 px below";
    EXPECT_FALSE (hasInk (image.getPixelAt (0, 0))) << "corner radius 10";
}

TEST (DialogPieces, WarningIconIsATriangleWithAMark)
{
    const auto image = paintImage (28, 28,
                                   [] (juce::Graphics& g) {
                                       drawWarningIcon (g, {0, 0, 28, 28}, juce::Colours::red);
                                   });
    EXPECT_EQ (image.getPixelAt (14, 12), juce::Colours::white) << "the bar";
    // A point low on the left lies inside the triangle and one high on the left outside, so the
    // tip has to point up.
    EXPECT_EQ (image.getPixelAt (6, 25), juce::Colours::red);
    EXPECT_FALSE (hasInk (image.getPixelAt (2, 3))) << "outside the triangle";
}

TEST (DialogPieces, BackgroundPointsAreThoseOnNoVisibleChild)
{
    // The content is not made visible itself, so the answer must not depend on that.
    juce::Component content, child, hidden;
    content.setSize (200, 100);
    child.setBounds (10, 60, 80, 30);
    hidden.setBounds (100, 10, 80, 30);
    content.addAndMakeVisible (child);
    content.addChildComponent (hidden);
    EXPECT_TRUE (isDialogBackgroundPoint (content, {5, 5}));
    EXPECT_FALSE (isDialogBackgroundPoint (content, {20, 70}));
    EXPECT_TRUE (isDialogBackgroundPoint (content, {120, 20})) << "a hidden child does not count";
    // Points outside the content are not background either. The right and bottom edges are already
    // outside: in 200 x 100 the last point is (199, 99).
    EXPECT_FALSE (isDialogBackgroundPoint (content, {-1, 5}));
    EXPECT_FALSE (isDialogBackgroundPoint (content, {200, 5}));
    EXPECT_FALSE (isDialogBackgroundPoint (content, {5, 100}));
}
