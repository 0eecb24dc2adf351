#pragma once

#include "gui/GuiTestSupport.h"
#include "ui/panels/SettingsPanel.h"

#include <gtest/gtest.h>

#include <stdexcept>

// The Settings page in a real window of its own, over any session, and the ways a test reaches into it.
namespace quillbeat::testing
{
// A window on the desktop whose only child is the page, filling it.
class SettingsPageWindow final : public juce::Component
{
public:
    SettingsPageWindow (EditorSession& session, juce::Rectangle<int> screenBounds = {120, 60, 492, 540})
        : page (session)
    {
        setOpaque (true);
        addAndMakeVisible (page);
        addToDesktop (0);
        setBounds (screenBounds);
        setVisible (true);
        page.setUiScale (1.0f);
        page.refreshStatus ();
    }

    void resized () override { page.setBounds (getLocalBounds ()); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    SettingsPanel page;
};

// The control of the page that carries that component id.
template<typename Control> Control& control (juce::Component& page, const juce::String& id)
{
    std::function<juce::Component*(juce::Component&)> find = [&] (juce::Component& parent) -> juce::Component*
    {
        for (auto* child : parent.getChildren ())
        {
            if (child->getComponentID () == id)
                return child;
            if (auto* found = find (*child))
                return found;
        }
        return nullptr;
    };
    auto* found = dynamic_cast<Control*> (find (page));
    if (found == nullptr)
        throw std::runtime_error ("no control " + id.toStdString ());
    return *found;
}

// A mouse event at a point of the component, at a time the test chooses, so that two clicks make a
// double-click however slowly the machine runs.
inline void sendMouseAt (juce::Component& component, juce::Point<int> local, bool buttonDown, juce::int64 timeMs)
{
    auto* window = component.getTopLevelComponent ();
    const auto onScreen = component.localPointToGlobal (local).toFloat ();
    warpPointerTo (juce::roundToInt (onScreen.x), juce::roundToInt (onScreen.y));
    if (auto* peer = window->getPeer ())
        peer->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, onScreen - window->getScreenPosition ().toFloat (),
            buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys (),
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, timeMs);
}

// The time of the next gesture: ten seconds after the last one, so no two gestures make a double-click.
inline juce::int64 nextGestureTime ()
{
    static juce::int64 clock = juce::Time::currentTimeMillis ();
    return clock += 10000;
}

// Presses, moves by the offset while pressed, releases.
inline void pressAndReleaseAt (juce::Component& component, juce::Point<int> local, juce::Point<int> offset = {})
{
    const auto t = nextGestureTime ();
    sendMouseAt (component, local, false, t);
    sendMouseAt (component, local, true, t + 1);
    if (offset != juce::Point<int> ())
        sendMouseAt (component, local + offset, true, t + 2);
    sendMouseAt (component, local + offset, false, t + 3);
}

// Two presses 40 ms apart by the events' own clock.
inline void doubleClickAt (juce::Component& component, juce::Point<int> local)
{
    const auto t = nextGestureTime ();
    sendMouseAt (component, local, false, t);
    for (int press = 0; press < 2; ++press)
    {
        sendMouseAt (component, local, true, t + 1 + 40 * press);
        sendMouseAt (component, local, false, t + 2 + 40 * press);
    }
}

// The pointer moved onto the point, nothing pressed.
inline void hoverAt (juce::Component& component, juce::Point<int> local)
{
    sendMouseAt (component, local, false, nextGestureTime ());
}
} // namespace quillbeat::testing
