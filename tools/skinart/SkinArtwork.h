#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The skin's raster artwork, drawn from seeded noise so every run gives the same pixels.
namespace quillbeat::skinart
{
struct Artwork
{
    juce::String fileName;
    juce::Image image;
};

// The eight images in their index order, at their native sizes.
std::vector<Artwork> drawAllArtwork ();
} // namespace quillbeat::skinart
