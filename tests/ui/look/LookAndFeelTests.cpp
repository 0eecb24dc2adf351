/*
 * Checks the look and feel in two ways: it asks directly for fonts, bounds and colours, and where
 * only the drawing can tell, it paints into a small image and probes the pixels. Tests that need
 * an instance make their own, so a skin or scale set in one cannot leak into another. Expected
 * values sit in tables of cases, with sizes given at scale 1 unless a test sets another. Where
 * JUCE builds child parts such as labels and buttons, the look and feel is attached before those
 * parts are examined, because attaching it can replace them.
 */
#include "ui/look/QuillbeatLookAndFeel.h"
#include "ui/look/UiFonts.h"

#include "PaintProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillbeat;
using namespace quillbeat::testing;

namespace
{
// One colour id with the ARGB value expected in each of the two skins.
struct ColourIdCase
{
    const char* name;
    int id;
    juce::uint32 airport, military;
};

// The two outline entries have alpha 0 in both skins, so the framework's own outline stays
// invisible.
const ColourIdCase kThemeColours[] = {
    {"ComboBox background", juce::ComboBox::backgroundColourId, 0xff121c2a, 0xff1a2218},
    {"ComboBox text", juce::ComboBox::textColourId, 0xff4dd0e1, 0xff6bff6b},
    {"ComboBox outline", juce::ComboBox::outlineColourId, 0x00000000, 0x00000000},
    {"PopupMenu background", juce::PopupMenu::backgroundColourId, 0xff0f2035, 0xff222a1e},
    {"PopupMenu text", juce::PopupMenu::textColourId, 0xffffffff, 0xffe8ece8},
    {"PopupMenu highlighted background", juce::PopupMenu::highlightedBackgroundColourId, 0xff1e3048, 0xff2e3828},
    {"PopupMenu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xffffffff, 0xffe8ece8},
    {"Label text", juce::Label::textColourId, 0xffffffff, 0xffe8ece8},
    {"Slider text box text", juce::Slider::textBoxTextColourId, 0xffffffff, 0xffe8ece8},
    {"Slider text box background", juce::Slider::textBoxBackgroundColourId, 0xff121c2a, 0xff1a2218},
    {"Slider text box outline", juce::Slider::textBoxOutlineColourId, 0x00000000, 0x00000000},
};

// Without a label the result is an empty rectangle, which matches none of the expected bounds, so
// the comparison fails rather than crashes.
juce::Rectangle<int> labelBoundsOf (juce::ComboBox& box)
{
    for (auto* child : box.getChildren ())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getBounds ();
    return {};
}

// JUCE keeps the text of a combo box in a child label and offers no accessor for it, so it is
// searched for by type. The box owns the label and replaces it when its look and feel changes, so
// fetch the pointer after that and do not keep it.
juce::Label* labelOf (juce::ComboBox& box)
{
    for (auto* child : box.getChildren ())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}
} // namespace

TEST (QuillbeatLookAndFeel, StartsInTheAirportSkinAtScaleOne)
{
    QuillbeatLookAndFeel lookAndFeel;
    EXPECT_FLOAT_EQ (lookAndFeel.getUiScale (), 1.0f);
    EXPECT_EQ (lookAndFeel.getPalette ().theme, kSkinAirport);
    for (const auto& c : kThemeColours)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB (), c.airport) << c.name;
    // The tooltip colours stay the framework's dark scheme.
    EXPECT_EQ (lookAndFeel.findColour (juce::TooltipWindow::backgroundColourId).getARGB (), 0xff181f22u);
    EXPECT_EQ (lookAndFeel.findColour (juce::TooltipWindow::textColourId).getARGB (), 0xffffffffu);
    // Only the alpha matters here, since a fully transparent outline shows no colour.
    EXPECT_EQ (lookAndFeel.findColour (juce::TooltipWindow::outlineColourId).getAlpha (), 0);
}

