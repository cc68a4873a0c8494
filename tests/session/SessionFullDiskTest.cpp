// Session saves onto a small tmpfs that fills up, with a work folder on a full
// disk, and past the ZIP format's limits: each fails with its reason and the
// earlier session stays byte for byte, with nothing left beside it.
#include "session/SessionArchiveWriter.h"

#include "SessionFixtures.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using testing_support::bytesOf;
using testing_support::namesIn;

TEST (SessionFullDisk, SavesFailWithTheReasonAndKeepTheEarlierSession)
{
    testing_support::SmallDisk disk ("session-disk", 2 * 1024 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();

    auto content = session_fixtures::makeFullSession();
    const auto work = testing_support::makeTempFolder ("session-work");
    SessionSaveOptions options;
    options.workFolderParent = work;
    const auto target = disk.folder().getChildFile ("Set.brindlex");
    juce::String error;
    ASSERT_TRUE (writeSessionArchive (target, content.samples, content.ui, error, options)) << error;
    disk.fill();
    const auto before = bytesOf (target);

    EXPECT_FALSE (writeSessionArchive (target, content.samples, content.ui, error, options));
    EXPECT_EQ (error, "Could not write session archive. The disk is full.");

    // The work folder on the full disk: the first audio file cannot be written.
    SessionSaveOptions fullWork;
    fullWork.workFolderParent = disk.folder();
    EXPECT_FALSE (writeSessionArchive (target, content.samples, content.ui, error, fullWork));
    EXPECT_EQ (error, "Could not create audio file: sample-0001.wav in the temporary folder \"" + disk.folder().getFullPathName()
                          + "\". The disk is full.");

    EXPECT_TRUE (bytesOf (target) == before);
    EXPECT_EQ (namesIn (disk.folder()).joinIntoString ("|"), "Set.brindlex|filler.bin");
    EXPECT_TRUE (namesIn (work).isEmpty());
}

TEST (SessionFullDisk, ArchivePastTheZipLimitsIsRefusedBeforeWriting)
{
    auto content = session_fixtures::makeFullSession();
    const auto folder = testing_support::makeTempFolder ("session-limits");
    const auto target = folder.getChildFile ("Set.brindlex");
    ASSERT_TRUE (target.replaceWithText ("earlier session"));

    SessionSaveOptions options;
    options.workFolderParent = folder;
    options.zipLimits.maximumEntries = (int) content.samples.size(); // session.json makes one more
    juce::String error;
    EXPECT_FALSE (writeSessionArchive (target, content.samples, content.ui, error, options));
    EXPECT_EQ (error, "Could not write session archive. The archive would hold more than "
                          + juce::String (content.samples.size()) + " files, the most a ZIP file can hold.");
    EXPECT_EQ (target.loadFileAsString(), "earlier session");
    EXPECT_EQ (namesIn (folder).joinIntoString ("|"), "Set.brindlex");
}
