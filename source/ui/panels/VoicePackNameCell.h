#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The name cell of the voice table: the voice's display name in the row's colour.
namespace quillbeat
{
class VoicePackNameCell final : public juce::Component
{
public:
    // Repaints only when what is shown changed.
    void setContent (const juce::String& text, juce::Colour textColour, float scale);

    const juce::String& getText () const { return text; }
    juce::Colour getTextColour () const { return textColour; }

    void paint (juce::Graphics&) override;

private:
    juce::String text;
    juce::Colour textColour;
    float uiScale = 1.0f;
};
} // namespace quillbeat
