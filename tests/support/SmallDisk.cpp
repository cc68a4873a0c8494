/*
 * Mounts a tmpfs of a chosen size on a temporary folder, so that a full or read-only disk can be
 * produced on demand. Mounting needs privileges; when it fails, the reason is kept and the mounted
 * flag stays false, which turns remounting and unmounting off.
 */
#include "support/SmallDisk.h"

#include "support/TestEnvironment.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testing_support
{
SmallDisk::SmallDisk (const juce::String& name, juce::int64 bytes, bool readOnly)
    : mountPoint (makeTempFolder (name))
{
    // Kept as a member because setReadOnly() passes the same size and mode again.
    options = "size=" + juce::String (bytes) + ",mode=0755";
    if (::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", readOnly ? MS_RDONLY : 0,
                 options.toRawUTF8()) != 0)
    {
        reason = "mounting a small tmpfs is not allowed here (" + juce::String (std::strerror (errno))
               + "); the full-disk cases need root";
        return;
    }
    mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts even while a file on it is still open, where a plain unmount would fail
    // as busy.
    if (mounted)
        ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
}

bool SmallDisk::setReadOnly (bool readOnly)
{
    // A remount changes the flag in place and keeps the files. Turning read-only fails while a
    // file is open for writing.
    return mounted
           && ::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                       options.toRawUTF8()) == 0;
}

juce::int64 SmallDisk::bytesFree() const
{
    struct statvfs info {};
    if (::statvfs (mountPoint.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    // Widened before multiplying; 16 blocks of 4096 bytes give 65536.
    return (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
}

void SmallDisk::fill()
{
    // O_APPEND makes a repeated call extend the filler; overwriting its existing bytes would use
    // no new space.
    const int fd = ::open (mountPoint.getChildFile ("filler.bin").getFullPathName().toRawUTF8(),
                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char block[4096] = {};
    // Whole blocks first, then single bytes into the last partly used page.
    while (::write (fd, block, sizeof (block)) > 0) {}
    while (::write (fd, block, 1) > 0) {}
    ::close (fd);
}
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // Directory order is unspecified, so a case-sensitive sort makes lists comparable.
    names.sort (false);
    return names;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    // An unreadable file gives an empty block, just like an empty one.
    file.loadFileAsData (block);
    return block;
}
} // namespace testing_support
