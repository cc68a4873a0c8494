/*
 * Walks the raw bytes once to collect zones, groups and sample names, then joins them in a second
 * pass, because a zone may stand before the group or sample it refers to. readExsInstrument checks
 * the file and its size and hands the bytes to readExsInstrumentData, which does the parsing.
 * Chunk fields are read through ChunkView. The join has a fixed order: the sample name is resolved
 * first, since the key fallback reads it, and a valid group velocity range then replaces the
 * zone's own.
 */
#include "formats/ExsReader.h"

#include "formats/SfzFiles.h"
#include "formats/SfzReader.h"
#include "model/SampleNaming.h"

#include <map>
#include <optional>

namespace
{
constexpr size_t headerBytes = 84;

// One chunk's bytes: fields are read only inside it, so a short chunk never
// takes bytes of the next one.
struct ChunkView
{
    const juce::uint8* bytes = nullptr; // the chunk's first byte
    size_t size = 0;                    // header + data

    // An offset past the chunk's end reads as 0, the same as a stored 0, so callers test dataSize
    // where the difference matters.
    int byteAt (size_t offset) const { return offset < size ? bytes[offset] : 0; }

    juce::uint32 u32At (size_t offset) const
    {
        // All four bytes have to lie inside the chunk: with size 180 an offset of 176 is read,
        // while 177 gives 0. The bytes are joined low byte first, whatever the machine's own
        // order.
        if (offset + 4 > size)
            return 0;
        return (juce::uint32) bytes[offset] | (juce::uint32) bytes[offset + 1] << 8
             | (juce::uint32) bytes[offset + 2] << 16 | (juce::uint32) bytes[offset + 3] << 24;
    }

