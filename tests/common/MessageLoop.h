#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// JUCE's own dispatch step (used by its run loop); the modal-loop helpers are compiled out.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace quillbeat::testing
{
// Dispatches posted messages on the calling (message) thread until done() holds; gives up after
// a generous bound so a missing message fails the test instead of hanging it.
inline bool dispatchMessagesUntil (const std::function<bool ()>& done)
{
    for (int round = 0; round < 5000; ++round)
    {
        if (done ())
            return true;
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return done ();
}
// Dispatches until done() holds for up to two minutes: renders take that long in the sanitizer builds.
inline bool pump (const std::function<bool ()>& done)
{
    const auto end = juce::Time::getMillisecondCounter () + 120000;
    while (!done () && juce::Time::getMillisecondCounter () < end)
        dispatchMessagesUntil (done);
    return done ();
}

// Delivers what is already posted.
inline void drainPostedMessages ()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace quillbeat::testing
