#pragma once

#include <cstddef>

// Counts what a test program allocates and which files it opens, for tests
// that prove a thread never does either. Linked into a test program, it
// takes the place of operator new and of malloc, calloc and realloc (the
// loaded plug-ins' calls included) and of the open calls.

// Allocations made through operator new by this program so far.
long allocationCount();

// Marks the calling thread (say, a device's audio thread) as watched, or
// no longer watched.
void watchThisThread (bool watched);

// Makes each allocation of at least `minimumBytes` by the calling thread take
// `milliseconds` longer (0: no longer), as a busy allocator or page faults
// may: a thread that grows storage while holding a lock then holds it that long.
void stallThisThreadsAllocations (int milliseconds, size_t minimumBytes);

// Allocations of any kind (operator new, malloc, calloc, realloc) and file
// opens made on watched threads so far.
long watchedAllocationCount();
long watchedFileOpenCount();