TEST (QuillbeatLookAndFeel, ApplyThemeSetsTheSkinsColours)
{
    QuillbeatLookAndFeel lookAndFeel;
    lookAndFeel.applyTheme (kSkinMilitary);
    EXPECT_EQ (lookAndFeel.getPalette ().theme, kSkinMilitary);
    for (const auto& c : kThemeColours)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB (), c.military) << c.name;
    // The switch starts from the military colours on purpose. Had the number 4 simply been
    // ignored, those would still be in place; instead the airport ones come back.
    lookAndFeel.applyTheme (4);
    for (const auto& c : kThemeColours)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB (), c.airport) << c.name;
}

// NaN is the delicate case, because each comparison with it is false. std::max (0.75f, x) then
// returns 0.75, while std::max (x, 0.75f) would return the NaN, so the order of the arguments
// matters. One instance runs through the cases, so 0.75 after 1.6 also shows that a smaller value
// replaces a larger one.
TEST (QuillbeatLookAndFeel, UiScaleNeverBelowThreeQuarters)
{
    const struct
    {
        float given, stored;
    } cases[] = {{0.5f, 0.75f}, {1.6f, 1.6f}, {0.75f, 0.75f}, {-3.0f, 0.75f}, {std::nanf (""), 0.75f}};
    QuillbeatLookAndFeel lookAndFeel;
    for (const auto& c : cases)
    {
        lookAndFeel.setUiScale (c.given);
        EXPECT_FLOAT_EQ (lookAndFeel.getUiScale (), c.stored) << c.given;
    }
}

TEST (QuillbeatLookAndFeel, ComboBoxFonts)
{
    const struct
    {
        const char* name;
        bool readingMode;
        int theme;
        int height;
        float font;
    } cases[] = {
        {"reading mode, the 10 s floor", true, kSkinAirport, 18, 10.0f},
        {"reading mode, 0.52 h", true, kSkinAirport, 20, 10.4f},
        {"reading mode, the 12 s cap", true, kSkinMilitary, 30, 12.0f},
        {"airport, 0.52 h", false, kSkinAirport, 20, 10.4f},
        {"airport, the 10 s floor", false, kSkinAirport, 12, 10.0f},
        {"military, the 13 s cap", false, kSkinMilitary, 20, 13.0f},
        {"military, 0.85 h", false, kSkinMilitary, 10, 8.5f},
    };
    for (const auto& c : cases)
    {
        QuillbeatLookAndFeel lookAndFeel;
        lookAndFeel.applyTheme (c.theme);
        juce::ComboBox box;
        box.setSize (120, c.height);
        // Reading mode wins over the skin: the military box of height 30 gets 12 and not the 13 of
        // its skin's cap.
        setComponentStyle (box, styles::qbReadingModeSelector, c.readingMode);
        const auto font = lookAndFeel.getComboBoxFont (box);
        EXPECT_NEAR (font.getHeight (), c.font, 1e-4) << c.name;
        EXPECT_EQ (font.getTypefaceStyle (), "Regular") << c.name;
    }
}

// At scale 1.5 the heights come from 13, 16 and 11: 13 * 1.5 = 19.5, 16 * 1.5 = 24 and 11 * 1.5 =
// 16.5. The button height passed in is 30 throughout, so the differences come from the style
// alone.
TEST (QuillbeatLookAndFeel, ButtonAndMenuFontsFollowTheScale)
{
    QuillbeatLookAndFeel lookAndFeel;
    lookAndFeel.setUiScale (1.5f);
    const struct
    {
        // A null pointer stands for a button without a style, which gets the same font as a tab
        // button.
        const juce::Identifier* style;
        float height;
        const char* weight;
        float kerning;
    } cases[] = {
        {&styles::qbTabButton, 19.5f, "Regular", 0.0f},
        {&styles::qbPrimaryButton, 24.0f, "SemiBold", 0.1f},
        {&styles::qbSettingsActionButton, 16.5f, "Regular", 0.0f},
        {nullptr, 19.5f, "Regular", 0.0f},
    };
    for (const auto& c : cases)
    {
        juce::TextButton button ("x");
        if (c.style != nullptr)
            setComponentStyle (button, *c.style);
        const auto font = lookAndFeel.getTextButtonFont (button, 30);
        EXPECT_FLOAT_EQ (font.getHeight (), c.height);
        EXPECT_EQ (font.getTypefaceStyle (), c.weight);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor (), c.kerning);
    }
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont ().getHeight (), 19.5f);
}

