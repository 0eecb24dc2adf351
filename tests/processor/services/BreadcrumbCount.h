#pragma once

#include "common/ShutdownBreadcrumbs.h"

#include <juce_core/juce_core.h>

namespace quillbeat::testing
{
// How many lines of the breadcrumb file carry the tag.
inline int countBreadcrumbs (const juce::String& tag)
{
    juce::StringArray lines;
    lines.addLines (shutdownBreadcrumbPath ().loadFileAsString ());
    int count = 0;
    for (const auto& line : lines)
        if (line.fromFirstOccurrenceOf (" ", false, false) == tag)
            ++count;
    return count;
}

// Waits (polling) until the tag has been written at least count times; false after timeoutMs.
inline bool waitForBreadcrumbs (const juce::String& tag, int count, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32)timeoutMs;
    while (countBreadcrumbs (tag) < count)
    {
        if (juce::Time::getMillisecondCounter () > end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}
} // namespace quillbeat::testing
