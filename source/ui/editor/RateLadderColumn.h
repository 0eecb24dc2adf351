#pragma once

#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

// The Work page's speaking-rate control: "−" (slower) at the left, "+" (faster) at the right and, between
// them, the current rate (Auto, Custom or a rung 1/8 .. 1/32T), which opens a menu of every choice. It only
// reports a choice; what it shows is written back by the editor from the session.
namespace quillbeat
{
// The beamed notes of a rung: heads (centres), stems from each head's side up to the beam line, beams
// from the first stem to the last, and for the triplet rungs the box of the "3" over the middle stem.
struct RungNotesGeometry
{
    struct Stem
    {
        juce::Point<float> from, to;
    };
    float unit = 0.0f;
    float headWidth = 0.0f, headHeight = 0.0f, stemThickness = 0.0f;
    std::vector<juce::Point<float>> heads;
    std::vector<Stem> stems;
    std::vector<juce::Rectangle<float>> beams;
    std::optional<juce::Rectangle<float>> tupletBox;
    float tupletFontHeight = 0.0f;
};

// Empty for a face under 4 x 4; steps outside 0..5 read as the nearest rung.
RungNotesGeometry rungNotesGeometry (juce::Rectangle<float> face, int step);
void drawRungNotes (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour colour, int step);
void drawRungLabel (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour colour, int step);

class RateLadderColumn : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int kAutoMenuId = 100;

    RateLadderColumn ();
    ~RateLadderColumn () override;

    // The chosen rate step: -1 for Auto, 0..5 for a rung.
    std::function<void (int)> onChange;
    // Written by the editor, which repaints when one changed.
    int rateStep = -1;
    bool customRate = false;

    // Copies the palette and repaints.
    void setPalette (const ThemePalette& newPalette);
    const ThemePalette& getPalette () const { return palette; }

    // The middle zone's click: the menu of Auto and the six rungs, shown asynchronously.
    void showRateMenu ();
    juce::PopupMenu buildRateMenu () const;
    // What a menu result reports: nothing when dismissed or already chosen.
    void handleRateMenuResult (int result);

    // The width of each end's click zone.
    float zoneWidth () const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    ThemePalette palette;
};
} // namespace quillbeat
