/*
 * Paints the rate control from the palette, rateStep and customRate, scaling all its parts with
 * the component's height. The signs take a zone at each end, and the face left between them holds
 * a word, an icon or a rung label.
 */
#include "ui/editor/RateLadderColumn.h"

#include "common/UiTexts.h"
#include "ui/look/AutoRateIcon.h"
#include "ui/look/UiFonts.h"

#include <algorithm>

namespace quillbeat
{
namespace
{
const juce::String kMinusSign = juce::String::fromUTF8 ("\xe2\x88\x92"); // −
constexpr const char* kRungLabels[] = {"1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T"};
} // namespace

RateLadderColumn::RateLadderColumn () : palette (makeThemePalette (kSkinAirport))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void RateLadderColumn::setPalette (const ThemePalette& newPalette)
{
    palette = newPalette;
    repaint ();
}

void RateLadderColumn::paint (juce::Graphics& g)
{
    const float w = (float)getWidth (), h = (float)getHeight ();
    if (w < 4.0f || h < 4.0f)
        return;
    // Disabling dims everything drawn in ink alike, to an alpha of 0.95 * 0.4 = 0.38.
    const float enabledAlpha = isEnabled () ? 1.0f : 0.4f;
    const auto ink = skinAccent (palette).withAlpha (0.95f * enabledAlpha);
    const float zone = std::max (0.78f * h, 12.0f);

    g.setColour (ink);
    g.setFont (juce::Font (std::max (0.58f * h, 9.0f)));
    g.drawText (kMinusSign, juce::Rectangle<float> (0.0f, 0.0f, zone, h), juce::Justification::centred, false);
    g.drawText ("+", juce::Rectangle<float> (w - zone, 0.0f, zone, h), juce::Justification::centred, false);

    // At 100 by 20 the zones are 15.6 wide, so the face starts at 17.6 and is 64.8 wide, 2 px
    // clear of both.
    const juce::Rectangle<float> face (zone + 2.0f, 1.0f, std::max (std::max (w - 2.0f * zone, 1.0f) - 4.0f, 0.0f),
                                       std::max (h - 2.0f, 0.0f));
    // A chosen rung wins over customRate, which counts only while rateStep is negative.
    if (customRate && rateStep < 0)
    {
        g.setFont (makeUiFont (std::max (0.43f * h, 9.0f), kUiFontRegular));
        g.drawText (textCustom (), face, juce::Justification::centred, false);
    }
    else if (rateStep < 0)
    {
        drawAutoRateIcon (g, face, ink, 0.86f);
    }
    else
    {
        g.setFont (makeUiFont (std::max (0.62f * face.getHeight (), 10.0f), kUiFontRegular));
        // A step above 5 shows the last label instead of reading past the array.
        g.drawText (kRungLabels[std::min (rateStep, 5)], face, juce::Justification::centred, false);
    }
}
} // namespace quillbeat
