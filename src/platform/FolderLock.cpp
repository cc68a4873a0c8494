#include "platform/FolderLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace
{
// flock belongs to an open file description: a second open in this process
// would wait for the first. Each folder is opened once while any scope holds it.
struct HeldFolder
{
    int fd = -1;
    int depth = 0;
};

std::recursive_mutex& folderLockMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::map<juce::String, HeldFolder>& heldFolders()
{
    static std::map<juce::String, HeldFolder> folders;
    return folders;
}
} // namespace

ScopedFolderLock::ScopedFolderLock (const juce::File& folder, int timeoutMs)
    : path (folder.getFullPathName())
{
    folderLockMutex().lock();
    auto& held = heldFolders()[path];
    if (held.depth++ > 0)
    {
        locked = held.fd >= 0;
        return;
    }

    held.fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held.fd < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        if (::flock (held.fd, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    ::close (held.fd);
    held.fd = -1;
}

ScopedFolderLock::~ScopedFolderLock()
{
    auto& folders = heldFolders();
    if (const auto found = folders.find (path); found != folders.end() && --found->second.depth == 0)
    {
        if (found->second.fd >= 0)
            ::close (found->second.fd); // lets go of the flock
        folders.erase (found);
    }
    folderLockMutex().unlock();
}
