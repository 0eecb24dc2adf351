#pragma once

#include "speech/SpeechAssetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quillbeat
{
// The Work page's chip of the voice; a click offers the installed voices.
class VoicePackIndicator : public juce::Component
{
public:
    VoicePackIndicator ();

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

    // Where the menu's voices come from, read at every opening.
    void setVoiceListSource (std::function<std::vector<VoicePackInfo> ()> source);
    // The voices as the next opening lists them; none without a source.
    std::vector<VoicePackInfo> readVoiceList () const;

    // A click that was not a drag: the listed voices, the uninstalled ones disabled, shown asynchronously.
    void showMenu ();
    static juce::PopupMenu buildMenu (const std::vector<VoicePackInfo>& voices, int value);
    // The closed menu's result against the list it was built from: nothing when dismissed, naming no
    // installed entry, or the shown value.
    void handleMenuResult (int result, const std::vector<VoicePackInfo>& voices);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    int value = 0;
    bool menuOpen = false;
    bool bracketed = false;
    juce::Colour textColour{0xffffffffu};
    juce::Font font;
    std::function<std::vector<VoicePackInfo> ()> voiceListSource;
};
} // namespace quillbeat
