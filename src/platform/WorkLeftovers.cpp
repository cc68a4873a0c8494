#include "platform/WorkLeftovers.h"

#include "platform/XmlScreen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* stagingPrefix = ".brindlex-export-";
constexpr const char* recordSuffix = ".record";
constexpr const char* newRecordSuffix = ".record.new";

bool isUuidText (const juce::String& text)
{
    if (text.length() != 32)
        return false;
    for (auto c : text)
        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// ".<name>.<uuid><suffix>" with a non-empty name.
bool isHiddenUuidName (const juce::String& fileName, const juce::String& suffix)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (suffix))
        return false;
    const auto core = fileName.substring (1, fileName.length() - suffix.length());
    return core.length() > 33 && core[core.length() - 33] == '.' && isUuidText (core.getLastCharacters (32));
}

juce::String newUuid()
{
    return juce::Uuid().toString();
}

// An exclusive lock on path, or -1 when another open file holds one (or the
// path cannot be opened). Links are not followed.
int tryLock (const juce::File& path)
{
    const int fd = ::open (path.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

// The locks this process holds on its work items, by full path.
struct HeldLocks
{
    std::mutex mutex;
    std::map<juce::String, int> byPath;

    bool hold (const juce::File& item)
    {
        const int fd = tryLock (item);
        if (fd < 0)
            return false;
        const std::scoped_lock lock (mutex);
        if (auto existing = byPath.find (item.getFullPathName()); existing != byPath.end())
            ::close (existing->second);
        byPath[item.getFullPathName()] = fd;
        return true;
    }

    void release (const juce::File& item)
    {
        const std::scoped_lock lock (mutex);
        if (auto found = byPath.find (item.getFullPathName()); found != byPath.end())
        {
            ::close (found->second);
            byPath.erase (found);
        }
    }
};

HeldLocks& heldLocks()
{
    static HeldLocks locks;
    return locks;
}

struct WorkRecord
{
    std::mutex mutex;
    bool begun = false;
    int fd = -1;
    juce::File file;
};

WorkRecord& workRecord()
{
    static WorkRecord record;
    return record;
}

bool isRecordFileName (const juce::String& name)
{
    if (name.endsWith (newRecordSuffix) && name.startsWithChar ('.'))
        return isUuidText (name.substring (1, name.length() - (int) std::strlen (newRecordSuffix)));
    return name.endsWith (recordSuffix) && isUuidText (name.dropLastCharacters ((int) std::strlen (recordSuffix)));
}

// What a record holds: the paths that came whole from it, and why any other
// bytes could not be read as one.
struct RecordedPaths
{
    juce::StringArray paths;
    juce::String damage;
};

// A record holds full paths as the program writes them (noteWorkItem), each
// ended by a NUL. An entry that is no valid UTF-8, no full path in JUCE's
// form or cut at the end (a full disk) is never made into a file: such bytes
// can hang juce::File or make it read past its text.
RecordedPaths readRecordedPaths (int fd)
{
    RecordedPaths read;
    juce::MemoryOutputStream bytes;
    char chunk[4096];
    for (;;)
    {
        const auto got = ::read (fd, chunk, sizeof (chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            read.damage = std::strerror (errno);
            break;
        }
        if (got == 0)
            break;
        if ((juce::int64) (bytes.getDataSize() + (size_t) got) > maximumXmlFileBytes)
        {
            read.damage = "larger than " + juce::String (maximumXmlFileBytes >> 20) + " MB";
            return read;
        }
        bytes.write (chunk, (size_t) got);
    }

    const auto* data = static_cast<const char*> (bytes.getData());
    size_t start = 0;
    int unreadable = 0;
    for (size_t i = 0; i < bytes.getDataSize(); ++i)
    {
        if (data[i] != '\0')
            continue;
        if (i > start)
        {
            juce::String path;
            if (isUtf8TextWithoutNul (data + start, i - start))
                path = juce::String::fromUTF8 (data + start, (int) (i - start));
            if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).getFullPathName() == path)
                read.paths.add (path);
            else
                ++unreadable;
        }
        start = i + 1;
    }
    if (unreadable > 0)
        read.damage = juce::String (unreadable) + (unreadable == 1 ? " entry is" : " entries are") + " no full path in UTF-8";
    else if (start < bytes.getDataSize())
        read.damage = "its last entry is cut";
    return read;
}

// The folder named like the original, for a set-aside ".<name>.<uuid>.old".
juce::File originalOfSetAside (const juce::File& setAside)
{
    const auto name = setAside.getFileName();
    return setAside.getSiblingFile (name.substring (1, name.length() - 4 - 33));
}

// Killed while a delivery moved files in: every file it had moved aside
// returns to its place, over the new one.
void putEarlierFilesBack (const juce::File& staging, WorkLeftoverReport& report)
{
    const auto earlier = staging.getChildFile (stagingEarlierFolder);
    if (! earlier.isDirectory())
        return;
    for (const auto& entry : juce::RangedDirectoryIterator (earlier, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (file.isSymbolicLink())
            continue;
        const auto original = staging.getParentDirectory().getChildFile (file.getRelativePathFrom (earlier));
        if (std::rename (file.getFullPathName().toRawUTF8(), original.getFullPathName().toRawUTF8()) == 0)
            report.restored.add (original.getFullPathName());
    }
}

void removeRecordedItem (const juce::File& item, WorkLeftoverReport& report)
{
    const auto path = item.getFullPathName();
    if (! juce::File::isAbsolutePath (path) || ! isWorkItemBesideUserFiles (item.getFileName()))
        return;

    struct stat info {};
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return; // removed by its owner, or never made
    if (S_ISLNK (info.st_mode))
    {
        // Never one of ours: a link put in its place is removed, not followed.
        if (::unlink (path.toRawUTF8()) == 0)
            report.removed.add (path);
        return;
    }

    const int fd = tryLock (item);
    if (fd < 0)
    {
        ++report.stillOwned;
        return;
    }

    if (S_ISDIR (info.st_mode) && isHiddenUuidName (item.getFileName(), ".old"))
    {
        // Killed between setting the folder aside and putting the new file in
        // its place: the user's folder goes back under its name.
        const auto original = originalOfSetAside (item);
        struct stat originalInfo {};
        if (::lstat (original.getFullPathName().toRawUTF8(), &originalInfo) != 0 && errno == ENOENT
            && std::rename (path.toRawUTF8(), original.getFullPathName().toRawUTF8()) == 0)
        {
            report.restored.add (original.getFullPathName());
            ::close (fd);
            return;
        }
    }

    if (S_ISDIR (info.st_mode) && item.getChildFile (stagingCommitMarker).existsAsFile())
        putEarlierFilesBack (item, report);

    if (item.deleteRecursively (false))
        report.removed.add (path);
    ::close (fd);
}

void cleanUpRecords (const juce::File& recordFolder, WorkLeftoverReport& report)
{
    if (! recordFolder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (recordFolder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (! isRecordFileName (file.getFileName()))
            continue;

        const int fd = tryLock (file);
        if (fd < 0)
        {
            ++report.stillOwned; // its instance still runs
            continue;
        }
        const auto read = readRecordedPaths (fd);
        for (const auto& path : read.paths)
            removeRecordedItem (juce::File (path), report);
        if (read.damage.isEmpty())
            file.deleteFile();
        else
        {
            // Kept for a look at it, under a name no clean-up reads again.
            juce::String error;
            if (const auto aside = setDamagedFileAside (file, error); aside != juce::File())
                report.unreadableRecords.add (file.getFullPathName() + " could not be read (" + read.damage + "): kept as "
                                              + aside.getFileName() + " beside it.");
            else
                report.unreadableRecords.add (file.getFullPathName() + " could not be read (" + read.damage
                                              + ") and could not be kept aside (" + error + ").");
        }
        ::close (fd);
    }
}

bool hasWorkFolderName (const juce::String& name, const juce::StringArray& prefixes)
{
    for (const auto& prefix : prefixes)
        if (prefix.isNotEmpty() && name.startsWith (prefix) && isUuidText (name.substring (prefix.length())))
            return true;
    return false;
}

void cleanUpTemporaryFolder (const juce::File& folder, const juce::StringArray& prefixes, WorkLeftoverReport& report)
{
    if (folder == juce::File() || prefixes.isEmpty())
        return;

    DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return;

    juce::StringArray names;
    while (const auto* entry = ::readdir (dir))
    {
        // The work folders' names are ASCII; other bytes are not decoded.
        const auto length = std::strlen (entry->d_name);
        if (! isUtf8TextWithoutNul (entry->d_name, length))
            continue;
        const auto name = juce::String::fromUTF8 (entry->d_name, (int) length);
        if (hasWorkFolderName (name, prefixes))
            names.add (name);
    }
    ::closedir (dir);

    for (const auto& name : names)
    {
        const auto item = folder.getChildFile (name);
        struct stat info {};
        // Only real folders of this user: the temporary folder is shared.
        if (::lstat (item.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode)
            || info.st_uid != ::geteuid())
            continue;

        const int fd = tryLock (item);
        if (fd < 0)
        {
            ++report.stillOwned;
            continue;
        }
        if (item.deleteRecursively (false))
            report.removed.add (item.getFullPathName());
        ::close (fd);
    }
}
} // namespace

juce::File makePartFileFor (const juce::File& destination)
{
    // A name near the file system's limit of 255 bytes is shortened: the part
    // file is found through its record, never by the name it came from.
    constexpr size_t room = 255 - 39;
    const auto name = destination.getFileName();
    int characters = 0;
    size_t bytes = 0;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (p.getAndAdvance());
        if (bytes > room)
            break;
        ++characters;
    }
    return destination.getSiblingFile ("." + name.substring (0, characters) + "." + newUuid() + ".part");
}

juce::File makeSetAsideFolderFor (const juce::File& destination)
{
    return destination.getSiblingFile ("." + destination.getFileName() + "." + newUuid() + ".old");
}

juce::File makeStagingFolderIn (const juce::File& folder)
{
    return folder.getChildFile (stagingPrefix + newUuid());
}

bool isWorkItemBesideUserFiles (const juce::String& fileName)
{
    if (fileName.startsWith (stagingPrefix))
        return isUuidText (fileName.substring ((int) std::strlen (stagingPrefix)));
    return isHiddenUuidName (fileName, ".part") || isHiddenUuidName (fileName, ".old");
}

bool beginWorkRecord (const juce::File& recordFolder)
{
    auto& record = workRecord();
    const std::scoped_lock lock (record.mutex);
    if (record.begun)
        return record.fd >= 0;
    record.begun = true;

    if (! recordFolder.createDirectory().wasOk())
        return false;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto uuid = newUuid();
        const auto fresh = recordFolder.getChildFile ("." + uuid + newRecordSuffix);
        const auto named = recordFolder.getChildFile (uuid + recordSuffix);
        const int fd = ::open (fresh.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        // Locked before it gets the name other instances look at; a clean-up
        // that removed the fresh file in between makes the rename fail.
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0
            && std::rename (fresh.getFullPathName().toRawUTF8(), named.getFullPathName().toRawUTF8()) == 0)
        {
            record.fd = fd;
            record.file = named;
            return true;
        }
        ::close (fd);
        fresh.deleteFile();
    }
    return false;
}

