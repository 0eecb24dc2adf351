#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The maker's vector mark, parsed once from the embedded SVG, and its one-colour drawing.
namespace quillbeat
{
// The shared drawable (never tinted itself); nullptr when the SVG does not parse.
const juce::Drawable* getMarkDrawable ();

// Fills every shape (and the stroke of stroked ones) of the drawable with one colour, recursively.
void tintDrawable (juce::Drawable& drawable, juce::Colour colour);

// A tinted copy of the mark fitted into the area, centred, shrunk but never enlarged.
void drawMakerMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);
} // namespace quillbeat
