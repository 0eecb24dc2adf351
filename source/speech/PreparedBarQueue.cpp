#include "speech/PreparedBarQueue.h"

#include "speech/CancelCheck.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#elif JUCE_MAC || JUCE_IOS
#include <pthread.h>
#elif JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace quillbeat
{
namespace
{
// Below the host's and the desktop's threads, above idle: the generation still moves on a busy machine.
// On Linux a thread's nice value is its own: it is raised from the creating thread's, never lowered.
constexpr int kBelowNormalNice = 10;
constexpr int kLowestNice = 19;

void lowerThisThreadsPriority ()
{
#if JUCE_LINUX
    const auto thread = static_cast<id_t> (::syscall (SYS_gettid));
    errno = 0;
    const auto current = ::getpriority (PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority (PRIO_PROCESS, thread, std::min (current + kBelowNormalNice, kLowestNice));
#elif JUCE_MAC || JUCE_IOS
    pthread_set_qos_class_self_np (QOS_CLASS_UTILITY, 0);
#elif JUCE_WINDOWS
    SetThreadPriority (GetCurrentThread (), THREAD_PRIORITY_BELOW_NORMAL);
#endif
}
} // namespace

std::size_t PreparedBar::preparedBytes () const noexcept
{
    std::size_t bytes = 0;
    for (const auto& placement : placements)
        bytes += static_cast<std::size_t> (placement.clip.getNumSamples ()) *
                 static_cast<std::size_t> (placement.clip.getNumChannels ()) * sizeof (float);
    return bytes;
}

BarWorkspace::BarWorkspace (SpeechAssetLibrary& library, double sampleRate) : context (&library, sampleRate) {}

BarWorkspace::BarWorkspace (std::unique_ptr<SpeechAssetLibrary> own, double sampleRate)
    : ownLibrary (std::move (own)), context (ownLibrary.get (), sampleRate)
{
}

PreparedBarQueue::PreparedBarQueue (std::size_t bars, int workerCount, bool belowNormalPriority,
                                    SpeechAssetLibrary& libraryToUse, double rate, Prepare prepareBar,
                                    std::function<bool ()> cancel, std::size_t maxReadyBytes)
    : barCount (bars), library (libraryToUse), sampleRate (rate), prepare (std::move (prepareBar)),
      shouldCancel (std::move (cancel)), windowBytes (maxReadyBytes)
{
    const auto count = static_cast<std::size_t> (std::max (0, workerCount));
    const auto wanted = std::min (count, barCount);
    if (wanted <= 1)
        return; // one worker beside a waiting writer gains nothing

    slots.resize (wanted * kWindowPerWorker);
    // std::thread, whose join wakes with the thread's end; juce::Thread waits in 2 ms naps, which 15 of
    // them in turn made a cancel three times slower.
    workers.reserve (wanted);
    try
    {
        for (std::size_t i = 0; i < wanted; ++i)
            workers.emplace_back (
                [this, belowNormalPriority]
                {
                    juce::Thread::setCurrentThreadName ("QuillbeatCuePreparation");
                    if (belowNormalPriority)
                        lowerThisThreadsPriority ();
                    work ();
                });
    }
    catch (const std::system_error&)
    {
        // The machine would start no more threads: the workers already running carry the render.
    }
    catch (...)
    {
        stopWorkers ();
        throw;
    }
}

PreparedBarQueue::~PreparedBarQueue ()
{
    stopWorkers ();
}

void PreparedBarQueue::stopWorkers ()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    stopRequested = true;
    claimable.notify_all ();
    for (auto& worker : workers)
        worker.join ();
    workers.clear ();
}

bool PreparedBarQueue::mayClaim () const noexcept
{
    // The writer's own bar waits for nothing: the bound never stalls the render.
    return nextToClaim == taken || (nextToClaim < taken + slots.size () && readyBytes < windowBytes);
}

std::size_t PreparedBarQueue::getPeakReadyBytes () const
{
    const std::lock_guard<std::mutex> guard (lock);
    return peakReadyBytes;
}

PreparedBar PreparedBarQueue::prepareGuarded (std::size_t index, BarWorkspace& workspace,
                                              const std::function<bool ()>& cancel)
{
    try
    {
        return prepare (index, workspace, cancel);
    }
    catch (...)
    {
        PreparedBar failed;
        failed.failure = std::current_exception ();
        return failed;
    }
}

void PreparedBarQueue::work ()
{
    // A copy of the voice per worker: the library and its decoded clips belong to one thread.
    std::unique_ptr<BarWorkspace> workspace;
    try
    {
        workspace = std::make_unique<BarWorkspace> (library.copyForAnotherThread (), sampleRate);
        workspace->context.clipCache.shareWith (sharedClips);
    }
    catch (...)
    {
        // Without a workspace this worker claims nothing; the others, or the writer's wait, carry on.
    }
    const std::function<bool ()> cancel = [this] { return stopRequested.load () || isCancelled (shouldCancel); };

    for (;;)
    {
        std::size_t index = 0;
        {
            std::unique_lock<std::mutex> guard (lock);
            claimable.wait (guard, [this] { return stopping || nextToClaim >= barCount || mayClaim (); });
            if (stopping || nextToClaim >= barCount)
                return;
            index = nextToClaim++;
        }
        PreparedBar bar;
        if (workspace != nullptr)
            bar = prepareGuarded (index, *workspace, cancel);
        else
            bar.failure = std::make_exception_ptr (std::bad_alloc ());
        const auto bytes = bar.preparedBytes ();
        {
            const std::lock_guard<std::mutex> guard (lock);
            auto& slot = slots[index % slots.size ()];
            slot.bar = std::move (bar);
            slot.bytes = bytes;
            slot.ready = true;
            readyBytes += bytes;
            peakReadyBytes = std::max (peakReadyBytes, readyBytes);
        }
        finished.notify_one ();
    }
}

PreparedBar PreparedBarQueue::next ()
{
    if (workers.empty ())
    {
        if (ownWorkspace == nullptr)
            ownWorkspace = std::make_unique<BarWorkspace> (library, sampleRate);
        return prepareGuarded (taken++, *ownWorkspace, shouldCancel);
    }

    PreparedBar bar;
    {
        std::unique_lock<std::mutex> guard (lock);
        auto& slot = slots[taken % slots.size ()];
        finished.wait (guard, [&slot] { return slot.ready; });
        bar = std::move (slot.bar);
        readyBytes -= slot.bytes;
        slot = Slot{};
        ++taken;
    }
    // One bar taken may make room for several under the byte bound.
    claimable.notify_all ();
    return bar;
}
} // namespace quillbeat
