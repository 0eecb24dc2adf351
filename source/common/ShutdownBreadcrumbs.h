#pragma once

#include <juce_core/juce_core.h>

// One line per lifecycle step ("<millisecond counter> <tag>\n"), written straight to a file so
// that the last steps before a crash during shut-down survive it. No lock, any thread.
namespace quillbeat
{
// Appends a line; a null tag is written as "?". Every failure is ignored.
void appendShutdownBreadcrumb (const char* tag);

// The breadcrumb file: "quillbeat-shutdown.log" in a folder only this user can enter (the
// shared temporary folder would let another user plant a link in its place).
juce::File shutdownBreadcrumbPath ();
} // namespace quillbeat
