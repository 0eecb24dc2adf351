#include "ui/panels/MidiDropOverlay.h"

#include "common/UiTexts.h"
#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
MidiDropOverlay::MidiDropOverlay () : palette (makeThemePalette (kSkinAirport))
{
    setInterceptsMouseClicks (true, true);
    setAlwaysOnTop (true);
}

void MidiDropOverlay::setPalette (const ThemePalette& newPalette)
{
    palette = newPalette;
    repaint ();
}

void MidiDropOverlay::setUiScale (float scale)
{
    uiScale = std::isnan (scale) ? 0.75f : std::max (scale, 0.75f);
    repaint ();
}

namespace
{
juce::Rectangle<int> roundedRect (float x, float y, float width, float height)
{
    return {juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (width), juce::roundToInt (height)};
}
} // namespace

void MidiDropOverlay::paint (juce::Graphics& g)
{
    const float s = uiScale;
    const auto w = (float)getWidth ();
    const auto h = (float)getHeight ();
    g.fillAll (withAlphaByte (palette.well, 0xd1));

    const juce::Rectangle<float> card (24.0f * s, 24.0f * s, std::max (0.0f, w - 48.0f * s),
                                       std::max (0.0f, h - 48.0f * s));
    const float corner = 14.0f * s;
    g.setColour (withAlphaByte (palette.surface, 0xeb));
    g.fillRoundedRectangle (card, corner);
    const auto outline = isMilitarySkin (palette.theme) ? palette.accent : palette.accentAlt;
    g.setColour (withAlphaByte (outline, 0x8c));
    g.drawRoundedRectangle (card, corner, 2.0f * s);

    const float textWidth = std::max (0.0f, card.getWidth () - 56.0f * s);
    const float textHeight = std::max (0.0f, card.getHeight () - 48.0f * s);
    const auto title = roundedRect (52.0f * s, 48.0f * s, textWidth, 0.55f * textHeight);
    const auto subtitle = roundedRect (52.0f * s, 48.0f * s + 0.55f * textHeight, textWidth, 0.45f * textHeight);

    g.setColour (palette.text);
    g.setFont (makeUiFont (18.0f * s, kUiFontRegular));
    g.drawFittedText (textReleaseToImportMIDI (), title, juce::Justification::centred, 2);
    g.setColour (palette.textSecondary);
    g.setFont (makeUiFont (12.0f * s, kUiFontRegular));
    g.drawFittedText (textTempoAndTimeSignatureWill (), subtitle, juce::Justification::centred, 3);
}
} // namespace quillbeat
