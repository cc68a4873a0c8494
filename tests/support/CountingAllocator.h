#pragma once

#include <cstddef>

// Counts what a test program allocates and which files it opens, for tests
// that prove a thread never does either. Linked into a test program, it
// takes the place of malloc, calloc, realloc, aligned_alloc, memalign,
// posix_memalign, valloc and pvalloc, where operator new (plain and aligned)
// and the loaded plug-ins' calls end, and of the open calls.

// Marks the calling thread (say, a device's audio thread) as watched, or
// no longer watched.
void watchThisThread (bool watched);

// Makes each allocation of at least `minimumBytes` by the calling thread take
// `milliseconds` longer (0: no longer), as a busy allocator or page faults
// may: a thread that grows storage while holding a lock then holds it that long.
void stallThisThreadsAllocations (int milliseconds, size_t minimumBytes);

// Allocations of any kind (operator new, malloc, calloc, realloc and the
// aligned ones) and file opens made on watched threads so far.
long watchedAllocationCount();
long watchedFileOpenCount();

// Allocations of any kind the calling thread made while it was watched.
long thisThreadsWatchedAllocationCount();

// Watches the calling thread (an audio thread of the test's own) during
// `work`; the allocations `work` made there.
template <typename Work>
long allocationsOnThisThread (Work&& work);

// Runs `first` and then `work` on one new thread, as a device runs its audio
// callbacks, the thread watched during `work`; the allocations `work` made
// there. `first` takes what a first block may (a plug-in's start).
template <typename First, typename Work>
long allocationsOnAWatchedThread (First&& first, Work&& work);
template <typename Work>
long allocationsOnAWatchedThread (Work&& work);

#include <thread>

template <typename Work>
long allocationsOnThisThread (Work&& work)
{
    watchThisThread (true);
    const auto before = thisThreadsWatchedAllocationCount();
    work();
    const auto made = thisThreadsWatchedAllocationCount() - before;
    watchThisThread (false);
    return made;
}

template <typename First, typename Work>
long allocationsOnAWatchedThread (First&& first, Work&& work)
{
    long made = 0;
    std::thread audio ([&]
                       {
                           first();
                           made = allocationsOnThisThread (work);
                       });
    audio.join();
    return made;
}

template <typename Work>
long allocationsOnAWatchedThread (Work&& work)
{
    return allocationsOnAWatchedThread ([] {}, work);
}
