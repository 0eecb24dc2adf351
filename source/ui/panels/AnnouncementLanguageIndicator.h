#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillbeat
{
// The Work page's chip of the language the cues are spoken in; a click offers Chinese or English.
class AnnouncementLanguageIndicator : public juce::Component
{
public:
    AnnouncementLanguageIndicator ();

    // Receives a picked value that differs from the shown one.
    std::function<void (int)> onPicked;

    // Each setter repaints only on a change; the font always.
    void setValue (int newValue);
    void setMenuOpen (bool open);
    void setBracketed (bool shouldBeBracketed);
    void setTextColour (juce::Colour colour);
    void setFont (const juce::Font& newFont);

    int getValue () const { return value; }
    bool isMenuOpen () const { return menuOpen; }
    bool isBracketed () const { return bracketed; }
    juce::Colour getTextColour () const { return textColour; }
    const juce::Font& getFont () const { return font; }

    // The shown label for the current value.
    juce::String label () const;

    void paint (juce::Graphics&) override;

private:
    int value = 0;
    bool menuOpen = false;
    bool bracketed = false;
    juce::Colour textColour{0xffffffffu};
    juce::Font font;
};
} // namespace quillbeat
