/*
 * Writes a ZIP archive whose entries are compressed in parallel but stored in the order they were
 * added. addFile and addEntry only queue entries; writeToStream lets InOrderWork run compress on
 * each, takes the results in turn and writes header, name and bytes. What the headers said is kept
 * in a Written record per entry, from which the central directory is written once all the data is
 * out. The worker threads only read the entries, so the list must not change during a write.
 */
#include "export/ParallelZipBuilder.h"

#include "export/InOrderWork.h"

#include <zlib.h>

// The record layout and the way entries are read and deflated follow
// juce::ZipFile::Builder step by step: a ZIP written here must equal the
// builder's byte for byte.
struct ParallelZipBuilder::Entry
{
    juce::File file;           // empty for data entries
    juce::MemoryBlock data;
    bool hasData = false;
    juce::String storedPath;
    juce::Time time;
    int compressionLevel = 0;
    bool symbolicLink = false;
};

namespace
{
// One entry's stored bytes and what its headers say about them.
struct Compressed
{
    bool ok = false;
    juce::MemoryBlock bytes;
    unsigned long checksum = 0;
    juce::int64 uncompressedSize = 0;
};

// The checksum and size describe the bytes read from the source, not those that reach the target,
// so they are the uncompressed values even when the target is a compressor. The CRC is carried
// from one buffer to the next, starting at 0.
bool copyWithChecksum (juce::InputStream& source, juce::OutputStream& target, Compressed& c)
{
    c.checksum = 0;
    c.uncompressedSize = 0;
    constexpr int bufferSize = 4096;
    juce::HeapBlock<unsigned char> buffer (bufferSize);
    while (! source.isExhausted())
    {
        const auto bytesRead = source.read (buffer, bufferSize);
        if (bytesRead < 0)
            return false;
        c.checksum = crc32 (c.checksum, buffer, static_cast<unsigned int> (bytesRead));
        target.write (buffer, static_cast<size_t> (bytesRead));
        c.uncompressedSize += bytesRead;
    }
    return true;
}

// A template because ParallelZipBuilder::Entry is a private type: a free function cannot name it
// but can deduce it from its argument.
template <typename Entry>
Compressed compress (const Entry& e)
{
    Compressed c;
    // The file size is only a first guess at the capacity; the stream grows when more is needed.
    juce::MemoryOutputStream out (static_cast<size_t> (e.file.getSize()));
    if (e.symbolicLink)
    {
        const auto target = e.file.getNativeLinkedTarget().replaceCharacter (juce::File::getSeparatorChar(), L'/');
        c.uncompressedSize = target.length();
        c.checksum = crc32 (0, reinterpret_cast<const Bytef*> (target.toRawUTF8()), static_cast<unsigned int> (c.uncompressedSize));
        out << target;
    }
    else
    {
        std::unique_ptr<juce::InputStream> source;
        // The stream reads e.data in place without a copy, so the entry must outlive it.
        if (e.hasData)
            source = std::make_unique<juce::MemoryInputStream> (e.data, false);
        else
            source = e.file.createInputStream();
        if (source == nullptr)
            return c;

        if (e.compressionLevel > 0)
        {
            // Raw deflate data without a zlib header, as ZIP method 8 expects. The compressor must
            // be destroyed before the bytes are taken from out, because its destructor flushes the
            // last of the data; this scope sees to that.
            juce::GZIPCompressorOutputStream compressor (out, e.compressionLevel, juce::GZIPCompressorOutputStream::windowBitsRaw);
            if (! copyWithChecksum (*source, compressor, c))
                return c;
        }
        else if (! copyWithChecksum (*source, out, c))
        {
            return c;
        }
    }
    c.bytes = out.getMemoryBlock();
    c.ok = true;
    return c;
}

void writeTimeAndDate (juce::OutputStream& target, juce::Time t)
{
    target.writeShort (static_cast<short> (t.getSeconds() + (t.getMinutes() << 5) + (t.getHours() << 11)));
    // Day in the low 5 bits, then month, then years since 1980. getMonth() counts from 0, hence
    // the + 1: 15 March 2024 gives 15 + (3 << 5) + (44 << 9) = 22639.
    target.writeShort (static_cast<short> (t.getDayOfMonth() + ((t.getMonth() + 1) << 5) + ((t.getYear() - 1980) << 9)));
}

// What the local header and the directory record of one entry share.
struct Written
{
    juce::int64 compressedSize = 0;
    juce::int64 uncompressedSize = 0;
    unsigned long checksum = 0;
    // Counted from the start of the archive, not of the stream.
    juce::int64 headerStart = 0;
};

// Writes the 26 bytes that both record kinds have in common. One function serves both, so the
// directory cannot disagree with the local header.
template <typename Entry>
void writeFlagsAndSizes (juce::OutputStream& target, const Entry& e, const Written& w)
{
    target.writeShort (10); // version needed
    target.writeShort (static_cast<short> (1 << 11)); // UTF-8 names
    // Must match what compress did: a link target is stored as plain text even when the entry has
    // a compression level.
    target.writeShort ((! e.symbolicLink && e.compressionLevel > 0) ? static_cast<short> (8) : static_cast<short> (0));
    writeTimeAndDate (target, e.time);
    target.writeInt (static_cast<int> (w.checksum));
    target.writeInt (static_cast<int> (static_cast<juce::uint32> (w.compressedSize)));
    target.writeInt (static_cast<int> (static_cast<juce::uint32> (w.uncompressedSize)));
    // sizeInBytes counts the terminating null, which is not written with the name: "kit/a.wav"
    // gives 10 - 1 = 9.
    target.writeShort (static_cast<short> (e.storedPath.toUTF8().sizeInBytes() - 1));
    target.writeShort (0); // extra field length
}
} // namespace

