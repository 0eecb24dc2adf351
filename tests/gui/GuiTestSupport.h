#pragma once

#include "common/MessageLoop.h"
#include "gui/XServer.h"
#include "ui/look/PluginDialogWindow.h"
#include "ui/look/PluginDraggableDialogContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Real top-level windows on the test's X server, the message loop run by the test, and input sent to a
// window's peer as the X events would arrive.
namespace quillbeat::testing
{
// A window on the desktop to open dialogs over, with one panel inside it.
class AnchorWindow final : public juce::Component
{
public:
    explicit AnchorWindow (juce::Rectangle<int> screenBounds, juce::Rectangle<int> panelBounds = {40, 30, 300, 200})
    {
        setOpaque (true);
        panel.setBounds (panelBounds);
        addAndMakeVisible (panel);
        addToDesktop (0);
        setBounds (screenBounds);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::Component panel;
};

inline std::vector<PluginDialogWindow*> openDialogs ()
{
    std::vector<PluginDialogWindow*> dialogs;
    auto& desktop = juce::Desktop::getInstance ();
    for (int i = 0; i < desktop.getNumComponents (); ++i)
        if (auto* dialog = dynamic_cast<PluginDialogWindow*> (desktop.getComponent (i)))
            dialogs.push_back (dialog);
    return dialogs;
}

// The one dialog on the desktop, or nullptr.
inline PluginDialogWindow* theDialog ()
{
    const auto dialogs = openDialogs ();
    return dialogs.size () == 1 ? dialogs.front () : nullptr;
}

template<typename Content> Content* contentOf (PluginDialogWindow* dialog)
{
    return dialog != nullptr ? dynamic_cast<Content*> (dialog->getContentComponent ()) : nullptr;
}

// Runs the message loop for a while, so posted work (modal ends, repaints, timers) happens.
inline void runMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32)milliseconds;
    dispatchMessagesUntil ([end] { return juce::Time::getMillisecondCounter () >= end; });
}

inline bool noDialogLeft ()
{
    return dispatchMessagesUntil ([] { return openDialogs ().empty (); });
}

// Ends what a test left open without any answer: the callbacks may point into the finished test.
inline void closeDialogsSilently ()
{
    for (auto* dialog : openDialogs ())
    {
        if (auto* content = dynamic_cast<PluginDraggableDialogContent*> (dialog->getContentComponent ()))
            content->silence ();
        dialog->exitModalState (0);
    }
    noDialogLeft ();
}

inline void pressKey (juce::Component& window, const juce::KeyPress& key)
{
    if (auto* peer = window.getPeer ())
        peer->handleKeyPress (key);
}

// The pointer moved to a point on screen (for real, on the server), then the event at that point sent to
// the window's peer as the X event would arrive.
inline void sendMouse (juce::Component& window, juce::Point<float> onScreen, bool buttonDown)
{
    warpPointerTo (juce::roundToInt (onScreen.x), juce::roundToInt (onScreen.y));
    if (auto* peer = window.getPeer ())
        peer->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, onScreen - window.getScreenPosition ().toFloat (),
            buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys (),
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::Time::currentTimeMillis ());
}

// Presses at a point of the component, moves by the offset on screen while pressed, releases.
inline void dragOnScreen (juce::Component& component, juce::Point<int> local, juce::Point<int> offset)
{
    auto* window = component.getTopLevelComponent ();
    const auto start = component.localPointToGlobal (local).toFloat ();
    sendMouse (*window, start, false);
    sendMouse (*window, start, true);
    for (int step = 1; step <= 4; ++step)
        sendMouse (*window, start + offset.toFloat () * ((float)step / 4.0f), true);
    sendMouse (*window, start + offset.toFloat (), false);
}

inline void click (juce::Component& component)
{
    dragOnScreen (component, component.getLocalBounds ().getCentre (), {});
}
} // namespace quillbeat::testing
