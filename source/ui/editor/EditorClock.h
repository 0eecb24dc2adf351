#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// The editor's time: the millisecond counter it stamps its overlays with and the one-shot delay that
// holds a busy overlay. The framework's by default; tests drive both.
namespace quillbeat
{
struct EditorClock
{
    // A 32-bit counter that wraps; differences are taken in 32-bit arithmetic.
    std::function<juce::uint32 ()> now = [] { return juce::Time::getMillisecondCounter (); };
    std::function<void (int milliseconds, std::function<void ()>)> callAfterDelay =
        [] (int milliseconds, std::function<void ()> callback)
    { juce::Timer::callAfterDelay (milliseconds, std::move (callback)); };
};
} // namespace quillbeat
