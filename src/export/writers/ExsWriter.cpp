/*
 * Builds a binary EXS instrument from a region list in two stages. First resolveExsZones sorts the
 * regions, works out key and velocity ranges and turns usable regions into zones; then
 * writeExsInstrument writes chunks for the instrument, zones, groups, samples and parameters, in
 * that order. Chunks refer to each other by number: a zone names its sample by index and its group
 * by round robin position. The counts in the instrument chunk must therefore agree with the loops
 * that write the others.
 */
#include "export/writers/ExsWriter.h"

#include "export/writers/RegionAccess.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

namespace
{
using Region = const juce::DynamicObject*;

enum ChunkType
{
    instrumentChunk = 0,
    zoneChunk = 1,
    groupChunk = 2,
    sampleChunk = 3,
    parameterChunk = 4
};

int nonNegative (Region r, const char* key, int absent)
{
    return std::max (0, getRegionIntProperty (*r, key, absent));
}

// The fallback applies only to a missing value. One that is present but zero or negative becomes
// 1.
int atLeastOne (Region r, const char* key, int absent)
{
    return std::max (1, getRegionIntProperty (*r, key, absent));
}

struct NoteGroup
{
    int note = 0;
    std::vector<Region> regions;
};

// Only the last group is compared, so the input must already be sorted by pitch. Notes whose
// regions are all filtered out get no group, which means that no group is empty.
template <typename Filter>
std::vector<NoteGroup> groupRegionsByPitch (const std::vector<Region>& sorted, Filter&& filter)
{
    std::vector<NoteGroup> groups;
    for (auto* r : sorted)
    {
        if (! filter (r))
            continue;
        const int note = juce::jlimit (0, 127, getRegionIntProperty (*r, "pitch", 0));
        if (groups.empty() || groups.back().note != note)
            groups.push_back ({ note, {} });
        groups.back().regions.push_back (r);
    }
    return groups;
}

// Splits 0..127 into n ranges by integer division; n must be at least 1. Three layers give 0..41,
// 42..84 and 85..127. Above 128 layers a range could end before it starts, so the high end is
// raised to the low one.
std::pair<int, int> velocityLayer (int k, int n)
{
    const int low = juce::jlimit (0, 127, 128 * k / n);
    int high = k == n - 1 ? 127 : 128 * (k + 1) / n - 1;
    high = juce::jlimit (0, 127, std::max (high, low));
    return { low, high };
}

size_t maxCount (const std::vector<NoteGroup>& groups)
{
    size_t n = 0;
    for (const auto& g : groups)
        n = std::max (n, g.regions.size());
    return n;
}

void putU8 (juce::OutputStream& out, int v) { out.writeByte (static_cast<char> (v & 0xff)); }
// writeInt stores the low byte first, and negative numbers keep their two's complement bits.
void putU32 (juce::OutputStream& out, std::uint32_t v) { out.writeInt (static_cast<int> (v)); }
void putZeros (juce::OutputStream& out, int count) { out.writeRepeatedByte (0, static_cast<size_t> (count)); }

// Writes an 84-byte header, of which the name takes 64, followed by the payload. The size field
// counts the payload alone.
void writeExsChunk (juce::OutputStream& out, int type, const juce::String& name, const juce::MemoryBlock& payload,
                    int index, int flags)
{
    putU8 (out, 1);
    putU8 (out, 1);
    putU8 (out, 0);
    putU8 (out, type & 0x0f);
    putU32 (out, static_cast<std::uint32_t> (payload.getSize()));
    putU32 (out, static_cast<std::uint32_t> (index));
    out.writeShort (static_cast<short> (flags));
    out.writeShort (0);
    out.write ("TBOS", 4);
    writeExsFixedName (out, name, 64);
    out.write (payload.getData(), payload.getSize());
}

// The zone count appears twice. Each zone gets its own sample chunk, so the same number holds for
// both kinds. The payload is 40 bytes.
juce::MemoryBlock instrumentPayload (int zones, int groups)
{
    juce::MemoryOutputStream p;
    putU32 (p, 0);
    putU32 (p, static_cast<std::uint32_t> (zones));
    putU32 (p, static_cast<std::uint32_t> (groups));
    putU32 (p, static_cast<std::uint32_t> (zones));
    putU8 (p, 1);
    putZeros (p, 23);
    return p.getMemoryBlock();
}

// The payload is 96 bytes at fixed offsets, so a field added or removed must be balanced in the
// runs of zeros. It expects a zone from buildResolvedExsZone, whose frame count is at least 1.
juce::MemoryBlock zonePayload (const ResolvedExsZone& z, int index, bool roundRobinMode)
{
    int loopStart = 0, loopEnd = 0;
    if (z.loopEnabled)
    {
        // Pulls the loop inside the sample. With 1000 frames, a start of 1200 and an end of 1201
        // become 999 and 1000. An end at or before the start gives a loop of one frame.
        loopStart = std::min (z.loopStart, z.frameCount - 1);
        loopEnd = z.loopEndExclusive <= loopStart ? loopStart + 1 : std::min (z.loopEndExclusive, z.frameCount);
    }

    juce::MemoryOutputStream p;
    putU8 (p, 0x08 | (z.oneShot ? 0x01 : 0));
    putU8 (p, juce::jlimit (0, 127, z.rootNote));
    putZeros (p, 4);
    putU8 (p, juce::jlimit (0, 127, z.keyLow));
    putU8 (p, juce::jlimit (0, 127, z.keyHigh));
    putU8 (p, 0);
    putU8 (p, juce::jlimit (0, 127, z.velocityLow));
    putU8 (p, juce::jlimit (0, 127, z.velocityHigh));
    putU8 (p, 0);
    putU32 (p, 0);
    putU32 (p, static_cast<std::uint32_t> (z.frameCount));
    putU32 (p, static_cast<std::uint32_t> (loopStart));
    putU32 (p, static_cast<std::uint32_t> (loopEnd));
    putU32 (p, 0);
    putU8 (p, 0);
    putU8 (p, z.loopEnabled ? 1 : 0);
    putZeros (p, 54);
    // Round robin positions count from 1 and groups from 0, so position 3 goes to group 2. Without
    // round robin everything belongs to group 0.
    putU32 (p, static_cast<std::uint32_t> (roundRobinMode ? std::max (0, z.roundRobin - 1) : 0));
    // The zone's own index serves as its sample number, because the sample chunks are written in
    // the same order as the zones.
    putU32 (p, static_cast<std::uint32_t> (index));
    return p.getMemoryBlock();
}

// Fills a 92-byte block whose bytes are the same for each group, except for the link to the group
// before and two bytes that depend on round robin mode.
juce::MemoryBlock groupPayload (int k, bool roundRobinMode)
{
    std::array<juce::uint8, 92> p {};
    p[6] = 0x7f;
    p[32] = 0x80;
    p[34] = 0x02;
    p[35] = 0x80;
    p[38] = 0x50;
    p[39] = 0x8c;
    p[52] = roundRobinMode ? 0x04 : 0;
    p[55] = 0x04;
    // The conversion wraps, so the first group stores four 0xff bytes and the second four zeros.
    const auto link = static_cast<std::uint32_t> (k - 1); // -1 for the first group
    for (int b = 0; b < 4; ++b)
        p[static_cast<size_t> (80 + b)] = static_cast<juce::uint8> ((link >> (8 * b)) & 0xff);
    p[84] = roundRobinMode ? 0x02 : 0;
    p[87] = 0x7f;
    p[89] = 0x7f;
    p[91] = 0x01;
    return { p.data(), p.size() };
}

// The payload is 592 bytes: 36 bytes of fields and tag, 300 zeros and a name field of 256.
juce::MemoryBlock samplePayload (const ResolvedExsZone& z)
{
    juce::MemoryOutputStream p;
    putU32 (p, static_cast<std::uint32_t> (z.waveDataStart));
    putU32 (p, static_cast<std::uint32_t> (z.frameCount));
    putU32 (p, static_cast<std::uint32_t> (z.sampleRate));
    putU32 (p, static_cast<std::uint32_t> (z.bitDepth));
    putU32 (p, static_cast<std::uint32_t> (z.channels));
    putU32 (p, static_cast<std::uint32_t> (z.channels));
    putU32 (p, 0);
    p.write ("EVAW", 4);
    putU32 (p, static_cast<std::uint32_t> (z.wavBytes));
    putZeros (p, 300);
    writeExsFixedName (p, z.sampleName, 256);
    return p.getMemoryBlock();
}

// The constant parameter block every instrument carries.
juce::MemoryBlock parameterPayload()
{
    static const juce::uint8 ids[46] = { 7, 8, 3, 4, 5, 20, 73, 243, 30, 29, 75, 46, 90, 89, 60, 61, 62, 64, 63, 76, 77, 78, 79,
                                         80, 92, 82, 83, 84, 81, 85, 97, 165, 167, 166, 172, 173, 174, 175, 176, 177, 179, 180,
                                         181, 182, 183, 254 };
    // Pairs of slot and value; slots that are not listed stay zero. The highest slot is 45, just
    // below the two bytes set separately further down.
    static const std::pair<int, int> slotValues[] = { { 4, 99 }, { 8, 1000 }, { 10, 100 }, { 15, 98 }, { 18, 98 }, { 28, 127 },
                                                      { 31, 1 }, { 32, 98 }, { 33, -1 }, { 34, 64 }, { 35, 8 }, { 36, -14 },
                                                      { 37, -1 }, { 40, 6 }, { 41, -12 }, { 42, 1 }, { 44, 343 }, { 45, 1000 } };
    static const std::pair<int, int> records[51] = {
        { 378, 0 }, { 375, 1000 }, { 376, 0 }, { 377, 100 }, { 389, 3 }, { 390, 3 }, { 363, 2 }, { 500, 0 }, { 362, 2 },
        { 501, 0 }, { 353, 2 }, { 354, 0 }, { 355, 0 }, { 357, 0 }, { 358, 0 }, { 359, 0 }, { 502, 0 }, { 503, 2 },
        { 505, 0 }, { 506, 0 }, { 509, 0 }, { 511, 0 }, { 512, 0 }, { 515, 0 }, { 516, 2 }, { 518, 0 }, { 519, 0 },
        { 522, 0 }, { 524, 0 }, { 525, 0 }, { 528, 0 }, { 335, 0 }, { 334, 0 }, { 336, 0 }, { 337, 0 }, { 341, 0 },
        { 340, 0 }, { 342, 0 }, { 343, 0 }, { 344, 0 }, { 347, 0 }, { 349, 0 }, { 492, 0 }, { 491, 98 }, { 493, 0 },
        { 496, 0 }, { 498, 0 }, { 535, 1 }, { 282, 48 }, { 387, -10 }, { 388, 1 }
    };

    // Bytes that nothing below sets stay zero, including everything from 512 on, where the 51
    // records end.
    std::array<juce::uint8, 1108> p {};
    // Stores the low byte first. Slot 8 starts at byte 104 + 16 = 120, and its 1000 is written as
    // e8 03.
    auto put16 = [&p] (size_t at, int v)
    {
        p[at] = static_cast<juce::uint8> (v & 0xff);
        p[at + 1] = static_cast<juce::uint8> ((v >> 8) & 0xff);
    };
    p[0] = 100;
    for (size_t i = 0; i < 46; ++i)
        p[4 + i] = ids[i];
    for (const auto& [slot, value] : slotValues)
        put16 (104 + 2 * static_cast<size_t> (slot), value);
    // These two bytes go in high byte first, so put16 can't be used here: it would swap them.
    p[104 + 2 * 46] = 0x03;
    p[104 + 2 * 46 + 1] = 0xe8;
    for (size_t i = 0; i < 51; ++i)
    {
        put16 (308 + 4 * i, records[i].first);
        put16 (308 + 4 * i + 2, records[i].second);
    }
    return { p.data(), p.size() };
}
} // namespace

