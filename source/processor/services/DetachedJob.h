#pragma once

#include <functional>
#include <system_error>
#include <thread>

namespace quillbeat
{
// Runs the job on a thread of its own that nobody joins. Not juce::Thread::launch: in JUCE 7 a
// job that ends at once deletes its thread object while the launching call still holds the
// object's lock. False when no thread could be started.
inline bool launchDetachedJob (std::function<void ()> job)
{
    try
    {
        std::thread (std::move (job)).detach ();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}
} // namespace quillbeat
