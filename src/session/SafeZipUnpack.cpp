/*
 * Unpacks a zip in two passes: the first judges each entry by name, kind and declared size and
 * holds the sum against the limits and the free space, the second writes. Nothing is created until
 * the first pass has accepted the whole archive. The second pass still counts the real bytes,
 * because a declared size is only the archive's claim. The first failure ends the work with its
 * message, and what was written by then is left in place.
 */
#include "session/SafeZipUnpack.h"

#include "platform/CheckedFileOutput.h"

#include <cstring>

namespace
{
juce::String displayName (const juce::String& name)
{
    return name.isEmpty() ? juce::String ("(unnamed)") : name;
}

juce::Result copyEntry (juce::ZipFile& zip, int index, const juce::ZipFile::ZipEntry& entry, const juce::File& target)
{
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    if (in == nullptr)
        return juce::Result::fail ("Failed to open the zip file for reading");

    // An archive may list "audio/x.wav" without an entry for "audio/", so the parent is made here;
    // a folder that already exists counts as success.
    if (! target.getParentDirectory().createDirectory())
        return juce::Result::fail ("Failed to create target folder: " + target.getParentDirectory().getFullPathName());

    CheckedFileOutputStream out (target);
    if (! out.openedOk())
        return juce::Result::fail ("Failed to write to target file: " + target.getFullPathName() + ". "
                                   + out.getStatus().getErrorMessage());

    juce::HeapBlock<char> buffer (32768);
    juce::int64 written = 0;
    for (;;)
    {
        // Both the end of the data and a read error end the loop; an error that cuts the entry
        // short is caught by the size comparison after it.
        const auto got = in->read (buffer, 32768);
        if (got <= 0)
            break;
        // Counted before the write: an entry declared as 40000 bytes that yields 32768 and then
        // 10000 fails at 42768, with only the first block written.
        written += got;
        // The declared size already passed the limits; never write beyond it.
        if (written > entry.uncompressedSize)
            return juce::Result::fail ("Entry " + entry.filename + " is larger than it declares");
        if (! out.write (buffer, (size_t) got))
            return juce::Result::fail ("Failed to write to target file: " + target.getFullPathName());
    }

    // Without a sync: the unpacked copy lives only while the session is open.
    out.flush();
    // Buffered bytes may reach the disk only at the flush, so a full disk can show up here after
    // every write succeeded.
    if (const auto status = out.getStatus(); status.failed())
        return juce::Result::fail ("Failed to write to target file: " + target.getFullPathName() + ". " + status.getErrorMessage());
    if (written != entry.uncompressedSize)
        return juce::Result::fail ("Entry " + entry.filename + " is truncated");
    return juce::Result::ok();
}
} // namespace

bool isSafeRelativeEntryName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('/') || name.containsChar ('\\') || name.containsChar (':'))
        return false;

    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;

    // "audio/" splits into "audio" and an empty part, and dropping that last part lets a folder
    // entry pass. "audio//" still keeps one empty part and is refused.
    auto parts = juce::StringArray::fromTokens (name, "/", {});
    if (name.endsWithChar ('/'))
        parts.remove (parts.size() - 1);

    // Parts are compared whole, so "take..2.wav" passes while "a/../b" does not.
    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    return true;
}

juce::Result unpackZipSafely (juce::ZipFile& zip, const juce::File& targetFolder, const UnpackLimits& limits)
{
    const int count = zip.getNumEntries();
    if (count > limits.maximumEntries)
        return juce::Result::fail ("Archive holds " + juce::String (count) + " entries, more than the "
                                   + juce::String (limits.maximumEntries) + " allowed");

    // Check every entry before writing anything.
    juce::int64 declaredTotal = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            return juce::Result::fail ("Archive entry " + juce::String (i) + " cannot be read");

        // Names are raw bytes from the archive; juce::String walks past broken UTF-8.
        const auto& name = entry->filename;
        if (! juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), (int) std::strlen (name.toRawUTF8())))
            return juce::Result::fail ("Archive entry " + juce::String (i + 1) + " has a name that is not valid UTF-8");
        if (! isSafeRelativeEntryName (name) || ! targetFolder.getChildFile (name).isAChildOf (targetFolder))
            return juce::Result::fail ("Entry " + displayName (name) + " is outside the target directory");
        if (entry->isSymbolicLink)
            return juce::Result::fail ("Entry " + name + " is a symbolic link");
        // A negative size would lower the running total and make room for other entries beyond the
        // limit.
        if (entry->uncompressedSize < 0)
            return juce::Result::fail ("Entry " + name + " has an invalid size");

        declaredTotal += entry->uncompressedSize;
        if (declaredTotal > limits.maximumTotalBytes)
            return juce::Result::fail ("Archive unpacks to more than " + juce::File::descriptionOfSizeInBytes (limits.maximumTotalBytes));
    }

    // JUCE reports 0 when the free space cannot be determined; the check is then skipped and a
    // full disk appears as a write failure. With the default reserve of 256 MB, an archive of 1 GB
    // needs 1.25 GB free.
    const auto freeBytes = targetFolder.getBytesFreeOnVolume();
    if (freeBytes > 0 && declaredTotal + limits.freeSpaceReserve > freeBytes)
        return juce::Result::fail ("Not enough free disk space to unpack " + juce::File::descriptionOfSizeInBytes (declaredTotal));

    for (int i = 0; i < count; ++i)
    {
        // Dereferenced without a test because the first pass already refused an archive with a
        // null entry.
        const auto& entry = *zip.getEntry (i);
        const auto target = targetFolder.getChildFile (entry.filename);

        if (entry.filename.endsWithChar ('/'))
        {
            if (! target.createDirectory())
                return juce::Result::fail ("Failed to create target folder: " + target.getFullPathName());
            continue;
        }

        // An earlier directory entry may not turn a path into something else.
        if (target.isDirectory() || target.isSymbolicLink())
            return juce::Result::fail ("Failed to write to target file: " + target.getFullPathName());

        if (auto result = copyEntry (zip, i, entry, target); result.failed())
            return result;
    }
    return juce::Result::ok();
}
