// Text button faces and texts of QuillbeatLookAndFeel, chosen by the button's style.
#include "ui/look/QuillbeatLookAndFeel.h"

#include "ui/look/AutoRateIcon.h"
#include "ui/look/ButtonFaces.h"
#include "ui/look/ControlFace.h"
#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
// Alpha values out of 255: about 45% here and 52% for the primary button.
constexpr int kDisabledTextAlpha = 115;
constexpr int kDisabledPrimaryTextAlpha = 133;

juce::Rectangle<float> faceRect (const juce::Component& c)
{
    // Inset by half a pixel so that a one pixel outline falls on whole pixels: a 100 by 28 button
    // gives 99 by 27 at 0.5. A component of no size gives an empty rectangle, not a negative one.
    return {0.5f, 0.5f, std::max ((float)c.getWidth () - 1.0f, 0.0f), std::max ((float)c.getHeight () - 1.0f, 0.0f)};
}

void drawBin (juce::Graphics& g, juce::Rectangle<float> r, const ThemePalette& palette, bool enabled, bool isOver)
{
    auto colour = enabled ? palette.textSecondary : palette.textMuted;
    if (isOver && enabled)
        colour = colour.brighter (0.15f);
    drawTrashIcon (g, r, colour);
}

// What drawButtonText settles for a style before it draws. offsetY moves the text down by that
// many pixels while the button is pressed.
struct TextStyle
{
    juce::Colour colour;
    juce::Font font;
    int offsetY = 0;
};
} // namespace

// The styles are tested in order and the first match paints the whole face. The colour passed in
// by JUCE is ignored, as the palette decides.
void QuillbeatLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool isOver, bool isDown)
{
    const auto r = faceRect (button);
    const bool enabled = button.isEnabled ();
    const bool military = isMilitarySkin (palette.theme);
    const bool toggled = button.getToggleState ();
    const bool square = hasComponentStyle (button, styles::qbSquareButton);
    const bool noText = button.getButtonText ().isEmpty ();

    if (hasComponentStyle (button, styles::qbPrimaryButton))
    {
        drawPrimaryFace (g, r, enabled, isDown, isOver, military);
        return;
    }
    if (hasComponentStyle (button, styles::qbTabButton))
    {
        drawControlFace (g, r, palette, toggled, isDown, isOver);
        return;
    }
    if (hasComponentStyle (button, styles::qbAutoIconButton))
    {
        drawControlFace (g, r, palette, toggled, isDown, isOver);
        auto colour = toggled ? skinAccent (palette) : palette.textSecondary;
        // Applied after the toggle colour is picked, so a disabled button still shows whether it
        // is on.
        if (!enabled)
            colour = withAlphaByte (colour, kDisabledTextAlpha);
        drawAutoRateIcon (g, r, colour, 0.88f);
        return;
    }
    if (hasComponentStyle (button, styles::qbUiLanguageButton))
    {
        drawControlFace (g, r, palette, false, isDown, isOver);
        // The factor comes from the face, one pixel lower than the button: a button 28 high gives
        // 27 / 28, about 0.96. Faces lower than 21 stay at 0.75.
        drawUiLanguageFace (g, r, palette, std::max (r.getHeight () / 28.0f, 0.75f), isOver && enabled);
        return;
    }
    // In a military skin a square button goes on to the end of the method, where it gets the
    // control face and the same bin.
    if (square && !military)
    {
        drawKeyFace (g, r, false);
        if (noText)
            drawBin (g, r, palette, enabled, isOver);
        return;
    }
    if (isPartOfSquareIncDec (button))
    {
        if (military)
            drawControlFace (g, r, palette, false, isDown, isOver);
        else
            drawKeyFace (g, r, false);
        return;
    }
    drawControlFace (g, r, palette, false, isDown, isOver);
    if (square && noText)
        drawBin (g, r, palette, enabled, isOver);
}

const juce::String& pauseSignText ()
{
    // Built once and kept for the life of the program, so the returned reference stays valid.
    static const juce::String text = juce::String::fromUTF8 ("\xe2\x8f\xb8"); // ⏸
    return text;
}

