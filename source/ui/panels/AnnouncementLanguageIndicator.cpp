#include "ui/panels/AnnouncementLanguageIndicator.h"

#include "common/UiTexts.h"
#include "ui/panels/IndicatorRuns.h"

namespace quillbeat
{
AnnouncementLanguageIndicator::AnnouncementLanguageIndicator ()
{
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void AnnouncementLanguageIndicator::setValue (int newValue)
{
    if (newValue == value)
        return;
    value = newValue;
    repaint ();
}

void AnnouncementLanguageIndicator::setMenuOpen (bool open)
{
    if (open == menuOpen)
        return;
    menuOpen = open;
    repaint ();
}

void AnnouncementLanguageIndicator::setBracketed (bool shouldBeBracketed)
{
    if (shouldBeBracketed == bracketed)
        return;
    bracketed = shouldBeBracketed;
    repaint ();
}

void AnnouncementLanguageIndicator::setTextColour (juce::Colour colour)
{
    if (colour == textColour)
        return;
    textColour = colour;
    repaint ();
}

void AnnouncementLanguageIndicator::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint ();
}

void AnnouncementLanguageIndicator::paint (juce::Graphics& g)
{
    drawIndicatorRuns (g, getLocalBounds (), indicatorRuns (label (), menuOpen, bracketed, font), textColour);
}

juce::String AnnouncementLanguageIndicator::label () const
{
    return textLanguageBadge (value);
}
} // namespace quillbeat
