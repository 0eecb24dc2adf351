#pragma once

#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The Work page's speaking-rate control: "−" (slower) at the left, "+" (faster) at the right and, between
// them, the current rate (Auto, Custom or a rung 1/8 .. 1/32T). It only reports a choice; what it shows
// is written back by the editor from the session.
namespace quillbeat
{
class RateLadderColumn : public juce::Component, public juce::SettableTooltipClient
{
public:
    RateLadderColumn ();

    // The chosen rate step: -1 for Auto, 0..5 for a rung.
    std::function<void (int)> onChange;
    // Written by the editor, which repaints when one changed.
    int rateStep = -1;
    bool customRate = false;

    // Copies the palette and repaints.
    void setPalette (const ThemePalette& newPalette);
    const ThemePalette& getPalette () const { return palette; }

    void paint (juce::Graphics&) override;

private:
    ThemePalette palette;
};
} // namespace quillbeat
