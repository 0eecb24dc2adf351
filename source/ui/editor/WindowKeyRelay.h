#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillbeat
{
// Keys pressed in the window around a component that never pass through it: the focus can rest on the
// window itself (after a dialog closes, or when the focused control was hidden) or on a control of the
// standalone program's frame, and the window's keys would then never reach the component. Inside a host the
// component is its window's top and there is nothing to relay. Message thread only.
class WindowKeyRelay final : private juce::KeyListener
{
public:
    WindowKeyRelay (juce::Component& owner, std::function<bool (const juce::KeyPress&)> onKey);
    ~WindowKeyRelay () override;

    // Listens on the owner's current window; call whenever the owner's parents change.
    void follow ();

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void detach ();

    juce::Component& owner;
    std::function<bool (const juce::KeyPress&)> onKey;
    juce::Component::SafePointer<juce::Component> window;
};
} // namespace quillbeat
