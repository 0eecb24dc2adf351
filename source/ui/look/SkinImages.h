#pragma once

#include "ui/look/ThemePalette.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

// The skin's embedded raster images, decoded once per process, and how they are drawn: tiled at their
// native size, so a texture keeps its grain at every UI scale.
namespace quillbeat
{
enum SkinImage : int
{
    kChromeSilver = 0,
    kMetalAirport = 1,
    kMetalMilitary = 2,
    kMetalWellAirport = 3,
    kMetalWellMilitary = 4,
    kPlateMilitary = 5,
    kCtaMountAirport = 6,
    kCtaMountMilitary = 7,
};

inline constexpr int kSkinImageCount = 8;

// The cached image (a new handle to the same pixels); invalid for an index outside 0..7 or when the
// resource does not decode, in which case the next call tries again.
juce::Image getSkinImage (int index);

// The metal and well textures of a skin.
juce::Image getMetalSkinImage (int theme);
juce::Image getMetalWellSkinImage (int theme);

// Decoded afresh, bypassing the cache.
juce::Image loadSkinImageUncached (int index);
juce::Image loadImageFromMemory (const void* data, size_t size);

// The resource's file name, or "" outside 0..7.
juce::String skinImageFileName (int index);

// Tiles the image over the area, clipped to a rounded rectangle; nothing for an invalid image or an
// empty area.
void drawSkinImage (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, const juce::Image& image,
                    float opacity);

// Tiles the image from the area's top-left corner at native size; tiles outside the clip are skipped.
void tileSkinImage (juce::Graphics& g, juce::Rectangle<float> area, const juce::Image& image, float opacity);

// Calls visit (tile) for each integer tile of an image of that size over the area, row by row: tiles
// start at the area's top-left corner and the last ones in a row or column are cut to the area.
template<typename Visit>
void forEachSkinImageTile (juce::Rectangle<float> area, int imageWidth, int imageHeight, Visit&& visit)
{
    if (imageWidth <= 0 || imageHeight <= 0 || area.isEmpty ())
        return;
    for (float y = area.getY (); y < area.getBottom (); y += (float)imageHeight)
        for (float x = area.getX (); x < area.getRight (); x += (float)imageWidth)
            visit (juce::Rectangle<int> (juce::roundToInt (x), juce::roundToInt (y),
                                         juce::roundToInt (std::min (area.getRight () - x, (float)imageWidth)),
                                         juce::roundToInt (std::min (area.getBottom () - y, (float)imageHeight))));
}
} // namespace quillbeat
