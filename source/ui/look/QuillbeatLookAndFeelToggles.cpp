// Toggle button faces of QuillbeatLookAndFeel: icon buttons, checkboxes and switches with captions.
#include "ui/look/QuillbeatLookAndFeel.h"

#include "ui/look/ControlFace.h"
#include "ui/look/ToggleFaces.h"
#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
constexpr float kDisabledSwitchOpacity = 0.45f;
constexpr int kDisabledCaptionAlpha = 115;
constexpr float kCaptionHeight = 13.0f;
// Share of the width, less one pixel, kept free in front of the caption: a 121 px wide button
// gives 0.38 * 120 = 45.6, so 46 px.
constexpr float kLeverCaptionInset = 0.38f;

juce::Rectangle<float> iconRect (const juce::Component& c)
{
    // The half-pixel inset puts the edges at pixel centres: a 40 x 24 button gives 39 x 23 from
    // 0.5, 0.5. The clamp gives a zero-sized button an empty rectangle rather than a negative one.
    return {0.5f, 0.5f, std::max ((float)c.getWidth () - 1.0f, 0.0f), std::max ((float)c.getHeight () - 1.0f, 0.0f)};
}

juce::Rectangle<float> switchRect (const juce::Component& c)
{
    return {0.5f, 1.0f, std::max ((float)c.getWidth () - 1.0f, 0.0f), std::max ((float)c.getHeight () - 2.0f, 0.0f)};
}
} // namespace

// The first matching style wins: icon button, then checkbox; a button with none of these styles is
// drawn as a switch with a caption. Hover and press change the first two faces only.
void QuillbeatLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isOver, bool isDown)
{
    const bool enabled = button.isEnabled ();
    const bool on = button.getToggleState ();
    const bool metronome = hasComponentStyle (button, styles::qbMetronomeButton);
    if (metronome || hasComponentStyle (button, styles::qbMuteButton))
    {
        const auto r = iconRect (button);
        drawControlFace (g, r, palette, on, isDown, isOver);
        auto colour = enabled ? palette.textSecondary : palette.textMuted;
        if (on && enabled)
            colour = palette.accent;
        else if (isOver && enabled)
            colour = colour.brighter (0.12f);
        if (metronome)
            drawMetronomeIcon (g, r, colour);
        else
            drawSpeakerIcon (g, r, on, colour);
        return;
    }
    if (hasComponentStyle (button, styles::qbCheckboxToggle))
    {
        drawCheckboxFace (g, switchRect (button), palette, on, isDown, isOver,
                          hasComponentStyle (button, styles::qbMixed));
        return;
    }

    // The layer fades the finished switch as one picture, so overlapping parts don't show through
    // each other. Begin and end must hang on the same condition to stay paired. The caption is
    // drawn after the layer, because its own disabled colours already dim it.
    if (!enabled)
        g.beginTransparencyLayer (kDisabledSwitchOpacity);
    drawSwitch (g, button, on);
    if (!enabled)
        g.endTransparencyLayer ();
    drawSwitchCaption (g, button, enabled, on);
}

void QuillbeatLookAndFeel::drawSwitch (juce::Graphics& g, juce::ToggleButton& button, bool on)
{
    const auto s = switchRect (button);
    const bool vertical = hasComponentStyle (button, styles::qbVerticalSwitch);
    if (vertical && hasComponentStyle (button, styles::qbVerticalAirportSwitch))
    {
        // The lamp switch turned a quarter against the clock, so its on side is at the top.
        const auto centre = s.getCentre ();
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        // Width and height change places before the turn: a 20 x 50 switch is laid out as 50 x 20
        // around the same centre, and the quarter turn brings it back to 20 x 50.
        drawLampSwitch (g, juce::Rectangle<float> (s.getHeight (), s.getWidth ()).withCentre (centre), palette, on);
        return;
    }
    if (vertical)
    {
        drawLeverSwitch (g, s, on);
        return;
    }
    // The horizontal style asks for the lamp switch in either skin; without it the skin decides.
    if (hasComponentStyle (button, styles::qbHorizontalSwitch) || !isMilitarySkin (palette.theme))
        drawLampSwitch (g, s, palette, on);
    else
        drawLeverSwitch (g, s, on);
}

void QuillbeatLookAndFeel::drawSwitchCaption (juce::Graphics& g, juce::ToggleButton& button, bool enabled, bool on)
{
    const auto text = button.getButtonText ();
    if (text.isEmpty ())
        return;
    auto colour = enabled ? palette.textSecondary : palette.textMuted;
    if (on)
        colour = enabled ? palette.accent : withAlphaByte (palette.accent, kDisabledCaptionAlpha);

    const float w = (float)button.getWidth ();
    juce::Rectangle<int> area (0, 1, juce::roundToInt (w - 1.0f), juce::roundToInt ((float)button.getHeight () - 2.0f));
    if (isMilitarySkin (palette.theme))
        area.removeFromLeft (std::min (juce::roundToInt (kLeverCaptionInset * (w - 1.0f)), area.getWidth ()));

    g.setColour (colour);
    g.setFont (makeUiFont (kCaptionHeight, kUiFontRegular));
    g.drawFittedText (text, area, juce::Justification::centredLeft, 1);
}
} // namespace quillbeat
