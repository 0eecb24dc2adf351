/*
 * Builds the standard modal dialogs and routes their answers back to the caller. Each launcher
 * creates a window, then a content whose answer function is wrapped by endThenReport, then passes
 * both to showInDialogWindow with a width and a height worked out from the texts. The window has
 * to exist before the content, because the wrapped answer holds a weak pointer to it. When the
 * content answers, the wrapper ends the window's modal state and then calls the caller's function
 * with the same arguments.
 */
#include "ui/look/StandardDialogs.h"

#include "ui/look/DialogPieces.h"
#include "ui/look/DialogUnits.h"
#include "ui/look/PluginDialogWindow.h"
#include "ui/look/StandardDialogContents.h"

namespace quillbeat
{
namespace
{
using SafeWindow = juce::Component::SafePointer<PluginDialogWindow>;

// A content's answer ends the window's modal state first, then reaches the caller.
template<typename... Args>
std::function<void (Args...)> endThenReport (SafeWindow window, std::function<void (Args...)> callback)
{
    // Both captures are copies, so the answer still works after the launcher has returned and its
    // parameters are gone.
    return [window, callback] (Args... args)
    {
        // The SafePointer turns null once the window is deleted. An answer that arrives after that
        // skips the modal exit but still reaches the callback.
        if (window != nullptr)
            window->exitModalState (0);
        // The callback may be empty, as it is for a message dialog; calling an empty std::function
        // would throw.
        if (callback)
            callback (args...);
    };
}

// One width serves all the dialogs here, so only the height depends on the text.
int dialogWidth (float scale)
{
    return scaledPx (kDialogWidthUnits, scale);
}
} // namespace

void showMessageDialog (juce::Component* anchor, const ThemePalette& palette, float scale, const juce::String& title,
                        const juce::String& message, const juce::String& buttonText)
{
    auto* window = new PluginDialogWindow (palette.surface);
    // Nothing is reported for a message, so the wrapper gets an empty function and the button just
    // ends the modal state.
    auto* content = new MessageContent (palette, scale, title, message, buttonText,
                                        endThenReport<> (SafeWindow (window), std::function<void ()> ()));
    showInDialogWindow (window, anchor, content, dialogWidth (scale), dialogHeightForMessage (scale, message), scale);
}

void showConfirmDialog (juce::Component* anchor, const ThemePalette& palette, float scale, const juce::String& title,
                        const juce::String& message, const juce::String& confirmText, const juce::String& cancelText,
                        std::function<void (bool)> callback)
{
    auto* window = new PluginDialogWindow (palette.surface);
    auto* content = new ConfirmContent (palette, scale, title, message, confirmText, cancelText,
                                        endThenReport<bool> (SafeWindow (window), std::move (callback)));
    showInDialogWindow (window, anchor, content, dialogWidth (scale), dialogHeightForMessage (scale, message), scale);
}

void showConfirmWithOptionDialog (juce::Component* anchor, const ThemePalette& palette, float scale,
                                  const juce::String& title, const juce::String& message,
                                  const juce::String& confirmText, const juce::String& cancelText,
                                  const juce::String& optionText, std::function<void (bool, bool)> callback)
{
    auto* window = new PluginDialogWindow (palette.surface);
    // Both flags pass through the wrapper in the order the content gives them: the answer first,
    // then the option.
    auto* content =
        new ConfirmWithOptionContent (palette, scale, title, message, confirmText, cancelText, optionText,
                                      endThenReport<bool, bool> (SafeWindow (window), std::move (callback)));
    showInDialogWindow (window, anchor, content, dialogWidth (scale), confirmWithOptionDialogHeight (scale, message),
                        scale);
}

void showAlertOkCancelDialog (juce::Component* anchor, const ThemePalette& palette, float scale,
                              const juce::String& title, const juce::String& message, const juce::String& details,
                              const juce::String& showDetailsText, const juce::String& hideDetailsText,
                              const juce::String& okText, const juce::String& cancelText,
                              std::function<void (bool)> callback)
{
    auto* window = new PluginDialogWindow (palette.surface);
    auto* content =
        new AlertOkCancelContent (palette, scale, title, message, details, showDetailsText, hideDetailsText, okText,
                                  cancelText, endThenReport<bool> (SafeWindow (window), std::move (callback)));
    showInDialogWindow (window, anchor, content, dialogWidth (scale),
                        alertDialogHeight (scale, message, details, false), scale);
}
} // namespace quillbeat