// The tip goes to the side of the pointer that faces the parent's centre. From the left half it
// starts 24 px right of the pointer, from the right half it ends 12 px left of it; vertically the
// gap is 6 px either way. So (200, 100) gives (224, 106), and at (800, 600) the tip's right edge
// is 788 and its bottom 594.
TEST (QuillbeatLookAndFeel, TooltipOpensAwayFromTheCentreAndStaysInside)
{
    QuillbeatLookAndFeel lookAndFeel;
    const juce::String tip ("Click the note to pick a rate or Auto");
    // The size depends on the font's metrics, so it is measured once and the expected positions
    // are built from it. The cases then expect the same size even in a parent that is too small:
    // the tip is moved, never shrunk.
    const auto size = lookAndFeel.getTooltipBounds (tip, {400, 300}, {0, 0, 1000, 800});
    const int w = size.getWidth (), h = size.getHeight ();
    // The cases rely on this range. Above 100, x 40 is surely left of the centre of a parent w +
    // 60 wide; below 500, positions such as 700 - 12 - w stay inside theirs.
    ASSERT_GT (w, 100);
    ASSERT_LT (w, 500);

    // The offset parent has its centre at (600, 450), so (601, 451) is just past it on both axes.
    // In the small parent the tip would start at 40 + 24 = 64 and end 4 px outside, so it moves
    // back to 60. When the parent is smaller than the tip, both borders cannot be kept and the
    // left and top ones win.
    const struct
    {
        const char* name;
        juce::Rectangle<int> parent;
        juce::Point<int> at;
        int x, y;
    } cases[] = {
        {"right of and below the centre", {0, 0, 1000, 800}, {800, 600}, 800 - 12 - w, 600 - 6 - h},
        {"left of and above the centre", {0, 0, 1000, 800}, {200, 100}, 224, 106},
        {"right of and above", {0, 0, 1000, 800}, {700, 100}, 700 - 12 - w, 106},
        {"on the centre counts as left and above", {0, 0, 1000, 800}, {500, 400}, 524, 406},
        {"the centre of an offset parent", {100, 50, 1000, 800}, {601, 451}, 601 - 12 - w, 451 - 6 - h},
        {"near the right border", {0, 0, 1000, 800}, {995, 300}, 983 - w, 306},
        {"shifted back inside a small parent", {0, 0, w + 60, h + 20}, {40, 10}, 60, 16},
        {"kept at the parent's origin when larger", {10, 10, w - 20, h - 4}, {12, 12}, 10, 10},
    };
    for (const auto& c : cases)
    {
        const auto bounds = lookAndFeel.getTooltipBounds (tip, c.at, c.parent);
        EXPECT_EQ (bounds, juce::Rectangle<int> (c.x, c.y, w, h)) << c.name;
    }
}

