#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

// Hands one owned value from writer threads to the audio thread without a lock: writers wait their
// turn by spinning, the audio thread never waits. A reader that finds the slot busy, or a writer
// waiting, gives up for this block.
namespace quillbeat
{
template<typename T> class SingleSlotExchange
{
public:
    // The audio thread's hold on the slot for one block. It releases the slot only when it took it.
    class ReadLease
    {
    public:
        ReadLease (ReadLease&& other) noexcept : slot (std::exchange (other.slot, nullptr)) {}
        ReadLease (const ReadLease&) = delete;
        ReadLease& operator= (const ReadLease&) = delete;
        ReadLease& operator= (ReadLease&&) = delete;
        ~ReadLease () { release (); }

        // False when the slot was busy: the value must not be read.
        bool acquired () const { return slot != nullptr; }
        // The value held by the slot; null when the slot holds none (or was not acquired).
        T* get () const { return slot != nullptr ? slot->value.get () : nullptr; }

        void release ()
        {
            if (slot != nullptr)
                std::exchange (slot, nullptr)->busy.store (0, std::memory_order_release);
        }

    private:
        friend class SingleSlotExchange;
        explicit ReadLease (SingleSlotExchange* taken) : slot (taken) {}
        SingleSlotExchange* slot;
    };

    SingleSlotExchange () = default;
    SingleSlotExchange (const SingleSlotExchange&) = delete;
    SingleSlotExchange& operator= (const SingleSlotExchange&) = delete;

    // Any thread but the audio thread. The old value is deleted after the slot is free again.
    void publish (std::unique_ptr<T> newValue)
    {
        waitingWriters.fetch_add (1, std::memory_order_acq_rel);
        while (busy.exchange (1, std::memory_order_acquire) != 0)
            std::this_thread::yield ();
        value.swap (newValue);
        busy.store (0, std::memory_order_release);
        waitingWriters.fetch_sub (1, std::memory_order_acq_rel);
        newValue.reset ();
    }

    // The audio thread: never waits.
    ReadLease tryRead ()
    {
        if (waitingWriters.load (std::memory_order_acquire) != 0)
            return ReadLease (nullptr);
        if (busy.exchange (1, std::memory_order_acquire) != 0)
            return ReadLease (nullptr);
        return ReadLease (this);
    }

private:
    std::atomic<int> busy{0};
    std::atomic<int> waitingWriters{0};
    std::unique_ptr<T> value;
};
} // namespace quillbeat
