/*
 * Paints buttons and single drawing functions into images and checks pixels, pixel counts and the
 * bounds of coloured areas, with no stored reference pictures. Button tests go through
 * StyledButton, which puts a real text button into a state and paints it with a
 * QuillbeatLookAndFeel; the drawing functions are called inside paintImage. Text and icons are
 * found by colour: nearColour builds the condition that countPixels and boundsOf apply to the
 * pixels, and hasSolidRun tells the bars of an icon from text. A theme must be applied before the
 * paint whose colours are checked.
 */
#include "ui/look/ButtonFaces.h"
#include "ui/look/QuillbeatLookAndFeel.h"
#include "ui/look/SkinImages.h"
#include "ui/look/UiFonts.h"

#include "PaintProbe.h"
#include "common/ScopedUiLanguage.h"

#include <gtest/gtest.h>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// A real text button with a style, in a state, painted through the look-and-feel.
struct StyledButton
{
    // Open to the tests, which change its enablement and toggle state between paints. Those
    // settings stay until changed again, while the normal, over or down state is written anew by
    // each paint call.
    juce::TextButton button;

    StyledButton (const juce::Identifier& style, const juce::String& text, int width, int height)
    {
        setComponentStyle (button, style);
        button.setButtonText (text);
        // The pixel positions in the tests depend on this size, e.g. (30, 50) in a 200 x 63
        // button.
        button.setSize (width, height);
    }

    juce::Image paint (QuillbeatLookAndFeel& lookAndFeel, juce::Button::ButtonState state = juce::Button::buttonNormal,
                       juce::Colour background = juce::Colours::black)
    {
        // Written right before painting, after any setEnabled of the test, so a disabled button
        // can be painted as pressed or hovered too. Without an argument the state goes back to
        // normal, so a pressed paint does not leak into the next one.
        button.setState (state);
        return paintComponent (button, lookAndFeel, background);
    }
};

// True when a row of the area holds a run of `length` pixels all within tolerance of the colour: the
// bin's lid and body are such bars, anti-aliased text has none.
bool hasSolidRun (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int length, int tolerance);

// Compares red, green and blue each on its own and leaves alpha out. With a tolerance of 24, a red
// of 100 matches 76 to 124, and one channel outside its range is enough to fail.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed () - b.getRed ()) <= tolerance && std::abs (a.getGreen () - b.getGreen ()) <= tolerance &&
           std::abs (a.getBlue () - b.getBlue ()) <= tolerance;
}

// Pixels close to a text colour: bright ones, the faces are all dark.
std::function<bool (juce::Colour)> nearColour (juce::Colour colour, int tolerance = 24)
{
    // Captures by value, because the returned function is used after the arguments of this call
    // are gone.
    return [colour, tolerance] (juce::Colour c) { return near (c, colour, tolerance); };
}
bool hasSolidRun (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int length, int tolerance)
{
    // Slides a window of `length` x 1 pixels along each row and wants all of its pixels to match.
    // In an area 17 wide with a length of 8 there are 10 starts per row, the last one ending
    // exactly at the right edge. An area narrower than `length` has no start, so the result is
    // false.
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x + length <= area.getRight (); ++x)
            if (countPixels (image, {x, y, length, 1}, nearColour (colour, tolerance)) == length)
                return true;
    return false;
}
} // namespace

TEST (ButtonFaces, BrushedMetalSpeckleCountsAndPattern)
{
    // The count grows with the area at 0.014 per square pixel: 100 x 10 would give 14 and is
    // raised to 24, while 300 x 60 gives 18000 x 0.014 = 252.
    EXPECT_EQ (brushedMetalSpeckles ({0, 0, 100, 10}).size (), 24u) << "round(14) is below the minimum";
    EXPECT_EQ (brushedMetalSpeckles ({0, 0, 300, 60}).size (), 252u);
    // An origin away from zero shows that the positions include the area's offset and are not
    // relative to its corner.
    const auto a = brushedMetalSpeckles ({5, 7, 300, 60});
    const auto b = brushedMetalSpeckles ({5, 7, 300, 60});
    int dark = 0, light = 0;
    for (size_t i = 0; i < a.size (); ++i)
    {
        EXPECT_EQ (a[i].position, b[i].position) << "the same at every paint";
        EXPECT_TRUE (juce::Rectangle<float> (5, 7, 300, 60).contains (a[i].position));
        dark += a[i].kind == Speckle::dark;
        light += a[i].kind == Speckle::light;
    }
    // Loose lower bounds out of 252 speckles: both kinds must be well represented, without fixing
    // the exact mix.
    EXPECT_GT (dark, 40);
    EXPECT_GT (light, 10);
    // The first speckle: v = 49157, q = ((v >> 4) & 255) / 255.
    EXPECT_FLOAT_EQ (a[0].shade, (float)((49157u >> 4) & 255u) / 255.0f);
    // 49157 % 9973 is 9265, so the speckle lies 0.929 of the way across: 5 + 278.7 = 283.7. The
    // shade above comes out as 0, since 49157 >> 4 is 3072, a multiple of 256.
    EXPECT_FLOAT_EQ (a[0].position.x, 5.0f + (float)(49157 % 9973) / 9973.0f * 300.0f);
}

