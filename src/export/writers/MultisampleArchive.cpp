/*
 * Builds an uncompressed ZIP in two passes over the source files. prepareMultisampleArchive reads
 * each file once for its size and CRC, because both stand in the header ahead of the data, and
 * settles whether the result fits before a byte is written. writeMultisampleArchiveEntries then
 * emits header, name and data per entry, notes each header's offset in the same list, and finishes
 * with the central directory and end record built from it. The entries must therefore come from
 * the prepare step, with the same document passed to both.
 */
#include "export/writers/MultisampleArchive.h"

#include <array>
#include <limits>

namespace
{
// General purpose flag bit 11 tells ZIP readers that the entry name is UTF-8.
constexpr std::uint16_t utf8NameFlag = 0x0800;
constexpr std::uint16_t zipVersion = 10;
// Fixed record sizes without the names. The size total in prepareMultisampleArchive is right only
// while they match the fields written below: 4 signature bytes plus 26 from writeCommonFields make
// the 30 of a local header.
constexpr std::uint64_t localHeaderSize = 30;
constexpr std::uint64_t centralHeaderSize = 46;
constexpr std::uint64_t endRecordSize = 22;
constexpr size_t copyBlockSize = 1 << 20;

// Slicing-by-8 tables: the archive CRCs every WAV byte once.
struct CrcTables
{
    std::array<std::array<std::uint32_t, 256>, 8> t {};

