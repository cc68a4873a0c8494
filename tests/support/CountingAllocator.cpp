/*
 * Takes over the C library's allocation and file-opening functions, so that calls made on watched
 * threads are counted before the C library does the work. The replacements report to
 * noteAllocation or noteOpen, which look at thread-local settings; the watch and stall functions
 * change those settings for the calling thread alone. Totals for the whole program are atomics,
 * while a thread's own count is thread-local. Watching therefore has to be switched on from the
 * very thread that is to be measured.
 */
#include "CountingAllocator.h"
#include "Sanitizers.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <ctime>

namespace
{
// Sums over all watched threads. Nothing here resets them, so a test compares a reading from
// before with one from after.
std::atomic<long> watchedAllocations { 0 };
std::atomic<long> watchedOpens { 0 };
// Plain thread-local data of the program itself needs no allocation to reach.
thread_local bool threadWatched = false;
thread_local long threadWatchedAllocations = 0;
// A stall works without the watched flag: an unwatched thread can be slowed too, and 0 ms means no
// stall.
thread_local int threadStallMs = 0;
thread_local size_t threadStallBytes = 0;
} // namespace

void watchThisThread (bool watched)
{
    threadWatched = watched;
}

void stallThisThreadsAllocations (int milliseconds, size_t minimumBytes)
{
    threadStallMs = milliseconds;
    threadStallBytes = minimumBytes;
}

long watchedAllocationCount()
{
    return watchedAllocations.load();
}

long watchedFileOpenCount()
{
    return watchedOpens.load();
}

long thisThreadsWatchedAllocationCount()
{
    return threadWatchedAllocations;
}

// Under AddressSanitizer the counts stay at zero; the tests that read them skip.
#if ! BRINDLEX_ASAN
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
}

namespace
{
// Runs inside malloc itself, so it must not allocate: that would lead straight back into this
// function.
void noteAllocation (size_t bytes) noexcept
{
    if (threadWatched)
    {
        watchedAllocations.fetch_add (1, std::memory_order_relaxed);
        ++threadWatchedAllocations;
    }
    if (threadStallMs > 0 && bytes >= threadStallBytes)
    {
        // tv_nsec must stay below one billion, so whole seconds are split off: 1500 ms becomes 1 s
        // and 500 * 1000000 = 500000000 ns.
        timespec pause { threadStallMs / 1000, (long) (threadStallMs % 1000) * 1000000L };
        // A signal can end nanosleep early; the time left is then in pause, and the loop sleeps
        // just that.
        while (nanosleep (&pause, &pause) != 0)
        {
        }
    }
}

void noteOpen() noexcept
{
    if (threadWatched)
        watchedOpens.fetch_add (1, std::memory_order_relaxed);
}

template <typename Function>
Function next (const char* name)
{
    // RTLD_NEXT starts the search after this program's own definition; otherwise the lookup could
    // find the replacement again and recurse.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

int forwardOpen (bool open64, const char* path, int flags, va_list args)
{
    noteOpen();
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg (args, int) : 0;
    using Open = int (*) (const char*, int, ...);
    static const auto realOpen = next<Open> ("open");
    static const auto realOpen64 = next<Open> ("open64");
    return (open64 ? realOpen64 : realOpen) (path, flags, mode);
}
} // namespace

// operator new, plain and aligned, comes here through malloc and
// aligned_alloc: both are counted.
extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation (size);
        // This is glibc's own allocator under its internal name, so the call does not come back
        // here and the block can go to the ordinary free.
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation (count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        // Counts as one allocation of the full new size, even if the block shrinks or stays where
        // it is.
        noteAllocation (size);
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation (size);
        // A power of two has a single bit set: 16 & 15 is 0, but 24 & 23 is 16 and gives EINVAL.
        // The request is counted by then, and *result stays untouched on failure.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr && size != 0)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc (size_t size)
    {
        noteAllocation (size);
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size)
    {
        noteAllocation (size);
        return __libc_pvalloc (size);
    }

    int open (const char* path, int flags, ...)
    {
        va_list args;
        va_start (args, flags);
        const int result = forwardOpen (false, path, flags, args);
        va_end (args);
        return result;
    }

    int open64 (const char* path, int flags, ...)
    {
        va_list args;
        va_start (args, flags);
        const int result = forwardOpen (true, path, flags, args);
        va_end (args);
        return result;
    }

    FILE* fopen (const char* path, const char* mode)
    {
        noteOpen();
        static const auto real = next<FILE* (*) (const char*, const char*)> ("fopen");
        return real (path, mode);
    }

    FILE* fopen64 (const char* path, const char* mode)
    {
        noteOpen();
        static const auto real = next<FILE* (*) (const char*, const char*)> ("fopen64");
        return real (path, mode);
    }
}
#endif
