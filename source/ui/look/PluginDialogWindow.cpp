/*
 * Shows modal dialogs over an anchor component and ends them again. showInDialogWindow strips the
 * title bar, hands the content to the window, remembers the anchor, places the window and enters
 * the modal state, whose end callback tells the content. endDialogsOpenedOver uses the remembered
 * anchor to find an owner's dialogs, and silences their content before ending them so that the
 * callback has nothing to report.
 */
#include "ui/look/PluginDialogWindow.h"

#include "ui/look/DialogUnits.h"
#include "ui/look/PluginDraggableDialogContent.h"

namespace quillbeat
{
namespace
{
// Gives null when the window has no content or content of another class, so callers check the
// result.
PluginDraggableDialogContent* draggableContentOf (juce::DialogWindow& window)
{
    return dynamic_cast<PluginDraggableDialogContent*> (window.getContentComponent ());
}
} // namespace

PluginDialogWindow::PluginDialogWindow (juce::Colour background) : juce::DialogWindow ({}, background, true, true, 1.0f)
{
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
}

void PluginDialogWindow::closeButtonPressed ()
{
    setVisible (false);
}

juce::BorderSize<int> PluginDialogWindow::getBorderThickness ()
{
    return {};
}

bool PluginDialogWindow::wasOpenedOver (const juce::Component& component) const
{
    // While the anchor lives it alone decides; isParentOf finds it at any depth below the
    // component.
    if (auto* opener = anchor.getComponent ())
        return opener == &component || component.isParentOf (opener);
    // Reached when the anchor was null from the start or has been deleted. A dialog opened without
    // an anchor has no window recorded either, so it matches no component.
    return anchorWindow != nullptr && anchorWindow.getComponent () == component.getTopLevelComponent ();
}

void centreDialogOverAnchor (juce::DialogWindow& window, const juce::Component* anchor, int width, int height,
                             float scale)
{
    int x = 0, y = 0;
    if (anchor != nullptr)
    {
        const auto area = anchor->getScreenBounds ();
        // An anchor at x 100 and 400 wide puts a 300 wide dialog at 100 + 50 = 150. A dialog wider
        // than its anchor overhangs it on both sides.
        x = area.getX () + (area.getWidth () - width) / 2;
        y = area.getY () + scaledPx (14.0f, scale);
    }
    else
    {
        x = window.getX () + (window.getWidth () - width) / 2;
        y = window.getY () + (window.getHeight () - height) / 2;
    }
    window.setBounds (x, y, width, height);
}

void showInDialogWindow (PluginDialogWindow* window, juce::Component* anchor, juce::Component* content, int width,
                         int height, float scale)
{
    // JUCE has to draw the title bar itself for the zero height on the next line to take effect.
    window->setUsingNativeTitleBar (false);
    window->setTitleBarHeight (0);
    window->setResizable (false, false);
    window->setAlwaysOnTop (true);
    // The window takes the content's size; a content of no size would leave it none.
    content->setSize (width, height);
    window->setContentOwned (content, true);
    window->anchor = anchor;
    window->anchorWindow = anchor != nullptr ? anchor->getTopLevelComponent () : nullptr;
    centreDialogOverAnchor (*window, anchor, width, height, scale);

    // The modal state's end, however it comes, reaches the content while window and content still exist.
    juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);
    // The last argument hands the window's deletion to JUCE once it is dismissed, so the window
    // must come from new and the caller must not delete it.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeWindow] (int)
                                 {
                                     if (safeWindow != nullptr)
                                         if (auto* c = draggableContentOf (*safeWindow))
                                             c->dialogEnded ();
                                 }),
                             true);
}

void endDialogsOpenedOver (const juce::Component& component)
{
    auto& desktop = juce::Desktop::getInstance ();
    // Counting down keeps the indices still to visit valid if a window leaves the desktop's list
    // on the way.
    for (int i = desktop.getNumComponents (); --i >= 0;)
        if (auto* dialog = dynamic_cast<PluginDialogWindow*> (desktop.getComponent (i)))
            if (dialog->wasOpenedOver (component))
            {
                if (auto* content = draggableContentOf (*dialog))
                    content->silence ();
                dialog->exitModalState (0);
                dialog->setVisible (false);
            }
}
} // namespace quillbeat