// Gives no zone for a null region, or for one without a sample name, a WAV size or a frame count.
// Later steps rely on this, as zonePayload subtracts 1 from the frame count.
std::optional<ResolvedExsZone> buildResolvedExsZone (const juce::DynamicObject* r, int rootNote, int keyLow, int keyHigh,
                                                     int velocityLow, int velocityHigh)
{
    if (r == nullptr)
        return std::nullopt;
    ResolvedExsZone z;
    z.sampleName = r->getProperty ("sample").toString();
    z.wavBytes = nonNegative (r, "exsWavBytes", 0);
    z.frameCount = nonNegative (r, "exsFrameCount", 0);
    if (z.sampleName.isEmpty() || z.wavBytes == 0 || z.frameCount == 0)
        return std::nullopt;

    const int dot = z.sampleName.lastIndexOfChar ('.');
    // Only the last extension is cut, so "C3.v1.wav" becomes "C3.v1". A name whose only dot comes
    // first is kept whole.
    z.zoneName = dot > 0 ? z.sampleName.substring (0, dot) : z.sampleName;
    z.rootNote = rootNote;
    z.keyLow = keyLow;
    z.keyHigh = keyHigh;
    z.velocityLow = velocityLow;
    z.velocityHigh = velocityHigh;
    z.loopEnabled = getRegionBoolProperty (*r, "loopEnabled");
    // Every zone is either looped or one-shot, never both.
    z.oneShot = ! z.loopEnabled;
    if (z.loopEnabled)
    {
        z.loopStart = nonNegative (r, "loopStart", 0);
        // Without a stored end the field keeps its initial value, and zonePayload settles the
        // final end.
        if (r->hasProperty ("loopEndExclusive"))
            z.loopEndExclusive = std::max (z.loopStart + 1, getRegionIntProperty (*r, "loopEndExclusive", 0));
    }
    const int dataStart = nonNegative (r, "exsWaveDataStart", 0);
    // A start that is missing, zero or negative is replaced by 44.
    z.waveDataStart = dataStart == 0 ? 44 : dataStart;
    z.sampleRate = atLeastOne (r, "exsSampleRate", 44100);
    z.bitDepth = atLeastOne (r, "exsBitDepth", 16);
    z.channels = atLeastOne (r, "exsChannels", 1);
    z.roundRobin = nonNegative (r, "rrIndex", 0);
    return z;
}

