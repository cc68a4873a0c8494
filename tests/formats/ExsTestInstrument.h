/*
 * Tests fill plain Zone, Group and Sample values and pass them to Instrument, whose add overloads
 * turn each into a Chunk and append its bytes to one growing buffer. Offsets count from the
 * chunk's own first byte, so data byte n sits at 84 + n. A smaller dataSize therefore gives a
 * truncated record with no change to the add code. The finished bytes leave through block() for
 * readers in memory or through write() for a file.
 */
#pragma once

// EXS instruments built byte by byte for the reader, route and editor tests:
// 84-byte chunk headers ("TBOS" at +16) with zone, group and sample data laid
// out as the reader expects. Default data sizes are those Logic's own files
// use (zone 96, group 92, sample 592 bytes of data).

#include <juce_core/juce_core.h>

#include <vector>

namespace exs_test
{
// Values are written unchecked, so a test can build inverted ranges or indexes to absent samples.
// One-byte fields keep their low eight bits: root = -1 is stored as 255.
struct Zone
{
    juce::uint32 id = 0;
    int root = 60, keyLow = 0, keyHigh = 127;
    int velocityLow = 0, velocityHigh = 127;
    int options = 0; // bit 3: velocity range on
    juce::uint32 start = 0, end = 0;
    juce::int32 loopStart = 0, loopEnd = 0;
    int loopOptions = 0; // bit 0: loop on
    juce::uint32 group = 0;
    juce::uint32 sampleIndex = 0;
    juce::uint32 secondSampleIndex = 0;
    juce::uint32 sliceLength = 0;
    // With 96 bytes the chunk ends at byte 180, right after sampleIndex at 176. secondSampleIndex
    // at 188 needs a size of at least 108 and sliceLength at 204 at least 124, or they are
    // dropped.
    juce::uint32 dataSize = 96;
};

struct Group
{
    Group (juce::uint32 groupId, const juce::String& groupName, int low = 0, int high = 127, juce::uint32 size = 92)
        : id (groupId), name (groupName), velocityLow (low), velocityHigh (high), dataSize (size)
    {
    }

    juce::uint32 id = 0;
    juce::String name;
    int velocityLow = 0, velocityHigh = 127;
    juce::uint32 dataSize = 92;
};

struct Sample
{
    Sample (juce::uint32 sampleId, const juce::String& file, const juce::String& chunk = {}, juce::uint32 size = 592)
        : id (sampleId), fileName (file), chunkName (chunk), dataSize (size)
    {
    }

    juce::uint32 id = 0;
    juce::String fileName;
    juce::String chunkName;
    juce::uint32 dataSize = 592;
};

// One chunk: header and data, fields written only where they fit.
class Chunk
{
public:
    Chunk (int type, juce::uint32 dataSize, juce::uint32 id, const juce::String& name)
        : bytes (84 + (size_t) dataSize, 0)
    {
        bytes[0] = 1;
        bytes[1] = 1;
        bytes[3] = (juce::uint8) type;
        u32 (4, dataSize);
        u32 (8, id);
        text (16, "TBOS", 4);
        text (20, name, 64);
    }

    void u8 (size_t at, int v)
    {
        if (at < bytes.size())
            bytes[at] = (juce::uint8) v;
    }
    // Little-endian: 0x0102 is stored as 02 01 00 00. A field that crosses the chunk's end keeps
    // its low bytes.
    void u32 (size_t at, juce::uint32 v)
    {
        for (size_t i = 0; i < 4; ++i)
            u8 (at + i, (int) ((v >> (8 * i)) & 0xff));
    }
    // The width counts UTF-8 bytes, not characters. Shorter text is followed by the zeros the
    // constructor put there; text that fills the width has no terminator.
    void text (size_t at, const juce::String& s, size_t width)
    {
        const auto utf8 = s.toStdString();
        for (size_t i = 0; i < utf8.size() && i < width; ++i)
            u8 (at + i, (juce::uint8) utf8[i]);
    }

    std::vector<juce::uint8> bytes;
};

class Instrument
{
public:
    Instrument& add (const Zone& z)
    {
        Chunk c (1, z.dataSize, z.id, "Zone");
        c.u8 (84, z.options);
        c.u8 (85, z.root);
        c.u8 (90, z.keyLow);
        c.u8 (91, z.keyHigh);
        c.u8 (93, z.velocityLow);
        c.u8 (94, z.velocityHigh);
        c.u32 (96, z.start);
        c.u32 (100, z.end);
        c.u32 (104, (juce::uint32) z.loopStart);
        c.u32 (108, (juce::uint32) z.loopEnd);
        c.u8 (117, z.loopOptions);
        c.u32 (172, z.group);
        c.u32 (176, z.sampleIndex);
        c.u32 (188, z.secondSampleIndex);
        c.u32 (204, z.sliceLength);
        return append (c);
    }

    Instrument& add (const Group& g)
    {
        Chunk c (2, g.dataSize, g.id, g.name);
        c.u8 (89, g.velocityLow);
        c.u8 (90, g.velocityHigh);
        return append (c);
    }

    Instrument& add (const Sample& s)
    {
        Chunk c (3, s.dataSize, s.id, s.chunkName);
        // 420 + 256 is 676, exactly the end of a chunk with the default 592 bytes of data.
        c.text (420, s.fileName, 256);
        return append (c);
    }

    // Adds no entry to starts, so indexes into starts count appended chunks and skip raw bytes.
    Instrument& raw (std::initializer_list<int> values)
    {
        for (const int v : values)
            data.push_back ((juce::uint8) v);
        return *this;
    }

    Instrument& append (const Chunk& c)
    {
        // Taken before the insert, while the size still equals the new chunk's first offset.
        starts.push_back (data.size());
        data.insert (data.end(), c.bytes.begin(), c.bytes.end());
        return *this;
    }

    juce::MemoryBlock block() const { return { data.data(), data.size() }; }

    bool write (const juce::File& file) const
    {
        file.getParentDirectory().createDirectory();
        return file.replaceWithData (data.data(), data.size());
    }

    std::vector<juce::uint8> data;
    std::vector<size_t> starts; // each chunk's first byte
};
} // namespace exs_test
