#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The text runs both indicator chips draw: "[", the label, " ", the arrow and "]" (the brackets only
// when bracketed), left to right in one colour, the arrow at 0.58 of the font's height.
namespace quillbeat
{
struct IndicatorRun
{
    juce::String text;
    juce::Font font;
};

juce::Array<IndicatorRun> indicatorRuns (const juce::String& label, bool menuOpen, bool bracketed,
                                         const juce::Font& font);

void drawIndicatorRuns (juce::Graphics& g, juce::Rectangle<int> area, const juce::Array<IndicatorRun>& runs,
                        juce::Colour colour);
} // namespace quillbeat