TEST (ButtonFaces, DarkSpecklesDarkenTheMetal)
{
    const juce::Rectangle<float> area (0, 0, 300, 60);
    const auto grey = juce::Colour (0xff808080);
    // The reference is the metal picture on the same grey without speckles, so a difference
    // between the two images comes from the speckles. This needs the same picture, area and
    // strength as drawBrushedMetal uses; if those change there, change them here too.
    const auto plain = paintImage (
        300, 60, [&] (juce::Graphics& g) { drawSkinImage (g, area, 0.0f, getSkinImage (kMetalAirport), 0.46f); }, grey);
    const auto speckled = paintImage (
        300, 60, [&] (juce::Graphics& g) { drawBrushedMetal (g, area, 0.0f); }, grey);
    // A speckle at a fractional position spreads over the 2 x 2 pixels under it.
    const auto blockBrightness = [] (const juce::Image& image, int x, int y)
    {
        // Adds three channels of four pixels, so the sum runs from 0 to 3060. A block at the right
        // or bottom edge may reach past the image; getPixelAt returns transparent black there,
        // which adds 0 for both images.
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
            {
                const auto c = image.getPixelAt (x + dx, y + dy);
                sum += c.getRed () + c.getGreen () + c.getBlue ();
            }
        return sum;
    };
    int darker = 0, dark = 0;
    for (const auto& speckle : brushedMetalSpeckles (area))
        if (speckle.kind == Speckle::dark)
        {
            ++dark;
            // Truncating gives the upper left pixel of the block: a speckle at x = 12.7 is looked
            // for in columns 12 and 13.
            const int x = (int)speckle.position.x, y = (int)speckle.position.y;
            darker += blockBrightness (speckled, x, y) < blockBrightness (plain, x, y);
        }
    // Not a majority but each dark speckle has to lower its block. That can be demanded because
    // the pattern is the same at every paint.
    EXPECT_EQ (darker, dark);
}

TEST (ButtonFaces, BrushedMetalStaysInsideItsRoundedArea)
{
    // A pill 40 px high: its corners are clear, speckles included.
    const juce::Rectangle<float> pill (0, 0, 300, 40);
    // A radius of 20 is half the height, which makes the ends full half circles.
    const auto image = paintImage (300, 40, [&] (juce::Graphics& g) { drawBrushedMetal (g, pill, 20.0f); });
    juce::Path shape;
    // Half a pixel larger on each side, with the radius grown to match, so that the soft edge
    // pixels of the pill do not count as outside.
    shape.addRoundedRectangle (pill.expanded (0.5f), 20.5f);
    int outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            if (hasInk (image.getPixelAt (x, y)) && !shape.contains ((float)x + 0.5f, (float)y + 0.5f))
                ++outside;
    EXPECT_EQ (outside, 0);
    // Keeps the check above from passing for lack of speckles in the corners. The speckle list is
    // made from the plain rectangle and knows no radius, so it is the drawing that has to clip
    // them.
    int cornerSpeckles = 0;
    for (const auto& speckle : brushedMetalSpeckles (pill))
        cornerSpeckles += speckle.kind == Speckle::dark && !shape.contains (speckle.position);
    EXPECT_GT (cornerSpeckles, 0) << "the pattern does fall into the corners";
}

