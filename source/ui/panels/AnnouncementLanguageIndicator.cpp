#include "ui/panels/AnnouncementLanguageIndicator.h"

#include "common/UiTexts.h"
#include "ui/panels/IndicatorRuns.h"

namespace quillbeat
{
namespace
{
constexpr int kChineseItem = 1;
constexpr int kEnglishItem = 2;
} // namespace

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

void AnnouncementLanguageIndicator::mouseUp (const juce::MouseEvent& event)
{
    if (!event.mouseWasDraggedSinceMouseDown ())
        showMenu ();
}

juce::PopupMenu AnnouncementLanguageIndicator::buildMenu () const
{
    juce::PopupMenu menu;
    menu.addItem (kChineseItem, textChineseName (), true, value == 0);
    menu.addItem (kEnglishItem, textEnglishName (), true, value == 1);
    return menu;
}

void AnnouncementLanguageIndicator::showMenu ()
{
    setMenuOpen (true);
    // The editor may delete the chip before the menu is dismissed.
    juce::Component::SafePointer<AnnouncementLanguageIndicator> self (this);
    buildMenu ().showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this),
                                [self] (int result)
                                {
                                    if (self != nullptr)
                                        self->handleMenuResult (result);
                                });
}

void AnnouncementLanguageIndicator::handleMenuResult (int result)
{
    setMenuOpen (false);
    if (result != kChineseItem && result != kEnglishItem)
        return;
    const int picked = result == kEnglishItem ? 1 : 0;
    if (picked != value && onPicked)
        onPicked (picked);
}

juce::String AnnouncementLanguageIndicator::label () const
{
    return textLanguageBadge (value);
}
} // namespace quillbeat
