// Popup menu items, combo boxes, labels and the compact stepper of QuillbeatLookAndFeel.
#include "ui/look/QuillbeatLookAndFeel.h"

#include "ui/look/ButtonFaces.h"
#include "ui/look/ControlFace.h"
#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr float kDisabledComboAlpha = 0.45f;
constexpr int kDisabledComboTextAlpha = 115;
// Unscaled pixels kept free at the right of a combo box for its arrow.
constexpr int kComboButtonWidth = 24;
constexpr int kTickColumnWidth = 18;

void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path triangle;
    triangle.addTriangle (x1, y1, x2, y2, x3, y3);
    g.fillPath (triangle);
}

// Tests the slider itself, whereas isPartOfSquareIncDec starts from one of its children.
bool isSquareIncDecSlider (const juce::Slider& slider)
{
    return hasComponentStyle (slider, styles::qbSquareIncDec);
}
} // namespace

void QuillbeatLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                              bool, bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                              const juce::String& shortcutKeyText, const juce::Drawable*,
                                              const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (palette.outline);
        // A one pixel line along the top of the item, 4 px short at each end: 112 px in an item
        // 120 wide. The maximum keeps a very narrow item from giving a negative width.
        g.fillRect (area.getX () + 4, area.getY (), std::max (area.getWidth () - 8, 0), 1);
        return;
    }
    if (isHighlighted)
    {
        g.setColour (palette.highlight);
        g.fillRect (area);
    }
    // A colour set on the item itself wins over the palette, on a highlighted row too.
    const auto colour = textColour != nullptr ? *textColour : palette.text;
    g.setFont (getPopupMenuFont ());

    juce::Rectangle<int> t (area.getX () + 8, area.getY () + 1, std::max (area.getWidth () - 16, 0),
                            std::max (area.getHeight () - 2, 0));
    if (isTicked)
    {
        // Only a ticked item gives up this column, so its text starts up to 18 px further right
        // than that of an unticked one. In a row narrower than that, the tick takes what there is
        // and the text is left with no width.
        const int k = std::min (t.getWidth (), kTickColumnWidth);
        g.setColour (palette.accent);
        g.drawText (juce::String::fromUTF8 ("✓"), t.withWidth (k), juce::Justification::centred, false);
        t.removeFromLeft (k);
    }
    g.setColour (colour);
    g.drawFittedText (text, t, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty ())
        g.drawText (shortcutKeyText, area, juce::Justification::centredRight, true);
}

void QuillbeatLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                         int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const float w = (float)width;
    const float h = (float)height;
    // The arrow is centred in the button area, which JUCE takes from the right edge of the label
    // that positionComboBoxText has placed. A box 120 wide and 28 high has its label end at 96, so
    // the centre is at 96 + 12 = 108 and 14.
    const float bcx = (float)buttonX + (float)buttonW / 2.0f;
    const float bcy = (float)buttonY + (float)buttonH / 2.0f;
    const bool enabled = box.isEnabled ();
    const float enabledAlpha = enabled ? 1.0f : kDisabledComboAlpha;
    const bool military = isMilitarySkin (palette.theme);

    // Tested before the skin, since this style has a flat face of its own in both kinds of skin.
    if (hasComponentStyle (box, styles::qbFineTuneGridCombo))
    {
        const juce::Rectangle<float> face (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
        const float corner = 4.0f * uiScale;
        g.setColour (military ? palette.control : palette.well);
        g.fillRoundedRectangle (face, corner);
        g.setColour (palette.outline.withAlpha (enabled ? 0.75f : 0.35f));
        g.drawRoundedRectangle (face, corner, 1.0f);
        g.setColour (palette.textSecondary.withAlpha (enabledAlpha));
        fillTriangle (g, bcx - 3.0f, bcy - 1.5f, bcx + 3.0f, bcy - 1.5f, bcx, bcy + 2.5f);
        return;
    }
    if (military)
    {
        drawControlFace (g, {0.0f, 0.0f, w, h}, palette, false, isButtonDown, false);
        // The face is not told whether the box is enabled; that shows in the arrow here and in the
        // text colour set by positionComboBoxText.
        g.setColour (palette.textSecondary.withAlpha (enabledAlpha));
        fillTriangle (g, bcx - 3.5f, bcy - 2.0f, bcx + 3.5f, bcy - 2.0f, bcx, bcy + 3.0f);
        return;
    }
    drawKeyFace (g, {0.0f, 0.0f, w, h}, false);
    // One unit is a pixel at a height of 28, where the divider between text and arrow runs from 4
    // to 24. It scales with the box, so at 56 it runs from 8 to 48.
    const float u = h / 28.0f;
    const int y0 = juce::roundToInt (4.0f * u);
    const int y1 = juce::roundToInt (h - 4.0f * u);
    // Keeps a box of no height from drawing a divider.
    if (y1 > y0)
    {
        g.setColour (withAlphaByte (juce::Colours::black, 140));
        g.fillRect (juce::roundToInt ((float)buttonX), y0, 1, y1 - y0);
        g.setColour (withAlphaByte (juce::Colour (0xff566474), 56));
        g.fillRect (juce::roundToInt ((float)buttonX + 0.5f * u), y0, 1, y1 - y0);
    }
    g.setColour (palette.textMuted.withAlpha (enabledAlpha));
    fillTriangle (g, bcx - 3.5f, bcy - 2.0f, bcx + 3.5f, bcy - 2.0f, bcx, bcy + 3.0f);
}