TEST (ButtonFaces, PressedPrimaryMovesItsFaceAndTextDown)
{
    // R is 62 high for a 63 px button: e = 1, the face moves 0.75 px and the text round(0.75 * 63 / 62) = 1 px.
    const juce::Rectangle<float> r (0.5f, 0.5f, 199.0f, 62.0f);
    for (const bool military : {false, true})
    {
        // The flags after the rectangle are enabled, pressed and military.
        const auto up = primaryFaceGeometry (r, true, false, military);
        const auto down = primaryFaceGeometry (r, true, true, military);
        EXPECT_FLOAT_EQ (down.face.getY () - up.face.getY (), 0.75f) << military;
        EXPECT_EQ (primaryFaceGeometry (r, false, true, military).face, up.face) << "disabled does not move";
    }
    // The face is inset by 6.5 on all sides: 0.5 + 6.5 = 7, 199 - 13 = 186 and 62 - 13 = 49.
    EXPECT_EQ (primaryFaceGeometry (r, true, false, false).face, juce::Rectangle<float> (7.0f, 7.0f, 186.0f, 49.0f));

    QuillbeatLookAndFeel lookAndFeel;
    StyledButton primary (styles::qbPrimaryButton, "GO", 200, 63);
    const auto text = nearColour (lookAndFeel.getPalette ().textSecondary, 30);
    const auto upText = boundsOf (primary.paint (lookAndFeel), text);
    const auto downText = boundsOf (primary.paint (lookAndFeel, juce::Button::buttonDown), text);
    ASSERT_FALSE (upText.isEmpty ());
    EXPECT_EQ (downText.getY (), upText.getY () + 1);
    // The press moves the text straight down, so its left edge has to stay.
    EXPECT_EQ (downText.getX (), upText.getX ());
}

TEST (ButtonFaces, DisabledPrimaryIsFilmedAndStill)
{
    QuillbeatLookAndFeel lookAndFeel;
    StyledButton primary (styles::qbPrimaryButton, "GO", 200, 63);
    const auto enabled = primary.paint (lookAndFeel);
    primary.button.setEnabled (false);
    const auto disabled = primary.paint (lookAndFeel);
    // paint forces the down and over states onto the disabled button, so the look-and-feel itself
    // has to ignore them.
    const auto disabledDown = primary.paint (lookAndFeel, juce::Button::buttonDown);
    const auto disabledOver = primary.paint (lookAndFeel, juce::Button::buttonOver);
    // The black film of alpha 82 over the mount.
    const auto e = enabled.getPixelAt (30, 50), d = disabled.getPixelAt (30, 50);
    // The film leaves 173/255, about 0.68, of what is under it: a green of 100 becomes about 68.
    // The tolerance takes up the rounding of the blend.
    EXPECT_NEAR (d.getGreen (), e.getGreen () * (255 - 82) / 255.0, 2.5);
    const auto text = nearColour (lookAndFeel.getPalette ().textSecondary.withAlpha ((juce::uint8)133), 40);
    EXPECT_EQ (boundsOf (disabledDown, text), boundsOf (disabled, text)) << "the text does not move while disabled";
    EXPECT_EQ (differingPixels (disabled, disabledOver), 0) << "nor does hovering";
}

TEST (ButtonFaces, MilitaryPrimaryTextIsTheAccent)
{
    QuillbeatLookAndFeel lookAndFeel;
    lookAndFeel.applyTheme (kSkinMilitary);
    StyledButton primary (styles::qbPrimaryButton, "GO", 200, 63);
    const auto image = primary.paint (lookAndFeel);
    // The colour is written out rather than read from the palette, so a changed accent in the
    // military theme fails here.
    EXPECT_GT (countPixels (image, image.getBounds (), nearColour (juce::Colour (0xff6bff6b), 12)), 20);
}