    // Latin-1 up to a zero byte, the field's width or the chunk's end; trimmed.
    juce::String textAt (size_t offset, size_t width) const
    {
        juce::String text;
        for (size_t i = offset; i < offset + width && i < size && bytes[i] != 0; ++i)
            text += (juce::juce_wchar) bytes[i];
        return text.trim();
    }
};

// Bytes of 128 to 255 become 127, so keys and velocities stay within the MIDI range; byteAt gives
// nothing below 0.
int clampedByte (int value) { return juce::jmin (value, 127); }

struct GroupInfo
{
    juce::String name;
    int velocityLow = 0, velocityHigh = 127;
    // False when the stored high lies below the low; the zone then keeps its own velocity range.
    bool rangeValid = false;
};

struct ReadZone
{
    ExsZone zone;
    juce::uint32 chunkId = 0, sampleIndex = 0, secondSampleIndex = 0;
};

// Reads up to bytes[19] without knowing the length, so the caller must have a whole header ahead;
// the scan's loop condition sees to that.
bool startsChunk (const juce::uint8* bytes)
{
    return bytes[0] == 0x01 && bytes[1] == 0x01 && bytes[2] == 0x00 && bytes[16] == 'T' && bytes[17] == 'B'
        && bytes[18] == 'O' && bytes[19] == 'S';
}

// The dataSize limits count from the end of the 84-byte header while the offsets count from its
// start: a limit of 108 means 192 bytes, just enough for the field at 188 to 191.
ReadZone readZone (const ChunkView& c, juce::uint32 chunkId, juce::uint32 dataSize)
{
    ReadZone r;
    r.chunkId = chunkId;
    auto& z = r.zone;

    z.rootNote = clampedByte (c.byteAt (85));
    z.keyLow = clampedByte (c.byteAt (90));
    z.keyHigh = clampedByte (c.byteAt (91));
    if (dataSize >= 128 && z.rootNote == 0 && z.keyLow == 0 && z.keyHigh == 0)
        z.rootNote = z.keyLow = z.keyHigh = clampedByte (c.byteAt (97));

    // Longer chunks leave the velocity at 0 to 127 with the range off until a group supplies one.
    if (dataSize < 132)
    {
        z.velocityLow = clampedByte (c.byteAt (93));
        z.velocityHigh = clampedByte (c.byteAt (94));
        z.velocityRangeOn = (c.byteAt (84) & 0x08) != 0;
    }

    z.fileSampleStart = c.u32At (96);
    z.fileSampleEnd = c.u32At (100);
    const auto loopStart = (juce::int32) c.u32At (104);
    const auto loopEnd = (juce::int32) c.u32At (108);
    z.fileLoopEnd = loopEnd;
    z.groupId = (int) c.u32At (172);
    r.sampleIndex = c.u32At (176);
    if (dataSize >= 108)
        r.secondSampleIndex = c.u32At (188);
    if (dataSize >= 124)
        z.sliceLength = c.u32At (204);

    // 64-bit sums, since start + slice can pass 2^32. With start 1000, end 5000 and slice 3000 the
    // zone ends at 4000; with no slice and an end not after the start, it ends at the start and is
    // empty.
    const juce::int64 start = z.fileSampleStart, end = z.fileSampleEnd, slice = z.sliceLength;
    z.sampleStart = start;
    if (slice != 0)
        z.sampleEnd = end > start ? juce::jmin (end, start + slice) : start + slice;
    else
        z.sampleEnd = end > start ? end : start;

    z.loopOn = (c.byteAt (117) & 0x01) != 0;
    // loopOn keeps the stored flag even when the points are unusable, so users of a zone must
    // check loopEnd > loopStart as well.
    if (z.loopOn && loopEnd > loopStart)
    {
        z.loopStart = loopStart;
        z.loopEnd = loopEnd;
    }
    return r;
}

// Tries positions in the sample list before chunk ids. With three names, a zone of id 0 and index
// 2 gets names[2], but id 1 with index 0 gets names[1]: an index of 0 yields to the name at the
// zone's own id. Chunk ids are looked up only when no position gives a name, and an empty result
// makes the caller drop the zone.
juce::String resolveSampleName (const ReadZone& r, const juce::StringArray& names,
                                const std::map<juce::uint32, juce::String>& namesById)
{
    const auto count = (juce::uint32) names.size();
    const auto usable = [&] (juce::uint32 i) { return i < count && names[(int) i].isNotEmpty(); };
    const auto z = r.chunkId, s = r.sampleIndex;

    juce::String name;
    if (z < count)
    {
        if (s != 0 && s != z && usable (s))
            name = names[(int) s];
        else if (names[(int) z].isNotEmpty())
            name = names[(int) z];
        else if (usable (s))
            name = names[(int) s];
    }
    else if (usable (s))
        name = names[(int) s];
    else if (usable (r.secondSampleIndex))
        name = names[(int) r.secondSampleIndex];

    if (name.isEmpty() && usable (s))
        name = names[(int) s];

    for (const auto id : { z, s })
    {
        if (name.isNotEmpty())
            break;
        if (const auto it = namesById.find (id); it != namesById.end())
            name = it->second;
    }
    return name;
}

// Three zeros count as keys not set; one nonzero value leaves the zone alone. The stereo side
// marker is removed before the name is parsed for a note. A name without a note changes nothing,
// and a found note makes the zone a single key.
void takeRootFromName (ExsZone& z)
{
    if (z.rootNote != 0 || z.keyLow != 0 || z.keyHigh != 0)
        return;
    auto base = fileNameWithoutLastExtension (normalizeSfzPath (z.sampleName).fromLastOccurrenceOf ("/", false, false));
    const int side = detectStereoSideFromName (base.toLowerCase());
    if (side >= 0)
        base = stripStereoSideFromName (base, side);
    if (const auto note = parseNoteFromSampleName (base, true))
        z.rootNote = z.keyLow = z.keyHigh = juce::jlimit (0, 127, *note);
}
} // namespace

