/*
 * Keeps one process-wide count that each mark raises for its lifetime, and lets a caller poll it
 * until it reaches zero.
 */
#include "processor/BackgroundJobCount.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace quillbeat
{
namespace
{
std::atomic<int> running{0};
} // namespace

BackgroundJobMark::BackgroundJobMark ()
{
    running.fetch_add (1, std::memory_order_acq_rel);
}

BackgroundJobMark::~BackgroundJobMark ()
{
    running.fetch_sub (1, std::memory_order_acq_rel);
}

int runningBackgroundJobs ()
{
    return running.load (std::memory_order_acquire);
}

bool waitForBackgroundJobs (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter () + static_cast<juce::uint32> (timeoutMs);
    // The count is read before the clock, so an idle process gets true even with a timeout of 0.
    while (runningBackgroundJobs () > 0)
    {
        if (juce::Time::getMillisecondCounter () > end)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}
} // namespace quillbeat
