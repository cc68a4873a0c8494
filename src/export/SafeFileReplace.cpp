/*
 * Replaces a file by way of a temporary one that takes the destination's place only after a
 * complete write. replaceFileWithData goes through replaceFileWithStream, which, like
 * replaceFileWithCopy, leaves the final step and the clean-up to commit.
 */
#include "export/SafeFileReplace.h"

namespace
{
bool commit (juce::TemporaryFile& temporary, bool written)
{
    if (! written)
    {
        temporary.deleteTemporaryFile();
        return false;
    }
    if (temporary.overwriteTargetFileWithTemporary())
        return true;
    temporary.deleteTemporaryFile();
    return false;
}
} // namespace

bool replaceFileWithStream (const juce::File& destination, const std::function<bool (juce::OutputStream&)>& writer)
{
    if (destination == juce::File() || destination.isDirectory())
        return false;

    juce::TemporaryFile temporary (destination);
    bool written = false;
    {
        // The inner scope closes the stream before commit, as Windows may refuse to move a file
        // that is still open.
        juce::FileOutputStream stream (temporary.getFile());
        if (stream.openedOk())
        {
            written = writer (stream);
            stream.flush();
            // Checked after the flush, because buffered bytes may fail to reach the disk only
            // then.
            written = written && stream.getStatus().wasOk();
        }
    }
    return commit (temporary, written);
}

bool replaceFileWithData (const juce::File& destination, const void* data, size_t numBytes)
{
    return replaceFileWithStream (destination, [&] (juce::OutputStream& out)
    {
        // Zero bytes count as written, so the destination becomes an empty file.
        return numBytes == 0 || out.write (data, numBytes);
    });
}

bool replaceFileWithCopy (const juce::File& destination, const juce::File& source)
{
    if (! source.existsAsFile() || destination == juce::File() || destination.isDirectory())
        return false;
    // The file already has the wanted content, so nothing is copied.
    if (source == destination)
        return true;

    juce::TemporaryFile temporary (destination);
    return commit (temporary, source.copyFileTo (temporary.getFile()));
}