// Places the label and sets its look. Its right edge also fixes the area drawComboBox gets for the
// arrow, so a change to these bounds moves the arrow as well.
void QuillbeatLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const bool military = isMilitarySkin (palette.theme);
    auto colour = skinAccent (palette);
    if (!box.isEnabled ())
        colour = withAlphaByte (colour, kDisabledComboTextAlpha);

    const int w = box.getWidth ();
    const int h = box.getHeight ();
    // Both layouts end 24 px before the right edge: in a box 120 wide the label covers 12 to 96 in
    // a military skin and 0 to 96 otherwise.
    if (military)
        label.setBounds (12, 0, w - 12 - kComboButtonWidth, h);
    else
        label.setBounds (0, 0, w - kComboButtonWidth, h);
    const auto justification = military ? juce::Justification::centredLeft : juce::Justification::centred;
    if (label.getJustificationType () != justification)
        label.setJustificationType (justification);

    // The label paints itself later through drawLabel, which reads the colour and font back from
    // it, so they are stored there. The font depends on the box's height and is therefore set
    // again with each positioning.
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (getComboBoxFont (box));
}

// Plain labels and stepper values are painted here, other labels by the framework. The plain style
// is tested first and so wins for a label inside a stepper.
void QuillbeatLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (hasComponentStyle (label, styles::qbPlainLabel))
    {
        // The open text editor shows the text, which would otherwise appear twice.
        if (label.isBeingEdited ())
            return;
        g.setColour (label.findColour (juce::Label::textColourId));
        g.setFont (label.getFont ());
        g.drawText (label.getText (), label.getLocalBounds (), label.getJustificationType (), false);
        return;
    }
    if (isPartOfSquareIncDec (label))
    {
        drawIncDecValueLabel (g, label);
        return;
    }
    LookAndFeel_V4::drawLabel (g, label);
}

void QuillbeatLookAndFeel::drawIncDecValueLabel (juce::Graphics& g, juce::Label& label)
{
    // Filled before the editing test, so the box keeps its background behind an open editor.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    if (label.isBeingEdited ())
        return;

    const auto text = label.getText ();
    const auto base = label.findColour (juce::Label::textColourId);
    const float f = label.isEnabled () ? 1.0f : 0.5f;
    // Disabling halves the label's own alpha instead of setting a fixed one: 200 becomes 100, and
    // a colour that is already faint gets fainter.
    g.setColour (withAlphaByte (base, std::min (juce::roundToInt ((float)base.getAlpha () * f), 255)));

    const auto font = makeUiFont (incDecValueFontHeight (text, (float)label.getWidth (), uiScale), kUiFontRegular);
    g.setFont (font);
    g.drawText (text, label.getLocalBounds (), juce::Justification::centred, false);
}

void QuillbeatLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                             juce::Slider& slider)
{
    // A square stepper consists of its value box and two buttons, which paint themselves, so
    // nothing is left to draw here.
    if (style == juce::Slider::IncDecButtons && isSquareIncDecSlider (slider))
        return;
    LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

// Tries sizes from the largest down and takes the first that fits. At scale 1 that is 10, 9.5 and
// so on to 6.5; at scale 0.75 it is 7.5 down to 5.5. The smallest size is returned without
// measuring, so a very long text can still be wider than the box.
float QuillbeatLookAndFeel::incDecValueFontHeight (const juce::String& text, float width, float scale)
{
    const float largest = std::max (10.0f * scale, 6.0f);
    const float smallest = std::max (6.0f * scale, 5.0f);
    for (float height = largest; height > smallest; height -= 0.5f)
        if (makeUiFont (height, kUiFontRegular).getStringWidthFloat (text) <= width - 2.0f)
            return height;
    return smallest;
}

// The slider that asked for the button takes ownership of it.
juce::Button* QuillbeatLookAndFeel::createSliderButton (juce::Slider& slider, bool isIncrement)
{
    auto* button = new juce::TextButton (isIncrement ? "+" : "-");
    if (isSquareIncDecSlider (slider) && (button->isConnectedOnLeft () || button->isConnectedOnRight () ||
                                          button->isConnectedOnTop () || button->isConnectedOnBottom ()))
        button->setConnectedEdges (0);
    return button;
}

juce::Label* QuillbeatLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The framework's box takes its colours from the slider's text box colours, which applyTheme
    // sets; drawIncDecValueLabel later reads them from the label.
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    if (isSquareIncDecSlider (slider))
        label->setMinimumHorizontalScale (0.45f);
    return label;
}

// Puts the value box at the left, centred in height, and gives the remaining width to the buttons,
// which JUCE lays out inside sliderBounds. A slider of 80 by 24 with a box of 40 by 18 gets the
// box at 0, 3 and the buttons from 40 to 80 over the full height.
juce::Slider::SliderLayout QuillbeatLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    if (!isSquareIncDecSlider (slider))
        return LookAndFeel_V4::getSliderLayout (slider);
    const int w = slider.getWidth ();
    const int h = slider.getHeight ();
    const int boxWidth = std::max (slider.getTextBoxWidth (), 0);
    const int boxHeight = std::max (slider.getTextBoxHeight (), 12);
    juce::Slider::SliderLayout layout;
    layout.textBoxBounds = {0, (h - boxHeight) / 2, boxWidth, boxHeight};
    // Limited to the slider's width, so a box wider than the slider leaves the buttons a width of
    // zero, not a negative one.
    const int buttonsLeft = std::min (w, boxWidth);
    layout.sliderBounds = {buttonsLeft, 0, w - buttonsLeft, h};
    return layout;
}
} // namespace quillbeat
