#pragma once

#include "ui/look/ThemePalette.h"

// The faces of text buttons: the dark key (also under combo boxes and lamp switches), the primary
// action face, the split UI-language face and the bin icon.
namespace quillbeat
{
// A dark pill holding a raised key; with groove the key is split down the middle.
void drawKeyFace (juce::Graphics& g, juce::Rectangle<float> rect, bool withGroove);
void drawKeyCap (juce::Graphics& g, juce::Rectangle<float> cap, float unit, bool withGroove);

// A line across the top of a rounded rectangle, between its corners, clipped to its shape.
void drawClippedTopLine (juce::Graphics& g, juce::Rectangle<float> rect, float cornerRadius, float offsetFromTop,
                         float thickness, juce::Colour colour);

// Where the primary face sits in its rectangle: the mount (airport only) and the face, which a press
// moves down by three quarters of a unit.
struct PrimaryFaceGeometry
{
    float unit = 0.0f;
    juce::Rectangle<float> mount;
    float mountRadius = 0.0f;
    juce::Rectangle<float> face;
    float faceRadius = 0.0f;
};
PrimaryFaceGeometry primaryFaceGeometry (juce::Rectangle<float> rect, bool enabled, bool isDown, bool military);

void drawPrimaryFace (juce::Graphics& g, juce::Rectangle<float> rect, bool enabled, bool isDown, bool isOver,
                      bool military);

// The airport metal texture with a fixed speckle pattern over it, clipped to the rounded area.
void drawBrushedMetal (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

// One speckle of the brushed metal: a dark 1 px dot, a faint light dot, or nothing.
struct Speckle
{
    enum Kind
    {
        none,
        dark,
        light
    };
    Kind kind = none;
    juce::Point<float> position;
    float shade = 0.0f;
};
// The speckles of an area, the same at every paint.
std::vector<Speckle> brushedMetalSpeckles (juce::Rectangle<float> area);

void drawMilitaryFaceTexture (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

// Clips to the upper or lower half of a rounded rectangle; the caller saves and restores the state.
void clipToRoundedHalf (juce::Graphics& g, juce::Rectangle<float> rect, float cornerRadius, bool upper);

// "中" over "EN" across a diagonal divider; the current UI language's mark is in the accent colour.
void drawUiLanguageFace (juce::Graphics& g, juce::Rectangle<float> rect, const ThemePalette& palette, float unit,
                         bool hover);

// One line of text whose glyph bounds (whitespace included) are centred on (x, y).
void drawTextCentredAt (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Colour colour,
                        float x, float y);

// A bin of fixed size (14.04 px), centred in the rectangle.
void drawTrashIcon (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour colour);
} // namespace quillbeat
