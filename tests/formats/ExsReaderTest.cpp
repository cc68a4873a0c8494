// The EXS reader against instruments built byte by byte: chunk scanning,
// zone, group and sample fields, name resolution, roots from names, group
// folding, and files cut short or with forged sizes.

#include "formats/ExsReader.h"

#include "ExsTestInstrument.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace exs_test;

namespace
{
// Reads the bytes straight from memory. The name passed along is only a label, and it turns up in
// the messages that the tests compare, such as "No usable zones found in EXS file: test.exs".
std::vector<ExsZone> readInExsReader (const Instrument& instrument, juce::String& error)
{
    return readExsInstrumentData (instrument.block(), "test.exs", error);
}

std::vector<ExsZone> readInExsReader (const Instrument& instrument)
{
    juce::String error;
    return readInExsReader (instrument, error);
}

// A sample named `name` and one zone of chunk id 0 playing it.
Instrument oneZone (const Zone& zone, const juce::String& name = "Piano.wav")
{
    // The sample goes in before the zone, so it is entry 0 of the sample list.
    Instrument i;
    i.add (Sample { 0, name });
    i.add (zone);
    return i;
}
} // namespace

TEST (ExsReader, RefusesMissingShortAndOversizedFiles)
{
    const auto folder = testing_support::makeTempFolder ("exs-reader");
    juce::String error;

    EXPECT_TRUE (readExsInstrument (folder.getChildFile ("none.exs"), error).empty());
    EXPECT_EQ (error, "EXS file not found: " + folder.getChildFile ("none.exs").getFullPathName());
    // A folder exists but is no file, so it gets the same refusal as a missing path.
    EXPECT_TRUE (readExsInstrument (folder, error).empty());
    EXPECT_TRUE (error.startsWith ("EXS file not found: "));

    const auto shortFile = folder.getChildFile ("short.exs");
    ASSERT_TRUE (shortFile.replaceWithData (std::vector<char> (127, 1).data(), 127));
    EXPECT_TRUE (readExsInstrument (shortFile, error).empty());
    // A file that exists but cannot be used is reported by its name only, whereas a missing one is
    // given with its full path.
    EXPECT_EQ (error, "EXS file unreadable or empty: short.exs");

    // Larger than any instrument: refused without reading it whole.
    const auto huge = folder.getChildFile ("huge.exs");
    ASSERT_TRUE (huge.create().wasOk());
    // One byte beyond the limit is enough. Growing the file this way writes no data, and file
    // systems with sparse files reserve hardly any space for it.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) maxExsFileBytes + 1);
    EXPECT_TRUE (readExsInstrument (huge, error).empty());
    EXPECT_EQ (error, "EXS file unreadable or empty: huge.exs");

    // A FIFO would block the reader forever.
    const auto fifo = folder.getChildFile ("pipe.exs");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (readExsInstrument (fifo, error).empty());
    EXPECT_EQ (error, "EXS file unreadable or empty: pipe.exs");
}

TEST (ExsReader, ReadsAWrittenFileWithItsFields)
{
    Zone z;
    z.root = 62;
    z.keyLow = 60;
    z.keyHigh = 200; // clamped
    z.velocityLow = 10;
    z.velocityHigh = 90;
    // With 0x08 set in the options the reader reports velocityRangeOn, as checked below.
    z.options = 0x08;
    z.start = 100;
    z.end = 5000;
    z.loopStart = 1000;
    z.loopEnd = 4000;
    z.loopOptions = 1;
    z.group = 7;
    // This test goes through a file on disk and readExsInstrument, while most of the others hand
    // their bytes directly to readExsInstrumentData.
    const auto file = testing_support::makeTempFolder ("exs-reader").getChildFile ("Piano.exs");
    ASSERT_TRUE (oneZone (z).write (file));

    juce::String error;
    const auto zones = readExsInstrument (file, error);
    ASSERT_EQ (zones.size(), 1u) << error;
    const auto& r = zones[0];
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (r.sampleName, "Piano.wav");
    EXPECT_EQ (r.rootNote, 62);
    EXPECT_EQ (r.keyLow, 60);
    EXPECT_EQ (r.keyHigh, 127);
    EXPECT_EQ (r.velocityLow, 10);
    EXPECT_EQ (r.velocityHigh, 90);
    EXPECT_TRUE (r.velocityRangeOn);
    EXPECT_EQ (r.sampleStart, 100);
    EXPECT_EQ (r.sampleEnd, 5000);
    EXPECT_TRUE (r.loopOn);
    EXPECT_EQ (r.loopStart, 1000);
    EXPECT_EQ (r.loopEnd, 4000);
    EXPECT_EQ (r.groupId, 7);
    EXPECT_TRUE (r.groupName.isEmpty()); // no such group
}

