/*
 * Parses the embedded SVG once into a singleton and draws it in a single colour. Each draw copies
 * the shared drawable, tints the copy and fits it into the area, so callers with different colours
 * do not affect each other, at the price of a copy per draw.
 */
#include "ui/look/MakerMark.h"

#include "QuillbeatResources.h"

namespace quillbeat
{
namespace
{
// Released at JUCE's shutdown with the framework's caches; created thread-safely on first use.
class MarkHolder final : private juce::DeletedAtShutdown
{
public:
    MarkHolder ()
        : drawable (juce::Drawable::createFromImageData (QuillbeatResources::personalmark_svg,
                                                         (size_t)QuillbeatResources::personalmark_svgSize))
    {
    }

    // Clears the singleton's pointer so that it does not dangle after deletion.
    ~MarkHolder () override { clearSingletonInstance (); }

    // False allows the holder to be created again after it was deleted.
    JUCE_DECLARE_SINGLETON (MarkHolder, false)

    const std::unique_ptr<juce::Drawable> drawable;
};

JUCE_IMPLEMENT_SINGLETON (MarkHolder)
} // namespace

const juce::Drawable* getMarkDrawable ()
{
    // The holder keeps ownership: callers must not delete the pointer or keep it past shutdown.
    return MarkHolder::getInstance ()->drawable.get ();
}

void tintDrawable (juce::Drawable& drawable, juce::Colour colour)
{
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&drawable))
    {
        const juce::FillType fill (colour);
        if (shape->getFill () != fill)
            shape->setFill (fill);
        // Shapes without a stroke are left without one.
        if (shape->getStrokeType ().getStrokeThickness () > 0.0f)
            shape->setStrokeFill (fill);
        return;
    }
    // Only composites are searched for children; other kinds of drawable, such as images, keep
    // their own colours.
    if (dynamic_cast<juce::DrawableComposite*> (&drawable) != nullptr)
        for (auto* child : drawable.getChildren ())
            if (auto* childDrawable = dynamic_cast<juce::Drawable*> (child))
                tintDrawable (*childDrawable, colour);
}

void drawMakerMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // An empty area ends here, before the cost of a copy.
    if (area.getWidth () <= 0.0f || area.getHeight () <= 0.0f)
        return;
    const auto* mark = getMarkDrawable ();
    if (mark == nullptr)
        return;
    auto copy = mark->createCopy ();
    tintDrawable (*copy, colour);
    copy->drawWithin (g, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}
} // namespace quillbeat
