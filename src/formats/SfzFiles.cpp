/*
 * Turns a written path into a file on disk and reads text within limits. resolveSfzPath tries the
 * direct path first and lists folders through findChildIgnoringCase only for components that fail
 * an exact lookup. readRegularTextFile opens first and then judges the open descriptor, not the
 * path, so type, size and content belong to the same file.
 */
#include "formats/SfzFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace
{
// The entry of `folder` named `name` ignoring case; the first in directory order.
juce::File findChildIgnoringCase (const juce::File& folder, const juce::String& name)
{
    const auto exact = folder.getChildFile (name);
    if (exact.exists())
        return exact;
    if (! folder.isDirectory())
        return {};
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                           juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().equalsIgnoreCase (name))
            return entry.getFile();
    return {};
}
} // namespace

juce::File resolveSfzPath (const juce::File& folder, const juce::String& normalisedPath)
{
    juce::String path = normalisedPath;
    juce::File start = folder;
    if (path == "~" || path.startsWith ("~/"))
    {
        start = juce::File (juce::SystemStats::getEnvironmentVariable (
            "HOME", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));
        path = path.substring (1);
    }
    else if (path.startsWith ("/"))
    {
        start = juce::File ("/");
    }

    // Once "~" is cut off, "~/Samples" has become "/Samples"; the leading slash must go, or
    // getChildFile would take it for an absolute path.
    const auto asWritten = path.isEmpty() ? start : start.getChildFile (path.trimCharactersAtStart ("/"));
    if (asWritten.exists())
        return asWritten;

    // With folder "/lib", path "Samples/A.wav" and "samples/a.WAV" on disk, current moves to
    // "/lib/samples" and then to its "a.WAV". One component without a match ends the walk with the
    // path as written, which was not found above, so callers must check that the result exists.
    auto current = start;
    for (const auto& part : juce::StringArray::fromTokens (path, "/", ""))
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
        {
            current = current.getParentDirectory();
            continue;
        }
        const auto next = findChildIgnoringCase (current, part);
        if (next == juce::File())
            return asWritten;
        current = next;
    }
    return current;
}

TextReadResult readRegularTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    text = {};
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return TextReadResult::notRegular;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return isRegularFile (file) ? TextReadResult::unreadable : TextReadResult::notRegular;

    // Closes the descriptor on each return below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    struct stat info {};
    if (::fstat (fd, &info) != 0)
        return TextReadResult::unreadable;
    if (! S_ISREG (info.st_mode))
        return TextReadResult::notRegular;
    if ((juce::int64) info.st_size > maxBytes)
        return TextReadResult::tooLarge;

    std::vector<char> bytes;
    // Reserved only after the size check, so this request stays within maxBytes.
    bytes.reserve ((size_t) info.st_size);
    char chunk[65536];
    for (;;)
    {
        const auto got = ::read (fd, chunk, sizeof (chunk));
        if (got < 0)
            return TextReadResult::unreadable;
        if (got == 0)
            break;
        bytes.insert (bytes.end(), chunk, chunk + got);
        // The file may grow while it is read.
        if ((juce::int64) bytes.size() > maxBytes)
            return TextReadResult::tooLarge;
    }

    // The length is passed as an int, so maxBytes has to fit in one.
    text = juce::String::createStringFromData (bytes.data(), (int) bytes.size());
    return TextReadResult::ok;
}