TEST (ExsReader, FindsChunksOnlyWhereTheSignatureStands)
{
    Instrument i;
    // A false start (no "TBOS" at +16), then the chunks at an odd position.
    i.raw ({ 1, 1, 0, 1 });
    for (int k = 0; k < 81; ++k)
        i.raw ({ 0x55 });
    i.add (Sample { 0, "a.wav" });
    i.add (Zone {});
    // Guards the setup: if the filler changed to an even total, the test would still pass but no
    // longer prove anything about alignment.
    ASSERT_EQ (i.starts[0] % 2, 1u);
    const auto zones = readInExsReader (i);
    ASSERT_EQ (zones.size(), 1u);
    EXPECT_EQ (zones[0].sampleName, "a.wav");
}

TEST (ExsReader, ZoneDataSizesDecideWhichFieldsAreRead)
{
    struct Case
    {
        juce::uint32 dataSize;
        int expectedRoot;              // root key bytes all 0, byte 97 holds 70
        int expectedVelLow, expectedVelHigh;
        bool expectedRangeOn;
        juce::uint32 expectedSliceLength;
    };
    // The data size alone decides how far the fields reach, since the same values are written in
    // every case. At 140 bytes the velocities fall back to 0..127 with the range off, although 20,
    // 90 and the option bit are still set in the zone.
    const Case cases[] = {
        { 96, 62, 20, 90, true, 0 },     // root from the name (D3)
        { 100, 62, 20, 90, true, 0 },    // fallback key only from 128 bytes
        { 124, 62, 20, 90, true, 500 },  // slice length from 124 bytes
        { 128, 70, 20, 90, true, 500 },  // fallback key
        { 140, 70, 0, 127, false, 500 }, // velocity bytes no longer read
    };
    for (const auto& c : cases)
    {
        Zone z;
        z.root = z.keyLow = z.keyHigh = 0;
        // 70 << 8 is stored in little-endian order as 0, 70, 0, 0, so the second byte of the start
        // field, byte 97, holds 70 while the root and key fields stay 0.
        z.start = 70u << 8; // byte 97
        z.end = z.start + 1000;
        z.velocityLow = 20;
        z.velocityHigh = 90;
        z.options = 0x08;
        z.sliceLength = 500;
        z.dataSize = c.dataSize;
        const auto zones = readInExsReader (oneZone (z, "Piano_D3.wav"));
        ASSERT_EQ (zones.size(), 1u) << c.dataSize;
        EXPECT_EQ (zones[0].rootNote, c.expectedRoot) << c.dataSize;
        // With both key fields at 0 the key range follows the root that was found, so the low key
        // equals it in every case.
        EXPECT_EQ (zones[0].keyLow, c.expectedRoot) << c.dataSize;
        EXPECT_EQ (zones[0].velocityLow, c.expectedVelLow) << c.dataSize;
        EXPECT_EQ (zones[0].velocityHigh, c.expectedVelHigh) << c.dataSize;
        EXPECT_EQ (zones[0].velocityRangeOn, c.expectedRangeOn) << c.dataSize;
        EXPECT_EQ (zones[0].sliceLength, c.expectedSliceLength) << c.dataSize;
    }

    Zone tooShort;
    // One byte below the smallest size that yields a zone in the table above. The zone is dropped,
    // and as it was the only one, the read ends with an error.
    tooShort.dataSize = 95;
    juce::String error;
    EXPECT_TRUE (readInExsReader (oneZone (tooShort), error).empty());
    EXPECT_EQ (error, "No usable zones found in EXS file: test.exs");
}

