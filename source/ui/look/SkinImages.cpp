/*
 * Hands out the skin's textures and paints them as tiles. A request passes the index check and
 * reaches the cache, which decodes the embedded bytes on first use and keeps the result;
 * loadSkinImageUncached is both that decoding step and a way round the cache. A bad index or
 * undecodable bytes end as an invalid image, which the two drawing functions ignore, so callers
 * can pass a result straight on.
 */
#include "ui/look/SkinImages.h"

#include "QuillbeatResources.h"

#include <array>

namespace quillbeat
{
namespace
{
struct EmbeddedImage
{
    const char* fileName;
    const char* data;
    int size;
};

// The order must follow the SkinImage values, because an index is used directly as the position in
// this table; nothing checks at compile time that the two agree.
const std::array<EmbeddedImage, kSkinImageCount>& embeddedImages ()
{
    using namespace QuillbeatResources;
    static const std::array<EmbeddedImage, kSkinImageCount> images{{
        {"chrome-silver.png", chromesilver_png, chromesilver_pngSize},
        {"metal-airport.png", metalairport_png, metalairport_pngSize},
        {"metal-military.png", metalmilitary_png, metalmilitary_pngSize},
        {"metal-well-airport.png", metalwellairport_png, metalwellairport_pngSize},
        {"metal-well-military.png", metalwellmilitary_png, metalwellmilitary_pngSize},
        {"plate-military.png", platemilitary_png, platemilitary_pngSize},
        {"cta-mount-airport.png", ctamountairport_png, ctamountairport_pngSize},
        {"cta-mount-military.png", ctamountmilitary_png, ctamountmilitary_pngSize},
    }};
    return images;
}

bool isSkinImageIndex (int index)
{
    return index >= 0 && index < kSkinImageCount;
}

// The decoded images, released at JUCE's shutdown (a plug-in's unload) together with the framework's
// own caches. Message thread; created thread-safely on first use.
class SkinImageCache final : private juce::DeletedAtShutdown
{
public:
    // Clearing the instance pointer keeps getInstance from handing out the deleted cache; the
    // false in the declaration below lets a later call build a new one.
    ~SkinImageCache () override { clearSingletonInstance (); }

    juce::Image get (int index)
    {
        // No range check here: getSkinImage makes it before calling.
        auto& slot = slots[(size_t)index];
        if (!slot.isValid ())
            slot = loadSkinImageUncached (index);
        return slot;
    }

    JUCE_DECLARE_SINGLETON (SkinImageCache, false)

private:
    std::array<juce::Image, kSkinImageCount> slots;
};

JUCE_IMPLEMENT_SINGLETON (SkinImageCache)
} // namespace

juce::Image loadImageFromMemory (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    return juce::ImageFileFormat::loadFrom (data, size);
}

juce::Image loadSkinImageUncached (int index)
{
    if (!isSkinImageIndex (index))
        return {};
    const auto& embedded = embeddedImages ()[(size_t)index];
    return loadImageFromMemory (embedded.data, (size_t)embedded.size);
}

juce::String skinImageFileName (int index)
{
    return isSkinImageIndex (index) ? juce::String (embeddedImages ()[(size_t)index].fileName) : juce::String ();
}

juce::Image getSkinImage (int index)
{
    if (!isSkinImageIndex (index))
        return {};
    return SkinImageCache::getInstance ()->get (index);
}

juce::Image getMetalSkinImage (int theme)
{
    return getSkinImage (isMilitarySkin (theme) ? kMetalMilitary : kMetalAirport);
}

juce::Image getMetalWellSkinImage (int theme)
{
    return getSkinImage (isMilitarySkin (theme) ? kMetalWellMilitary : kMetalWellAirport);
}

void tileSkinImage (juce::Graphics& g, juce::Rectangle<float> area, const juce::Image& image, float opacity)
{
    if (!image.isValid () || area.isEmpty ())
        return;
    g.setOpacity (opacity);
    const auto clip = g.getClipBounds ();
    // Source and target have the same size, so nothing is scaled, and a cut tile shows the image's
    // top-left part: a 64 px wide image over 100 px gives tiles of 64 and 36 px.
    forEachSkinImageTile (area, image.getWidth (), image.getHeight (),
                          [&] (juce::Rectangle<int> tile)
                          {
                              if (tile.intersects (clip))
                                  g.drawImage (image, tile.getX (), tile.getY (), tile.getWidth (), tile.getHeight (),
                                               0, 0, tile.getWidth (), tile.getHeight ());
                          });
    // Leaves full opacity, not the caller's earlier value, for whatever is drawn next.
    g.setOpacity (1.0f);
}

void drawSkinImage (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, const juce::Image& image,
                    float opacity)
{
    if (!image.isValid () || area.getWidth () <= 0.0f || area.getHeight () <= 0.0f)
        return;
    // The saved state takes back the rounded clip and the opacity change when the function
    // returns.
    juce::Graphics::ScopedSaveState state (g);
    juce::Path rounded;
    rounded.addRoundedRectangle (area, cornerRadius);
    g.reduceClipRegion (rounded);
    tileSkinImage (g, area, image, opacity);
}
} // namespace quillbeat
