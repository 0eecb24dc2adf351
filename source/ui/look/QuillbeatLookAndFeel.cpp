/*
 * Keeps the skin's palette and the UI scale, and derives fonts, framework colours and tooltips
 * from them. applyTheme and setUiScale change that state; the font getters read it afresh on each
 * call, so a new scale shows at the next paint or layout. Tooltips are measured and drawn through
 * the same layoutTooltipText, which keeps the box and its text in agreement.
 */
#include "ui/look/QuillbeatLookAndFeel.h"

#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr float kMinimumUiScale = 0.75f;
constexpr float kTooltipMaxWidth = 480.0f;
} // namespace

QuillbeatLookAndFeel::QuillbeatLookAndFeel () : palette (makeThemePalette (kSkinAirport))
{
    applyTheme (kSkinAirport);
}

void QuillbeatLookAndFeel::applyTheme (int theme)
{
    palette = makeThemePalette (theme);
    const auto transparent = juce::Colours::transparentBlack;
    setColour (juce::ComboBox::backgroundColourId, palette.control);
    setColour (juce::ComboBox::textColourId, skinAccent (palette));
    setColour (juce::ComboBox::outlineColourId, transparent);
    setColour (juce::PopupMenu::backgroundColourId, palette.surface);
    setColour (juce::PopupMenu::textColourId, palette.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette.highlight);
    setColour (juce::PopupMenu::highlightedTextColourId, palette.text);
    setColour (juce::Label::textColourId, palette.text);
    setColour (juce::Slider::textBoxTextColourId, palette.text);
    setColour (juce::Slider::textBoxBackgroundColourId, palette.control);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
}

void QuillbeatLookAndFeel::setUiScale (float scale)
{
    // The NaN test is needed because std::max returns its first argument when the comparison
    // fails, which would let a NaN through into the font sizes.
    uiScale = std::isnan (scale) ? kMinimumUiScale : std::max (scale, kMinimumUiScale);
}

bool QuillbeatLookAndFeel::isPartOfSquareIncDec (const juce::Component& component)
{
    // Looks at the direct parent only. A component without a parent gives null here and so false.
    const auto* slider = dynamic_cast<const juce::Slider*> (component.getParentComponent ());
    return slider != nullptr && hasComponentStyle (*slider, styles::qbSquareIncDec);
}

juce::Font QuillbeatLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    const float s = uiScale;
    // The first matching style decides, so a button carrying two of them gets the font of the
    // earlier test.
    if (hasComponentStyle (button, styles::qbTabButton))
        return makeUiFont (13.0f * s, kUiFontRegular);
    if (hasComponentStyle (button, styles::qbPrimaryButton))
        return makeUiFont (16.0f * s, kUiFontSemiBold).withExtraKerningFactor (0.1f);
    if (hasComponentStyle (button, styles::qbSettingsActionButton))
        return makeUiFont (11.0f * s, kUiFontRegular);
    return makeUiFont (13.0f * s, kUiFontRegular);
}

juce::Font QuillbeatLookAndFeel::getPopupMenuFont ()
{
    return makeUiFont (13.0f * uiScale, kUiFontRegular);
}

juce::Font QuillbeatLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    const float s = uiScale;
    const float h = (float)box.getHeight ();
    const float byHeight = 0.52f * std::max (h, 1.0f);
    // Follows the box height but stays between 10 and 12 units. At scale 1 a height of 18 gives
    // 9.36 and is raised to 10, 21 gives 10.92 and is kept, 28 gives 14.56 and is cut to 12.
    if (hasComponentStyle (box, styles::qbReadingModeSelector))
        return makeUiFont (10.0f * s > byHeight ? 10.0f * s : std::min (12.0f * s, byHeight), kUiFontRegular);
    // Here 13 units is the ceiling: at scale 1 a box 28 high gets 13, one 12 high gets 10.2.
    if (isMilitarySkin (palette.theme))
        return makeUiFont (std::min (0.85f * h, 13.0f * s), kUiFontRegular);
    // Has a floor but no ceiling, so the text keeps growing with the box: 28 high gives 14.56.
    return makeUiFont (std::max (10.0f * s, byHeight), kUiFontRegular);
}

juce::TextLayout QuillbeatLookAndFeel::layoutTooltipText (float scale, const juce::String& text, juce::Colour colour)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.setWordWrap (juce::AttributedString::byWord);
    string.setLineSpacing (0.0f);
    string.append (text, makeUiFont (std::max (18.0f * scale, 16.0f), kUiFontRegular), colour);
    juce::TextLayout layout;
    // The wrap width grows with the scale but never drops below 480: scale 1.5 gives 720, scale
    // 0.75 still 480. The huge height leaves the number of lines unlimited.
    layout.createLayoutWithBalancedLineLengths (string, kTooltipMaxWidth * std::max (scale, 1.0f), 10000000.0f);
    return layout;
}

juce::Rectangle<int> QuillbeatLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> p,
                                                             juce::Rectangle<int> area)
{
    // The padding does not shrink below scale 1. At scale 1.5 the text gets 27 px more in width
    // and 18 px more in height.
    const float k = std::max (uiScale, 1.0f);
    // Only the size is used here, so the colour does not matter.
    const auto layout = layoutTooltipText (uiScale, tipText, juce::Colours::black);
    const int w = juce::roundToInt (layout.getWidth ()) + juce::roundToInt (18.0f * k);
    const int h = juce::roundToInt (layout.getHeight ()) + juce::roundToInt (12.0f * k);
    // The tip opens towards the roomier side. In an area from 0 to 1000, a pointer at 800 puts a
    // 200 wide tip at 588, and a pointer at 300 puts it at 324.
    const int x = p.x > area.getX () + area.getWidth () / 2 ? p.x - w - 12 : p.x + 24;
    const int y = p.y > area.getY () + area.getHeight () / 2 ? p.y - h - 6 : p.y + 6;
    // Moved inside the area without resizing; a tip larger than the area starts at its corner.
    return {std::max (area.getX (), std::min (x, area.getRight () - w)),
            std::max (area.getY (), std::min (y, area.getBottom () - h)), w, h};
}

void QuillbeatLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const float r = std::max (6.0f * uiScale, 5.0f);
    const auto w = (float)width;
    const auto h = (float)height;
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, r);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // The half pixel inset keeps the one pixel outline within the component's bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), r, 1.0f);
    // The centred layout is placed in the full box, so the padding added by getTooltipBounds falls
    // evenly around the text.
    layoutTooltipText (uiScale, text, findColour (juce::TooltipWindow::textColourId)).draw (g, {0.0f, 0.0f, w, h});
}
} // namespace quillbeat
