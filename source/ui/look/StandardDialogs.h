#pragma once

#include "ui/look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The launchers of the standard dialogs. Each returns at once with the dialog on screen over the anchor;
// the answer comes later on the message thread, after the dialog's modal state has ended. A dialog
// closed without a button (Escape) answers as its cancel button does; a message dialog answers nothing.
namespace quillbeat
{
void showMessageDialog (juce::Component* anchor, const ThemePalette& palette, float scale, const juce::String& title,
                        const juce::String& message, const juce::String& buttonText);

void showConfirmDialog (juce::Component* anchor, const ThemePalette& palette, float scale, const juce::String& title,
                        const juce::String& message, const juce::String& confirmText, const juce::String& cancelText,
                        std::function<void (bool confirmed)> callback);

void showConfirmWithOptionDialog (juce::Component* anchor, const ThemePalette& palette, float scale,
                                  const juce::String& title, const juce::String& message,
                                  const juce::String& confirmText, const juce::String& cancelText,
                                  const juce::String& optionText,
                                  std::function<void (bool confirmed, bool option)> callback);

void showAlertOkCancelDialog (juce::Component* anchor, const ThemePalette& palette, float scale,
                              const juce::String& title, const juce::String& message, const juce::String& details,
                              const juce::String& showDetailsText, const juce::String& hideDetailsText,
                              const juce::String& okText, const juce::String& cancelText,
                              std::function<void (bool ok)> callback);
} // namespace quillbeat