void endWorkRecord()
{
    auto& record = workRecord();
    const std::scoped_lock lock (record.mutex);
    if (record.fd < 0)
        return;
    record.file.deleteFile();
    ::close (record.fd);
    record.fd = -1;
}

void noteWorkItem (const juce::File& item)
{
    auto& record = workRecord();
    const std::scoped_lock lock (record.mutex);
    if (record.fd < 0)
        return;
    const std::string entry = item.getFullPathName().toStdString() + '\0';
    const auto written = ::write (record.fd, entry.data(), entry.size());
    juce::ignoreUnused (written); // a full disk fails the write that follows anyway
}

juce::File makeWorkFolder (const juce::File& parent, const juce::String& prefix, int* errorNumber)
{
    int lastError = EEXIST;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto folder = parent.getChildFile (prefix + newUuid());
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        {
            lastError = errno;
            if (lastError == EEXIST)
                continue;
            break;
        }
        // A clean-up that took the lock first removes the folder itself.
        if (heldLocks().hold (folder))
            return folder;
        lastError = EAGAIN;
    }
    if (errorNumber != nullptr)
        *errorNumber = lastError;
    return {};
}

void removeWorkFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return;
    if (folder.isDirectory() && ! folder.isSymbolicLink())
        folder.deleteRecursively (false);
    heldLocks().release (folder);
}

bool lockWorkItem (const juce::File& item)
{
    return heldLocks().hold (item);
}

void releaseWorkItem (const juce::File& item)
{
    heldLocks().release (item);
}

WorkLeftoverReport cleanUpWorkLeftovers (const WorkLeftoverPlaces& places)
{
    WorkLeftoverReport report;
    cleanUpRecords (places.recordFolder, report);
    cleanUpTemporaryFolder (places.temporaryFolder, places.workFolderPrefixes, report);
    return report;
}
