// Archives compressed on several threads must equal, byte for byte, what
// juce::ZipFile::Builder writes for the same entries; and the in-order work
// they run on hands items over in order without running far ahead.

#include "export/InOrderWork.h"
#include "export/ParallelZipBuilder.h"

#include "ExportTestFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace
{
juce::MemoryBlock randomBytes (int size, int seed, bool compressible)
{
    juce::MemoryBlock block (static_cast<size_t> (size));
    juce::Random random (seed);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<juce::uint8> (compressible ? (i / 7 + (random.nextInt (4) == 0 ? random.nextInt (3) : 0)) : random.nextInt (256));
    return block;
}

struct EntrySpec
{
    bool fromFile;
    int size;
    int level;
    const char* path;
    bool compressible;
};

// Both builders get the same entries: files are read when written, data
// entries carry the same time.
struct BuiltPair
{
    juce::MemoryBlock expected, actual;
    bool expectedOk = false, actualOk = false;
};

BuiltPair buildBoth (const juce::File& folder, const std::vector<EntrySpec>& specs, int threads)
{
    folder.createDirectory();
    juce::ZipFile::Builder reference;
    ParallelZipBuilder parallel;
    const auto time = juce::Time (2024, 2, 29, 23, 59, 58);
    int seed = 0;
    for (const auto& spec : specs)
    {
        auto data = randomBytes (spec.size, ++seed, spec.compressible);
        if (spec.fromFile)
        {
            const auto file = folder.getChildFile ("entry" + juce::String (seed) + ".bin");
            file.replaceWithData (data.getData(), data.getSize());
            file.create(); // replaceWithData deletes a file given no bytes
            reference.addFile (file, spec.level, spec.path);
            parallel.addFile (file, spec.level, spec.path);
        }
        else
        {
            reference.addEntry (new juce::MemoryInputStream (data, true), spec.level, spec.path, time);
            parallel.addEntry (data, spec.level, spec.path, time);
        }
    }
    BuiltPair built;
    juce::MemoryOutputStream expected (built.expected, false), actual (built.actual, false);
    // Both start part-way into their streams, as headers count from the archive's start.
    expected.writeInt (0x12345678);
    actual.writeInt (0x12345678);
    built.expectedOk = reference.writeToStream (expected, nullptr);
    built.actualOk = parallel.writeToStream (actual, threads);
    expected.flush();
    actual.flush();
    return built;
}
} // namespace

TEST (ParallelZipBuilder, WritesTheSameBytesAsJuceBuilder)
{
    const auto folder = testing_support::makeTempFolder ("zip-same-bytes");
    const std::vector<EntrySpec> wavLike {
        { true, 300000, 9, "Pad/Pad C3.wav", true },   { true, 4096, 9, "Pad/exactly one chunk.wav", true },
        { true, 4097, 9, "Pad/one more.wav", false },  { true, 1, 9, "Pad/one byte.wav", false },
        { true, 0, 9, "Pad/empty.wav", false },        { true, 70000, 0, "Pad/stored.wav", false },
        { false, 5000, 9, "Pad/Pad.sfz", true },       { false, 0, 9, "Pad/empty.txt", false },
        { false, 9000, 1, "Pad/fast level.bin", true }, { false, 100, 0, "Pad/Ünïcødé ♪.txt", true },
    };
    std::vector<EntrySpec> many;
    for (int i = 0; i < 40; ++i)
        many.push_back ({ i % 3 != 0, 2000 + 997 * i, i % 5 == 0 ? 0 : 9, "", i % 2 == 0 });
    for (size_t i = 0; i < many.size(); ++i)
        many[i].path = i % 2 == 0 ? "Keys/even.wav" : "Keys/odd.wav"; // repeated names stay repeated entries

    struct Case { const char* what; const std::vector<EntrySpec>* specs; int threads; };
    const std::vector<EntrySpec> none;
    const Case cases[] = {
        { "mixed entries, one thread", &wavLike, 1 }, { "mixed entries, three threads", &wavLike, 3 },
        { "mixed entries, every core", &wavLike, 0 }, { "more entries than threads", &many, 4 },
        { "no entries", &none, 4 },
    };
    for (const auto& c : cases)
    {
        const auto built = buildBoth (folder.getChildFile (c.what), *c.specs, c.threads);
        ASSERT_TRUE (built.expectedOk && built.actualOk) << c.what;
        EXPECT_EQ (built.actual.getSize(), built.expected.getSize()) << c.what;
        EXPECT_TRUE (built.actual == built.expected) << c.what;
    }

    // And the archive passes unzip's own test.
    const auto zip = folder.getChildFile ("check.zip");
    const auto built = buildBoth (folder.getChildFile ("unzip"), wavLike, 4);
    zip.replaceWithData (static_cast<const char*> (built.actual.getData()) + 4, built.actual.getSize() - 4);
    const auto checked = export_test::runProgram ({ "unzip", "-t", zip.getFullPathName() });
    EXPECT_EQ (checked.exitCode, 0) << checked.output;
}

