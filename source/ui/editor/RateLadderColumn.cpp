#include "ui/editor/RateLadderColumn.h"

#include "common/UiTexts.h"
#include "ui/look/AutoRateIcon.h"
#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
namespace
{
const juce::String kMinusSign = juce::String::fromUTF8 ("\xe2\x88\x92"); // −
constexpr const char* kRungLabels[] = {"1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T"};
constexpr int kTopRung = 5;
constexpr float kDisabledAlpha = 0.4f;
constexpr float kHeadAngle = -juce::MathConstants<float>::pi / 4.0f;

int clampRung (int step)
{
    return juce::jlimit (0, kTopRung, step);
}

bool isTriplet (int rung)
{
    return rung % 2 == 1;
}

int beamCount (int rung)
{
    return rung / 2 + 1;
}
} // namespace

RungNotesGeometry rungNotesGeometry (juce::Rectangle<float> face, int step)
{
    RungNotesGeometry result;
    const float x = face.getX (), y = face.getY (), w = face.getWidth (), h = face.getHeight ();
    if (w < 4.0f || h < 4.0f)
        return result;
    const int rung = clampRung (step);
    const int notes = isTriplet (rung) ? 3 : 2;
    const float top = std::max (0.28f * h, 7.0f);
    const float avail = std::max (h - top, 0.0f);
    const float u = juce::jlimit (2.2f, 5.2f, avail * 0.34f * 0.92f * 0.92f * 0.88f);
    result.unit = u;
    result.headWidth = 1.72f * u;
    result.headHeight = 0.576f * u;
    result.stemThickness = std::max (0.16f * u, 1.0f);
    const float headY = y + top + avail - 0.62f * u;
    const float groupWidth = std::min (1.72f * u * (2.0f * 0.12f + 3.0f * 0.85f), w);
    const float d = groupWidth / 3.0f;
    const float beamLine = y + top + 0.08f * avail;
    // The stem leaves the head at the end of its long axis that points up and right.
    const float side = 0.5f * result.headWidth;
    const juce::Point<float> toSide (side * std::cos (kHeadAngle), side * std::sin (kHeadAngle));
    for (int i = 0; i < notes; ++i)
    {
        const juce::Point<float> head (x + w / 2.0f - (float)notes * d / 2.0f + d / 2.0f + (float)i * d, headY);
        result.heads.push_back (head);
        const auto from = head + toSide;
        result.stems.push_back ({from, {from.x, beamLine}});
    }
    const float beamHeight = std::max (0.24f * u, 1.1f);
    const float beamGap = std::max (0.32f * u, 1.4f);
    const float left = result.stems.front ().from.x - 0.5f * result.stemThickness;
    const float right = result.stems.back ().from.x + 0.5f * result.stemThickness;
    for (int k = 0; k < beamCount (rung); ++k)
        result.beams.push_back ({left, beamLine + (float)k * (beamHeight + beamGap), right - left, beamHeight});
    if (isTriplet (rung))
    {
        result.tupletFontHeight = std::max (0.95f * 0.9f * top, 8.0f);
        const float boxWidth = std::max (1.1f * result.tupletFontHeight, 12.0f);
        result.tupletBox = juce::Rectangle<float> (result.stems[1].from.x - boxWidth / 2.0f, y, boxWidth, 0.9f * top);
    }
    return result;
}

void drawRungNotes (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour colour, int step)
{
    const auto geometry = rungNotesGeometry (face, step);
    if (geometry.heads.empty ())
        return;
    g.setColour (colour);
    for (const auto& head : geometry.heads)
    {
        juce::Path ellipse;
        ellipse.addEllipse (-0.5f * geometry.headWidth, -0.5f * geometry.headHeight, geometry.headWidth,
                            geometry.headHeight);
        g.fillPath (ellipse, juce::AffineTransform::rotation (kHeadAngle).translated (head));
    }
    for (const auto& stem : geometry.stems)
        g.drawLine ({stem.from, stem.to}, geometry.stemThickness);
    for (const auto& beam : geometry.beams)
        g.fillRect (beam);
    if (geometry.tupletBox)
    {
        g.setFont (makeUiFont (geometry.tupletFontHeight, kUiFontRegular));
        g.drawText ("3", *geometry.tupletBox, juce::Justification::centred, false);
    }
}

