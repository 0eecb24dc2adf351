#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The status cell of the voice table: the voice's status, lit under the pointer, answering a click and a
// double-click for its row.
namespace quillbeat
{
class VoicePackStatusCell final : public juce::Component
{
public:
    using RowAction = std::function<void (int row, const juce::MouseEvent&)>;

    // Repaints only when what is shown changed.
    void setContent (const juce::String& text, juce::Colour textColour, juce::Colour hoverColour, float scale, int row,
                     RowAction onClick, RowAction onDoubleClick);

    const juce::String& getText () const { return text; }
    juce::Colour getTextColour () const { return textColour; }
    juce::Colour getHoverColour () const { return hoverColour; }
    int getRow () const { return row; }
    bool isHovered () const { return hovered; }

    // The hover colour lightened towards white for the text under the pointer.
    static juce::Colour hoverTextColour (juce::Colour hoverColour);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    int row = -1;
    juce::String text;
    juce::Colour textColour, hoverColour;
    float uiScale = 1.0f;
    bool hovered = false;
    RowAction onClick, onDoubleClick;
};
} // namespace quillbeat