// Neither the width limit nor the font keeps shrinking with the scale. At 0.8 the limit stays 480
// and the font would be 14.4 but is held at 16; at 1.5 they are 720 and 27.
TEST (QuillbeatLookAndFeel, TooltipFontAndWidthAtSmallAndLargeScales)
{
    const juce::String longTip = juce::String::repeatedString ("word ", 200);
    for (const float scale : {0.8f, 1.0f, 1.5f})
    {
        const auto layout = QuillbeatLookAndFeel::layoutTooltipText (scale, longTip, juce::Colours::white);
        // The half pixel leaves room for rounding in the text layout.
        EXPECT_LE (layout.getWidth (), 480.0f * std::max (scale, 1.0f) + 0.5f) << scale;
        // A thousand characters have to wrap, so the lines should fill over half of the limit. A
        // far narrower result would mean that the wrapping width is wrong.
        EXPECT_GT (layout.getWidth (), 240.0f * std::max (scale, 1.0f)) << scale;
        const auto& run = layout.getLine (0).runs.getFirst ();
        // getFirst returns null for an empty array, so this has to hold before the font is read.
        ASSERT_NE (run, nullptr);
        EXPECT_FLOAT_EQ (run->font.getHeight (), std::max (18.0f * scale, 16.0f)) << scale;
    }
}

TEST (QuillbeatLookAndFeel, TooltipPaintsItsRoundedFaceAndText)
{
    QuillbeatLookAndFeel lookAndFeel;
    const auto image = paintImage (200, 40, [&] (juce::Graphics& g) { lookAndFeel.drawTooltip (g, "Tip", 200, 40); });
    // The point lies above the text, so the plain face shows there in the tooltip background
    // colour.
    EXPECT_EQ (image.getPixelAt (100, 3), juce::Colour (0xff181f22));
    EXPECT_FALSE (hasInk (image.getPixelAt (0, 0))) << "rounded corner";
    // Glyph edges are blended, so bright pixels are counted in the middle of the tip instead of
    // comparing exact colours.
    EXPECT_GT (countPixels (image, {80, 5, 40, 30}, [] (juce::Colour c) { return c.getBrightness () > 0.9f; }), 10);
}

// The slider is 120 by 30. A text box of height 8 is raised to 12 and centred at (30 - 12) / 2 =
// 9, and one of height 20 sits at 5. The buttons get the rest of the width, 120 - 50 = 70. A box
// of 200 leaves nothing, so their width stops at 0 instead of going negative, and they start at
// the slider's right edge.
TEST (QuillbeatLookAndFeel, StepperLayoutPutsTheValueLeftOfTheButtons)
{
    QuillbeatLookAndFeel lookAndFeel;
    const struct
    {
        int boxWidth, boxHeight;
        juce::Rectangle<int> textBox, buttons;
    } cases[] = {
        {50, 8, {0, 9, 50, 12}, {50, 0, 70, 30}},
        {50, 20, {0, 5, 50, 20}, {50, 0, 70, 30}},
        {200, 8, {0, 9, 200, 12}, {120, 0, 0, 30}},
    };
    for (const auto& c : cases)
    {
        juce::Slider slider (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
        setComponentStyle (slider, styles::qbSquareIncDec);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, c.boxWidth, c.boxHeight);
        slider.setSize (120, 30);
        const auto layout = lookAndFeel.getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, c.textBox) << c.boxWidth;
        EXPECT_EQ (layout.sliderBounds, c.buttons) << c.boxWidth;
    }
    juce::Slider plain (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    plain.setSize (120, 30);
    // A slider without the style has to keep the framework's layout. The qualified call skips the
    // override and so gives the base class's answer for comparison.
    EXPECT_EQ (lookAndFeel.getSliderLayout (plain).sliderBounds,
               lookAndFeel.LookAndFeel_V4::getSliderLayout (plain).sliderBounds);
}