TEST (ButtonFaces, SquareButtonShowsTheBinOnlyWithoutText)
{
    for (const int theme : {kSkinAirport, kSkinMilitary})
    {
        QuillbeatLookAndFeel lookAndFeel;
        lookAndFeel.applyTheme (theme);
        const auto& palette = lookAndFeel.getPalette ();
        StyledButton withText (styles::qbSquareButton, "Clear", 60, 30);
        StyledButton bin (styles::qbSquareButton, {}, 60, 30);
        // The 17 x 17 pixels around the middle of the 60 x 30 button, where the icon is drawn: (60
        // - 17) / 2 and (30 - 17) / 2, rounded up.
        const juce::Rectangle<int> binArea (22, 7, 17, 17);

        EXPECT_FALSE (hasSolidRun (withText.paint (lookAndFeel), binArea, palette.textSecondary, 8, 3)) << theme;
        EXPECT_TRUE (hasSolidRun (bin.paint (lookAndFeel), binArea, palette.textSecondary, 8, 3)) << theme;
        bin.button.setEnabled (false);
        const auto disabledBin = bin.paint (lookAndFeel);
        EXPECT_TRUE (hasSolidRun (disabledBin, binArea, palette.textMuted, 8, 3)) << theme;
        // A run of 3 instead of 8 makes this stricter: even a short remainder of the enabled
        // colour in the disabled bin fails.
        EXPECT_FALSE (hasSolidRun (disabledBin, binArea, palette.textSecondary, 3, 3)) << theme;
    }
}

TEST (ButtonFaces, TrashIconHasAFixedSize)
{
    // Two boxes of very different size must give the same ink width, about 11.8 pixels, centred in
    // each: at 10 and at 30.
    for (const float size : {20.0f, 60.0f})
    {
        const auto image = paintImage (70, 70,
                                       [&] (juce::Graphics& g) {
                                           drawTrashIcon (g, {0, 0, size, size}, juce::Colours::white);
                                       });
        // Leaves out the faint edge pixels of anti-aliasing, which would widen the bounds.
        const auto ink = boundsOf (image, [] (juce::Colour c) { return c.getAlpha () > 128; });
        EXPECT_NEAR (ink.getWidth (), 0.84 * 14.04, 1.5) << size;
        EXPECT_NEAR (ink.getCentreX (), size / 2, 1.0) << size;
    }
}

TEST (ButtonFaces, AutoIconColourFollowsToggleAndEnablement)
{
    // Toggled icons take the colour of their theme and the untoggled one a grey. Disabling keeps
    // the colour and lowers the alpha to 115, about 45 percent.
    const struct
    {
        int theme;
        bool toggled, enabled;
        juce::uint32 colour;
        int alpha;
    } cases[] = {
        {kSkinAirport, true, true, 0xff4dd0e1, 255},
        {kSkinAirport, true, false, 0xff4dd0e1, 115},
        {kSkinMilitary, true, true, 0xff6bff6b, 255},
        {kSkinAirport, false, true, 0xff8899aa, 255},
    };
    for (const auto& c : cases)
    {
        QuillbeatLookAndFeel lookAndFeel;
        lookAndFeel.applyTheme (c.theme);
        // The text is given so that the last check of the loop can show it is not drawn.
        StyledButton button (styles::qbAutoIconButton, "ignored", 40, 40);
        button.button.setToggleState (c.toggled, juce::dontSendNotification);
        button.button.setEnabled (c.enabled);
        const auto image = button.paint (lookAndFeel);
        // The stroke's solid middle: the icon colour at its alpha over the face.
        const auto face = image.getPixelAt (3, 20);
        // At alpha 255 this is the icon colour itself. At 115 each channel goes 45 percent of the
        // way from the face to the icon: from 30 towards 208 it reaches about 110.
        const auto expected = face.interpolatedWith (juce::Colour (c.colour), (float)c.alpha / 255.0f);
        EXPECT_GT (countPixels (image, {8, 8, 24, 24}, nearColour (expected, 4)), 6)
            << c.theme << c.toggled << c.enabled;
        EXPECT_EQ (countPixels (image, image.getBounds (), nearColour (juce::Colours::white, 60)), 0) << "no text";
    }
}

TEST (ButtonFaces, UiLanguageFaceLightsTheCurrentLanguage)
{
    QuillbeatLookAndFeel lookAndFeel;
    const auto accent = nearColour (lookAndFeel.getPalette ().accent, 40);
    // The button has no text of its own, so the accent pixels come from the face the style draws.
    // The same button serves both languages, which shows that the language is read at each paint.
    StyledButton button (styles::qbUiLanguageButton, {}, 56, 28);
    // "中" sits above and left of the divider, "EN" below and right.
    const juce::Rectangle<int> upperLeft (0, 0, 28, 14), lowerRight (28, 14, 28, 14);
    {
        ScopedUiLanguage english (kEnglish);
        const auto image = button.paint (lookAndFeel);
        // Each language is checked both ways: its own quarter is lit and the other one holds no
        // accent at all.
        EXPECT_GT (countPixels (image, lowerRight, accent), 3);
        EXPECT_EQ (countPixels (image, upperLeft, accent), 0);
    }
    {
        ScopedUiLanguage chinese (kChinese);
        const auto image = button.paint (lookAndFeel);
        EXPECT_GT (countPixels (image, upperLeft, accent), 3);
        EXPECT_EQ (countPixels (image, lowerRight, accent), 0);
    }
}

