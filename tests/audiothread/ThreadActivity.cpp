// The counting behind ThreadActivity. This file replaces, for the whole test program, the global operator
// new and delete (every form) and the process's lock and sleep entry points; each replacement counts on
// the calling thread and forwards to the real function.
//
// Allocations are counted where all of them meet, in the C allocator: the replaced operator new forwards
// to malloc. In the optimised build this program defines malloc and its relatives over the C library's
// own entry points; under AddressSanitizer or ThreadSanitizer the sanitizer owns malloc, and its
// allocation hooks do the counting.
#include "ThreadActivity.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLBEAT_SANITIZER_OWNS_MALLOC 1
#else
#define QUILLBEAT_SANITIZER_OWNS_MALLOC 0
#endif

namespace
{
// Plain thread-locals with constant initialisation: reading them never allocates or locks.
thread_local std::int64_t allocationCount = 0;
thread_local std::int64_t freeCount = 0;
thread_local std::int64_t lockCount = 0;
thread_local std::int64_t waitCount = 0;
thread_local int allocationsAllowed = -1; // -1: operator new never fails
thread_local int allocationsRefused = 0;

bool refuseThisAllocation () noexcept
{
    if (allocationsAllowed < 0)
        return false;
    if (allocationsAllowed == 0)
    {
        // One refusal, as when a single large request cannot be met: what handles it may allocate again.
        ++allocationsRefused;
        allocationsAllowed = -1;
        return true;
    }
    --allocationsAllowed;
    return false;
}

void* allocateOrNull (std::size_t size, std::size_t alignment) noexcept
{
    if (refuseThisAllocation ())
        return nullptr;
    if (size == 0)
        size = 1;
    if (alignment <= alignof (std::max_align_t))
        return std::malloc (size);
    void* p = nullptr;
    return posix_memalign (&p, alignment, size) == 0 ? p : nullptr;
}

void* allocateOrThrow (std::size_t size, std::size_t alignment)
{
    if (auto* p = allocateOrNull (size, alignment))
        return p;
    throw std::bad_alloc ();
}

// The next definition of a symbol after this program's own: the C library's, or a sanitizer's interceptor.
// Looked up on first use without a guarded static, whose guard could itself lock; racing threads find the
// same address.
template<typename Function> Function nextDefinition (std::atomic<void*>& slot, const char* name) noexcept
{
    auto* address = slot.load (std::memory_order_relaxed);
    if (address == nullptr)
    {
        address = dlsym (RTLD_NEXT, name);
        slot.store (address, std::memory_order_relaxed);
    }
    return reinterpret_cast<Function> (address);
}

std::atomic<void*> nextMutexLock{nullptr};
std::atomic<void*> nextReadLock{nullptr};
std::atomic<void*> nextWriteLock{nullptr};
std::atomic<void*> nextYield{nullptr};
std::atomic<void*> nextNanosleep{nullptr};
std::atomic<void*> nextClockNanosleep{nullptr};
std::atomic<void*> nextUsleep{nullptr};

#if QUILLBEAT_SANITIZER_OWNS_MALLOC
void countMalloc (const volatile void*, std::size_t) noexcept
{
    ++allocationCount;
}

void countFree (const volatile void* p) noexcept
{
    if (p != nullptr)
        ++freeCount;
}
#endif
} // namespace

#if QUILLBEAT_SANITIZER_OWNS_MALLOC
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
namespace
{
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countMalloc, countFree);
} // namespace

#if defined(__SANITIZE_THREAD__)
// This ThreadSanitizer runs no hook for the aligned forms: they are counted here on their way to it. An
// allocation counted twice still counts as one or more.
namespace
{
std::atomic<void*> nextMemalign{nullptr};
std::atomic<void*> nextAlignedAlloc{nullptr};
std::atomic<void*> nextPosixMemalign{nullptr};

template<typename Function> Function sanitizerDefinition (std::atomic<void*>& slot, const char* name) noexcept
{
    auto* address = slot.load (std::memory_order_relaxed);
    if (address == nullptr)
    {
        address = dlsym (RTLD_NEXT, name);
        slot.store (address, std::memory_order_relaxed);
    }
    return reinterpret_cast<Function> (address);
}
} // namespace