// A symbolic link is stored as its target, as the builder stores it; a file
// that is gone when the archive is written fails the write.
TEST (ParallelZipBuilder, LinksAndMissingFilesAsTheBuilderHandlesThem)
{
    const auto folder = testing_support::makeTempFolder ("zip-links");
    const auto target = folder.getChildFile ("target.png");
    target.replaceWithText ("picture");
    const auto link = folder.getChildFile ("link.png");
    ASSERT_EQ (::symlink ("target.png", link.getFullPathName().toRawUTF8()), 0);

    juce::ZipFile::Builder reference;
    ParallelZipBuilder parallel;
    reference.addFile (link, 9, "Pad/Images/link.png");
    parallel.addFile (link, 9, "Pad/Images/link.png");
    juce::MemoryOutputStream expected, actual;
    ASSERT_TRUE (reference.writeToStream (expected, nullptr));
    ASSERT_TRUE (parallel.writeToStream (actual, 2));
    EXPECT_TRUE (actual.getMemoryBlock() == expected.getMemoryBlock());

    for (const int threads : { 1, 4 })
    {
        const auto gone = folder.getChildFile ("gone.wav");
        gone.replaceWithText ("audio");
        ParallelZipBuilder builder;
        builder.addFile (folder.getChildFile ("target.png"), 9, "Pad/a.png");
        builder.addFile (gone, 9, "Pad/gone.wav");
        ASSERT_TRUE (gone.deleteFile());
        juce::MemoryOutputStream out;
        EXPECT_FALSE (builder.writeToStream (out, threads)) << threads;
    }
}

// Items arrive in order whatever thread finished first, no more than `ahead`
// run before the caller took them, an item's exception reaches its own take,
// and destroying the work with items left waits for the running ones only.
TEST (InOrderWork, HandsItemsOverInOrderWithinTheWindow)
{
    for (const int threads : { 1, 2, 8 })
    {
        constexpr int count = 60, ahead = 3;
        std::atomic<int> taken { 0 }, furthestAhead { 0 };
        InOrderWork<int> work (count, threads, ahead, [&] (int i)
        {
            int seen = furthestAhead.load();
            while (i - taken.load() > seen && ! furthestAhead.compare_exchange_weak (seen, i - taken.load())) {}
            juce::Thread::sleep ((count - i) % 4); // later items often finish first
            if (i == 41)
                throw std::runtime_error ("item 41");
            return i * i;
        });
        for (int i = 0; i < count; ++i)
        {
            if (i == 41)
            {
                EXPECT_THROW (work.take (i), std::runtime_error) << threads;
            }
            else
            {
                EXPECT_EQ (work.take (i), i * i) << threads;
            }
            taken = i + 1;
        }
        EXPECT_LE (furthestAhead.load(), ahead) << threads;
    }

    std::atomic<int> started { 0 };
    {
        InOrderWork<int> work (1000, 4, 8, [&] (int i)
        {
            ++started;
            juce::Thread::sleep (2);
            return i;
        });
        EXPECT_EQ (work.take (0), 0);
    }
    EXPECT_LE (started.load(), 1 + 8);

    // Once stop() returns no item runs any more: the caller may then remove
    // what the running items were writing into.
    std::atomic<int> running { 0 }, finishedAfterStop { 0 };
    std::atomic<bool> stopped { false };
    InOrderWork<int> work (1000, 4, 8, [&] (int i)
    {
        ++running;
        juce::Thread::sleep (5);
        if (stopped.load())
            ++finishedAfterStop;
        --running;
        return i;
    });
    EXPECT_EQ (work.take (0), 0);
    work.stop();
    stopped = true;
    EXPECT_EQ (running.load(), 0);
    juce::Thread::sleep (20);
    EXPECT_EQ (finishedAfterStop.load(), 0);
}
