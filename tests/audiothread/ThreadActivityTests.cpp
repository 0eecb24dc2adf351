// The instrument itself: each kind of call the audio-thread tests must catch is caught, on its own thread
// only. Without these, a zero count could mean that nothing was counted.
#include "ThreadActivity.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using quillbeat::testing::ScopedActivityCount;
using quillbeat::testing::ScopedAllocationFailure;
using quillbeat::testing::ThreadActivity;

namespace
{
// The 128-byte alignment exceeds what plain operator new guarantees on common platforms, so `new
// OverAligned` and its delete go through the forms that take std::align_val_t. The counter must
// catch those as well.
struct alignas (128) OverAligned
{
    char bytes[128];
};

// Explicit calls of the allocation functions: unlike new-expressions, the optimiser may not drop them.
void* allocate (std::size_t size)
{
    // Throws std::bad_alloc instead of returning null, which the refusal test relies on.
    return ::operator new (size);
}

// Long enough that the library's own string copy allocates.
constexpr const char* kLongText = "an error text long enough that the standard library must allocate to keep it, "
                                  "well past any buffer kept inside the object itself";

// The std::function is already built when this is entered, so storage it needed for its captures
// is not part of the result. Only what happens between the two readings on this thread is
// returned.
ThreadActivity activityOf (const std::function<void ()>& call)
{
    // Must be constructed directly before the call, since its constructor takes the starting
    // totals.
    const ScopedActivityCount scope;
    call ();
    return scope.counted ();
}

// Keeps the optimiser from dropping an allocation that is never used.
void keep (void* p)
{
    // The empty asm emits no instruction, but it takes the pointer as an input and declares memory
    // clobbered. The compiler must therefore assume the block is used and cannot remove the
    // allocation together with its matching free.
    asm volatile("" : : "g"(p) : "memory");
}
} // namespace

// Each case allocates and releases within one call, so both counters must move. The bounds are
// lower bounds because one case may allocate more than once: the vector first takes room for 1000
// ints and then grows for the 1001st. Locks are compared exactly, as none of these calls may be
// mistaken for one.
TEST (ThreadActivity, CountsEveryFormOfAllocation)
{
    const struct
    {
        const char* name;
        std::function<void ()> call;
    } cases[] = {
        {"new", [] { ::operator delete (::operator new (8)); }},
        {"new[]", [] { ::operator delete[] (::operator new[] (16)); }},
        {"aligned new",
         [] { ::operator delete (::operator new (128, std::align_val_t (128)), std::align_val_t (128)); }},
        {"aligned new[]",
         [] { ::operator delete[] (::operator new[] (256, std::align_val_t (128)), std::align_val_t (128)); }},
        {"nothrow new", [] { ::operator delete (::operator new (8, std::nothrow)); }},
        {"nothrow new[]", [] { ::operator delete[] (::operator new[] (8, std::nothrow)); }},
        {"nothrow aligned new",
         [] { ::operator delete (::operator new (64, std::align_val_t (64), std::nothrow), std::align_val_t (64)); }},
        {"a new expression",
         []
         {
             // A new-expression paired with its delete may legally be optimised away, hence the
             // keep() between the two.
             auto* p = new OverAligned;
             keep (p);
             delete p;
         }},
        {"malloc",
         []
         {
             // Compilers know malloc and free as a pair and may drop both, so the pointer has to
             // escape before it is freed.
             auto* p = std::malloc (16);
             keep (p);
             std::free (p);
         }},
        {"calloc",
         []
         {
             auto* p = std::calloc (4, 4);
             keep (p);
             std::free (p);
         }},
        {"aligned_alloc",
         []
         {
             auto* p = std::aligned_alloc (64, 64);
             keep (p);
             std::free (p);
         }},
        {"a growing vector", [] { std::vector<int> (1000).push_back (1); }},
        {"a JUCE heap block",
         []
         {
             // The block is released when the lambda ends, which is still inside the measured
             // call, so its free is counted too.
             juce::HeapBlock<float> block (512);
             keep (block.get ());
         }},
        {"a JUCE string", [] { juce::String ("a text longer than any small-string buffer") + "!"; }},
        {"inside the C++ library", [] { std::runtime_error error (kLongText); }},
    };
    for (const auto& c : cases)
    {
        const auto activity = activityOf (c.call);
        EXPECT_GE (activity.allocations, 1) << c.name;
        EXPECT_GE (activity.frees, 1) << c.name;
        EXPECT_EQ (activity.locks, 0) << c.name;
    }
}

