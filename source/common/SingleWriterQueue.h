#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// A fixed-capacity queue from one writing thread to one reading thread, with neither lock nor allocation:
// the audio thread hands records to the message thread through it. A full queue drops the new record and
// counts it.
namespace quillbeat
{
template<typename T, int Capacity> class SingleWriterQueue
{
public:
    SingleWriterQueue () = default;
    // A copy starts empty: what waits in a queue belongs to the object that owns the queue.
    SingleWriterQueue (const SingleWriterQueue&) noexcept {}
    SingleWriterQueue& operator= (const SingleWriterQueue&) noexcept { return *this; }

    // Writer thread only.
    bool push (const T& item) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 == 0)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        items[static_cast<size_t> (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = item;
        return true;
    }

    // Reader thread only.
    bool pop (T& item) noexcept
    {
        const auto scope = fifo.read (1);
        if (scope.blockSize1 + scope.blockSize2 == 0)
            return false;
        item = items[static_cast<size_t> (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        return true;
    }

    juce::uint32 droppedCount () const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    // The framework's FIFO keeps one slot free to tell full from empty.
    juce::AbstractFifo fifo{Capacity + 1};
    std::array<T, Capacity + 1> items{};
    std::atomic<juce::uint32> dropped{0};
};
} // namespace quillbeat
