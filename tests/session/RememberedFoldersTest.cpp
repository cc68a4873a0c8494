/*
 * Checks how the last used folder is kept as plain text in a small path file, and what is used
 * instead when that text no longer leads to a folder. Loading ends at the documents folder if
 * nothing better is found, while saving leaves the old text in place when it has nothing usable to
 * write.
 */
#include "session/RememberedFolders.h"

#include "platform/UserFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (RememberedFolders, LoadFallsBackStepByStep)
{
    const auto folder = testing_support::makeTempFolder ("remembered");
    const auto documents = defaultDocumentsFolder();
    const auto existing = folder.getChildFile ("Sessions");
    existing.createDirectory();
    const auto aFile = existing.getChildFile ("take.brindlex");
    aFile.replaceWithText ("x");
    const auto pathFile = folder.getChildFile ("session-browser-path.txt");

    EXPECT_EQ (loadRememberedFolder (pathFile), documents); // no file yet
    EXPECT_EQ (loadRememberedFolder ({}), documents);

    // Surrounding white space is trimmed, and a file or a deleted folder leads to its parent. The
    // search goes up one level only: gone/deeper gives documents although the folder above gone
    // exists.
    const struct { juce::String content; juce::File expected; } cases[] = {
        { existing.getFullPathName(), existing },
        { "  " + existing.getFullPathName() + "\r\n\t", existing },
        { existing.getChildFile ("Deleted").getFullPathName(), existing },
        { aFile.getFullPathName(), existing },
        { folder.getChildFile ("gone/deeper").getFullPathName(), documents },
        { "relative/path", documents },
        { "", documents },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content);
        ASSERT_TRUE (pathFile.replaceWithText (c.content));
        EXPECT_EQ (loadRememberedFolder (pathFile), c.expected);
    }

    const auto folderAsPathFile = folder.getChildFile ("export-path.txt");
    folderAsPathFile.createDirectory();
    EXPECT_EQ (loadRememberedFolder (folderAsPathFile), documents);
}

TEST (RememberedFolders, SaveWritesThePathAloneAndSkipsMissingFolders)
{
    const auto folder = testing_support::makeTempFolder ("remembered-save");
    const auto pathFile = folder.getChildFile ("profile-browser-path.txt");
    // The literal is split because a hex escape takes in every hex digit that follows, and the f
    // of "files" is one.
    const auto target = folder.getChildFile (juce::String::fromUTF8 ("Pr\xc3\xb6" "files"));
    target.createDirectory();

    saveRememberedFolder (pathFile, target);
    juce::MemoryBlock data;
    pathFile.loadFileAsData (data);
    EXPECT_EQ (data.toString(), target.getFullPathName());
    EXPECT_EQ (data.getSize(), target.getFullPathName().getNumBytesAsUTF8()); // no BOM, no line end

    // A missing folder, an empty folder and an empty path file each make the call do nothing, so
    // the path saved above must still be there.
    saveRememberedFolder (pathFile, folder.getChildFile ("missing"));
    saveRememberedFolder (pathFile, {});
    saveRememberedFolder ({}, target);
    EXPECT_EQ (pathFile.loadFileAsString(), target.getFullPathName());

    // A path file that is a folder cannot be written; nothing is left beside it.
    const auto blocked = folder.getChildFile ("export-path.txt");
    blocked.createDirectory();
    saveRememberedFolder (blocked, target);
    EXPECT_TRUE (blocked.isDirectory());
    // The pattern matches names that start with a dot, so it finds hidden leftovers and passes
    // over the path file saved earlier.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0);

    EXPECT_EQ (chooserStartFolder (target), target);
    EXPECT_EQ (chooserStartFolder (folder.getChildFile ("missing")), defaultDocumentsFolder());
}

TEST (RememberedFolders, PathFilesLiveInTheApplicationDataFolder)
{
    const auto file = rememberedFolderPathFile (RememberedFolderFiles::sessionBrowserPath);
    EXPECT_EQ (file.getFileName(), "session-browser-path.txt");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Brindlex");
    // Has to lie inside the test home, or tests would write to the real user's settings.
    EXPECT_TRUE (file.getParentDirectory().isAChildOf (testing_support::testHome()));
}