TEST (ThreadActivity, CountsLocksAndWaits)
{
    // The locks are created before any measurement and captured by reference, so only taking and
    // releasing them is measured. No other thread uses them, so no case has to wait for its lock.
    std::mutex mutex;
    std::shared_mutex shared;
    juce::CriticalSection section;
    juce::ReadWriteLock readWrite;
    // The sleeps ask for a non-zero time, because a sleep of zero may return without reaching a
    // system call and would then leave nothing to count.
    const struct
    {
        const char* name;
        std::function<void ()> call;
        // Chooses the counter that must move: locks when true, waits when false.
        bool locks;
    } cases[] = {
        {"std::mutex", [&] { const std::lock_guard<std::mutex> hold (mutex); }, true},
        {"std::shared_mutex, shared", [&] { const std::shared_lock<std::shared_mutex> hold (shared); }, true},
        {"std::shared_mutex, exclusive", [&] { const std::unique_lock<std::shared_mutex> hold (shared); }, true},
        {"JUCE CriticalSection", [&] { const juce::ScopedLock hold (section); }, true},
        {"JUCE ReadWriteLock", [&] { const juce::ScopedReadLock hold (readWrite); }, true},
        {"sleep", [] { std::this_thread::sleep_for (std::chrono::microseconds (1)); }, false},
        {"yield", [] { std::this_thread::yield (); }, false},
        {"JUCE sleep", [] { juce::Thread::sleep (1); }, false},
    };
    for (const auto& c : cases)
    {
        const auto activity = activityOf (c.call);
        if (c.locks)
        {
            EXPECT_GE (activity.locks, 1) << c.name;
        }
        else
        {
            EXPECT_GE (activity.waits, 1) << c.name;
        }
    }
}

// A try-lock returns at once whether or not it gets the lock, so the audio thread may use it.
// isQuiet() needs all four counters at zero, so a single miscounted call fails this test.
TEST (ThreadActivity, LeavesTryLocksAndAtomicsQuiet)
{
    juce::CriticalSection section;
    std::atomic<int> value{0};
    const auto activity = activityOf (
        [&]
        {
            // Nobody else holds the section, so the attempt succeeds and the destructor really
            // unlocks it. Neither step may count as a lock.
            const juce::ScopedTryLock attempt (section);
            value.fetch_add (1);
            // A default-constructed block owns no memory. Its destructor has at most a null
            // pointer to free, and freeing null is not counted.
            juce::HeapBlock<float> none;
        });
    EXPECT_TRUE (activity.isQuiet ());
}

TEST (ThreadActivity, CountsOnlyTheCallingThread)
{
    const ScopedActivityCount scope;
    std::thread other (
        []
        {
            // At least 100 allocations happen on the other thread, plus the vector's own growth.
            // That is well above the limit of 50 below, so counters shared between threads would
            // fail the test.
            std::vector<std::unique_ptr<int>> many;
            for (int i = 0; i < 100; ++i)
                many.push_back (std::make_unique<int> (i));
        });
    // Taken after the std::thread constructor has returned, so what starting a thread allocates on
    // this side is already included. The later comparison then covers only the time up to the end
    // of the join.
    const auto afterStart = scope.counted ();
    other.join ();
    // Starting and joining a thread may allocate here; the other thread's hundred allocations are not ours.
    EXPECT_LT (scope.counted ().allocations, 50);
    EXPECT_EQ (scope.counted ().allocations, afterStart.allocations);
}

TEST (ThreadActivity, RefusedAllocationsThrowOrReturnNull)
{
    // All three start as null, so `second` stays null if the throw skips its assignment.
    void* first = nullptr;
    void* second = nullptr;
    void* third = nullptr;
    bool threw = false;
    int refused = 0;
    {
        // With one call allowed, the first allocation is served, the second is refused and the
        // third is served again. The block ends before the expectations, so allocations made by
        // the test framework can neither use up the allowance nor be refused.
        const ScopedAllocationFailure failure (1);
        first = allocate (8);
        try
        {
            second = allocate (8);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        third = allocate (8);
        // Read here because the count is reached through the scope object, which is gone after
        // this block.
        refused = failure.refused ();
    }
    EXPECT_NE (first, nullptr);
    EXPECT_TRUE (threw);
    EXPECT_EQ (second, nullptr);
    EXPECT_NE (third, nullptr) << "one refusal, then served again";
    EXPECT_EQ (refused, 1);
    ::operator delete (first);
    ::operator delete (third);

    // Starts as a non-null address, so finding null later proves that the refused call returned
    // it.
    void* nothrow = &refused;
    auto* served = std::malloc (8);
    {
        // With zero allowed, the very first operator new is the one refused.
        const ScopedAllocationFailure failure (0);
        nothrow = ::operator new (8, std::nothrow);
        std::free (served);
        served = std::malloc (8);
    }
    EXPECT_EQ (nothrow, nullptr);
    EXPECT_NE (served, nullptr) << "malloc is left alone";
    std::free (served);
}
