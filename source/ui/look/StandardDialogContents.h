/*
 * Declares the dialog bodies that show a caller's texts and hand the user's answer to a callback.
 * Each object keeps its own palette, scale, strings and child widgets, set up once in the
 * constructor; paint and resized then work from those members. The contents with two buttons also
 * override reportCancel, so that a cancel arrives at the same callback as a button press. The
 * getters return references to members, valid only while the content exists.
 */
#pragma once

#include "ui/look/PluginDraggableDialogContent.h"
#include "ui/look/ThemePalette.h"

#include <functional>

// The four standard dialog contents: a message with one button, a confirmation, a confirmation with an
// option to tick, and a warning with expandable details. Every text comes from the caller.
namespace quillbeat
{
// There is a single outcome, so the callback takes no value and reportCancel is not overridden
// here.
class MessageContent final : public PluginDraggableDialogContent
{
public:
    MessageContent (const ThemePalette& palette, float scale, const juce::String& title, const juce::String& message,
                    const juce::String& buttonText, std::function<void ()> onClose);

    void paint (juce::Graphics&) override;
    void resized () override;

    juce::TextEditor& getMessageEditor () { return messageEditor; }
    juce::TextButton& getButton () { return button; }

private:
    // A copy, so later changes to the caller's palette do not reach an open dialog.
    ThemePalette palette;
    float scale;
    // The message is kept beside its editor because each layout needs the text again.
    juce::String title, message, buttonText;
    std::function<void ()> onClose;
    juce::TextEditor messageEditor;
    juce::TextButton button;
};

class ConfirmContent final : public PluginDraggableDialogContent
{
public:
    ConfirmContent (const ThemePalette& palette, float scale, const juce::String& title, const juce::String& message,
                    const juce::String& confirmText, const juce::String& cancelText,
                    std::function<void (bool confirmed)> onResult);

    void paint (juce::Graphics&) override;
    void resized () override;

    juce::TextEditor& getMessageEditor () { return messageEditor; }
    juce::TextButton& getCancelButton () { return cancelButton; }
    juce::TextButton& getConfirmButton () { return confirmButton; }

private:
    void reportCancel () override;

    ThemePalette palette;
    float scale;
    juce::String title, message, confirmText, cancelText;
    // May be empty; each call tests it first.
    std::function<void (bool)> onResult;
    juce::TextEditor messageEditor;
    juce::TextButton cancelButton, confirmButton;
};

// Works like ConfirmContent, with a checkbox whose state goes along with the answer.
class ConfirmWithOptionContent final : public PluginDraggableDialogContent
{
public:
    ConfirmWithOptionContent (const ThemePalette& palette, float scale, const juce::String& title,
                              const juce::String& message, const juce::String& confirmText,
                              const juce::String& cancelText, const juce::String& optionText,
                              std::function<void (bool confirmed, bool option)> onResult);

    void paint (juce::Graphics&) override;
    void resized () override;

    juce::TextEditor& getMessageEditor () { return messageEditor; }
    juce::ToggleButton& getOption () { return option; }
    juce::TextButton& getCancelButton () { return cancelButton; }
    juce::TextButton& getConfirmButton () { return confirmButton; }

private:
    void reportCancel () override;

    ThemePalette palette;
    float scale;
    juce::String title, message, confirmText, cancelText, optionText;
    // Receives the confirmation first, then the tick. The tick is reported on a cancel as well, so
    // a caller that wants it only on acceptance must check the first value.
    std::function<void (bool, bool)> onResult;
    juce::TextEditor messageEditor;
    juce::ToggleButton option;
    juce::TextButton cancelButton, confirmButton;
};

// Shows a warning whose details start closed. An empty details string hides the link that opens
// them, leaving a plain question with two buttons.
class AlertOkCancelContent final : public PluginDraggableDialogContent
{
public:
    AlertOkCancelContent (const ThemePalette& palette, float scale, const juce::String& title,
                          const juce::String& message, const juce::String& details, const juce::String& showDetailsText,
                          const juce::String& hideDetailsText, const juce::String& okText,
                          const juce::String& cancelText, std::function<void (bool ok)> onResult);

    void paint (juce::Graphics&) override;
    void resized () override;

    bool areDetailsShown () const { return detailsShown; }
    juce::TextEditor& getMessageEditor () { return messageEditor; }
    juce::TextEditor& getDetailsEditor () { return detailsEditor; }
    juce::TextButton& getDetailsToggle () { return detailsToggle; }
    juce::TextButton& getCancelButton () { return cancelButton; }
    juce::TextButton& getOkButton () { return okButton; }

private:
    void reportCancel () override;
    // Bound to the link; it changes the window's height as well as this component's layout.
    void toggleDetails ();

    ThemePalette palette;
    float scale;
    juce::String title, message, details, showDetailsText, hideDetailsText, okText, cancelText;
    std::function<void (bool)> onResult;
    // Written only by toggleDetails, which keeps the editor's visibility and the link's text in
    // step with it. Changing it elsewhere would need the same updates and a new layout.
    bool detailsShown = false;
    juce::TextEditor messageEditor, detailsEditor;
    // The buttons are declared after onResult and so destroyed before it, which means the callback
    // outlives the handlers that use it.
    juce::TextButton detailsToggle, cancelButton, okButton;
};
} // namespace quillbeat
