#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillbeat::testing
{
// Counts the repaints a component asks for itself (and its children's, which pass through it); a paint
// that the window system asks for is not one of them. The component paints as it would without it, and
// owns the counter (countRepaints).
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll () override
    {
        ++count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources () override {}

    int count = 0;

private:
    juce::Component& component;
};

inline RepaintCounter& countRepaints (juce::Component& component)
{
    auto* counter = new RepaintCounter (component);
    component.setCachedComponentImage (counter);
    return *counter;
}
} // namespace quillbeat::testing
