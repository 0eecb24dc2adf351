#pragma once

#include <juce_events/juce_events.h>

namespace quillbeat
{
// True on the message thread. The framework's isThisTheMessageThread takes a mutex; the thread id it compares
// with is read directly instead, so the audio thread may ask too.
inline bool isOnMessageThread ()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating ();
    return manager != nullptr && manager->getCurrentMessageThread () == juce::Thread::getCurrentThreadId ();
}
} // namespace quillbeat
