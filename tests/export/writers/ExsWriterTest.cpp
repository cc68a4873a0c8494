#include "export/writers/ExsWriter.h"

#include "RegionFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
juce::var exsRegion (const juce::String& sample, int pitch, int velocity, juce::var rr = {}, bool loop = false)
{
    auto r = region ({ { "sample", sample }, { "pitch", pitch }, { "velocity", velocity }, { "loopEnabled", loop },
                       { "exsWavBytes", 1000 }, { "exsFrameCount", 400 }, { "exsSampleRate", 48000 },
                       { "exsBitDepth", 24 }, { "exsChannels", 2 } });
    if (! rr.isVoid())
        r.getDynamicObject()->setProperty ("rrIndex", rr);
    return r;
}

struct Chunk
{
    int type = -1;
    std::uint32_t index = 0;
    int flags = 0;
    juce::String name;
    juce::MemoryBlock payload;

    int byte (size_t at) const { return static_cast<const juce::uint8*> (payload.getData())[at]; }
    std::uint32_t u32 (size_t at) const
    {
        return static_cast<std::uint32_t> (byte (at)) | static_cast<std::uint32_t> (byte (at + 1)) << 8
               | static_cast<std::uint32_t> (byte (at + 2)) << 16 | static_cast<std::uint32_t> (byte (at + 3)) << 24;
    }
    juce::String text (size_t at, size_t width) const
    {
        return juce::String (static_cast<const char*> (payload.getData()) + at, strnlen (static_cast<const char*> (payload.getData()) + at, width));
    }
};

// Splits a file into its chunks; fails the test on a broken header.
std::vector<Chunk> chunksOf (const juce::MemoryBlock& file)
{
    std::vector<Chunk> chunks;
    const auto* bytes = static_cast<const juce::uint8*> (file.getData());
    size_t at = 0;
    while (at + 84 <= file.getSize())
    {
        const auto* h = bytes + at;
        EXPECT_EQ (h[0], 1);
        EXPECT_EQ (h[1], 1);
        EXPECT_EQ (juce::String (reinterpret_cast<const char*> (h + 16), 4), "TBOS");
        Chunk c;
        c.type = h[3];
        const auto size = static_cast<size_t> (h[4] | h[5] << 8 | h[6] << 16 | h[7] << 24);
        c.index = static_cast<std::uint32_t> (h[8] | h[9] << 8 | h[10] << 16 | h[11] << 24);
        c.flags = h[12] | h[13] << 8;
        c.name = juce::String (reinterpret_cast<const char*> (h + 20), strnlen (reinterpret_cast<const char*> (h + 20), 64));
        EXPECT_EQ (h[20 + 63], 0);
        c.payload = juce::MemoryBlock (h + 84, size);
        chunks.push_back (std::move (c));
        at += 84 + size;
    }
    EXPECT_EQ (at, file.getSize());
    return chunks;
}

std::vector<Chunk> ofType (const std::vector<Chunk>& chunks, int type)
{
    std::vector<Chunk> out;
    for (const auto& c : chunks)
        if (c.type == type)
            out.push_back (c);
    return out;
}

// Zones as "sample key lo-hi vel lo-hi group", in file order.
juce::StringArray zoneLines (const juce::MemoryBlock& file)
{
    const auto chunks = chunksOf (file);
    const auto samples = ofType (chunks, 3);
    juce::StringArray lines;
    for (const auto& z : ofType (chunks, 1))
        lines.add (samples[z.u32 (92)].text (336, 256) + " " + juce::String (z.byte (6)) + "-" + juce::String (z.byte (7)) + " "
                   + juce::String (z.byte (9)) + "-" + juce::String (z.byte (10)) + " g" + juce::String (z.u32 (88)));
    return lines;
}
} // namespace

