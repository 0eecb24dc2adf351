#pragma once

// What one thread does that the audio thread must never do, counted by the replaced allocator and lock
// calls of this test program: allocating or freeing memory, taking a lock, sleeping or yielding.
// Counts are per thread, so a scope measures only the calls made between its two points on its own thread.

#include <cstdint>

namespace quillbeat::testing
{
struct ThreadActivity
{
    std::int64_t allocations = 0; // malloc, calloc, realloc, the aligned forms, and every operator new
    std::int64_t frees = 0;       // free of a non-null pointer, every operator delete
    std::int64_t locks = 0;       // pthread_mutex_lock and the reader-writer locks (std::mutex, JUCE CriticalSection)
    std::int64_t waits = 0;       // sched_yield, nanosleep, clock_nanosleep, usleep (sleeps, spin-lock yields)

    bool isQuiet () const noexcept { return allocations == 0 && frees == 0 && locks == 0 && waits == 0; }
};

// Totals of the calling thread since it started.
ThreadActivity activityOfThisThread () noexcept;

// Counts what the calling thread does from construction to each call of counted().
class ScopedActivityCount
{
public:
    ScopedActivityCount () noexcept : start (activityOfThisThread ()) {}
    ThreadActivity counted () const noexcept;

private:
    ThreadActivity start;
};

// While it lives, operator new on this thread succeeds `allowed` more times and then fails once: the
// throwing forms throw std::bad_alloc, the nothrow forms return null; later calls succeed again. malloc is
// left alone, since the framework's own buffers treat a null from it as a crash rather than an error.
class ScopedAllocationFailure
{
public:
    explicit ScopedAllocationFailure (int allowed) noexcept;
    ~ScopedAllocationFailure ();
    ScopedAllocationFailure (const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator= (const ScopedAllocationFailure&) = delete;

    // How many operator new calls were refused so far.
    int refused () const noexcept;
};
} // namespace quillbeat::testing
