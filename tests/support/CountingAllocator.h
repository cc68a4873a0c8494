#pragma once

// Counts what a test program allocates and which files it opens, for tests
// that prove a thread never does either. Linked into a test program, it
// takes the place of operator new and of malloc, calloc and realloc (the
// loaded plug-ins' calls included) and of the open calls.

// Allocations made through operator new by this program so far.
long allocationCount();

// Marks the calling thread (say, a device's audio thread) as watched, or
// no longer watched.
void watchThisThread (bool watched);

// Allocations of any kind (operator new, malloc, calloc, realloc) and file
// opens made on watched threads so far.
long watchedAllocationCount();
long watchedFileOpenCount();
