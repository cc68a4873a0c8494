/*
 * Puts new content at a path by writing a part file and renaming it over the destination. The
 * public replace functions all end in replaceFileWithStreamThen and differ in the writer callback
 * and the optional last step they pass. It checks the destination, writes, finishes the stream,
 * runs the last step, renames and then syncs the folder. Only the rename touches the destination,
 * so a failed result from an earlier step leaves it alone.
 */
#include "platform/SafeFileReplace.h"

#include "platform/CheckedFileOutput.h"
#include "platform/WorkLeftovers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

bool syncFolderToDisk (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync (fd) == 0;
    ::close (fd);
    return ok;
}

int ordinaryFilePermissions()
{
    // Read, never set: setting the umask even for a moment would change the
    // files other threads make meanwhile.
    int mask = 022;
    // Without an Umask line, or when the file cannot be read, 022 stands and the result is 0644.
    // The value is octal: "0027" gives 0640.
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("Umask:"))
            mask = (int) std::strtol (line.substring (6).trim().toRawUTF8(), nullptr, 8) & 0777;
    return 0666 & ~mask;
}

juce::String whyNoFileCanGoTo (const juce::File& destination)
{
    if (destination == juce::File())
        return "No file was chosen.";
    if (destination.isDirectory())
        return "A folder named \"" + destination.getFileName() + "\" stands where the file was to go.";
    return {};
}

namespace
{
juce::Result replaceFileWithStreamThen (const juce::File& destination, const std::function<bool (juce::OutputStream&)>& writer,
                                        const std::function<juce::Result()>& beforeRename)
{
    if (const auto why = whyNoFileCanGoTo (destination); why.isNotEmpty())
        return juce::Result::fail (why);

    const auto folder = destination.getParentDirectory();
    const auto part = makePartFileFor (destination);
    // Noted before the file is created, so the part file never exists without having been noted.
    noteWorkItem (part);

    juce::Result status = juce::Result::ok();
    {
        // The inner block ends the stream's life before the part file is deleted or renamed.
        CheckedFileOutputStream out (part, CheckedFileOutputStream::Open::createNew);
        if (! out.openedOk())
            return out.getStatus(); // nothing was made
        const bool produced = writer (out);
        // finish() runs even when the writer returned false, and its error, such as a full disk,
        // takes precedence over the general message below.
        status = out.finish();
        if (status.wasOk() && ! produced)
            status = juce::Result::fail ("The data to write could not be read.");
    }
    if (status.wasOk() && beforeRename)
        status = beforeRename();
    if (status.failed())
    {
        part.deleteFile();
        return status;
    }

    // rename() replaces the earlier file in one step: it is whole until then.
    if (std::rename (part.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
    {
        // Saved at once, since deleting the part file may change errno before the message is
        // built.
        const int error = errno;
        part.deleteFile();
        return juce::Result::fail (describeWriteFailure (error, folder));
    }
    // The rename has already taken effect, so the outcome of this sync does not change the result.
    syncFolderToDisk (folder);
    return juce::Result::ok();
}
} // namespace

juce::Result replaceFileWithStream (const juce::File& destination, const std::function<bool (juce::OutputStream&)>& writer)
{
    return replaceFileWithStreamThen (destination, writer, {});
}

juce::Result replaceFileWithData (const juce::File& destination, const void* data, size_t numBytes,
                                  const std::function<juce::Result()>& beforeRename)
{
    return replaceFileWithStreamThen (destination, [&] (juce::OutputStream& out)
    {
        // Zero bytes count as success without a write, so the destination becomes an empty file
        // and data may be null.
        return numBytes == 0 || out.write (data, numBytes);
    }, beforeRename);
}

juce::Result replaceFileWithData (const juce::File& destination, const void* data, size_t numBytes)
{
    return replaceFileWithData (destination, data, numBytes, {});
}

juce::Result replaceFileWithCopy (const juce::File& destination, const juce::File& source)
{
    if (! source.existsAsFile())
        return juce::Result::fail ("The file \"" + source.getFullPathName() + "\" to copy is missing.");
    if (source == destination)
        return juce::Result::ok();

    juce::FileInputStream in (source);
    if (! in.openedOk())
        return juce::Result::fail ("The file \"" + source.getFullPathName() + "\" to copy cannot be read.");
    // Taken before copying: a source that shrinks or grows meanwhile gives a different count, the
    // writer returns false and the destination keeps its earlier content.
    const auto expected = in.getTotalLength();
    return replaceFileWithStream (destination, [&] (juce::OutputStream& out)
    {
        return out.writeFromInputStream (in, -1) == expected && in.isExhausted();
    });
}