TEST (ButtonFaces, TabTextStates)
{
    QuillbeatLookAndFeel lookAndFeel;
    const auto& palette = lookAndFeel.getPalette ();
    StyledButton tab (styles::qbTabButton, "Work", 90, 28);
    const auto idle = tab.paint (lookAndFeel);
    const auto idleText = boundsOf (idle, nearColour (palette.textSecondary, 20));
    ASSERT_FALSE (idleText.isEmpty ());
    const auto pressed =
        boundsOf (tab.paint (lookAndFeel, juce::Button::buttonDown), nearColour (palette.textSecondary, 20));
    // The same one pixel step down as on the primary button.
    EXPECT_EQ (pressed.getY (), idleText.getY () + 1);
    tab.button.setToggleState (true, juce::dontSendNotification);
    const auto toggled = tab.paint (lookAndFeel);
    EXPECT_GT (countPixels (toggled, toggled.getBounds (), nearColour (palette.accent, 20)), 5);
    // Without this, accent pixels that are there in any state would satisfy the toggled check
    // above.
    EXPECT_EQ (countPixels (idle, idle.getBounds (), nearColour (palette.accent, 20)), 0);

    // Set to false, the style is off: the plain face with the plain text.
    StyledButton plain (styles::qbTabButton, "Work", 90, 28);
    // The constructor has already switched the style on; this turns it off again. The toggle state
    // is set as well, since an untoggled tab shows no accent in either case.
    setComponentStyle (plain.button, styles::qbTabButton, false);
    plain.button.setToggleState (true, juce::dontSendNotification);
    const auto image = plain.paint (lookAndFeel);
    EXPECT_EQ (countPixels (image, image.getBounds (), nearColour (palette.accent, 20)), 0);
    EXPECT_EQ (image.getPixelAt (45, 3), palette.control) << "an off face, not the toggled highlight";
}

TEST (ButtonFaces, KeyFaceAndTopLine)
{
    const auto key = paintImage (60, 28, [] (juce::Graphics& g) { drawKeyFace (g, {0, 0, 60, 28}, true); });
    EXPECT_EQ (key.getPixelAt (30, 1).getAlpha (), 255);
    // Both pixels lie on the middle row, one at the centre and one 4 px to the right, so a shading
    // from top to bottom cannot cause the difference.
    EXPECT_LT (key.getPixelAt (30, 14).getBrightness (), key.getPixelAt (34, 14).getBrightness ()) << "the groove";
    EXPECT_FALSE (hasInk (key.getPixelAt (0, 0))) << "a pill";

    // Two corners of radius 10 use up the whole width of 20, so the line has length 0 and nothing
    // may be painted.
    const auto narrow = paintImage (20, 20,
                                    [] (juce::Graphics& g) {
                                        drawClippedTopLine (g, {0, 0, 20, 20}, 10.0f, 2.0f, 1.0f, juce::Colours::white);
                                    });
    EXPECT_TRUE (boundsOf (narrow, hasInk).isEmpty ()) << "no room between the corners";
}

TEST (ButtonFaces, TextCentredOnAPoint)
{
    const auto font = makeUiFont (20.0f, kUiFontSemiBold);
    // The point (40, 25) is not the middle of the 100 x 60 image, so text centred in the image
    // instead would miss it.
    const auto image = paintImage (
        100, 60, [&] (juce::Graphics& g) { drawTextCentredAt (g, font, "EN", juce::Colours::white, 40.0f, 25.0f); });
    const auto ink = boundsOf (image, [] (juce::Colour c) { return c.getAlpha () > 100; });
    EXPECT_NEAR (ink.toFloat ().getCentreX (), 40.0f, 1.5f);
    EXPECT_NEAR (ink.toFloat ().getCentreY (), 25.0f, 3.0f) << "the glyph box includes the line's ascent and descent";
}
