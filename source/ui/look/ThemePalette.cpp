/*
 * Fills the palette of either skin and derives further colours from a palette or a single colour.
 * makeThemePalette starts from the airport colours and overwrites them for the military skin, and
 * the skin stored in the palette then steers the helpers that pick an accent or readout colour.
 * The remaining helpers work on any colour: luma chooses a readable text colour, and two scalers
 * move the channels towards white or black.
 */
#include "ui/look/ThemePalette.h"

namespace quillbeat
{
namespace
{
ThemePalette airportPalette ()
{
    ThemePalette p;
    p.theme = kSkinAirport;
    p.background = juce::Colour (0xff0a1221);
    p.surface = juce::Colour (0xff0f2035);
    p.well = juce::Colour (0xff080f18);
    p.midTone = juce::Colour (0xff5a6a7a);
    p.text = juce::Colour (0xffffffff);
    p.textSecondary = juce::Colour (0xff8899aa);
    p.textMuted = juce::Colour (0xff667788);
    p.accent = juce::Colour (0xffffb74d);
    p.accentAlt = juce::Colour (0xff4dd0e1);
    p.waveform = juce::Colour (0xffffb74d);
    p.button = juce::Colour (0xff1a2838);
    p.buttonRaised = juce::Colour (0xff2a4058);
    p.surfaceAlt = juce::Colour (0xff1e3048);
    p.primary = juce::Colour (0xff126860);
    p.error = juce::Colour (0xffff7043);
    // The accent's RGB at alpha 0x60, about 38 percent. It is a separate literal in both skins, so
    // a new accent needs a new glow too.
    p.accentGlow = juce::Colour (0x60ffb74d);
    p.outline = juce::Colour (0xff334455);
    p.highlight = juce::Colour (0xff1e3048);
    p.control = juce::Colour (0xff121c2a);
    return p;
}

// Every colour but surfaceAlt, which both skins share.
void applyMilitaryColours (ThemePalette& p)
{
    p.theme = kSkinMilitary;
    p.background = juce::Colour (0xff1a2218);
    p.surface = juce::Colour (0xff222a1e);
    p.well = juce::Colour (0xff141a12);
    p.midTone = juce::Colour (0xff4a5240);
    p.text = juce::Colour (0xffe8ece8);
    p.textSecondary = juce::Colour (0xff8a9580);
    p.textMuted = juce::Colour (0xff6a7560);
    p.accent = juce::Colour (0xff6bff6b);
    p.accentAlt = juce::Colour (0xffff8f00);
    p.waveform = juce::Colour (0xff6bff6b);
    p.button = juce::Colour (0xff2a3228);
    p.buttonRaised = juce::Colour (0xff3a4434);
    p.primary = juce::Colour (0xffc4862e);
    p.error = juce::Colour (0xffff5252);
    p.accentGlow = juce::Colour (0x606bff6b);
    p.outline = juce::Colour (0xff3a4434);
    p.highlight = juce::Colour (0xff2e3828);
    p.control = juce::Colour (0xff1a2218);
}

constexpr float kLightTextLumaThreshold = 0.45f;
} // namespace

ThemePalette makeThemePalette (int theme)
{
    // A field that applyMilitaryColours does not set keeps its airport value. An unknown theme
    // number also ends with kSkinAirport stored in the palette, not the number passed in.
    auto palette = airportPalette ();
    if (theme == kSkinMilitary)
        applyMilitaryColours (palette);
    return palette;
}

juce::Colour militaryAccentColour ()
{
    // The same literal as the military accent above; the two have to change together.
    return juce::Colour (0xff6bff6b);
}

juce::Colour themeReadoutColour (const ThemePalette& palette)
{
    return isMilitarySkin (palette.theme) ? palette.accent : juce::Colour (0xff62d4e8);
}

float rec709Luma (juce::Colour colour)
{
    // The weights add up to 1, so white gives 1, pure green 0.7152 and pure blue 0.0722. The
    // channels are used as stored, with no conversion to linear light.
    return 0.2126f * (float)colour.getRed () / 255.0f + 0.7152f * (float)colour.getGreen () / 255.0f +
           0.0722f * (float)colour.getBlue () / 255.0f;
}

juce::Colour contrastingTextColour (juce::Colour background)
{
    // The airport accent 0xffb74d has a luma of about 0.75 and gets dark text; the airport primary
    // 0x126860 has about 0.33 and gets white. Alpha 0xeb lets a little of the background through
    // the text.
    return rec709Luma (background) > kLightTextLumaThreshold ? juce::Colour (0xeb1a1a1a) : juce::Colour (0xebffffff);
}

juce::Colour skinAccent (const ThemePalette& palette)
{
    return isMilitarySkin (palette.theme) ? palette.accent : palette.accentAlt;
}

juce::Colour lightenedBy (juce::Colour colour, float factor)
{
    // Factor 1 keeps the colour and 0 gives white: channel 100 at 0.5 becomes 255 - 77.5 = 177.5,
    // stored as 177. Keep the factor within 0 to 1, as the result could otherwise leave the range
    // of a byte.
    const auto channel = [factor] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float)c) * factor); };
    return juce::Colour (channel (colour.getRed ()), channel (colour.getGreen ()), channel (colour.getBlue ()),
                         colour.getAlpha ());
}

juce::Colour darkenedBy (juce::Colour colour, float factor)
{
    // Factor 1 keeps the colour and 0 gives black; 101 at 0.5 becomes 50. The factor has the same
    // 0 to 1 range as in lightenedBy.
    const auto channel = [factor] (juce::uint8 c) { return (juce::uint8) ((float)c * factor); };
    return juce::Colour (channel (colour.getRed ()), channel (colour.getGreen ()), channel (colour.getBlue ()),
                         colour.getAlpha ());
}
} // namespace quillbeat