TEST (QuillbeatLookAndFeel, StepperPartsAreKnownByTheirSlider)
{
    QuillbeatLookAndFeel lookAndFeel;
    juce::Slider stepper (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    // The style comes before the look and feel, because attaching the latter makes the slider
    // build its buttons and label anew, and they should be made for a slider that already has its
    // style.
    setComponentStyle (stepper, styles::qbSquareIncDec);
    stepper.setLookAndFeel (&lookAndFeel);
    stepper.setSize (120, 30);
    int buttons = 0, labels = 0;
    for (auto* child : stepper.getChildren ())
    {
        EXPECT_TRUE (QuillbeatLookAndFeel::isPartOfSquareIncDec (*child));
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            ++buttons;
            EXPECT_TRUE (button->getButtonText () == "+" || button->getButtonText () == "-");
        }
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            ++labels;
            EXPECT_FLOAT_EQ (label->getMinimumHorizontalScale (), 0.45f);
        }
    }
    // The counts make sure that the checks inside the loop really ran; with no children the loop
    // would pass without testing anything.
    EXPECT_EQ (buttons, 2);
    EXPECT_EQ (labels, 1);
    stepper.setLookAndFeel (nullptr);

    // The same text but no slider as parent: being a part depends on where the button sits, not on
    // what it says.
    juce::TextButton loose ("+");
    EXPECT_FALSE (QuillbeatLookAndFeel::isPartOfSquareIncDec (loose));
}

