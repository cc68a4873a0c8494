// Writes onto a small tmpfs that fills up or is read-only: every failure is
// noticed (the last buffer and the sync included), says why, and the earlier
// file stays byte for byte with no part file left beside it.
#include "platform/CheckedFileOutput.h"
#include "platform/SafeFileReplace.h"

#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>

using testing_support::bytesOf;
using testing_support::namesIn;

TEST (FullDiskWrite, ReplacingOnAFullDiskKeepsTheEarlierFile)
{
    testing_support::SmallDisk disk ("full-disk", 256 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();

    const auto earlier = disk.folder().getChildFile ("Pad.sfz");
    ASSERT_TRUE (replaceFileWithData (earlier, "earlier preset", 14));
    const auto source = testing_support::makeTempFolder ("full-disk-source").getChildFile ("big.wav");
    juce::MemoryBlock big (200 * 1024, true);
    ASSERT_TRUE (source.replaceWithData (big.getData(), big.getSize()));
    disk.fill();
    const auto before = bytesOf (earlier);

    // Every size: one that fits the stream's buffer, and ones written past it.
    for (const size_t size : { (size_t) 3000, (size_t) 70000, (size_t) 200 * 1024 })
    {
        const auto result = replaceFileWithData (earlier, big.getData(), size);
        EXPECT_TRUE (result.failed()) << size;
        EXPECT_EQ (result.getErrorMessage(), "The disk is full.") << size;
    }
    const auto copied = replaceFileWithCopy (earlier, source);
    EXPECT_EQ (copied.getErrorMessage(), "The disk is full.");
    const auto streamed = replaceFileWithStream (earlier, [&] (juce::OutputStream& out)
    {
        return out.write (big.getData(), big.getSize());
    });
    EXPECT_EQ (streamed.getErrorMessage(), "The disk is full.");

    EXPECT_TRUE (bytesOf (earlier) == before);
    EXPECT_EQ (namesIn (disk.folder()).joinIntoString ("|"), "Pad.sfz|filler.bin");
}

TEST (FullDiskWrite, CheckedStreamNoticesTheShortLastBuffer)
{
    testing_support::SmallDisk disk ("short-buffer", 64 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();

    // Small writes stay in the buffer until the end: the failure shows only
    // when it is written out, which juce::FileOutputStream would let pass.
    CheckedFileOutputStream out (disk.folder().getChildFile ("x.bin"));
    ASSERT_TRUE (out.openedOk());
    for (int i = 0; i < 20000; ++i)
        out.writeInt (i);
    const auto result = out.finish();
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "The disk is full.");
}

TEST (FullDiskWrite, ReasonsNameTheFolderAndTheCause)
{
    testing_support::SmallDisk readOnly ("read-only-disk", 64 * 1024, true);
    if (! readOnly.isMounted())
        GTEST_SKIP() << readOnly.whyNot();

    const auto target = readOnly.folder().getChildFile ("Set.brindlex");
    EXPECT_EQ (replaceFileWithData (target, "x", 1).getErrorMessage(),
               "The folder \"" + readOnly.folder().getFullPathName() + "\" is on a read-only disk.");
    EXPECT_EQ (diagnoseWriteFailure (readOnly.folder()),
               "The folder \"" + readOnly.folder().getFullPathName() + "\" is on a read-only disk.");

    const auto root = testing_support::makeTempFolder ("reasons");
    const auto missing = root.getChildFile ("gone");
    EXPECT_EQ (replaceFileWithData (missing.getChildFile ("x.zip"), "x", 1).getErrorMessage(),
               "The folder \"" + missing.getFullPathName() + "\" does not exist.");
    const auto aFile = root.getChildFile ("plain.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    EXPECT_EQ (diagnoseWriteFailure (aFile.getChildFile ("sub")), "\"" + aFile.getFullPathName() + "\" is a file, not a folder.");
    EXPECT_EQ (describeWriteFailure (EACCES, root), "The folder \"" + root.getFullPathName() + "\" is read-only (no permission to write there).");
    EXPECT_EQ (describeWriteFailure (EDQUOT, root), "The disk quota is used up.");
    EXPECT_EQ (describeWriteFailure (0, root), "");

    testing_support::SmallDisk full ("diagnosed-full", 64 * 1024);
    full.fill();
    EXPECT_EQ (diagnoseWriteFailure (full.folder()), "The disk is full.");
}
