#pragma once

#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The busy layer over a whole page while work runs: a dimmed veil that takes every click, the spinner
// where its owner puts it, and an optional message under the spinner.
namespace quillbeat
{
class GeneratingOverlay : public juce::Component, private juce::Timer
{
public:
    GeneratingOverlay ();
    ~GeneratingOverlay () override;

    // Each setter repaints only when its value changes; palette and scale always repaint.
    void setMessage (const juce::String& text);
    // Starts (33 ms) or stops the spinner's animation; repaints nothing itself.
    void setActive (bool shouldBeActive);
    // One frame of the animation: the timer's step, 0.22 rad further.
    void advanceFrame ();
    void setSpinnerAngle (float radians);
    void setSpinnerSize (float size);
    void setSpinnerBounds (juce::Rectangle<int> bounds);
    // Never below 0.75.
    void setUiScale (float scale);
    void setPalette (const ThemePalette& newPalette);

    const juce::String& getMessage () const { return message; }
    bool isActive () const { return active; }
    bool isAnimating () const { return isTimerRunning (); }
    // Frames turned since the angle was last set.
    int getFramesTurned () const { return framesTurned; }
    float getSpinnerAngle () const { return spinnerAngle; }
    float getSpinnerSize () const { return spinnerSize; }
    juce::Rectangle<int> getSpinnerBounds () const { return spinnerBounds; }
    float getUiScale () const { return uiScale; }

    // The band under the spinner the message is drawn in.
    juce::Rectangle<int> messageBounds () const;

    void paint (juce::Graphics&) override;

    static constexpr int kFrameMilliseconds = 33;
    static constexpr float kRadiansPerFrame = 0.22f;

private:
    void timerCallback () override;

    ThemePalette palette;
    float uiScale = 1.0f;
    float spinnerSize = 58.0f;
    float spinnerAngle = 0.0f;
    float angleSet = 0.0f;
    int framesTurned = 0;
    bool active = false;
    juce::Rectangle<int> spinnerBounds;
    juce::String message;
};
} // namespace quillbeat
