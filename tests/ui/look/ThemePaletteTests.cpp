/*
 * Pins the colours of the two skins and the small colour functions built on them. A table pairs
 * each palette field with its expected value per skin, and two tests walk it: one compares the
 * real skins, the other proves that unknown skin numbers give the airport palette. The remaining
 * tests cover the derived colours with fixed inputs and exact results, so changing a palette
 * colour means changing its row here too.
 */
#include "ui/look/ThemePalette.h"

#include <gtest/gtest.h>

using namespace quillbeat;

namespace
{
struct PaletteColumn
{
    const char* name;
    juce::uint32 airport;
    juce::uint32 military;
    // A pointer to the member, so that one loop can read the same field from either palette and
    // name it on failure.
    juce::Colour ThemePalette::*field;
};

// Values are ARGB with the alpha first. The glow is the accent's colour at alpha 0x60, and
// surfaceAlt is the same in both skins.
const PaletteColumn kColumns[] = {
    {"background", 0xff0a1221, 0xff1a2218, &ThemePalette::background},
    {"surface", 0xff0f2035, 0xff222a1e, &ThemePalette::surface},
    {"well", 0xff080f18, 0xff141a12, &ThemePalette::well},
    {"midTone", 0xff5a6a7a, 0xff4a5240, &ThemePalette::midTone},
    {"text", 0xffffffff, 0xffe8ece8, &ThemePalette::text},
    {"textSecondary", 0xff8899aa, 0xff8a9580, &ThemePalette::textSecondary},
    {"textMuted", 0xff667788, 0xff6a7560, &ThemePalette::textMuted},
    {"accent", 0xffffb74d, 0xff6bff6b, &ThemePalette::accent},
    {"accentAlt", 0xff4dd0e1, 0xffff8f00, &ThemePalette::accentAlt},
    {"waveform", 0xffffb74d, 0xff6bff6b, &ThemePalette::waveform},
    {"button", 0xff1a2838, 0xff2a3228, &ThemePalette::button},
    {"buttonRaised", 0xff2a4058, 0xff3a4434, &ThemePalette::buttonRaised},
    {"surfaceAlt", 0xff1e3048, 0xff1e3048, &ThemePalette::surfaceAlt},
    {"primary", 0xff126860, 0xffc4862e, &ThemePalette::primary},
    {"error", 0xffff7043, 0xffff5252, &ThemePalette::error},
    {"accentGlow", 0x60ffb74d, 0x606bff6b, &ThemePalette::accentGlow},
    {"outline", 0xff334455, 0xff3a4434, &ThemePalette::outline},
    {"highlight", 0xff1e3048, 0xff2e3828, &ThemePalette::highlight},
    {"control", 0xff121c2a, 0xff1a2218, &ThemePalette::control},
};
} // namespace

TEST (ThemePalette, EveryColourOfBothSkins)
{
    const auto airport = makeThemePalette (kSkinAirport);
    const auto military = makeThemePalette (kSkinMilitary);
    EXPECT_EQ (airport.theme, 0);
    EXPECT_EQ (military.theme, 1);
    for (const auto& column : kColumns)
    {
        // The inner parentheses are needed: a call binds tighter than .* does.
        EXPECT_EQ ((airport.*column.field).getARGB (), column.airport) << column.name;
        EXPECT_EQ ((military.*column.field).getARGB (), column.military) << column.name;
    }
}

TEST (ThemePalette, OnlyOneGivesTheMilitarySkin)
{
    const auto airport = makeThemePalette (kSkinAirport);
    for (const int theme : {0, 2, -1, 7})
    {
        const auto palette = makeThemePalette (theme);
        // The number stored in the palette is corrected as well, so later checks of theme never
        // see the unknown value.
        EXPECT_EQ (palette.theme, 0) << theme;
        for (const auto& column : kColumns)
            EXPECT_EQ (palette.*column.field, airport.*column.field) << theme << " " << column.name;
    }
    EXPECT_EQ (makeThemePalette (1).theme, 1);
}

TEST (ThemePalette, ContrastingTextFollowsTheLuma)
{
    // The two greys bracket the switch: 0x73 is 115 / 255 = 0.451 and takes dark text, 0x72 is 114
    // / 255 = 0.447 and takes white. The text itself has alpha 0xeb in both cases.
    const struct
    {
        juce::uint32 background;
        juce::uint32 text;
    } cases[] = {
        {0xffffffff, 0xeb1a1a1a}, {0xff000000, 0xebffffff},
        {0xff0f2035, 0xebffffff}, {0xff737373, 0xeb1a1a1a}, // luma 0.451
        {0xff727272, 0xebffffff},                           // luma 0.447
        {0x00ffffff, 0xeb1a1a1a},                           // the background's alpha does not count
    };
    for (const auto& c : cases)
        EXPECT_EQ (contrastingTextColour (juce::Colour (c.background)).getARGB (), c.text)
            << juce::String::toHexString ((int)c.background);
}

TEST (ThemePalette, ReadoutAndSkinAccent)
{
    const auto airport = makeThemePalette (kSkinAirport);
    const auto military = makeThemePalette (kSkinMilitary);
    EXPECT_EQ (themeReadoutColour (airport).getARGB (), 0xff62d4e8u);
    EXPECT_EQ (themeReadoutColour (military).getARGB (), 0xff6bff6bu);
    // The two skins draw their accent from different fields: accentAlt for airport, accent for
    // military.
    EXPECT_EQ (skinAccent (airport), airport.accentAlt);
    EXPECT_EQ (skinAccent (military), military.accent);
    EXPECT_EQ (militaryAccentColour (), military.accent);
}

TEST (ThemePalette, LightenAndDarkenTruncateAndKeepAlpha)
{
    // 255 - (255 - c) * f and c * f, truncated, per channel.
    const juce::Colour c (0x80123456);
    // Red 0x12 is 18, and 18 * 0.9259 = 16.67 becomes 16, or 0x10; rounding would give 0x11. The
    // alpha 0x80 is left as it is.
    EXPECT_EQ (darkenedBy (c, 0.9259259f).getARGB (), 0x8010304fu);
    // Blue 0x56 is 86: 255 - 169 * 0.9434 = 95.57 becomes 95, or 0x5f.
    EXPECT_EQ (lightenedBy (c, 0.9433963f).getARGB (), 0x801f3f5fu);
    EXPECT_EQ (darkenedBy (juce::Colours::white, 0.5f).getARGB (), 0xff7f7f7fu);
    EXPECT_EQ (lightenedBy (juce::Colours::black, 0.5f).getARGB (), 0xff7f7f7fu);
}
