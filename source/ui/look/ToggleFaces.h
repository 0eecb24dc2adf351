#pragma once

#include "ui/look/ThemePalette.h"

// The faces of toggle buttons: the checkbox, the lamp switch (a key with a lamp that moves to the
// on side), the lever switch with its green lamp, and the metronome and speaker icons.
namespace quillbeat
{
// A mixed box stands for several that disagree: a short accent bar in place of the tick, whatever on says.
void drawCheckboxFace (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette, bool on,
                       bool isDown, bool isOver, bool mixed = false);

void drawLampSwitch (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette, bool on);
void drawLampGlow (juce::Graphics& g, juce::Rectangle<float> lamp, juce::Colour colour, float spread);

// The lamp of a lamp switch of that size and state.
juce::Rectangle<float> lampSwitchLamp (juce::Rectangle<float> rect, bool on);

void drawLeverSwitch (juce::Graphics& g, juce::Rectangle<float> rect, bool on);
void drawLeverSwitchBody (juce::Graphics& g, juce::Rectangle<float> body, float unit);

void drawMetronomeIcon (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour);
void drawSpeakerIcon (juce::Graphics& g, juce::Rectangle<float> rect, bool muted, juce::Colour colour);
} // namespace quillbeat
