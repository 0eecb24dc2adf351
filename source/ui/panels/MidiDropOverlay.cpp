/*
 * Covers its whole area with one translucent palette colour, stays on top and takes the mouse
 * clicks itself.
 */
#include "ui/panels/MidiDropOverlay.h"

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
    // NaN is tested separately because std::max would return it as it is.
    uiScale = std::isnan (scale) ? 0.75f : std::max (scale, 0.75f);
    repaint ();
}

void MidiDropOverlay::paint (juce::Graphics& g)
{
    g.fillAll (withAlphaByte (palette.well, 0xd1));
}
} // namespace quillbeat
