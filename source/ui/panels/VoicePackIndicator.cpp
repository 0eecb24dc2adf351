#include "ui/panels/VoicePackIndicator.h"

#include "common/UiTexts.h"
#include "ui/panels/IndicatorRuns.h"

namespace quillbeat
{
VoicePackIndicator::VoicePackIndicator ()
{
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VoicePackIndicator::setValue (int newValue)
{
    if (newValue == value)
        return;
    value = newValue;
    repaint ();
}

void VoicePackIndicator::setMenuOpen (bool open)
{
    if (open == menuOpen)
        return;
    menuOpen = open;
    repaint ();
}

void VoicePackIndicator::setBracketed (bool shouldBeBracketed)
{
    if (shouldBeBracketed == bracketed)
        return;
    bracketed = shouldBeBracketed;
    repaint ();
}

void VoicePackIndicator::setTextColour (juce::Colour colour)
{
    if (colour == textColour)
        return;
    textColour = colour;
    repaint ();
}

void VoicePackIndicator::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint ();
}

void VoicePackIndicator::paint (juce::Graphics& g)
{
    drawIndicatorRuns (g, getLocalBounds (), indicatorRuns (label (), menuOpen, bracketed, font), textColour);
}

juce::String VoicePackIndicator::label () const
{
    return textVoiceDisplayName (value);
}
} // namespace quillbeat
