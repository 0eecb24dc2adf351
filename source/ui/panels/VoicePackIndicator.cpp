/*
 * Draws a clickable chip with the current voice's label and turns a click into an asynchronous
 * popup menu. Opening reads the voice list afresh and marks the chip as open; the menu's result
 * arrives later in handleMenuResult, which clears the mark and reports a pick through onPicked. A
 * pick leaves the chip's own value alone, so the label changes only once setValue is called.
 */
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

void VoicePackIndicator::mouseUp (const juce::MouseEvent& event)
{
    if (!event.mouseWasDraggedSinceMouseDown ())
        showMenu ();
}

void VoicePackIndicator::setVoiceListSource (std::function<std::vector<VoicePackInfo> ()> source)
{
    voiceListSource = std::move (source);
}

juce::PopupMenu VoicePackIndicator::buildMenu (const std::vector<VoicePackInfo>& voices, int value)
{
    juce::PopupMenu menu;
    // Ids start at 1 because the popup menu reports 0 for a dismissal: voices[0] gets id 1.
    for (size_t i = 0; i < voices.size (); ++i)
        menu.addItem ((int)i + 1, voices[i].displayName, voices[i].installed, voices[i].pack == value);
    return menu;
}

std::vector<VoicePackInfo> VoicePackIndicator::readVoiceList () const
{
    return voiceListSource ? voiceListSource () : std::vector<VoicePackInfo> ();
}

void VoicePackIndicator::showMenu ()
{
    auto voices = readVoiceList ();
    setMenuOpen (true);
    // The editor may delete the chip before the menu is dismissed; the result names the list shown.
    juce::Component::SafePointer<VoicePackIndicator> self (this);
    buildMenu (voices, value)
        .showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this),
                        [self, voices] (int result)
                        {
                            if (self != nullptr)
                                self->handleMenuResult (result, voices);
                        });
}

void VoicePackIndicator::handleMenuResult (int result, const std::vector<VoicePackInfo>& voices)
{
    // Comes before the early return so that a dismissed menu clears the open mark too.
    setMenuOpen (false);
    // With three voices, 1 to 3 pass while 0 and 4 are dropped; testing for less than 1 first
    // keeps a negative result out of the unsigned cast.
    if (result < 1 || (size_t)result > voices.size ())
        return;
    const auto& entry = voices[(size_t)result - 1];
    // Compares with the value held now, which may have changed while the menu was open.
    if (entry.installed && entry.pack != value && onPicked)
        onPicked (entry.pack);
}

juce::String VoicePackIndicator::label () const
{
    return textVoiceDisplayName (value);
}
} // namespace quillbeat