TEST (ExsReader, SampleEndFollowsTheSliceLengthAndLoopsNeedAnEndPastTheStart)
{
    struct Case
    {
        juce::uint32 start, end, slice;
        juce::int64 expectedEnd;
    };
    // A slice length above 0 decides the end, whatever the end field says: 1000 + 300 = 1300.
    // Without one the end field counts, but never below the start, so 500 becomes 1000. The last
    // case gives 4294967552, which 32-bit arithmetic would wrap to 256.
    const Case cases[] = {
        { 1000, 500, 300, 1300 },
        { 1000, 5000, 300, 1300 },
        { 1000, 500, 0, 1000 },
        { 1000, 5000, 0, 5000 },
        { 0xFFFFFF00u, 0, 0x200, 0xFFFFFF00LL + 0x200 }, // past 2^32: no wrap
    };
    for (const auto& c : cases)
    {
        Zone z;
        z.start = c.start;
        z.end = c.end;
        z.sliceLength = c.slice;
        // The smallest size at which the slice length is read; a shorter zone would leave it at 0
        // and the first two cases would fail.
        z.dataSize = 124;
        const auto zones = readInExsReader (oneZone (z));
        ASSERT_EQ (zones.size(), 1u);
        EXPECT_EQ (zones[0].sampleStart, (juce::int64) c.start);
        EXPECT_EQ (zones[0].sampleEnd, c.expectedEnd) << c.start << " " << c.end << " " << c.slice;
        // The end as stored in the file is kept beside the corrected one, even when it lies before
        // the start.
        EXPECT_EQ (zones[0].fileSampleEnd, c.end);
    }

    struct LoopCase
    {
        int options;
        juce::int32 start, end;
        int expectedStart, expectedEnd;
    };
    // The loop points are cleared to 0 when the loop is off or its end is not past its start. A
    // negative start is kept as it is.
    const LoopCase loops[] = {
        { 1, 500, 500, 0, 0 },
        { 1, 500, 400, 0, 0 },
        { 0, 100, 900, 0, 0 },
        { 1, -10, 900, -10, 900 },
        { 1, 100, 900, 100, 900 },
    };
    for (const auto& c : loops)
    {
        Zone z;
        z.loopOptions = c.options;
        z.loopStart = c.start;
        z.loopEnd = c.end;
        const auto zones = readInExsReader (oneZone (z));
        ASSERT_EQ (zones.size(), 1u);
        // The switch follows the option alone: a loop from 500 to 400 is still reported as on,
        // only with its points cleared.
        EXPECT_EQ (zones[0].loopOn, c.options == 1);
        EXPECT_EQ (zones[0].loopStart, c.expectedStart) << c.start << ".." << c.end;
        EXPECT_EQ (zones[0].loopEnd, c.expectedEnd) << c.start << ".." << c.end;
        EXPECT_EQ (zones[0].fileLoopEnd, c.end);
    }
}

TEST (ExsReader, ResolvesSampleNamesByZoneIdAndSampleIndex)
{
    struct Case
    {
        juce::uint32 zoneId, sampleIndex;
        const char* expected;
    };
    const Case cases[] = { { 0, 1, "b.wav" }, { 0, 0, "a.wav" }, { 5, 1, "b.wav" }, { 1, 1, "b.wav" } };
    for (const auto& c : cases)
    {
        Instrument i;
        // The ids 10 and 11 match none of the zone ids or indexes used here, so a name can only be
        // found by position in the list. Index 1 gives b.wav whatever the zone id is.
        i.add (Sample { 10, "a.wav" }).add (Sample { 11, "b.wav" });
        Zone z;
        z.id = c.zoneId;
        z.sampleIndex = c.sampleIndex;
        i.add (z);
        const auto zones = readInExsReader (i);
        ASSERT_EQ (zones.size(), 1u);
        EXPECT_EQ (zones[0].sampleName, c.expected) << c.zoneId << "/" << c.sampleIndex;
    }

    // Past the list: the second sample index (from 108 bytes), then the ids.
    Instrument second;
    second.add (Sample { 0, "a.wav" }).add (Sample { 1, "b.wav" });
    Zone z;
    z.id = 7;
    // The list has two entries, so index 9 leads nowhere and the second index decides.
    z.sampleIndex = 9;
    z.secondSampleIndex = 1;
    z.dataSize = 108;
    second.add (z);
    EXPECT_EQ (readInExsReader (second).at (0).sampleName, "b.wav");

    Instrument byId;
    // With one sample in the list, index 42 is no valid position. It matches the sample's id
    // instead, while the zone's own id 3 matches nothing.
    byId.add (Sample { 42, "id.wav" });
    Zone other;
    other.id = 3;
    other.sampleIndex = 42;
    byId.add (other);
    EXPECT_EQ (readInExsReader (byId).at (0).sampleName, "id.wav");
}

