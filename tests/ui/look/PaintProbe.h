#pragma once

#include "ui/look/QuillbeatLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Painting into images without a display, and reading the pixels back.
namespace quillbeat::testing
{
// An ARGB image of that size, cleared to the background, with paint run on a context over it.
inline juce::Image paintImage (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                               juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    if (!background.isTransparent ())
        g.fillAll (background);
    paint (g);
    return image;
}

// The component and its children painted through the look-and-feel, over an opaque background.
inline juce::Image paintComponent (juce::Component& component, juce::LookAndFeel& lookAndFeel,
                                   juce::Colour background = juce::Colours::black)
{
    component.setLookAndFeel (&lookAndFeel);
    auto image = paintImage (
        component.getWidth (), component.getHeight (),
        [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); }, background);
    component.setLookAndFeel (nullptr);
    return image;
}

inline juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({std::abs (a.getRed () - b.getRed ()), std::abs (a.getGreen () - b.getGreen ()),
                      std::abs (a.getBlue () - b.getBlue ()), std::abs (a.getAlpha () - b.getAlpha ())});
}

inline int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                        const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;
    area = area.getIntersection (image.getBounds ());
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++count;
    return count;
}

// The smallest rectangle holding every pixel that matches.
inline juce::Rectangle<int> boundsOf (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    int left = image.getWidth (), top = image.getHeight (), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight (); ++y)
        for (int x = 0; x < image.getWidth (); ++x)
            if (matches (image.getPixelAt (x, y)))
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x);
                bottom = std::max (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int> () : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

// How many pixels of the two images differ by more than the tolerance in some channel.
inline int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getBounds () != b.getBounds ())
        return a.getWidth () * a.getHeight () + 1;
    int count = 0;
    for (int y = 0; y < a.getHeight (); ++y)
        for (int x = 0; x < a.getWidth (); ++x)
            if (channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance)
                ++count;
    return count;
}

// Pixels with any coverage at all: the image was cleared to transparent.
inline bool hasInk (juce::Colour c)
{
    return c.getAlpha () > 0;
}

// Sum of the alpha channel over an area: how much was drawn there.
inline double inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    area = area.getIntersection (image.getBounds ());
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            sum += image.getPixelAt (x, y).getAlpha ();
    return sum;
}

// Alpha-weighted mean row of the ink in an area.
inline double inkCentreY (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0, weighted = 0.0;
    area = area.getIntersection (image.getBounds ());
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
        {
            const double a = image.getPixelAt (x, y).getAlpha ();
            sum += a;
            weighted += a * (y + 0.5);
        }
    return sum > 0.0 ? weighted / sum : 0.0;
}
} // namespace quillbeat::testing

namespace quillbeat::testing
{
// Writes the image as NAME.png into the folder named by QUILLBEAT_TEST_IMAGES, when that is set, so a
// failing paint can be looked at.
inline void keepForInspection (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("QUILLBEAT_TEST_IMAGES", {});
    if (folder.isEmpty ())
        return;
    const auto file = juce::File (folder).getChildFile (name + ".png");
    file.getParentDirectory ().createDirectory ();
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat ().writeImageToStream (image, out);
}
} // namespace quillbeat::testing