// The usable width is 2 px less than the given one, so 20 leaves 18. From 10 the height comes down
// in half-pixel steps until the text fits. At a width of 4 nothing fits and a floor takes over: 6
// at scale 1, and 5 at scale 0.5, where plain scaling would give 3.
TEST (QuillbeatLookAndFeel, StepperValueShrinksToFit)
{
    const auto width = [] (float height, const juce::String& text)
    { return makeUiFont (height, kUiFontRegular).getStringWidthFloat (text); };
    EXPECT_FLOAT_EQ (QuillbeatLookAndFeel::incDecValueFontHeight ("9999", 40.0f, 1.0f), 10.0f);
    const float narrow = QuillbeatLookAndFeel::incDecValueFontHeight ("9999", 20.0f, 1.0f);
    EXPECT_LT (narrow, 10.0f);
    EXPECT_LE (width (narrow, "9999"), 18.0f);
    // The next step up has to be too wide, or the search went further down than needed.
    EXPECT_GT (width (narrow + 0.5f, "9999"), 18.0f) << "the largest half-pixel step that fits";
    // Multiples of 0.5 are exact in binary floating point, so the remainder can be compared with
    // zero.
    EXPECT_FLOAT_EQ (std::fmod (narrow, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ (QuillbeatLookAndFeel::incDecValueFontHeight ("9999", 4.0f, 1.0f), 6.0f);
    EXPECT_FLOAT_EQ (QuillbeatLookAndFeel::incDecValueFontHeight ("9999", 4.0f, 0.5f), 5.0f);
}

// The button area is as wide as the box is high, which leaves 120 - 24 = 96 for the text. Military
// starts 12 px in, and 12 + 84 ends at the same edge. A disabled box keeps its text colour at
// alpha 0.45: 0.45 * 255 rounds to 115, which is 0x73.
TEST (QuillbeatLookAndFeel, ComboTextSitsLeftOfTheButtonArea)
{
    const struct
    {
        int theme;
        bool enabled;
        juce::Rectangle<int> bounds;
        juce::Justification justification;
        juce::uint32 colour;
    } cases[] = {
        {kSkinAirport, true, {0, 0, 96, 24}, juce::Justification::centred, 0xff4dd0e1},
        {kSkinMilitary, true, {12, 0, 84, 24}, juce::Justification::centredLeft, 0xff6bff6b},
        {kSkinAirport, false, {0, 0, 96, 24}, juce::Justification::centred, 0x734dd0e1},
    };
    for (const auto& c : cases)
    {
        QuillbeatLookAndFeel lookAndFeel;
        lookAndFeel.applyTheme (c.theme);
        juce::ComboBox box;
        box.setEnabled (c.enabled);
        box.setSize (120, 24);
        box.setLookAndFeel (&lookAndFeel);
        auto* label = labelOf (box);
        ASSERT_NE (label, nullptr);
        // Called directly as well, so the check does not depend on when the box lays out its label
        // by itself.
        lookAndFeel.positionComboBoxText (box, *label);
        EXPECT_EQ (labelBoundsOf (box), c.bounds) << c.theme;
        EXPECT_EQ (label->getJustificationType (), c.justification) << c.theme;
        EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB (), c.colour) << c.theme;
        EXPECT_EQ (label->getFont ().getHeight (), lookAndFeel.getComboBoxFont (box).getHeight ());
        box.setLookAndFeel (nullptr);
    }
}

TEST (QuillbeatLookAndFeel, AirportComboDividerAndArrow)
{
    QuillbeatLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setSize (120, 28);
    const auto image = paintComponent (box, lookAndFeel);
    // u = 1: the engraved divider at the button area's left edge runs from y 4 to 24.
    EXPECT_LT (image.getPixelAt (96, 10).getBrightness (), image.getPixelAt (94, 10).getBrightness ());
    // The pixel equals its own copy at alpha 255 only if it is opaque. This says that the box's
    // face covers the row above the divider, not which colour it has.
    EXPECT_EQ (image.getPixelAt (96, 3), image.getPixelAt (96, 3).withAlpha ((juce::uint8)255));
    // The arrow is found by its blue channel. The button area runs from 96 to 120, so its centre
    // is x 108, and half of the height of 28 is y 14.
    const auto arrow = boundsOf (image, [&] (juce::Colour c) { return c.getBlue () > 80; });
    EXPECT_NEAR (arrow.getCentreX (), 108, 1);
    EXPECT_NEAR (arrow.getCentreY (), 14, 2);

    // A height of 0 leaves nothing for sizes derived from it, and the call still has to return. It
    // is made directly because JUCE does not paint a component without area. The temporary image
    // and graphics live until the end of the whole expression, so they outlast the call.
    juce::ComboBox flat;
    flat.setSize (120, 0);
    EXPECT_NO_FATAL_FAILURE (
        lookAndFeel.drawComboBox (*std::make_unique<juce::Graphics> (juce::Image (juce::Image::ARGB, 1, 1, true)), 120,
                                  0, false, 96, 0, 24, 0, flat));
}

TEST (QuillbeatLookAndFeel, DisabledGridComboIsFaint)
{
    QuillbeatLookAndFeel lookAndFeel;
    const auto& palette = lookAndFeel.getPalette ();
    juce::ComboBox grid;
    setComponentStyle (grid, styles::qbFineTuneGridCombo);
    grid.setSize (80, 24);
    const auto enabled = paintImage (
        80, 24, [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 80, 24, false, 56, 0, 24, 24, grid); });
    grid.setEnabled (false);
    const auto disabled = paintImage (
        80, 24, [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 80, 24, false, 56, 0, 24, 24, grid); });
    // The arrow's solid middle: textSecondary over the well, at alpha 1 and at 0.45.
    const auto expected = palette.well.interpolatedWith (palette.textSecondary, 0.45f);
    // The button area is 56 to 80 wide and 0 to 24 high, so (68, 12) is its centre and lies inside
    // the arrow. At full alpha the colour is exact.
    EXPECT_EQ (enabled.getPixelAt (68, 12).getARGB (), palette.textSecondary.getARGB ());
    // Blending rounds each channel, so the faint arrow is allowed to be 2 levels off.
    EXPECT_LE (channelDistance (disabled.getPixelAt (68, 12), expected), 2);
    EXPECT_LT (disabled.getPixelAt (40, 0).getAlpha (), enabled.getPixelAt (40, 0).getAlpha ()) << "a fainter outline";
}