TEST (ExsReader, SampleNamesComeFromInsideTheirChunkOnly)
{
    Instrument i;
    // The third value is the name of the chunk itself. Both are present here, and the file name
    // inside the data wins.
    i.add (Sample { 0, "Long Name.wav", "Chunk Name" });
    // Too short for the file name field: its chunk name stands in, not the
    // bytes of the zone chunk behind it.
    i.add (Sample { 1, "", "Short Chunk.wav", 300 });
    Zone a, b;
    b.id = 1;
    b.sampleIndex = 1;
    i.add (a).add (b);
    const auto zones = readInExsReader (i);
    ASSERT_EQ (zones.size(), 2u);
    EXPECT_EQ (zones[0].sampleName, "Long Name.wav");
    EXPECT_EQ (zones[1].sampleName, "Short Chunk.wav");

    // A chunk that ends inside the file name field holds only its start (and
    // whatever bytes follow it there): the chunk name counts. The whole field
    // (592 data bytes) counts over the chunk name.
    for (const juce::uint32 size : { 340u, 420u, 591u, 592u })
    {
        SCOPED_TRACE ((int) size);
        Instrument cut;
        // The file name field is 256 bytes long and ends at data byte 592, so it starts at 336. At
        // size 340 the chunk holds no more than "Pool", and even at 591 one byte is missing, so
        // the chunk name is used in both cases.
        cut.add (Sample { 0, "Pool.wav" + juce::String::repeatedString ("X", 300), "Pool.wav", size });
        cut.add (Zone {});
        // The full field has no terminator within it, so the name ends where the field does: 8 +
        // 248 = 256 characters.
        const auto expected = size >= 592 ? "Pool.wav" + juce::String::repeatedString ("X", 248) : juce::String ("Pool.wav");
        EXPECT_EQ (readInExsReader (cut).at (0).sampleName, expected);
    }

    // Latin-1 bytes and blanks around the name.
    Instrument latin;
    Chunk c (3, 592, 0, "");
    const juce::uint8 name[] = { ' ', 'C', 'r', 0xE9, 'm', 'e', '.', 'w', 'a', 'v', ' ' };
    // Byte 420 counts from the start of the chunk, header included, and is the same place as data
    // byte 336. The byte 0xE9 alone would be invalid UTF-8; read as Latin-1 it is the accented
    // letter expected below.
    for (size_t k = 0; k < sizeof (name); ++k)
        c.u8 (420 + k, name[k]);
    latin.append (c).add (Zone {});
    EXPECT_EQ (readInExsReader (latin).at (0).sampleName, juce::String (juce::CharPointer_UTF8 ("Cr\xc3\xa9me.wav")));
}

TEST (ExsReader, RootKeysComeFromSampleNamesWhenTheFileHasNone)
{
    struct Case
    {
        const char* name;
        int expected;
    };
    // C3 is 60, so A2 is 57. The note is found before a further suffix such as "_left" or "-R" and
    // behind a folder name. A name without a note leaves root and keys at 0.
    const Case cases[] = {
        { "Cello_C3_left.wav", 60 },
        { "Samples/Viola_A2-R.aif", 57 },
        { "Pad.wav", 0 },
    };
    for (const auto& c : cases)
    {
        Zone z;
        z.root = z.keyLow = z.keyHigh = 0;
        const auto zones = readInExsReader (oneZone (z, c.name));
        ASSERT_EQ (zones.size(), 1u);
        EXPECT_EQ (zones[0].rootNote, c.expected) << c.name;
        EXPECT_EQ (zones[0].keyLow, c.expected) << c.name;
        EXPECT_EQ (zones[0].keyHigh, c.expected) << c.name;
    }

    Zone keyed; // a file root wins over the name
    keyed.root = 48;
    EXPECT_EQ (readInExsReader (oneZone (keyed, "Cello_C3.wav")).at (0).rootNote, 48);
}

TEST (ExsReader, GroupsLendTheirNameAndAValidVelocityRange)
{
    Instrument i;
    i.add (Sample { 0, "a.wav" });
    // The blanks around the name are trimmed, and the range 20..90 replaces the one of the zone
    // and switches it on.
    i.add (Group { 1, "  Legato:Forte  ", 20, 90 });
    // A range from 100 down to 20 is not taken over, so zone b keeps its own 5..6, but the group
    // still lends its name.
    i.add (Group { 2, "Reversed", 100, 20 });
    i.add (Group { 3, "Short", 30, 40, 6 }); // too short: skipped
    Zone a, b, c;
    a.group = 1;
    b.group = 2;
    b.velocityLow = 5;
    b.velocityHigh = 6;
    c.group = 3;
    i.add (a).add (b).add (c);
    const auto zones = readInExsReader (i);
    ASSERT_EQ (zones.size(), 3u);
    EXPECT_EQ (zones[0].groupName, "Legato:Forte");
    EXPECT_EQ (zones[0].velocityLow, 20);
    EXPECT_EQ (zones[0].velocityHigh, 90);
    EXPECT_TRUE (zones[0].velocityRangeOn);
    EXPECT_EQ (zones[1].groupName, "Reversed");
    EXPECT_EQ (zones[1].velocityLow, 5);
    EXPECT_EQ (zones[1].velocityHigh, 6);
    EXPECT_FALSE (zones[1].velocityRangeOn);
    EXPECT_TRUE (zones[2].groupName.isEmpty());
}

