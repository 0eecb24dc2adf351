#pragma once

#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The layer over the whole window while a MIDI file is dragged over it: releasing imports the file.
namespace quillbeat
{
class MidiDropOverlay : public juce::Component
{
public:
    MidiDropOverlay ();

    // Both always repaint; the scale is never below 0.75.
    void setPalette (const ThemePalette& newPalette);
    void setUiScale (float scale);

    const ThemePalette& getPalette () const { return palette; }
    float getUiScale () const { return uiScale; }

    void paint (juce::Graphics&) override;

private:
    ThemePalette palette;
    float uiScale = 1.0f;
};
} // namespace quillbeat
