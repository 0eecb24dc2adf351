#include "ui/panels/VoicePackNameCell.h"

#include "ui/look/UiFonts.h"

#include <algorithm>

namespace quillbeat
{
void VoicePackNameCell::setContent (const juce::String& newText, juce::Colour colour, float scale)
{
    // The table refreshes its cells on every tick; only a change is worth a repaint.
    if (newText == text && colour == textColour && scale == uiScale)
        return;
    text = newText;
    textColour = colour;
    uiScale = scale;
    repaint ();
}

void VoicePackNameCell::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont (makeUiFont (12.0f * uiScale, kUiFontRegular));
    g.drawText (text, juce::Rectangle<int> (4, 0, std::max (getWidth () - 8, 0), std::max (getHeight (), 0)),
                juce::Justification::centredLeft, true);
}
} // namespace quillbeat
