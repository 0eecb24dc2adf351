/*
 * Listens for keys on the owner's top-level window and hands them to the handler, except those the
 * owner sees by itself. At most one window is listened to at a time: follow detaches from the old
 * one before it attaches to the new.
 */
#include "ui/editor/WindowKeyRelay.h"

namespace quillbeat
{
WindowKeyRelay::WindowKeyRelay (juce::Component& ownerToServe, std::function<bool (const juce::KeyPress&)> keyHandler)
    : owner (ownerToServe), onKey (std::move (keyHandler))
{
}

WindowKeyRelay::~WindowKeyRelay ()
{
    detach ();
}

void WindowKeyRelay::follow ()
{
    auto* top = owner.getTopLevelComponent ();
    if (top == &owner)
        top = nullptr;
    if (top == window.getComponent ())
        return;
    detach ();
    window = top;
    if (top != nullptr)
        top->addKeyListener (this);
}

void WindowKeyRelay::detach ()
{
    // The pointer is null once the window has been deleted, and then no listener is left to
    // remove.
    if (auto* current = window.getComponent ())
        current->removeKeyListener (this);
    window = nullptr;
}

bool WindowKeyRelay::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A key from inside the owner went through the owner on its way up.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent ();
    if (focused != nullptr && (focused == &owner || owner.isParentOf (focused)))
        return false;
    return onKey (key);
}
} // namespace quillbeat
