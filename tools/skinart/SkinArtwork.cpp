/*
 * Draws the skin's textures and button mounts in code and returns them paired with their file
 * names. The texture functions work out a shade for each pixel from layers of wrapped noise and
 * grain, and eachPixel turns the resulting colours into an image. The mounts are painted with
 * vector shapes instead, over a piece of a metal texture drawn earlier. Seeds are fixed, so a
 * change to a seed, weight or size changes the artwork, while a plain rerun does not.
 */
#include "SkinArtwork.h"

#include "SeamlessNoise.h"

#include <algorithm>
#include <cmath>

namespace quillbeat::skinart
{
namespace
{
// Channels run from 0 to 255 but stay floats, so that shading rounds only once, in toByte.
struct Tint
{
    float r, g, b;
};

juce::uint8 toByte (float v)
{
    // Clamped before the cast, as a bright shade may pass 255 and a cast alone would wrap it round
    // to a dark value.
    return (juce::uint8)std::clamp ((int)std::lround (v), 0, 255);
}

// Shade around a base colour: 0.5 keeps it, 0 and 1 darken and lighten it by `depth`.
juce::PixelARGB shaded (Tint base, float shade, float depth)
{
    // With a depth of 0.32, shade 0 gives a factor of 0.68 and shade 1 gives 1.32, so a channel of
    // 46 ranges from 31 to 61.
    const float k = 1.0f + (shade - 0.5f) * 2.0f * depth;
    return juce::PixelARGB (255, toByte (base.r * k), toByte (base.g * k), toByte (base.b * k));
}

// Per-pixel grain: uncorrelated, so it joins across the edges like anywhere else.
float grain (int x, int y, uint32_t seed)
{
    return latticeValue (x, y, seed);
}

// An opaque image whose every pixel is colourAt (x, y).
template<typename ColourAt> juce::Image eachPixel (int width, int height, ColourAt&& colourAt)
{
    // The image is left uncleared, since the loops below write every pixel.
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixelColour (x, y, colourAt (x, y));
    return image;
}

juce::Colour shadedColour (Tint base, float shade, float depth)
{
    return juce::Colour (shaded (base, shade, depth).getNativeARGB ());
}

// Long horizontal streaks over fine rows and grain: brushed metal that wraps in both directions.
juce::Image brushedMetal (int width, int height, Tint base, uint32_t seed)
{
    return eachPixel (width, height,
                      [=] (int x, int y)
                      {
                          const float fx = (float)x, fy = (float)y;
                          // Cells 128 wide and 2 high stretch the noise into streaks. Further
                          // octaves halve the width, while the height stops at 1 pixel.
                          const float streaks = wrappedFractalNoise (fx, fy, width, height, 128, 2, 4, seed);
                          // One cell spans a 512-pixel texture, so its left and right corners wrap
                          // to the same lattice point: each row gets a single brightness from edge
                          // to edge.
                          const float rows = wrappedFractalNoise (fx, fy, width, height, 512, 1, 1, seed + 17);
                          const float mottle = wrappedFractalNoise (fx, fy, width, height, 64, 32, 3, seed + 29);
                          // The four weights add up to 1, which keeps the shade in 0 to 1 and the
                          // full depth in use. The seed offsets keep the layers from repeating one
                          // another's pattern.
                          return shadedColour (
                              base, 0.45f * streaks + 0.25f * rows + 0.15f * mottle + 0.15f * grain (x, y, seed + 41),
                              0.32f);
                      });
}

// A recess: dark, mottled, with a fine even grain and no direction.
juce::Image wellTexture (int size, Tint base, uint32_t seed)
{
    return eachPixel (size, size,
                      [=] (int x, int y)
                      {
                          const float mottle = wrappedFractalNoise ((float)x, (float)y, size, size, 32, 32, 4, seed);
                          return shadedColour (base, 0.6f * mottle + 0.4f * grain (x, y, seed + 7), 0.38f);
                      });
}

// Cast plate: broad mottling, pitting and a few faint worn patches.
juce::Image castPlate (int size, Tint base, uint32_t seed)
{
    return eachPixel (size, size,
                      [=] (int x, int y)
                      {
                          const float fx = (float)x, fy = (float)y;
                          const float broad = wrappedFractalNoise (fx, fy, size, size, 128, 128, 5, seed);
                          // Only values above 0.6 count below, which leaves separate patches: 0.8
                          // becomes 0.2 * 2.5 = 0.5 and adds 0.075 to the shade.
                          const float worn = wrappedFractalNoise (fx, fy, size, size, 64, 64, 2, seed + 3);
                          // About 1.5% of the pixels pass this threshold and become pits. A pit
                          // may push the shade below 0, down to -0.25, where the factor is still
                          // 0.55, so the colour stays above black.
                          const float pit = grain (x, y, seed + 5) > 0.985f ? -0.25f : 0.0f;
                          return shadedColour (base,
                                               0.55f * broad + 0.15f * std::max (0.0f, worn - 0.6f) * 2.5f +
                                                   0.3f * grain (x, y, seed + 11) + pit,
                                               0.3f);
                      });
}

// Polished chrome: bright top, darker bottom, a soft horizontal sheen that wraps across.
juce::Image chromeStrip (int width, int height, uint32_t seed)
{
    return eachPixel (width, height,
                      [=] (int x, int y)
                      {
                          // Measured at the pixel's centre: in a strip 16 high, t runs from
                          // 0.03125 to 0.96875.
                          const float t = ((float)y + 0.5f) / (float)height;
                          // A straight fall from 0.92 to 0.5 with a narrow highlight around t =
                          // 0.3, where the sum is 0.92 - 0.126 + 0.12 = 0.914.
                          const float ramp =
                              0.92f - 0.42f * t + 0.12f * std::exp (-std::pow ((t - 0.3f) / 0.12f, 2.0f));
                          const float sheen = wrappedFractalNoise ((float)x, (float)y, width, height, 64, 1, 3, seed);
                          // Sheen and grain are centred on zero, so they vary the ramp by at most
                          // 0.03 and 0.015 without shifting its mean level.
                          const float v =
                              255.0f * (ramp + 0.06f * (sheen - 0.5f) + 0.03f * (grain (x, y, seed + 1) - 0.5f));
                          // Red and green are held slightly below blue, which gives the grey a
                          // cool cast.
                          return juce::Colour (toByte (v * 0.96f), toByte (v * 0.98f), toByte (v), (juce::uint8)255);
                      });
}

// The mount a call-to-action button sits in: a recessed pill with a bevelled rim on a clear ground.
juce::Image buttonMount (int width, int height, Tint base, const juce::Image& texture)
{
    // Cleared to transparent, because the corners outside the pill are never painted.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // The 1-pixel margin leaves room for the shadow, which lies 1 pixel lower. A 178 x 60 mount
    // gets a pill of 176 x 58 with a radius of 29.
    const auto outer = juce::Rectangle<float> (0.0f, 0.0f, (float)width, (float)height).reduced (1.0f);
    const float radius = outer.getHeight () / 2.0f;
    const juce::Colour mid (toByte (base.r), toByte (base.g), toByte (base.b));

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (outer.translated (0.0f, 1.0f), radius);

    g.setGradientFill (
        juce::ColourGradient::vertical (mid.brighter (0.35f), outer.getY (), mid.darker (0.6f), outer.getBottom ()));
    g.fillRoundedRectangle (outer, radius);
    {
        // Clip and opacity apply to the texture alone; without the restored state they would also
        // affect the recess and the outlines.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (outer, radius);
        g.reduceClipRegion (clip);
        g.setOpacity (0.35f);
        // Drawn unscaled from the top left corner, so the texture must be at least as large as the
        // mount; beyond its edge the bare gradient would show.
        g.drawImageAt (texture, 0, 0);
    }

    const auto recess = outer.reduced (5.0f);
    // Darkest at the top, the reverse of the rim's gradient, so the middle looks sunk in and the
    // rim raised.
    g.setGradientFill (
        juce::ColourGradient::vertical (mid.darker (0.9f), recess.getY (), mid.darker (0.3f), recess.getBottom ()));
    g.fillRoundedRectangle (recess, recess.getHeight () / 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // A stroke is centred on its path, so insetting by half its width keeps the light line wholly
    // inside the pill.
    g.drawRoundedRectangle (outer.reduced (0.5f), radius - 0.5f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // Moved out by half a pixel for the same reason: the dark line then lies on the rim around the
    // recess. The radius grows by the same half, so the curves stay parallel.
    g.drawRoundedRectangle (recess.expanded (0.5f), recess.getHeight () / 2.0f + 0.5f, 1.0f);
    return image;
}

constexpr Tint kNavyMetal{46.0f, 66.0f, 92.0f};
constexpr Tint kOliveMetal{74.0f, 82.0f, 54.0f};
constexpr Tint kNavyWell{18.0f, 30.0f, 46.0f};
constexpr Tint kOliveWell{30.0f, 36.0f, 26.0f};
constexpr Tint kOlivePlate{66.0f, 74.0f, 50.0f};
} // namespace

std::vector<Artwork> drawAllArtwork ()
{
    // Each metal is drawn once and serves twice, as a texture of its own and as the surface of its
    // mount, so button and panel match. Width and height are multiples of the cell sizes
    // brushedMetal uses, as tiling requires.
    const auto metalAirport = brushedMetal (512, 128, kNavyMetal, 0x51a7u);
    const auto metalMilitary = brushedMetal (512, 128, kOliveMetal, 0x3c91u);
    return {
        {"chrome-silver.png", chromeStrip (256, 16, 0x0c4eu)},
        {"metal-airport.png", metalAirport},
        {"metal-military.png", metalMilitary},
        {"metal-well-airport.png", wellTexture (128, kNavyWell, 0x7e11u)},
        {"metal-well-military.png", wellTexture (128, kOliveWell, 0x2d05u)},
        {"plate-military.png", castPlate (512, kOlivePlate, 0x9b3fu)},
        {"cta-mount-airport.png", buttonMount (178, 60, kNavyMetal, metalAirport)},
        {"cta-mount-military.png", buttonMount (178, 60, kOliveMetal, metalMilitary)},
    };
}
} // namespace quillbeat::skinart
