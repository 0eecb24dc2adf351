#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// The colours of one skin, copied by value into every painted component and dialog.
namespace quillbeat
{
// Airport is the navy skin, military the green one; the skin follows the reading mode.
enum SkinTheme : int32_t
{
    kSkinAirport = 0,
    kSkinMilitary = 1,
};

struct ThemePalette
{
    int32_t theme = kSkinAirport;
    juce::Colour background;
    juce::Colour surface;
    juce::Colour well;
    juce::Colour midTone;
    juce::Colour text;
    juce::Colour textSecondary;
    juce::Colour textMuted;
    juce::Colour accent;
    juce::Colour accentAlt;
    juce::Colour waveform;
    juce::Colour button;
    juce::Colour buttonRaised;
    juce::Colour surfaceAlt;
    juce::Colour primary;
    juce::Colour error;
    juce::Colour accentGlow;
    juce::Colour outline;
    juce::Colour highlight;
    juce::Colour control;
};

// 1 gives the military palette; every other value the airport one.
ThemePalette makeThemePalette (int theme);

inline bool isMilitarySkin (int theme)
{
    return theme == kSkinMilitary;
}

// The military palette's accent, for painters that draw it whatever the skin.
juce::Colour militaryAccentColour ();

// Readout labels: the accent in the military skin, a fixed cyan in the airport skin.
juce::Colour themeReadoutColour (const ThemePalette& palette);

// Near-black on light backgrounds, white on dark ones (Rec. 709 luma, alpha ignored).
juce::Colour contrastingTextColour (juce::Colour background);

// The accent in the military skin, the second accent in the airport skin.
juce::Colour skinAccent (const ThemePalette& palette);

// Rec. 709 luma of the 8-bit channels, 0 to 1.
float rec709Luma (juce::Colour colour);

// Each channel c becomes 255 - (255 - c) * factor, or c * factor, truncated; alpha kept.
juce::Colour lightenedBy (juce::Colour colour, float factor);
juce::Colour darkenedBy (juce::Colour colour, float factor);

// The colour with its alpha byte replaced.
inline juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8)juce::jlimit (0, 255, alpha));
}
} // namespace quillbeat