std::vector<ExsZone> readExsInstrumentData (const juce::MemoryBlock& data, const juce::String& fileName,
                                            juce::String& error)
{
    error.clear();
    const auto size = data.getSize();
    if (size < 128)
    {
        error = "EXS file unreadable or empty: " + fileName;
        return {};
    }

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    std::vector<ReadZone> zones;
    std::map<juce::uint32, GroupInfo> groups;
    juce::StringArray sampleNames;
    std::map<juce::uint32, juce::String> sampleNamesById;

    // 64-bit positions: a data size near 2^32 ends the scan instead of wrapping.
    juce::uint64 at = 0;
    while (at + headerBytes <= size)
    {
        // Bytes outside a chunk are skipped one at a time, while a recognised chunk is jumped over
        // whole, so a signature inside its data is not taken for a new chunk.
        if (! startsChunk (bytes + at))
        {
            ++at;
            continue;
        }
        const ChunkView header { bytes + at, headerBytes };
        const auto dataSize = header.u32At (4);
        const auto end = at + headerBytes + (juce::uint64) dataSize;
        if (end > size)
            break;

        const ChunkView chunk { bytes + at, (size_t) (end - at) };
        const auto id = chunk.u32At (8);
        const auto name = chunk.textAt (20, 64);
        switch (chunk.byteAt (3) & 0x0f)
        {
            case 1:
                if (dataSize >= 96)
                    zones.push_back (readZone (chunk, id, dataSize));
                break;
            case 2:
                if (dataSize >= 7)
                {
                    GroupInfo g;
                    g.name = name;
                    g.velocityLow = clampedByte (chunk.byteAt (89));
                    g.velocityHigh = clampedByte (chunk.byteAt (90));
                    g.rangeValid = chunk.byteAt (90) >= g.velocityLow;
                    groups[id] = g;
                }
                break;
            case 3:
            {
                // The file-name field ends with the chunk's 592 data bytes; a
                // shorter chunk holds only part of it, so its name counts.
                auto sampleName = dataSize >= 592 ? chunk.textAt (420, 256) : juce::String();
                if (sampleName.isEmpty())
                    sampleName = name;
                // An empty name is added too, as zones refer to samples by position and a gap
                // would shift the later ones.
                sampleNames.add (sampleName);
                if (sampleName.isNotEmpty())
                    sampleNamesById[id] = sampleName;
                break;
            }
            default:
                break;
        }
        at = end;
    }

    std::vector<ExsZone> result;
    for (auto& r : zones)
    {
        auto z = r.zone;
        z.sampleName = resolveSampleName (r, sampleNames, sampleNamesById);
        if (z.sampleName.isEmpty())
            continue;
        takeRootFromName (z);
        if (const auto g = groups.find ((juce::uint32) z.groupId); g != groups.end())
        {
            z.groupName = g->second.name;
            if (g->second.rangeValid)
            {
                z.velocityLow = g->second.velocityLow;
                z.velocityHigh = g->second.velocityHigh;
                z.velocityRangeOn = true;
            }
        }
        result.push_back (std::move (z));
    }

    if (result.empty())
        error = "No usable zones found in EXS file: " + fileName;
    return result;
}

std::vector<ExsZone> readExsInstrument (const juce::File& file, juce::String& error)
{
    error.clear();
    if (! file.exists() || file.isDirectory())
    {
        error = "EXS file not found: " + file.getFullPathName();
        return {};
    }

    const auto unreadable = "EXS file unreadable or empty: " + file.getFileName();
    const auto size = file.getSize();
    juce::MemoryBlock data;
    if (! isRegularFile (file) || size < 128 || size > maxExsFileBytes)
    {
        error = unreadable;
        return {};
    }
    juce::FileInputStream in (file);
    // Fewer bytes than measured, as when the file shrinks after the size check, count as a failed
    // read.
    if (! in.openedOk() || in.readIntoMemoryBlock (data, (ssize_t) size) != (size_t) size)
    {
        error = unreadable;
        return {};
    }
    return readExsInstrumentData (data, file.getFileName(), error);
}
