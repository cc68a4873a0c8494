/*
 * Checks that a target file is replaced whole or not at all, whether the new bytes come from a
 * stream callback, a memory block or another file. Each test works in a temporary folder of its
 * own, then looks at the call's result and at what is left on disk.
 */
#include "platform/SafeFileReplace.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Hidden entries and subfolders count too, so a temporary file left beside the target shows up
// whatever its name.
int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}
} // namespace

TEST (SafeFileReplace, ReplacesOnlyWithACompleteFile)
{
    const auto folder = testing_support::makeTempFolder ("replace");
    const auto target = folder.getChildFile ("Pad.zip");
    ASSERT_TRUE (target.replaceWithText ("old content"));

    // A writer that fails part-way leaves the old file and no temporary file.
    EXPECT_FALSE (replaceFileWithStream (target, [] (juce::OutputStream& out)
    {
        // Some bytes are already out when the writer reports failure, so a target replaced too
        // early would read "half".
        out.writeText ("half", false, false, nullptr);
        return false;
    }));
    EXPECT_EQ (target.loadFileAsString(), "old content");
    EXPECT_EQ (filesIn (folder), 1);

    EXPECT_TRUE (replaceFileWithStream (target, [] (juce::OutputStream& out)
    {
        return out.writeText ("new content", false, false, nullptr);
    }));
    EXPECT_EQ (target.loadFileAsString(), "new content");
    EXPECT_EQ (filesIn (folder), 1);

    const char bytes[] = { 'a', 'b', 'c' };
    EXPECT_TRUE (replaceFileWithData (folder.getChildFile ("new.bin"), bytes, sizeof (bytes)));
    EXPECT_EQ (folder.getChildFile ("new.bin").getSize(), 3);
}

TEST (SafeFileReplace, CopyKeepsTheOldFileWhenTheSourceIsMissing)
{
    const auto folder = testing_support::makeTempFolder ("copy");
    const auto target = folder.getChildFile ("x.wav");
    ASSERT_TRUE (target.replaceWithText ("old"));

    EXPECT_FALSE (replaceFileWithCopy (target, folder.getChildFile ("missing.wav")));
    EXPECT_EQ (target.loadFileAsString(), "old");

    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (source.replaceWithText ("fresh"));
    EXPECT_TRUE (replaceFileWithCopy (target, source));
    EXPECT_EQ (target.loadFileAsString(), "fresh");
    EXPECT_TRUE (source.existsAsFile());
    // The two entries are x.wav and source.wav; a leftover temporary copy would make three.
    EXPECT_EQ (filesIn (folder), 2);
}

TEST (SafeFileReplace, RefusesFoldersAndUnwritablePlaces)
{
    const auto folder = testing_support::makeTempFolder ("refuse");
    const auto sub = folder.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory());
    // An existing folder is refused as a target, not deleted to make room for the file.
    EXPECT_FALSE (replaceFileWithData (sub, "x", 1));
    EXPECT_TRUE (sub.isDirectory());

    EXPECT_FALSE (replaceFileWithData (folder.getChildFile ("no/such/folder/x.bin"), "x", 1));
}