void drawRungLabel (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour colour, int step)
{
    g.setColour (colour);
    g.setFont (makeUiFont (std::max (0.62f * face.getHeight (), 10.0f), kUiFontRegular));
    g.drawText (kRungLabels[clampRung (step)], face, juce::Justification::centred, false);
}

RateLadderColumn::RateLadderColumn () : palette (makeThemePalette (kSkinAirport))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

RateLadderColumn::~RateLadderColumn () = default;

void RateLadderColumn::setPalette (const ThemePalette& newPalette)
{
    palette = newPalette;
    repaint ();
}

float RateLadderColumn::zoneWidth () const
{
    return std::max (0.78f * (float)getHeight (), 12.0f);
}

void RateLadderColumn::mouseDown (const juce::MouseEvent& event)
{
    if (!isEnabled () || !onChange)
        return;
    const float x = event.position.x, zone = zoneWidth ();
    const bool followsAuto = rateStep < 0 || customRate;
    if (x < zone)
    {
        if (followsAuto)
            onChange (0);
        else if (rateStep > 0)
            onChange (clampRung (rateStep - 1));
    }
    else if (x >= (float)getWidth () - zone)
    {
        if (followsAuto)
            onChange (1);
        else if (rateStep < kTopRung)
            onChange (clampRung (rateStep + 1));
    }
    else
    {
        showRateMenu ();
    }
}

juce::PopupMenu RateLadderColumn::buildRateMenu () const
{
    juce::PopupMenu menu;
    menu.addItem (kAutoMenuId, textAutoPerBar (), true, rateStep == -1 && !customRate);
    for (int step = 0; step <= kTopRung; ++step)
        menu.addItem (step + 1, textRateRungMenuItem (step), true, step == rateStep && !customRate);
    return menu;
}

void RateLadderColumn::showRateMenu ()
{
    // The column may go with its window before the menu is dismissed.
    juce::Component::SafePointer<RateLadderColumn> self (this);
    buildRateMenu ().showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this).withMousePosition (),
                                    [self] (int result)
                                    {
                                        if (self != nullptr)
                                            self->handleRateMenuResult (result);
                                    });
}

void RateLadderColumn::handleRateMenuResult (int result)
{
    if (result <= 0 || !onChange)
        return;
    const int value = result == kAutoMenuId ? -1 : clampRung (result - 1);
    if (value != rateStep || (value == -1 && customRate))
        onChange (value);
}

void RateLadderColumn::paint (juce::Graphics& g)
{
    const float w = (float)getWidth (), h = (float)getHeight ();
    if (w < 4.0f || h < 4.0f)
        return;
    const float enabledAlpha = isEnabled () ? 1.0f : kDisabledAlpha;
    const auto normal = skinAccent (palette).withMultipliedAlpha (0.95f * enabledAlpha);
    const auto dimmed = palette.textSecondary.withMultipliedAlpha (0.35f * enabledAlpha);
    const float zone = zoneWidth ();
    const bool automatic = rateStep < 0 && !customRate;
    const bool custom = rateStep < 0 && customRate;
    const bool dimMinus = !automatic && (custom || rateStep < 1);
    const bool dimPlus = !automatic && !custom && rateStep >= kTopRung;

    g.setFont (juce::Font (std::max (0.58f * h, 9.0f)));
    g.setColour (dimMinus ? dimmed : normal);
    g.drawText (kMinusSign, juce::Rectangle<float> (0.0f, 0.0f, zone, h), juce::Justification::centred, false);
    g.setColour (dimPlus ? dimmed : normal);
    g.drawText ("+", juce::Rectangle<float> (w - zone, 0.0f, zone, h), juce::Justification::centred, false);

    const juce::Rectangle<float> face (zone + 2.0f, 1.0f, std::max (std::max (w - 2.0f * zone, 1.0f) - 4.0f, 0.0f),
                                       std::max (h - 2.0f, 0.0f));
    g.setColour (normal);
    if (custom)
    {
        g.setFont (makeUiFont (std::max (0.43f * h, 9.0f), kUiFontRegular));
        g.drawText (textCustom (), face, juce::Justification::centred, false);
    }
    else if (automatic)
        drawAutoRateIcon (g, face, normal, 0.86f);
    else if (isMilitarySkin (palette.theme))
        drawRungLabel (g, face, normal, rateStep);
    else
        drawRungNotes (g, face, normal, rateStep);
}
} // namespace quillbeat
