/*
 * Shows a veil with a turning spinner and an optional message. The setters store what paint later
 * reads and ask for a repaint. While the overlay is active, each timer tick goes through
 * timerCallback to advanceFrame, which works out the next angle and repaints. Without a spinner
 * area, paint stops after the veil, so the message is not drawn either.
 */
#include "ui/panels/GeneratingOverlay.h"

#include "ui/look/Spinner.h"
#include "ui/look/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quillbeat
{
GeneratingOverlay::GeneratingOverlay () : palette (makeThemePalette (kSkinAirport))
{
    // The controls underneath stay out of reach while the overlay is up.
    setInterceptsMouseClicks (true, true);
    setAlwaysOnTop (true);
}

GeneratingOverlay::~GeneratingOverlay ()
{
    stopTimer ();
}

void GeneratingOverlay::setMessage (const juce::String& text)
{
    if (text == message)
        return;
    message = text;
    repaint ();
}

void GeneratingOverlay::setActive (bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;
    active = shouldBeActive;
    if (active)
        startTimer (kFrameMilliseconds);
    else
        stopTimer ();
}

void GeneratingOverlay::setSpinnerAngle (float radians)
{
    angleSet = radians;
    framesTurned = 0;
    spinnerAngle = radians;
    repaint ();
}

void GeneratingOverlay::advanceFrame ()
{
    ++framesTurned;
    // The angle is worked out from the last set one and the frame count, so rounding errors do not
    // add up: ten frames after 0 it is 2.2 rad.
    spinnerAngle = angleSet + (float)framesTurned * kRadiansPerFrame;
    repaint ();
}

void GeneratingOverlay::setSpinnerSize (float size)
{
    if (size == spinnerSize)
        return;
    spinnerSize = size;
    repaint ();
}

void GeneratingOverlay::setSpinnerBounds (juce::Rectangle<int> bounds)
{
    if (bounds == spinnerBounds)
        return;
    spinnerBounds = bounds;
    repaint ();
}

void GeneratingOverlay::setUiScale (float scale)
{
    // NaN needs its own test, since std::max would hand it back unchanged.
    uiScale = std::isnan (scale) ? 0.75f : std::max (scale, 0.75f);
    repaint ();
}

void GeneratingOverlay::setPalette (const ThemePalette& newPalette)
{
    palette = newPalette;
    repaint ();
}

juce::Rectangle<int> GeneratingOverlay::messageBounds () const
{
    const float s = uiScale;
    const int y = spinnerBounds.getBottom () + juce::roundToInt (10.0f * s);
    // The band shrinks to the room left below the spinner, down to 0. At scale 1, with height 200
    // and the spinner ending at 185, y is 195 and the height 5 instead of 22.
    const int height = std::min (std::max (0, getHeight () - y), juce::roundToInt (22.0f * s));
    return {0, y, getWidth (), height};
}

void GeneratingOverlay::paint (juce::Graphics& g)
{
    g.fillAll (withAlphaByte (palette.well, 0xbd));
    if (spinnerBounds.getWidth () <= 0 || spinnerBounds.getHeight () <= 0)
        return;
    drawSpinner (g, palette, spinnerBounds.toFloat (), uiScale, spinnerSize, spinnerAngle);
    if (message.isEmpty ())
        return;
    g.setColour (palette.textMuted);
    g.setFont (makeUiFont (11.0f * uiScale, kUiFontRegular));
    g.drawText (message, messageBounds (), juce::Justification::centred, true);
}

void GeneratingOverlay::timerCallback ()
{
    advanceFrame ();
}
} // namespace quillbeat
