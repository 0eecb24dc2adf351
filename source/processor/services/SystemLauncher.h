#pragma once

#include <juce_core/juce_core.h>

// The one way the product opens a link or a folder with the desktop's handler: "xdg-open" started
// directly with the target as its only argument, never through a shell, so nothing in a link or
// a file name can run a command.
namespace quillbeat
{
// Starts the handler and returns at once: true when it was started. Its exit is awaited on a
// background thread. A target beginning with "-" is refused, so it cannot pass as an option.
bool openWithDesktopHandler (const juce::String& target);
} // namespace quillbeat