// The five booleans are, in JUCE's order: separator, active, highlighted, ticked and has submenu.
// Each image turns on just the flags it is about.
TEST (QuillbeatLookAndFeel, PopupMenuItems)
{
    QuillbeatLookAndFeel lookAndFeel;
    const auto& palette = lookAndFeel.getPalette ();
    const auto separator = paintImage (100, 8,
                                       [&] (juce::Graphics& g) {
                                           lookAndFeel.drawPopupMenuItem (g, {0, 0, 100, 8}, true, true, false, false,
                                                                          false, {}, {}, nullptr, nullptr);
                                       });
    // The line keeps 4 px free on each side, 100 - 8 = 92, and is a single pixel high.
    EXPECT_EQ (boundsOf (separator, hasInk), juce::Rectangle<int> (4, 0, 92, 1));
    EXPECT_EQ (separator.getPixelAt (50, 0), palette.outline);

    const auto ticked = paintImage (100, 24,
                                    [&] (juce::Graphics& g)
                                    {
                                        lookAndFeel.drawPopupMenuItem (g, {0, 0, 100, 24}, false, true, false, true,
                                                                       false, "Slowest  1/8", {}, nullptr, nullptr);
                                    });
    // The tick has much red and little blue while the text is near white, so the two colour
    // filters tell them apart in the same image. The tick has to stay within x 8 to 26, the column
    // that the text leaves free.
    const auto tick = boundsOf (ticked, [&] (juce::Colour c)
                                { return c.getAlpha () > 60 && c.getRed () > 200 && c.getBlue () < 150; });
    EXPECT_GE (tick.getX (), 8);
    EXPECT_LE (tick.getRight (), 26);
    const auto text = boundsOf (ticked, [&] (juce::Colour c) { return c.getAlpha () > 60 && c.getBlue () > 200; });
    EXPECT_GE (text.getX (), 26);

    const auto highlighted =
        paintImage (100, 24,
                    [&] (juce::Graphics& g)
                    {
                        lookAndFeel.drawPopupMenuItem (g, {0, 0, 100, 24}, false, true, true, false, false, "Item",
                                                       "Ctrl+S", nullptr, nullptr);
                    });
    // The point is left of the text and above it, so only the highlight itself is there.
    EXPECT_EQ (highlighted.getPixelAt (2, 2), palette.highlight);
    EXPECT_GT (countPixels (highlighted, {70, 0, 30, 24}, [] (juce::Colour c) { return c.getBrightness () > 0.8f; }), 5)
        << "the shortcut, right aligned";

    // The item is drawn as inactive and still has to show the caller's colour strongly, with red
    // above 200, so fading it for the inactive state would fail here.
    const juce::Colour own (0xffff0000);
    const auto coloured = paintImage (100, 24,
                                      [&] (juce::Graphics& g) {
                                          lookAndFeel.drawPopupMenuItem (g, {0, 0, 100, 24}, false, false, false, false,
                                                                         false, "Item", {}, nullptr, &own);
                                      });
    EXPECT_GT (countPixels (coloured, coloured.getBounds (),
                            [] (juce::Colour c) { return c.getRed () > 200 && c.getGreen () < 60; }),
               5);
}

// Red serves as a marker: the text is white and the backdrop transparent, so a pixel with clearly
// more red than green could come only from the label's background or outline.
TEST (QuillbeatLookAndFeel, PlainLabelsDrawOnlyTheirText)
{
    QuillbeatLookAndFeel lookAndFeel;
    juce::Label label ({}, "Tempo");
    setComponentStyle (label, styles::qbPlainLabel);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    label.setColour (juce::Label::outlineColourId, juce::Colours::red);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setSize (100, 20);
    const auto image = paintComponent (label, lookAndFeel, juce::Colours::transparentBlack);
    EXPECT_EQ (
        countPixels (image, image.getBounds (), [] (juce::Colour c) { return c.getRed () > c.getGreen () + 40; }), 0);
    // A JUCE label has a border of 5 px on the left by default, so ink that starts before x 3
    // shows that the border was left out.
    EXPECT_LT (boundsOf (image, hasInk).getX (), 3) << "no border insets";
}
