#pragma once

#include <juce_core/juce_core.h>

// Several instances of the program may share one data folder. A store that
// reads its file, changes it and writes it back holds this lock meanwhile, so
// one instance's write cannot undo the other's: an advisory lock (flock) on
// the folder itself, which leaves no lock file behind and is let go when the
// process ends, however it ends. Within one process the lock is re-entrant
// (a thread that holds it may take it again) and taken by one thread at a
// time.
class ScopedFolderLock
{
public:
    // Waits at most timeoutMs for another process to let go; after that (or
    // when the folder cannot be opened) goes on unlocked: a store is never
    // kept from saving, it only loses the other instance's changes as before.
    explicit ScopedFolderLock (const juce::File& folder, int timeoutMs = 5000);
    ~ScopedFolderLock();

    ScopedFolderLock (const ScopedFolderLock&) = delete;
    ScopedFolderLock& operator= (const ScopedFolderLock&) = delete;

    // Whether the other processes are locked out.
    bool isLocked() const noexcept { return locked; }

private:
    juce::String path;
    bool locked = false;
};
