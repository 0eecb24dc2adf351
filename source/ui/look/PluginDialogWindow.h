#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dialog window: borderless, always on top, over the component that opened it, modal without
// blocking the caller, deleting itself (and its content) when it is dismissed.
namespace quillbeat
{
class PluginDialogWindow final : public juce::DialogWindow
{
public:
    // No title, the close button alone, Escape closes, on the desktop at scale 1.0.
    explicit PluginDialogWindow (juce::Colour background);

    // Closing hides the window, which ends its modal state as Escape does.
    void closeButtonPressed () override;

    // No frame around the content: the content paints its own, and fills the window, so a dialog's
    // height is its content's height.
    juce::BorderSize<int> getBorderThickness () override;

    // True when the dialog was opened over that component or one inside it; once that anchor is gone,
    // when it was opened over the component's window.
    bool wasOpenedOver (const juce::Component& component) const;

private:
    friend void showInDialogWindow (PluginDialogWindow*, juce::Component*, juce::Component*, int, int, float);

    juce::Component::SafePointer<juce::Component> anchor;
    juce::Component::SafePointer<juce::Component> anchorWindow;
};

// Fits the content (which the window then owns) into the window, places it over the anchor and makes
// it modal; returns at once. The window deletes itself when its modal state ends. The content, when it
// is a PluginDraggableDialogContent, learns of that end after the modal state is over.
void showInDialogWindow (PluginDialogWindow* window, juce::Component* anchor, juce::Component* content, int width,
                         int height, float scale);

// Centred across the anchor, its top 14 units below the anchor's top; without an anchor around the
// window's current centre.
void centreDialogOverAnchor (juce::DialogWindow& window, const juce::Component* anchor, int width, int height,
                             float scale);

// Ends every dialog opened over the component (see wasOpenedOver) without any callback: for an owner
// that is going away. Dialogs of other owners stay open.
void endDialogsOpenedOver (const juce::Component& component);
} // namespace quillbeat