// Appends to the given vector without clearing it. The order of the zones matters, because their
// positions become the zone and sample numbers in the file.
void resolveExsZones (const juce::Array<juce::var>& regions, std::vector<ResolvedExsZone>& zones)
{
    // Sorting a copy leaves the caller's order alone. The copy also holds references to the region
    // objects, so the plain pointers in sorted stay valid to the end of the method.
    auto copy = regions;
    std::sort (copy.begin(), copy.end(), regionLessByPitchRoundRobinVelocity);
    std::vector<Region> sorted;
    for (const auto& element : copy)
        if (const auto* r = element.getDynamicObject())
            sorted.push_back (r);

    int rounds = 0;
    for (auto* r : sorted)
        rounds = std::max (rounds, getRegionIntProperty (*r, "rrIndex", 0));

    // Key ranges come from the notes of all rounds together, so a note covers the same keys in
    // each round, even where a neighbour is missing.
    const auto all = groupRegionsByPitch (sorted, [] (Region) { return true; });
    std::map<int, std::pair<int, int>> keys;
    for (size_t i = 0; i < all.size(); ++i)
    {
        const int note = all[i].note;
        // Neighbours meet halfway: for notes 60 and 64 the lower one ends at 62 and the upper one
        // starts at 63. The outermost notes reach down to 0 and up to 127.
        const int low = i == 0 ? 0 : (all[i - 1].note + note) / 2 + 1;
        const int high = i + 1 == all.size() ? 127 : (note + all[i + 1].note) / 2;
        keys[note] = { low, high };
    }

    auto add = [&] (const NoteGroup& g, size_t position, std::pair<int, int> velocities, int roundRobin)
    {
        const auto& [low, high] = keys[g.note];
        // A note with fewer regions than there are layers repeats its last region for the layers
        // above, so no velocity range is left without a sample there.
        auto z = buildResolvedExsZone (g.regions[std::min (position, g.regions.size() - 1)], g.note, low, high,
                                       velocities.first, velocities.second);
        if (! z)
            return;
        // The zero passed when there is no round robin keeps the region's own index.
        if (roundRobin > 0)
            z->roundRobin = roundRobin;
        zones.push_back (*z);
    };

    if (rounds < 2)
    {
        const auto n = maxCount (all);
        // Also covers an empty list, which adds no zones.
        if (n <= 1)
        {
            for (const auto& g : all)
                add (g, 0, { 0, 127 }, 0);
            return;
        }
        // Zones run layer by layer here, with all notes of the lowest layer first. The round robin
        // branch below goes note by note instead.
        for (size_t layer = 0; layer < n; ++layer)
            for (const auto& g : all)
                add (g, layer, velocityLayer (static_cast<int> (layer), static_cast<int> (n)), 0);
        return;
    }

    for (int pass = 1; pass <= rounds; ++pass)
    {
        // Passes count from 1, so once there are two or more rounds, a region whose index is 0 or
        // missing gives no zone, although it still shapes the key ranges.
        const auto groups = groupRegionsByPitch (sorted, [pass] (Region r) { return getRegionIntProperty (*r, "rrIndex", 0) == pass; });
        // Counted anew for each round, so two rounds may split the velocities into different
        // numbers of layers.
        const auto n = maxCount (groups);
        for (const auto& g : groups)
        {
            if (n <= 1)
                add (g, 0, { 0, 127 }, pass);
            else
                for (size_t layer = 0; layer < n; ++layer)
                    add (g, layer, velocityLayer (static_cast<int> (layer), static_cast<int> (n)), pass);
        }
    }
}

