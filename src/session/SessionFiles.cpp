/*
 * Names session files, creates and removes their work folders through the helpers in
 * WorkLeftovers, and flushes paths to the disk.
 */
#include "session/SessionFiles.h"

#include "platform/WorkLeftovers.h"

#include <fcntl.h>
#include <unistd.h>

juce::File withSessionSuffix (const juce::File& file)
{
    if (file.getFileName().endsWithIgnoreCase (sessionFileSuffix))
        return file;
    return file.withFileExtension (sessionFileSuffix);
}

juce::File createSessionWorkFolder (const juce::File& parent, const juce::String& prefix, int* errorNumber)
{
    return makeWorkFolder (parent, prefix, errorNumber);
}

void deleteSessionWorkFolder (const juce::File& folder)
{
    const auto name = folder.getFileName();
    // isDirectory follows a symbolic link, so links are turned away separately: the folder behind
    // one may lie anywhere.
    if (folder == juce::File() || ! folder.isDirectory() || folder.isSymbolicLink())
        return;
    if (! name.startsWith (sessionWriteFolderPrefix) && ! name.startsWith (sessionReadFolderPrefix))
        return;
    removeWorkFolder (folder);
}

bool syncToDisk (const juce::File& fileOrFolder)
{
    // Read-only access is enough for fsync, and a folder cannot be opened for writing.
    const int fd = ::open (fileOrFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync (fd) == 0;
    ::close (fd);
    return ok;
}
