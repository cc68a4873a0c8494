/*
 * Gathers output in a 64 KiB buffer, hands it to the POSIX file calls and keeps the number of the
 * first call that failed. Bytes travel from write() through flush() and writeOut() to the
 * descriptor, and large blocks skip the buffer. Once an error is recorded, writeOut() refuses
 * everything, so the kept number names the original cause and not a later effect. finish() has to
 * be called to learn the outcome, since the destructor has nobody to tell. The two free functions
 * turn an error number, or the present state of a folder, into a sentence.
 */
#include "platform/CheckedFileOutput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
constexpr size_t bufferBytes = 65536;

juce::String quoted (const juce::File& folder)
{
    return "\"" + folder.getFullPathName() + "\"";
}
// What "no such file or directory" meant when writing into folder.
juce::String whyNotThere (const juce::File& folder)
{
    // The folder is there, so the missing thing must have been the file itself.
    if (folder.isDirectory())
        return "A file went missing while it was being written.";
    // A file standing where a folder should be says more than "missing".
    for (auto f = folder; f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.existsAsFile())
            return quoted (f) + " is a file, not a folder.";
    return "The folder " + quoted (folder) + " does not exist.";
}
} // namespace

juce::String describeWriteFailure (int errorNumber, const juce::File& folder)
{
    switch (errorNumber)
    {
        case 0:            return {};
        case ENOSPC:       return "The disk is full.";
        case EDQUOT:       return "The disk quota is used up.";
        case ENOENT:
        case ENOTDIR:      return whyNotThere (folder);
        case EROFS:        return "The folder " + quoted (folder) + " is on a read-only disk.";
        case EACCES:
        case EPERM:        return "The folder " + quoted (folder) + " is read-only (no permission to write there).";
        case EFBIG:        return "The file is too large for the disk.";
        case ENAMETOOLONG: return "The file name is too long.";
        case EEXIST:       return "Something already stands where the file was to go.";
        case EIO:          return "The disk reported an input/output error.";
        default:           break;
    }
    return juce::String (std::strerror (errorNumber)) + ".";
}

juce::String diagnoseWriteFailure (const juce::File& folder)
{
    // The nearest folder that exists decides: a file in the way, a read-only
    // or full disk there, or simply a folder that is missing.
    auto existing = folder;
    // Climbs until something exists. With only /a present, /a/b/c goes to /a/b and then /a. The
    // root is its own parent, which ends the loop.
    while (! existing.isDirectory())
    {
        if (existing.existsAsFile())
            return quoted (existing) + " is a file, not a folder.";
        const auto parent = existing.getParentDirectory();
        if (parent == existing)
            break;
        existing = parent;
    }

    struct statvfs info {};
    const auto path = existing.getFullPathName().toRawUTF8();
    if (::statvfs (path, &info) == 0)
    {
        if ((info.f_flag & ST_RDONLY) != 0)
            return describeWriteFailure (EROFS, existing);
        // A few blocks are always taken by metadata: treat "almost nothing" as full.
        if (info.f_bavail * (juce::uint64) info.f_frsize < 64 * 1024)
            return describeWriteFailure (ENOSPC, existing);
    }
    // Making an entry in a folder takes both write and search permission, hence the two flags.
    if (::access (path, W_OK | X_OK) != 0)
        return describeWriteFailure (errno == EROFS ? EROFS : EACCES, existing);
    // Tested last, because a full or read-only disk higher up also explains why the folder could
    // not be made.
    if (existing != folder)
        return "The folder " + quoted (folder) + " does not exist.";
    return "The file could not be written.";
}

//==============================================================================
CheckedFileOutputStream::CheckedFileOutputStream (const juce::File& f, Open how, int permissions)
    : file (f), buffer (bufferBytes)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    // O_EXCL makes the existence test and the creation one step, so nothing can slip in between
    // them.
    flags |= how == Open::createNew ? (O_EXCL | O_NOFOLLOW) : O_TRUNC;
    fd = ::open (file.getFullPathName().toRawUTF8(), flags, permissions);
    if (fd < 0)
        fail (errno);
}

CheckedFileOutputStream::~CheckedFileOutputStream()
{
    // finish() sets fd to -1, so a finished stream is not closed twice.
    if (fd >= 0)
    {
        flush();
        ::close (fd);
    }
}

void CheckedFileOutputStream::fail (int errorNumber)
{
    // A zero errno is stored as EIO, because zero in firstError means that nothing has failed.
    if (firstError == 0)
        firstError = errorNumber != 0 ? errorNumber : EIO;
}

juce::Result CheckedFileOutputStream::getStatus() const
{
    if (firstError == 0)
        return juce::Result::ok();
    return juce::Result::fail (describeWriteFailure (firstError, file.getParentDirectory()));
}

bool CheckedFileOutputStream::writeOut (const char* data, size_t numBytes)
{
    if (fd < 0 || firstError != 0)
        return false;
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);
        // An interrupted call wrote nothing and is simply repeated. A short write is continued: if
        // 40000 of 65536 bytes were taken, the next turn offers the remaining 25536.
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            fail (errno);
            return false;
        }
        if (written == 0)
        {
            // A write that takes nothing and names no error: the disk took no more.
            fail (ENOSPC);
            return false;
        }
        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}

void CheckedFileOutputStream::flush()
{
    if (buffered == 0)
        return;
    writeOut (buffer.get(), buffered);
    // Emptied after a failure too; those bytes are dropped and firstError tells of the loss.
    buffered = 0;
}

bool CheckedFileOutputStream::write (const void* data, size_t numBytes)
{
    if (fd < 0 || firstError != 0)
        return false;

    // Counts bytes as they are accepted, so the position includes those still in the buffer.
    position += (juce::int64) numBytes;
    if (buffered + numBytes <= bufferBytes)
    {
        std::memcpy (buffer.get() + buffered, data, numBytes);
        buffered += numBytes;
        return true;
    }

    // The block does not fit: with 60000 bytes buffered, 6000 more would make 66000, over 65536.
    // The older bytes go out first to keep the order, then the 6000 start a fresh buffer.
    flush();
    if (numBytes >= bufferBytes)
        return writeOut (static_cast<const char*> (data), numBytes);

    std::memcpy (buffer.get(), data, numBytes);
    buffered = numBytes;
    return firstError == 0;
}

bool CheckedFileOutputStream::setPosition (juce::int64 newPosition)
{
    if (fd < 0 || firstError != 0)
        return false;
    // Buffered bytes belong at the old offset, so they must leave before the seek.
    flush();
    if (::lseek (fd, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
    {
        fail (errno);
        return false;
    }
    position = newPosition;
    return true;
}

juce::Result CheckedFileOutputStream::finish (Sync sync)
{
    if (fd >= 0)
    {
        flush();
        if (firstError == 0 && sync == Sync::toDisk && ::fsync (fd) != 0)
            fail (errno);
        if (::close (fd) != 0)
            fail (errno);
        fd = -1;
    }
    else
    {
        // Reached when the file never opened, where the error from open() is already kept and
        // stays, or on a second finish(), which therefore reports a failure.
        fail (EBADF);
    }
    return getStatus();
}