TEST (ExsWriter, OneZoneGivesTheFixedLayout)
{
    const auto file = writeExsInstrument ({ exsRegion ("Piano C4.wav", 60, 100) }, "  ");
    ASSERT_EQ (file.getSize(), 2348u);

    const auto chunks = chunksOf (file);
    ASSERT_EQ (chunks.size(), 5u);
    const int types[] = { 0, 1, 2, 3, 4 };
    const size_t sizes[] = { 40, 96, 92, 592, 1108 };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (chunks[i].type, types[i]);
        EXPECT_EQ (chunks[i].payload.getSize(), sizes[i]);
        EXPECT_EQ (chunks[i].index, 0u);
        EXPECT_EQ (chunks[i].flags, i == 4 ? 0x4000 : 0);
    }

    const auto& instrument = chunks[0];
    EXPECT_EQ (instrument.name, "Instrument");
    EXPECT_EQ (instrument.u32 (4), 1u);
    EXPECT_EQ (instrument.u32 (8), 1u);
    EXPECT_EQ (instrument.u32 (12), 1u);
    EXPECT_EQ (instrument.byte (16), 1);

    const auto& zone = chunks[1];
    EXPECT_EQ (zone.name, "Piano C4");
    EXPECT_EQ (zone.byte (0), 0x09);
    EXPECT_EQ (zone.byte (1), 60);
    EXPECT_EQ (zone.byte (6), 0);
    EXPECT_EQ (zone.byte (7), 127);
    EXPECT_EQ (zone.byte (9), 0);
    EXPECT_EQ (zone.byte (10), 127);
    EXPECT_EQ (zone.u32 (16), 400u);
    EXPECT_EQ (zone.u32 (20), 0u);
    EXPECT_EQ (zone.u32 (24), 0u);
    EXPECT_EQ (zone.byte (33), 0);

    const auto& group = chunks[2];
    EXPECT_EQ (group.name, "Group 1");
    EXPECT_EQ (group.u32 (80), 0xffffffffu);
    const std::pair<size_t, int> groupBytes[] = { { 6, 0x7f }, { 32, 0x80 }, { 34, 2 }, { 35, 0x80 }, { 38, 0x50 }, { 39, 0x8c },
                                                  { 52, 0 }, { 55, 4 }, { 84, 0 }, { 87, 0x7f }, { 89, 0x7f }, { 91, 1 } };
    for (const auto& [at, value] : groupBytes)
        EXPECT_EQ (group.byte (at), value) << at;

    const auto& sample = chunks[3];
    EXPECT_EQ (sample.name, "Piano C4.wav");
    const std::pair<size_t, std::uint32_t> sampleFields[] = { { 0, 44 }, { 4, 400 }, { 8, 48000 }, { 12, 24 }, { 16, 2 }, { 20, 2 }, { 24, 0 }, { 32, 1000 } };
    for (const auto& [at, value] : sampleFields)
        EXPECT_EQ (sample.u32 (at), value) << at;
    EXPECT_EQ (sample.text (28, 4), "EVAW");
    EXPECT_EQ (sample.text (336, 256), "Piano C4.wav");

    const auto& parameters = chunks[4];
    EXPECT_EQ (parameters.name, "");
    EXPECT_EQ (parameters.u32 (0), 100u);
    EXPECT_EQ (parameters.byte (4), 7);
    EXPECT_EQ (parameters.byte (4 + 45), 254);
    EXPECT_EQ (parameters.byte (4 + 46), 0);
    EXPECT_EQ (parameters.byte (104 + 2 * 44) | parameters.byte (104 + 2 * 44 + 1) << 8, 343);
    EXPECT_EQ (parameters.byte (104 + 2 * 36) | parameters.byte (104 + 2 * 36 + 1) << 8, 0xfff2); // -14
    EXPECT_EQ (parameters.byte (104 + 92), 0x03);
    EXPECT_EQ (parameters.byte (104 + 93), 0xe8);
    EXPECT_EQ (parameters.u32 (308), 378u);                          // 378 = 0
    EXPECT_EQ (parameters.u32 (308 + 4 * 49), 387u | 0xfff6u << 16); // 387 = -10
    EXPECT_EQ (parameters.u32 (308 + 4 * 50), 388u | 1u << 16);
    EXPECT_EQ (parameters.u32 (308 + 4 * 51), 0u);
}