TEST (ExsReader, ZonesWithoutNamesAreDropped)
{
    Instrument i;
    // Neither sample has a file name or a chunk name, so both zones resolve to an empty name and
    // nothing playable remains.
    i.add (Sample { 0, "" }).add (Sample { 1, "" });
    Zone a, b;
    b.id = 1;
    b.sampleIndex = 1;
    i.add (a).add (b);
    juce::String error;
    EXPECT_TRUE (readInExsReader (i, error).empty());
    EXPECT_EQ (error, "No usable zones found in EXS file: test.exs");
}

TEST (ExsReader, CutOrForgedFilesKeepTheZonesBeforeTheDamage)
{
    Instrument full;
    full.add (Sample { 0, "a.wav" }).add (Sample { 1, "b.wav" }).add (Group { 1, "Legato:Forte", 20, 90 });
    for (juce::uint32 k = 0; k < 4; ++k)
    {
        Zone z;
        z.id = k;
        z.sampleIndex = k % 2;
        z.group = 1;
        // Alternating sizes make the zone chunks unequal, so the cuts and forged sizes below do
        // not all meet the same layout.
        z.dataSize = k % 2 == 0 ? 96 : 180;
        full.add (z);
    }
    // The first three chunks are the two samples and the group. A chunk added before the zones
    // would need this offset changed.
    const auto zoneChunks = std::vector<size_t> (full.starts.begin() + 3, full.starts.end());
    // A zone ends where the next one begins, and the last one ends with the data.
    const auto zoneEnd = [&] (size_t k) { return k + 1 < zoneChunks.size() ? zoneChunks[k + 1] : full.data.size(); };

    // Tries every cut from an empty file to the complete one. A zone counts only when its last
    // byte is included, so a cut one byte short of the second zone's end must yield exactly one.
    for (size_t length = 0; length <= full.data.size(); ++length)
    {
        Instrument cut;
        cut.data.assign (full.data.begin(), full.data.begin() + (long) length);
        size_t whole = 0;
        for (size_t k = 0; k < zoneChunks.size(); ++k)
            whole += zoneEnd (k) <= length ? 1 : 0;
        juce::String error;
        const auto zones = readInExsReader (cut, error);
        ASSERT_EQ (zones.size(), whole) << "cut at " << length;
        // An error is set exactly when no zone was read; a file that is cut but still yields zones
        // reports nothing.
        EXPECT_EQ (zones.empty(), error.isNotEmpty()) << "cut at " << length;
    }

    // 95 and 96 lie on either side of the smallest usable zone size. 0xFFFFFFAC is 2^32 - 84, so
    // adding the 84-byte chunk header in 32 bits would give 0, and a scan that moved on by that
    // sum would never advance.
    const juce::uint32 forged[] = { 0, 1, 6, 95, 96, 0x7FFFFFFFu, 0xFFFFFFACu, 0xFFFFFFFFu };
    for (size_t chunk = 0; chunk < full.starts.size(); ++chunk)
        for (const auto size : forged)
        {
            // Each round damages a fresh copy, so there is one forged size at a time.
            auto damaged = full;
            // The data size is stored in little-endian order at byte 4 of the chunk.
            for (size_t b = 0; b < 4; ++b)
                damaged.data[full.starts[chunk] + 4 + b] = (juce::uint8) ((size >> (8 * b)) & 0xff);
            const auto zones = readInExsReader (damaged);
            size_t before = 0;
            for (const auto start : zoneChunks)
                before += start < full.starts[chunk] ? 1 : 0;
            // Zones in front of the damaged chunk must survive. With the third zone damaged, for
            // example, at least two and at most five may come back.
            EXPECT_GE (zones.size(), before) << "chunk " << chunk << " size " << size;
            EXPECT_LE (zones.size(), zoneChunks.size() + 1) << "chunk " << chunk << " size " << size;
        }
}
