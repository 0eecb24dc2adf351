#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse events made by the test and handed to a component's handlers directly: a press at a point and a
// drag from it, as the framework would deliver them, with no pointer moved on any screen.
namespace quillbeat::testing
{
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downAt,
                                 bool dragged = false, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downAt, now, clicks, dragged);
}

inline juce::MouseEvent pressAt (juce::Component& component, float x, float y)
{
    return mouseAt (component, {x, y}, {x, y});
}
} // namespace quillbeat::testing