extern "C"
{
    void* memalign (std::size_t alignment, std::size_t size) __THROW
    {
        ++allocationCount;
        return sanitizerDefinition<void* (*)(std::size_t, std::size_t)> (nextMemalign, "memalign") (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) __THROW
    {
        ++allocationCount;
        return sanitizerDefinition<void* (*)(std::size_t, std::size_t)> (nextAlignedAlloc, "aligned_alloc") (alignment,
                                                                                                             size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size) __THROW
    {
        ++allocationCount;
        return sanitizerDefinition<int (*) (void**, std::size_t, std::size_t)> (nextPosixMemalign, "posix_memalign") (
            out, alignment, size);
    }
}
#endif
#else
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);

    void* malloc (std::size_t size) __THROW
    {
        ++allocationCount;
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) __THROW
    {
        ++allocationCount;
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) __THROW
    {
        ++allocationCount;
        return __libc_realloc (p, size);
    }

    void free (void* p) __THROW
    {
        if (p != nullptr)
            ++freeCount;
        __libc_free (p);
    }

    void* memalign (std::size_t alignment, std::size_t size) __THROW
    {
        ++allocationCount;
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) __THROW
    {
        ++allocationCount;
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size) __THROW
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        ++allocationCount;
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : ENOMEM;
    }

    void* valloc (std::size_t size) __THROW
    {
        ++allocationCount;
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) __THROW
    {
        ++allocationCount;
        return __libc_pvalloc (size);
    }
}
#endif

void* operator new (std::size_t size)
{
    return allocateOrThrow (size, 0);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size, 0);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow (size, static_cast<std::size_t> (alignment));
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow (size, static_cast<std::size_t> (alignment));
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, 0);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, 0);
}
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, static_cast<std::size_t> (alignment));
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, static_cast<std::size_t> (alignment));
}

void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}

// Blocking locks and waits. Try-locks are not counted: the audio thread may try a lock and skip its work.
extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex) __THROWNL
    {
        const auto next = nextDefinition<int (*) (pthread_mutex_t*)> (nextMutexLock, "pthread_mutex_lock");
        ++lockCount;
        return next (mutex);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock) __THROWNL
    {
        const auto next = nextDefinition<int (*) (pthread_rwlock_t*)> (nextReadLock, "pthread_rwlock_rdlock");
        ++lockCount;
        return next (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock) __THROWNL
    {
        const auto next = nextDefinition<int (*) (pthread_rwlock_t*)> (nextWriteLock, "pthread_rwlock_wrlock");
        ++lockCount;
        return next (lock);
    }

    int sched_yield () __THROW
    {
        const auto next = nextDefinition<int (*) ()> (nextYield, "sched_yield");
        ++waitCount;
        return next ();
    }

    int nanosleep (const struct timespec* requested, struct timespec* remaining)
    {
        const auto next = nextDefinition<int (*) (const timespec*, timespec*)> (nextNanosleep, "nanosleep");
        ++waitCount;
        return next (requested, remaining);
    }

    int clock_nanosleep (clockid_t clock, int flags, const struct timespec* requested, struct timespec* remaining)
    {
        const auto next = nextDefinition<int (*) (clockid_t, int, const timespec*, timespec*)> (nextClockNanosleep,
                                                                                                "clock_nanosleep");
        ++waitCount;
        return next (clock, flags, requested, remaining);
    }

    int usleep (useconds_t microseconds)
    {
        const auto next = nextDefinition<int (*) (useconds_t)> (nextUsleep, "usleep");
        ++waitCount;
        return next (microseconds);
    }
}

namespace quillbeat::testing
{
ThreadActivity activityOfThisThread () noexcept
{
    return {allocationCount, freeCount, lockCount, waitCount};
}

ThreadActivity ScopedActivityCount::counted () const noexcept
{
    const auto now = activityOfThisThread ();
    return {now.allocations - start.allocations, now.frees - start.frees, now.locks - start.locks,
            now.waits - start.waits};
}

ScopedAllocationFailure::ScopedAllocationFailure (int allowed) noexcept
{
    allocationsAllowed = allowed < 0 ? 0 : allowed;
    allocationsRefused = 0;
}

ScopedAllocationFailure::~ScopedAllocationFailure ()
{
    allocationsAllowed = -1;
}

int ScopedAllocationFailure::refused () const noexcept
{
    return allocationsRefused;
}
} // namespace quillbeat::testing
