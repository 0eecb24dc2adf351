/*
 * Paints one status text, highlights it under the pointer and hands clicks to callbacks together
 * with the row number. setContent binds the cell to a row and supplies its text, colours and
 * actions; the mouse handlers and paint then work from that stored state.
 */
#include "ui/panels/VoicePackStatusCell.h"

#include "ui/look/ThemePalette.h"
#include "ui/look/UiFonts.h"

#include <algorithm>

namespace quillbeat
{
namespace
{
// 0x38 is 56 of 255, roughly 22 percent.
constexpr int kHoverFillAlpha = 0x38;
constexpr float kHoverTextShare = 0.8333333f;
} // namespace

void VoicePackStatusCell::setContent (const juce::String& newText, juce::Colour colour, juce::Colour hover, float scale,
                                      int newRow, RowAction click, RowAction doubleClick)
{
    // Row and actions are taken before the change test: a cell rebound to another row with the
    // same text and colours would otherwise keep reporting the old row.
    row = newRow;
    onClick = std::move (click);
    onDoubleClick = std::move (doubleClick);
    // The table refreshes its cells on every tick; only a change is worth a repaint.
    if (newText == text && colour == textColour && hover == hoverColour && scale == uiScale)
        return;
    text = newText;
    textColour = colour;
    hoverColour = hover;
    uiScale = scale;
    repaint ();
}

juce::Colour VoicePackStatusCell::hoverTextColour (juce::Colour hover)
{
    return lightenedBy (hover, kHoverTextShare);
}

void VoicePackStatusCell::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaint ();
}

void VoicePackStatusCell::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint ();
}

// A double-click runs onClick once: its first release counts 1 click, its second counts 2 and is
// left to mouseDoubleClick.
void VoicePackStatusCell::mouseUp (const juce::MouseEvent& e)
{
    // A press that wandered off is a drag, not a choice.
    if (onClick && !e.mouseWasDraggedSinceMouseDown () && e.getNumberOfClicks () == 1)
        onClick (row, e);
}

void VoicePackStatusCell::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (onDoubleClick)
        onDoubleClick (row, e);
}

void VoicePackStatusCell::paint (juce::Graphics& g)
{
    if (hovered)
    {
        g.setColour (withAlphaByte (hoverColour, kHoverFillAlpha));
        // A 2 pixel margin on each side; the clamp keeps a cell narrower than 4 pixels from
        // getting a negative width.
        g.fillRoundedRectangle (juce::Rectangle<float> (2.0f, 2.0f, (float)std::max (getWidth () - 4, 0),
                                                        (float)std::max (getHeight () - 4, 0)),
                                4.0f);
        g.setColour (hoverTextColour (hoverColour));
        g.setFont (makeUiFont (12.0f * uiScale, kUiFontSemiBold));
    }
    else
    {
        g.setColour (textColour);
        g.setFont (makeUiFont (12.0f * uiScale, kUiFontRegular));
    }
    g.drawText (text, juce::Rectangle<int> (4, 0, std::max (getWidth () - 8, 0), std::max (getHeight (), 0)),
                juce::Justification::centredLeft, true);
}
} // namespace quillbeat