std::array<juce::Rectangle<float>, 2> pauseSignBars (float fontHeight, int width, int height, int offsetY)
{
    // The minimums keep the bars visible at tiny font sizes. For a font height of 13 in a 100 by
    // 28 button the bars are 2.08 wide and 8.06 high with a gap of 2.34, the first one at x 46.75
    // and y 9.97.
    const float barWidth = std::max (0.16f * fontHeight, 1.0f);
    const float barHeight = std::max (0.62f * fontHeight, 2.0f);
    const float gap = std::max (0.18f * fontHeight, 1.0f);
    const float left = 0.5f * ((float)width - 2.0f * barWidth - gap);
    const float top = 0.5f * ((float)height - barHeight) + (float)offsetY;
    return {juce::Rectangle<float> (left, top, barWidth, barHeight),
            juce::Rectangle<float> (left + barWidth + gap, top, barWidth, barHeight)};
}

void QuillbeatLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isOver, bool isDown)
{
    // drawButtonBackground has already painted the complete face of these two styles, icon
    // included.
    if (hasComponentStyle (button, styles::qbUiLanguageButton) || hasComponentStyle (button, styles::qbAutoIconButton))
        return;

    const float s = uiScale;
    const int w = button.getWidth ();
    const int h = button.getHeight ();
    const bool enabled = button.isEnabled ();
    const bool military = isMilitarySkin (palette.theme);
    // The style shared by action buttons and unstyled ones, which differ only in font size.
    const auto plain = [&] (float size)
    {
        return TextStyle{enabled ? palette.textSecondary : withAlphaByte (palette.textMuted, kDisabledTextAlpha),
                         makeUiFont (size * s, kUiFontRegular), isDown ? 1 : 0};
    };

    TextStyle style;
    if (isPartOfSquareIncDec (button))
    {
        auto colour = enabled ? palette.textSecondary : palette.textMuted;
        if (isOver && enabled)
            colour = colour.brighter (0.12f);
        // Follows low buttons and stops at 10 units: at scale 1 a height of 12 gives 6.96, and
        // from 18 upwards it is 10.
        style = {colour, makeUiFont (std::min (0.58f * (float)h, 10.0f * s), kUiFontSemiBold),
                 isDown && enabled ? 1 : 0};
    }
    else if (hasComponentStyle (button, styles::qbPrimaryButton))
    {
        auto colour = withAlphaByte (military ? palette.accent : palette.textSecondary,
                                     enabled ? 255 : kDisabledPrimaryTextAlpha);
        if (isOver && enabled)
            colour = colour.brighter (military ? 0.12f : 0.08f);
        // The font must match the one getTextButtonFont returns for this style, or JUCE would
        // measure a different text from the one drawn. The press depth follows the height: 62
        // gives 0.75, rounded to 1 px, while a button 40 high gives 0.48 and its text does not
        // move.
        style = {colour, makeUiFont (16.0f * s, kUiFontSemiBold).withExtraKerningFactor (0.1f),
                 isDown && enabled ? juce::roundToInt (0.75f * (float)h / 62.0f) : 0};
    }
    else if (hasComponentStyle (button, styles::qbTabButton))
    {
        // An active tab takes the accent in both kinds of skin; only the inactive colour differs.
        auto colour = button.getToggleState () ? palette.accent : military ? palette.textMuted : palette.textSecondary;
        if (!enabled)
            colour = withAlphaByte (colour, kDisabledTextAlpha);
        style = {colour, makeUiFont (13.0f * s, kUiFontRegular), isDown ? 1 : 0};
    }
    else if (hasComponentStyle (button, styles::qbSettingsActionButton))
    {
        style = plain (11.0f);
    }
    else
    {
        style = plain (13.0f);
        // Neither of our fonts has the pause sign: the plain face draws it as two bars of the font's size.
        if (button.getButtonText () == pauseSignText ())
        {
            g.setColour (style.colour);
            for (const auto& bar : pauseSignBars (style.font.getHeight (), w, h, style.offsetY))
                g.fillRect (bar);
            return;
        }
    }

    g.setColour (style.colour);
    g.setFont (style.font);
    // The rectangle keeps its full height and is only shifted, so a pressed text moves by exactly
    // offsetY. The last argument turns the ellipsis off.
    g.drawText (button.getButtonText (), juce::Rectangle<int> (0, style.offsetY, w, h), juce::Justification::centred,
                false);
}
} // namespace quillbeat
