/*
 * Picks one colour for the control's state, fills a rounded rectangle with it and, except for an
 * off control in a military skin, strokes a 1 px outline on top.
 */
#include "ui/look/ControlFace.h"

namespace quillbeat
{
namespace
{
constexpr float kCorner = 6.0f;
constexpr float kPressedDarken = 0.9259259f;
constexpr float kHoverLighten = 0.9433963f;
} // namespace

juce::Colour controlFaceColour (const ThemePalette& palette, bool on, bool down, bool hovered)
{
    const auto base = on ? palette.highlight : palette.control;
    // Down is tested before hover, so a pressed control under the pointer darkens instead of
    // lightening.
    if (down)
        return darkenedBy (base, kPressedDarken);
    if (hovered)
        return lightenedBy (base, kHoverLighten);
    return base;
}

void drawControlFace (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette, bool on, bool down,
                      bool hovered)
{
    const auto face = rect.translated (0.0f, down ? 0.5f : 0.0f);
    g.setColour (controlFaceColour (palette, on, down, hovered));
    g.fillRoundedRectangle (face, kCorner);

    const bool military = isMilitarySkin (palette.theme);
    if (!on && military)
        return;
    // Off controls get the outline colour at about half opacity (0x80 of 0xff); on controls get a
    // stronger line, in the accent colour unless the skin is military.
    const auto outline = !on        ? withAlphaByte (palette.outline, 0x80)
                         : military ? withAlphaByte (palette.outline, 0xa6)
                                    : withAlphaByte (palette.accent, 0xd9);
    g.setColour (outline);
    // The stroke is centred on its path, so the half-pixel inset keeps the 1 px line inside the
    // filled face.
    g.drawRoundedRectangle (face.reduced (0.5f), kCorner, 1.0f);
}
} // namespace quillbeat
