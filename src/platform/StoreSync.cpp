/*
 * Saves a store by three-way merge, using a process-wide map that remembers, by full path, what
 * this process last held and last saw on disk. A load notes its entries as the base; a save then
 * takes the folder lock, stamps the file, copies the remembered state, reads the disk if the stamp
 * differs, merges, writes and records the outcome.
 */
#include "platform/StoreSync.h"

#include "platform/FolderLock.h"

#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace
{
// The file as stat sees it: a rename over it, or any write, changes this.
struct StoreFileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    // Stays -1 when stat fails, which a save takes as no file there; an empty file has 0.
    off_t size = -1;
    long long modifiedNs = -1, changedNs = -1;

    bool operator== (const StoreFileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
};

StoreFileStamp stampOfStoreFile (const juce::File& file)
{
    StoreFileStamp stamp;
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. The change time
        // below also shows a write whose modification time was set back.
        stamp.modifiedNs = (long long) info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
        stamp.changedNs = (long long) info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
    }
    return stamp;
}

struct KnownStoreFile
{
    bool hasBase = false;
    StoreEntries base; // ours as last read or written
    bool hasDisk = false;
    // After a merge this can hold another instance's entries that base lacks.
    StoreEntries disk; // the file's entries as last read or written
    StoreFileStamp stamp;
};

std::mutex& knownStoreFilesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<juce::String, KnownStoreFile>& knownStoreFiles()
{
    static std::map<juce::String, KnownStoreFile> files;
    return files;
}

using StoreEntryIndex = std::unordered_map<juce::String, const StoreEntry*>;

// The index points into entries, which must outlive it and not be resized. Of two entries with the
// same match the first one counts, as in the merge.
StoreEntryIndex indexStoreEntries (const StoreEntries& entries)
{
    StoreEntryIndex index;
    index.reserve (entries.size());
    for (const auto& entry : entries)
        index.emplace (entry.match, &entry);
    return index;
}

// match is not compared, as the merge looks entries up by it; a name that differs only in case is
// still a change.
bool sameStoreEntry (const StoreEntry* a, const StoreEntry* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->name == b->name && a->text == b->text;
}

const StoreEntry* findStoreEntry (const StoreEntryIndex& index, const juce::String& match)
{
    const auto found = index.find (match);
    return found != index.end() ? found->second : nullptr;
}
} // namespace

StoreEntries mergeStoreEntries (const StoreEntries& base, const StoreEntries& ours, const StoreEntries& disk)
{
    const auto baseIndex = indexStoreEntries (base);
    const auto diskIndex = indexStoreEntries (disk);
    StoreEntries merged;
    merged.reserve (ours.size() + disk.size());
    std::unordered_set<juce::String> taken;
    taken.reserve (ours.size() + disk.size());

    for (const auto& entry : ours)
    {
        // Marking an entry here also keeps the second loop from adding the disk's version again.
        if (! taken.insert (entry.match).second)
            continue;
        const auto* before = findStoreEntry (baseIndex, entry.match);
        const auto* there = findStoreEntry (diskIndex, entry.match);
        // With base x=1 and disk x=2, ours x=1 gives 2, but ours x=3 gives 3: when both sides
        // changed an entry, ours wins.
        if (before != nullptr && sameStoreEntry (before, &entry))
        {
            // Left alone here: the disk's version, or none when it went there.
            if (there != nullptr)
                merged.push_back (*there);
        }
        else
        {
            merged.push_back (entry);
        }
    }
    for (const auto& entry : disk)
    {
        if (! taken.insert (entry.match).second)
            continue;
        // With base y=1 and no y in ours, a disk y=1 is dropped, while a disk y=2 is kept.
        const auto* before = findStoreEntry (baseIndex, entry.match);
        // Removed here since base, and not changed there since: it stays removed.
        if (before != nullptr && sameStoreEntry (before, &entry))
            continue;
        merged.push_back (entry);
    }
    return merged;
}

void noteStoreEntriesRead (const juce::File& file, const StoreEntries& entries)
{
    const std::lock_guard lock (knownStoreFilesMutex());
    auto& known = knownStoreFiles()[file.getFullPathName()];
    known.hasBase = true;
    known.base = entries;
    // What was read may be a normalised view of the file: the disk is read again.
    known.hasDisk = false;
}

void forgetStoreEntries (const juce::File& file)
{
    const std::lock_guard lock (knownStoreFilesMutex());
    knownStoreFiles().erase (file.getFullPathName());
}

bool saveMergedStore (const juce::File& file, const StoreEntries& ours,
                      const std::function<StoreEntries (juce::String& damage)>& readDisk,
                      const std::function<bool (const StoreEntries& merged, const juce::String& damage)>& write)
{
    // Held until return, so that reading, merging and writing are one step to others who take this
    // lock.
    const ScopedFolderLock folderLock (file.getParentDirectory());

    StoreEntries base, disk;
    bool diskKnown = false;
    const auto stamp = stampOfStoreFile (file);
    {
        // Released before the callbacks run: the mutex is not recursive, so a readDisk that called
        // noteStoreEntriesRead under it would deadlock.
        const std::lock_guard lock (knownStoreFilesMutex());
        if (const auto found = knownStoreFiles().find (file.getFullPathName()); found != knownStoreFiles().end())
        {
            if (found->second.hasBase)
                base = found->second.base;
            if (found->second.hasDisk && found->second.stamp == stamp)
            {
                disk = found->second.disk;
                diskKnown = true;
            }
        }
    }
    juce::String damage;
    if (! diskKnown && stamp.size >= 0)
        disk = readDisk (damage);

    // A file that is gone, or could not be read, holds nothing to keep: ours
    // are written as they are (and never taken for removed there).
    auto merged = stamp.size < 0 || damage.isNotEmpty() ? ours : mergeStoreEntries (base, ours, disk);
    // A failed write leaves the remembered state alone, so the next save still finds the same
    // changes against the old base.
    if (! write (merged, damage))
        return false;

    const std::lock_guard lock (knownStoreFilesMutex());
    auto& known = knownStoreFiles()[file.getFullPathName()];
    known.hasBase = true;
    // The base is ours, not merged. Were ours {A} and merged {A, B}, a base of merged would make
    // the next save take B as removed here and drop it.
    known.base = ours;
    known.hasDisk = true;
    known.disk = std::move (merged);
    known.stamp = stampOfStoreFile (file);
    return true;
}
