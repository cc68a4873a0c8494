#include "session/SessionFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

juce::File withSessionSuffix (const juce::File& file)
{
    if (file.getFileName().endsWithIgnoreCase (sessionFileSuffix))
        return file;
    return file.withFileExtension (sessionFileSuffix);
}

juce::File createSessionWorkFolder (const juce::File& parent, const juce::String& prefix)
{
    const auto folder = parent.getChildFile (prefix + juce::Uuid().toString());
    if (folder.exists() || folder.isSymbolicLink())
        folder.deleteRecursively (false);

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return {};
    return folder;
}

void deleteSessionWorkFolder (const juce::File& folder)
{
    const auto name = folder.getFileName();
    if (folder == juce::File() || ! folder.isDirectory() || folder.isSymbolicLink())
        return;
    if (! name.startsWith (sessionWriteFolderPrefix) && ! name.startsWith (sessionReadFolderPrefix))
        return;
    folder.deleteRecursively (false);
}

bool syncToDisk (const juce::File& fileOrFolder)
{
    const int fd = ::open (fileOrFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync (fd) == 0;
    ::close (fd);
    return ok;
}
