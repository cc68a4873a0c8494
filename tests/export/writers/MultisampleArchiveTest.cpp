/*
 * Checks the ZIP helpers against known values and then reads a finished archive back byte by byte.
 * Archives are built in two passes. prepareMultisampleArchive takes the document, the sample files
 * and their archive names and yields the entries, or nothing if it refuses an input.
 * writeMultisampleArchiveEntries then streams those entries and returns false if a file no longer
 * matches them.
 */
#include "export/writers/MultisampleArchive.h"

#include <gtest/gtest.h>

TEST (MultisampleArchive, CrcMatchesZip)
{
    const juce::String text ("123456789");
    // 0xCBF43926 is the standard CRC-32 check value for these nine digits.
    EXPECT_EQ (updateZipCrc32 (0, text.toRawUTF8(), 9), 0xCBF43926u);
    EXPECT_EQ (updateZipCrc32 (0, nullptr, 0), 0u);

    // Continued in pieces of every length, as the streamed pass reads them.
    juce::MemoryBlock data (1000);
    // 7919 is odd, so the low byte runs through all 256 values before it repeats.
    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = static_cast<char> ((i * 7919) & 0xFF);
    const auto whole = updateZipCrc32 (0, data.getData(), data.getSize());
    for (size_t split : { 1u, 7u, 8u, 9u, 500u, 999u })
    {
        // The result of one call is the start value of the next, so a caller can feed a file in
        // blocks without any fix-up between them.
        const auto first = updateZipCrc32 (0, data.getData(), split);
        EXPECT_EQ (updateZipCrc32 (first, static_cast<const char*> (data.getData()) + split, data.getSize() - split), whole) << split;
    }
}

TEST (MultisampleArchive, DosTimeAndDate)
{
    const juce::Time t (2024, 2, 2, 13, 45, 51, 0, true); // 2 March 2024, local time
    // 13 << 11 | 45 << 5 | 25 gives 0x6DB9. Seconds are stored halved, so 51 becomes 25 and the
    // odd second is lost.
    EXPECT_EQ (dosTime (t), 0x6DB9);
    // Years count from 1980 and months from 1: 44 << 9 | 3 << 5 | 2 gives 0x5862.
    EXPECT_EQ (dosDate (t), 0x5862);
}

TEST (MultisampleArchive, LimitsOfTheThirtyTwoBitFormat)
{
    // Both limits are inclusive, and passing either one alone is enough for a refusal.
    const struct { std::uint64_t entries, bytes; bool fits; } cases[] = {
        { 3, 1000, true },
        { 65535, 0xFFFFFFFFull, true },
        { 65536, 1000, false },
        { 3, 0x100000000ull, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (multisampleArchiveFits (c.entries, c.bytes), c.fits) << c.entries << " " << c.bytes;
}

TEST (MultisampleArchive, StreamHoldsStoredEntriesWithDocumentFirst)
{
    const auto folder = juce::File::createTempFile ("msa");
    ASSERT_TRUE (folder.createDirectory());
    const auto wav = folder.getChildFile ("a.wav");
    ASSERT_TRUE (wav.replaceWithText ("RIFF-data"));

    const juce::String xml ("<multisample/>\n");
    const juce::MemoryBlock document (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    // The name in the archive is given separately and need not match the file on disk. Its umlaut
    // needs CharPointer_UTF8.
    auto entries = prepareMultisampleArchive (document, { wav }, { juce::CharPointer_UTF8 ("Flügel C3.wav") });
    ASSERT_TRUE (entries.has_value());
    ASSERT_EQ (entries->size(), 2u);

    juce::MemoryOutputStream out;
    ASSERT_TRUE (writeMultisampleArchiveEntries (out, *entries, document, juce::Time (2024, 2, 2, 13, 45, 51, 0, true)));
    const auto* b = static_cast<const unsigned char*> (out.getData());
    auto u16 = [&] (size_t at) { return b[at] | (b[at + 1] << 8); };
    auto u32 = [&] (size_t at) { return static_cast<std::uint32_t> (u16 (at) | (u16 (at + 2) << 16)); };

    EXPECT_EQ (u32 (0), 0x04034B50u);
    // Bit 11 marks the entry name as UTF-8.
    EXPECT_EQ (u16 (6), 0x0800);
    EXPECT_EQ (u16 (8), 0);
    EXPECT_EQ (u16 (10), 0x6DB9);
    EXPECT_EQ (u16 (12), 0x5862);
    EXPECT_EQ (u32 (18), xml.getNumBytesAsUTF8());
    // Names in a ZIP header have no terminating zero, so the length of 15 bounds the read.
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (b + 30), 15), "multisample.xml");

    // The end record takes 22 bytes when it carries no archive comment.
    const auto end = out.getDataSize() - 22;
    EXPECT_EQ (u32 (end), 0x06054B50u);
    EXPECT_EQ (u16 (end + 8), 2);
    EXPECT_EQ (u32 (end + 12) + u32 (end + 16), end); // the directory ends where the end record starts
    folder.deleteRecursively();
}

TEST (MultisampleArchive, RefusesWhatItCannotWriteWhole)
{
    const auto folder = juce::File::createTempFile ("msa");
    ASSERT_TRUE (folder.createDirectory());
    const auto wav = folder.getChildFile ("a.wav");
    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (wav.replaceWithText ("RIFF"));
    ASSERT_TRUE (empty.create());

    const juce::MemoryBlock document ("x", 1);
    EXPECT_FALSE (prepareMultisampleArchive ({}, { wav }, { "a.wav" }));
    EXPECT_FALSE (prepareMultisampleArchive (document, { wav }, {}));
    EXPECT_FALSE (prepareMultisampleArchive (document, { empty }, { "empty.wav" }));
    EXPECT_FALSE (prepareMultisampleArchive (document, { folder.getChildFile ("missing.wav") }, { "missing.wav" }));
    EXPECT_FALSE (prepareMultisampleArchive (document, { folder }, { "folder.wav" }));
    // The same kind of call succeeds with good input, so each refusal above comes from its one bad
    // argument.
    EXPECT_TRUE (prepareMultisampleArchive (document, { wav }, { "a.wav" }));

    // A file that changed after its CRC pass is not copied as if it had not.
    auto entries = prepareMultisampleArchive (document, { wav }, { "a.wav" });
    // The new text has the same length as the old, so a size check alone would miss the change.
    ASSERT_TRUE (wav.replaceWithText ("RIFX"));
    juce::MemoryOutputStream out;
    EXPECT_FALSE (writeMultisampleArchiveEntries (out, *entries, document, juce::Time::getCurrentTime()));
    folder.deleteRecursively();
}