// Fills exactly width bytes and keeps at least one zero at the end: a 64-byte field holds up to 63
// characters. Each character outside printable ASCII takes one byte, as an underscore, so the
// limit counts characters and not UTF-8 bytes.
void writeExsFixedName (juce::OutputStream& out, const juce::String& text, int width)
{
    int written = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && written < width - 1; ++written)
    {
        const auto c = p.getAndAdvance();
        out.writeByte ((c >= 0x20 && c <= 0x7e) ? static_cast<char> (c) : '_');
    }
    putZeros (out, width - written);
}

// Makes the same replacements as writeExsFixedName but doesn't shorten the text, so a long name
// can differ from what ends up in the file.
juce::String exsStoredName (const juce::String& text)
{
    juce::String name;
    for (auto c : text)
        name << ((c >= 0x20 && c <= 0x7e) ? juce::String::charToString (c) : juce::String ("_"));
    return name;
}

juce::MemoryBlock writeExsInstrument (const juce::Array<juce::var>& regions, const juce::String& instrumentName)
{
    std::vector<ResolvedExsZone> zones;
    resolveExsZones (regions, zones);
    // An empty block tells the caller that no region was usable.
    if (zones.empty())
        return {};

    int maxRoundRobin = 0;
    for (const auto& z : zones)
        maxRoundRobin = std::max (maxRoundRobin, z.roundRobin);
    // The highest position decides, not the number of positions in use. With positions 1 and 3
    // alone, three groups are written, so that the group number 2 in the last zones exists.
    const int groups = std::max (1, maxRoundRobin);
    const bool roundRobinMode = groups >= 2;

    juce::MemoryOutputStream out;
    const auto name = instrumentName.trim();
    writeExsChunk (out, instrumentChunk, name.isEmpty() ? juce::String ("Instrument") : name, instrumentPayload ((int) zones.size(), groups), 0, 0);
    for (size_t i = 0; i < zones.size(); ++i)
        writeExsChunk (out, zoneChunk, zones[i].zoneName, zonePayload (zones[i], (int) i, roundRobinMode), (int) i, 0);
    for (int k = 0; k < groups; ++k)
        writeExsChunk (out, groupChunk, groups == 1 ? juce::String ("Group 1") : "RR " + juce::String (k + 1), groupPayload (k, roundRobinMode), k, 0);
    // Must loop over the zones in the same order as above, since each zone refers to its sample by
    // this index.
    for (size_t i = 0; i < zones.size(); ++i)
        writeExsChunk (out, sampleChunk, zones[i].sampleName, samplePayload (zones[i]), (int) i, 0);
    writeExsChunk (out, parameterChunk, {}, parameterPayload(), 0, 0x4000);
    return out.getMemoryBlock();
}