// Defined here, where Entry is complete, because destroying the unique_ptr elements needs the full
// type.
ParallelZipBuilder::ParallelZipBuilder() = default;
ParallelZipBuilder::~ParallelZipBuilder() = default;

void ParallelZipBuilder::addFile (const juce::File& file, int compressionLevel, const juce::String& storedPath)
{
    auto e = std::make_unique<Entry>();
    e->file = file;
    e->storedPath = storedPath.isEmpty() ? file.getFileName() : storedPath;
    e->time = file.getLastModificationTime();
    e->compressionLevel = compressionLevel;
    // Decided when the entry is added, whereas the link's target is read during the write.
    e->symbolicLink = file.exists() && file.isSymbolicLink();
    entries.push_back (std::move (e));
}

void ParallelZipBuilder::addEntry (juce::MemoryBlock data, int compressionLevel, const juce::String& storedPath, juce::Time time)
{
    auto e = std::make_unique<Entry>();
    e->data = std::move (data);
    e->hasData = true;
    e->storedPath = storedPath;
    e->time = time;
    e->compressionLevel = compressionLevel;
    entries.push_back (std::move (e));
}

bool ParallelZipBuilder::writeToStream (juce::OutputStream& target, int threadCount) const
{
    // The stream may already hold data, so the offsets in the archive are taken relative to this
    // position.
    const auto fileStart = target.getPosition();
    const int count = static_cast<int> (entries.size());
    const int threads = exportThreadCount (threadCount);
    std::vector<Written> written (entries.size());

    {
        // Two items beyond the thread count let workers go on while the caller writes: 4 threads
        // allow 6 items ahead. Leaving this scope early stops the work and waits for running
        // items, so no thread still uses the entries after a return.
        InOrderWork<Compressed> compressing (count, threads, threads + 2,
                                             [this] (int i) { return compress (*entries[static_cast<size_t> (i)]); });
        for (int i = 0; i < count; ++i)
        {
            // Blocks until entry i is ready. Its sizes and checksum are then known, so they can go
            // into the header in front of the data, with no need to seek back.
            const auto c = compressing.take (i);
            if (! c.ok)
                return false;
            const auto& e = *entries[static_cast<size_t> (i)];
            auto& w = written[static_cast<size_t> (i)];
            w.compressedSize = static_cast<juce::int64> (c.bytes.getSize());
            w.uncompressedSize = c.uncompressedSize;
            w.checksum = c.checksum;
            // Taken before the signature is written, since the directory must point at the
            // header's first byte.
            w.headerStart = target.getPosition() - fileStart;

            target.writeInt (0x04034b50);
            writeFlagsAndSizes (target, e, w);
            target << e.storedPath << c.bytes;
        }
    }

    const auto directoryStart = target.getPosition();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = *entries[i];
        target.writeInt (0x02014b50);
        target.writeShort (e.symbolicLink ? 0x0314 : 0x0014);
        writeFlagsAndSizes (target, e, written[i]);
        target.writeShort (0); // comment length
        target.writeShort (0); // start disk number
        target.writeShort (0); // internal attributes
        target.writeInt (static_cast<int> (e.symbolicLink ? 0xA1ED0000 : 0)); // external attributes
        target.writeInt (static_cast<int> (static_cast<juce::uint32> (written[i].headerStart)));
        target << e.storedPath;
    }
    const auto directoryEnd = target.getPosition();

    // The end record gives the count twice, for this disk and for the whole archive, which are
    // equal in a single-part ZIP. The directory's size and its offset from the archive start
    // follow.
    target.writeInt (0x06054b50);
    target.writeShort (0);
    target.writeShort (0);
    target.writeShort (static_cast<short> (count));
    target.writeShort (static_cast<short> (count));
    target.writeInt (static_cast<int> (directoryEnd - directoryStart));
    target.writeInt (static_cast<int> (directoryStart - fileStart));
    target.writeShort (0);
    return true;
}