    CrcTables()
    {
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            auto c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[0][i] = c;
        }
        // Row s extends row s - 1 by one zero byte, so t[s][i] is the effect of byte i with s more
        // bytes after it. Row 0 must be complete first, because each step looks up into it.
        for (size_t i = 0; i < 256; ++i)
            for (size_t s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const CrcTables& crcTables()
{
    // Built on the first call; the language guarantees a single initialisation even when several
    // threads arrive here together.
    static const CrcTables tables;
    return tables;
}

std::uint64_t nameBytes (const juce::String& name)
{
    return name.getNumBytesAsUTF8();
}

// writeShort and writeInt emit little-endian, the byte order ZIP requires. Values are cut to the
// field width, so limits have to be checked beforehand: 65536 would go out as 0.
bool writeU16 (juce::OutputStream& out, std::uint64_t v) { return out.writeShort (static_cast<short> (static_cast<std::uint16_t> (v))); }
bool writeU32 (juce::OutputStream& out, std::uint64_t v) { return out.writeInt (static_cast<int> (static_cast<std::uint32_t> (v))); }

// The fields local and central headers share, from "version needed" on to
// the extra field length.
bool writeCommonFields (juce::OutputStream& out, const MultisampleArchiveEntry& e, std::uint16_t time, std::uint16_t date)
{
    // The third field is method 0, stored, which is why the same size is written as both
    // compressed and uncompressed size.
    return writeU16 (out, zipVersion) && writeU16 (out, utf8NameFlag) && writeU16 (out, 0)
           && writeU16 (out, time) && writeU16 (out, date) && writeU32 (out, e.crc32)
           && writeU32 (out, e.size) && writeU32 (out, e.size)
           && writeU16 (out, nameBytes (e.entryName)) && writeU16 (out, 0);
}

bool writeName (juce::OutputStream& out, const juce::String& name)
{
    // The UTF-8 byte count leaves out the terminator and equals the name length in the header; a
    // character count would be too small for non-ASCII names.
    return out.write (name.toRawUTF8(), name.getNumBytesAsUTF8());
}

// Copies the file whole, checking it still holds the bytes the CRC pass read.
bool copyFile (juce::OutputStream& out, const MultisampleArchiveEntry& e, juce::HeapBlock<char>& buffer)
{
    juce::FileInputStream in (e.source);
    if (in.failedToOpen())
        return false;
    std::uint64_t copied = 0;
    std::uint32_t crc = 0;
    while (! in.isExhausted())
    {
        const auto read = in.read (buffer.get(), static_cast<int> (copyBlockSize));
        if (read < 0)
            return false;
        if (read == 0)
            break;
        crc = updateZipCrc32 (crc, buffer.get(), static_cast<size_t> (read));
        if (! out.write (buffer.get(), static_cast<size_t> (read)))
            return false;
        copied += static_cast<std::uint64_t> (read);
    }
    // A mismatch shows only after the bytes have gone out, so false leaves a partial archive in
    // the stream.
    return copied == e.size && crc == e.crc32 && in.getStatus().wasOk();
}

// Counts the size from the bytes read instead of asking the file system, so size and CRC describe
// the same pass. The buffer belongs to the caller and must hold copyBlockSize bytes.
std::optional<std::pair<std::uint64_t, std::uint32_t>> sizeAndCrc (const juce::File& file, juce::HeapBlock<char>& buffer)
{
    if (! file.existsAsFile())
        return std::nullopt;
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return std::nullopt;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    while (! in.isExhausted())
    {
        const auto read = in.read (buffer.get(), static_cast<int> (copyBlockSize));
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        crc = updateZipCrc32 (crc, buffer.get(), static_cast<size_t> (read));
        size += static_cast<std::uint64_t> (read);
    }
    // A read error can end the loop just as the end of the file does, so the stream status tells
    // them apart.
    if (! in.getStatus().wasOk() || size == 0)
        return std::nullopt;
    return std::make_pair (size, crc);
}
} // namespace

std::uint32_t updateZipCrc32 (std::uint32_t crc, const void* data, size_t numBytes) noexcept
{
    const auto& t = crcTables().t;
    // This inversion undoes the one at the previous return, which lets a CRC continue block by
    // block; a start value of 0 becomes the usual 0xFFFFFFFF.
    auto c = ~crc;
    auto p = static_cast<const unsigned char*> (data);
    while (numBytes >= 8)
    {
        // The word is put together byte by byte, so neither alignment nor host byte order matters.
        // Only the first four bytes mix with the running CRC; p[0] has seven bytes after it and so
        // uses t[7], while p[7] uses t[0].
        const std::uint32_t lo = c ^ (static_cast<std::uint32_t> (p[0]) | static_cast<std::uint32_t> (p[1]) << 8
                                      | static_cast<std::uint32_t> (p[2]) << 16 | static_cast<std::uint32_t> (p[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24]
            ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        numBytes -= 8;
    }
    while (numBytes-- > 0)
        c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

std::uint16_t dosTime (const juce::Time& localTime) noexcept
{
    // Hours fill bits 11 to 15, minutes 5 to 10 and halved seconds 0 to 4: 13:45:31 gives 26624 +
    // 1440 + 15 = 28079, and the odd second is lost.
    return static_cast<std::uint16_t> (localTime.getHours() * 2048 + localTime.getMinutes() * 32 + localTime.getSeconds() / 2);
}

std::uint16_t dosDate (const juce::Time& localTime) noexcept
{
    const int year = juce::jlimit (1980, 2107, localTime.getYear());
    // getMonth counts from 0 but DOS months from 1. Year 2024, month index 2 and day 5 give 44 *
    // 512 + 3 * 32 + 5 = 22629.
    return static_cast<std::uint16_t> ((year - 1980) * 512 + (localTime.getMonth() + 1) * 32 + localTime.getDayOfMonth());
}

bool multisampleArchiveFits (std::uint64_t entryCount, std::uint64_t archiveBytes) noexcept
{
    // No single size or offset can exceed the whole archive, so testing the total covers all the
    // 32-bit fields.
    return entryCount <= 0xFFFF && archiveBytes <= 0xFFFFFFFFull;
}

std::optional<std::vector<MultisampleArchiveEntry>> prepareMultisampleArchive (
    const juce::MemoryBlock& document, const juce::Array<juce::File>& files, const juce::StringArray& entryNames)
{
    // Files and names are paired by index, so lists of different length have no valid pairing.
    if (document.isEmpty() || files.size() != entryNames.size())
        return std::nullopt;

    std::vector<MultisampleArchiveEntry> entries;
    // The default-constructed file marks this entry as the one whose data comes from memory; the
    // writer tests for it.
    entries.push_back ({ "multisample.xml", {}, document.getSize(), updateZipCrc32 (0, document.getData(), document.getSize()), 0 });

    juce::HeapBlock<char> buffer (copyBlockSize);
    for (int i = 0; i < files.size(); ++i)
    {
        const auto checked = sizeAndCrc (files[i], buffer);
        if (! checked)
            return std::nullopt;
        entries.push_back ({ entryNames[i], files[i], checked->first, checked->second, 0 });
    }

    // Names count twice because they follow both the local and the central header. A 100-byte
    // document alone, with its 15-byte name, takes 22 + 30 + 46 + 30 + 100 = 228 bytes.
    std::uint64_t total = endRecordSize;
    for (const auto& e : entries)
    {
        if (nameBytes (e.entryName) == 0 || nameBytes (e.entryName) > 0xFFFF)
            return std::nullopt;
        total += localHeaderSize + centralHeaderSize + 2 * nameBytes (e.entryName) + e.size;
    }
    if (! multisampleArchiveFits (entries.size(), total))
        return std::nullopt;
    return entries;
}

bool writeMultisampleArchiveEntries (juce::OutputStream& out, std::vector<MultisampleArchiveEntry>& entries,
                                     const juce::MemoryBlock& document, const juce::Time& modificationTime)
{
    const auto time = dosTime (modificationTime);
    const auto date = dosDate (modificationTime);
    // Offsets are measured from here, so the archive may begin behind bytes already in the stream.
    const auto start = static_cast<std::uint64_t> (out.getPosition());
    auto position = [&] { return static_cast<std::uint64_t> (out.getPosition()) - start; };

    juce::HeapBlock<char> buffer (copyBlockSize);
    for (auto& e : entries)
    {
        // Must be taken before the header is written; the central directory points readers to this
        // position.
        e.localHeaderOffset = position();
        if (! (writeU32 (out, 0x04034B50) && writeCommonFields (out, e, time, date) && writeName (out, e.entryName)))
            return false;
        const bool data = e.source == juce::File() ? out.write (document.getData(), document.getSize())
                                                   : copyFile (out, e, buffer);
        if (! data)
            return false;
    }

    const auto directoryStart = position();
    for (const auto& e : entries)
    {
        // The four zero fields are comment length, disk number, internal attributes and external
        // attributes.
        if (! (writeU32 (out, 0x02014B50) && writeU16 (out, zipVersion) && writeCommonFields (out, e, time, date)
               && writeU16 (out, 0) && writeU16 (out, 0) && writeU16 (out, 0) && writeU32 (out, 0)
               && writeU32 (out, e.localHeaderOffset) && writeName (out, e.entryName)))
            return false;
    }
    // Taken before the end record is written, which must not count towards the directory size.
    const auto directorySize = position() - directoryStart;

    if (! (writeU32 (out, 0x06054B50) && writeU16 (out, 0) && writeU16 (out, 0) && writeU16 (out, entries.size())
           && writeU16 (out, entries.size()) && writeU32 (out, directorySize) && writeU32 (out, directoryStart)
           && writeU16 (out, 0)))
        return false;
    out.flush();
    return true;
}