TEST (ExsWriter, ZoneLayouts)
{
    const struct { const char* what; juce::Array<juce::var> list; const char* zones; } cases[] = {
        { "two notes", { exsRegion ("b", 64, 100), exsRegion ("a", 60, 100) }, "a 0-62 0-127 g0|b 63-127 0-127 g0" },
        { "three notes", { exsRegion ("a", 48, 1), exsRegion ("b", 60, 1), exsRegion ("c", 72, 1) },
          "a 0-54 0-127 g0|b 55-66 0-127 g0|c 67-127 0-127 g0" },
        { "layer by layer, the single record repeated",
          { exsRegion ("hi", 60, 127), exsRegion ("lo", 60, 20), exsRegion ("mid", 60, 64), exsRegion ("one", 64, 90) },
          "lo 0-62 0-41 g0|one 63-127 0-41 g0|mid 0-62 42-84 g0|one 63-127 42-84 g0|hi 0-62 85-127 g0|one 63-127 85-127 g0" },
        { "round robins, one without rrIndex",
          { exsRegion ("r3", 60, 100, 3), exsRegion ("r1", 60, 100, 1), exsRegion ("r2", 60, 100, 2), exsRegion ("none", 60, 100) },
          "r1 0-127 0-127 g0|r2 0-127 0-127 g1|r3 0-127 0-127 g2" },
        { "round robins with layers, note by note in a pass",
          { exsRegion ("a1", 60, 20, 1), exsRegion ("a2", 60, 120, 1), exsRegion ("b1", 64, 90, 1), exsRegion ("c", 60, 90, 2) },
          "a1 0-62 0-63 g0|a2 0-62 64-127 g0|b1 63-127 0-63 g0|b1 63-127 64-127 g0|c 0-62 0-127 g1" },
        { "largest rrIndex 1", { exsRegion ("a", 60, 100, 1), exsRegion ("b", 64, 100, 1) }, "a 0-62 0-127 g0|b 63-127 0-127 g0" },
        // The record without a WAV size gives no zone but still holds its note's keys.
        { "records without size or frames", { region ({ { "sample", "x" }, { "exsFrameCount", 10 } }), exsRegion ("a", 60, 1) },
          "a 31-127 0-127 g0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zoneLines (writeExsInstrument (c.list, "i")).joinIntoString ("|"), c.zones) << c.what;

    const auto rr = chunksOf (writeExsInstrument (cases[3].list, "i"));
    const auto groups = ofType (rr, 2);
    ASSERT_EQ (groups.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (groups[(size_t) k].name, "RR " + juce::String (k + 1));
        EXPECT_EQ (static_cast<std::int32_t> (groups[(size_t) k].u32 (80)), k - 1);
        EXPECT_EQ (groups[(size_t) k].byte (52), 4);
        EXPECT_EQ (groups[(size_t) k].byte (84), 2);
    }
    EXPECT_EQ (ofType (rr, 0)[0].u32 (8), 3u);

    EXPECT_TRUE (writeExsInstrument ({}, "i").isEmpty());
    EXPECT_TRUE (writeExsInstrument ({ region ({ { "sample", "x" }, { "exsWavBytes", 10 } }), juce::var (2) }, "i").isEmpty());
}

TEST (ExsWriter, LoopsAndNames)
{
    auto zoneOf = [] (juce::var r) { return ofType (chunksOf (writeExsInstrument ({ r }, "i")), 1).at (0); };
    auto looped = [] (int start, juce::var end)
    {
        auto r = exsRegion ("s.wav", 60, 100, {}, true);
        r.getDynamicObject()->setProperty ("loopStart", start);
        if (! end.isVoid())
            r.getDynamicObject()->setProperty ("loopEndExclusive", end);
        return r;
    };
    const struct { const char* what; juce::var region; std::uint32_t start, end; int flags, loopByte; } cases[] = {
        { "inside", looped (100, 300), 100, 300, 0x08, 1 },
        { "start beyond the frames", looped (500, 900), 399, 400, 0x08, 1 },
        { "end past the frames", looped (100, 900), 100, 400, 0x08, 1 },
        { "no end", looped (100, {}), 100, 101, 0x08, 1 },
        { "off", exsRegion ("s.wav", 60, 100), 0, 0, 0x09, 0 },
    };
    for (const auto& c : cases)
    {
        const auto z = zoneOf (c.region);
        EXPECT_EQ (z.u32 (20), c.start) << c.what;
        EXPECT_EQ (z.u32 (24), c.end) << c.what;
        EXPECT_EQ (z.byte (0), c.flags) << c.what;
        EXPECT_EQ (z.byte (33), c.loopByte) << c.what;
    }

    const auto longName = juce::String::repeatedString ("n", 66) + ".wav";
    const auto chunks = chunksOf (writeExsInstrument ({ exsRegion (longName, 60, 1) }, juce::String::repeatedString ("i", 80)));
    EXPECT_EQ (chunks[0].name, juce::String::repeatedString ("i", 63));
    EXPECT_EQ (chunks[1].name, juce::String::repeatedString ("n", 63));
    EXPECT_EQ (chunks[3].name, longName.substring (0, 63));
    EXPECT_EQ (chunks[3].text (336, 256), longName);

    const juce::String accented = juce::CharPointer_UTF8 ("Fl\xc3\xbbte \xe2\x99\xaf.wav");
    const auto stored = chunksOf (writeExsInstrument ({ exsRegion (accented, 60, 1) }, "i"))[3].text (336, 256);
    EXPECT_EQ (stored, "Fl_te _.wav");
    EXPECT_EQ (exsStoredName (accented), stored);
    EXPECT_EQ (ofType (chunksOf (writeExsInstrument ({ exsRegion (".hidden.wav", 60, 1) }, "i")), 1)[0].name, ".hidden");
    EXPECT_EQ (ofType (chunksOf (writeExsInstrument ({ exsRegion (".wav", 60, 1) }, "i")), 1)[0].name, ".wav");
}
