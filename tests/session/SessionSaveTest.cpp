/*
 * Saves with writeSessionArchive and checks what is on disk afterwards: the archive's final name,
 * what stood at the target before, and leftover part files or work folders. SaveFixture keeps the
 * targets and the work folder apart, so each can be searched for leftovers separately. Failures
 * are provoked with unusable paths, by handing replaceWithFinishedArchive a source that does not
 * exist, or by a second thread that removes the target's folder during the save. Each expected
 * failure is also checked for its error text.
 */
#include "SessionFixtures.h"

#include "session/SessionArchiveReader.h"
#include "session/SessionArchiveWriter.h"
#include "session/SessionFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace session_fixtures;

namespace
{
struct SaveFixture
{
    juce::File folder = testing_support::makeTempFolder ("session-save");
    juce::File work = folder.getChildFile ("work");
    // Starts as a full session; tests change or replace its samples before they save.
    SessionContent content = makeFullSession();

    SaveFixture() { work.createDirectory(); }

    // An empty workParent stands for the fixture's own work folder. Passing another one lets a
    // test make the creation of the work folder fail.
    bool save (const juce::File& target, juce::String& error, juce::File workParent = {})
    {
        SessionSaveOptions options;
        options.workFolderParent = workParent == juce::File() ? work : workParent;
        return writeSessionArchive (target, content.samples, content.ui, error, options);
    }

    // Everything in folder besides the work folder.
    juce::StringArray visibleAndHiddenNames() const
    {
        juce::StringArray names;
        // Two passes, because this one skips hidden entries and the next picks up names starting
        // with a dot. A hidden part file left by a save is therefore listed too, and where dot
        // names count as hidden no name appears twice.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            names.add (entry.getFile().getFileName());
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        names.removeString ("work");
        // Sorts without regard to case, which is why set.brindlex comes before Upper.BRINDLEX in
        // the expected lists.
        names.sort (true);
        return names;
    }
};
} // namespace

TEST (SessionSave, SuffixIsEnforcedAndNothingIsLeftBehind)
{
    SaveFixture f;
    // Filled beforehand to show that a successful save clears the error text.
    juce::String error = "stale";
    ASSERT_TRUE (f.save (f.folder.getChildFile ("set.txt"), error));
    EXPECT_EQ (error, "");
    ASSERT_TRUE (f.save (f.folder.getChildFile ("plain"), error)) << error;
    ASSERT_TRUE (f.save (f.folder.getChildFile ("Upper.BRINDLEX"), error)) << error;
    ASSERT_TRUE (f.save (f.folder.getChildFile ("set.brindlex"), error)) << error; // over the first one

    // Four saves leave three files: set.txt became set.brindlex and was then overwritten, plain
    // gained the suffix, and Upper.BRINDLEX kept its own because the suffix is matched in any
    // case.
    EXPECT_EQ (f.visibleAndHiddenNames().joinIntoString ("|"), "plain.brindlex|set.brindlex|Upper.BRINDLEX");
    EXPECT_TRUE (f.work.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty());
}

TEST (SessionSave, SavingOverAFolderReplacesItOnlyWithAFinishedArchive)
{
    SaveFixture f;
    // Builds a session in folder form at the target, with a session.json and an audio folder
    // inside.
    const auto target = f.folder.getChildFile ("Set.brindlex");
    target.getChildFile ("audio").createDirectory();
    target.getChildFile ("session.json").replaceWithText ("{}");

    juce::String error;
    ASSERT_TRUE (f.save (target, error)) << error;
    // existsAsFile is false for a folder, so this proves that the archive took the folder's place.
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (juce::ZipFile (target).getNumEntries(), 4);
    // The old folder must not survive under another name either, hidden or not.
    EXPECT_EQ (f.visibleAndHiddenNames().joinIntoString ("|"), "Set.brindlex");
}

TEST (SessionSave, FailuresKeepTheExistingSession)
{
    SaveFixture f;
    const auto target = f.folder.getChildFile ("Keep.brindlex");
    juce::String error;
    ASSERT_TRUE (f.save (target, error)) << error;
    juce::MemoryBlock before;
    target.loadFileAsData (before);

    // No work folder can be made.
    const auto notAFolder = f.folder.getChildFile ("plain-file");
    notAFolder.replaceWithText ("x");
    // One sample fewer than in the saved archive, so a save that wrongly went through would change
    // the bytes compared at the end.
    f.content.samples.pop_back();
    EXPECT_FALSE (f.save (target, error, notAFolder));
    EXPECT_EQ (error, "Could not create temporary session folder. \"" + notAFolder.getFullPathName() + "\" is a file, not a folder.");

    // The target's folder does not exist: nothing is created for it.
    const auto missing = f.folder.getChildFile ("no-such-folder").getChildFile ("Keep.brindlex");
    EXPECT_FALSE (f.save (missing, error));
    EXPECT_EQ (error, "Could not create session archive. The folder \"" + missing.getParentDirectory().getFullPathName()
                          + "\" does not exist.");
    EXPECT_FALSE (missing.getParentDirectory().exists());

    juce::MemoryBlock after;
    target.loadFileAsData (after);
    EXPECT_EQ (before, after);
    EXPECT_EQ (f.visibleAndHiddenNames().joinIntoString ("|"), "Keep.brindlex|plain-file");
    EXPECT_TRUE (foldersStartingWith (f.work, sessionWriteFolderPrefix).isEmpty());
}

TEST (SessionSave, FailedSwapRestoresWhatStoodAtTheTarget)
{
    SaveFixture f;
    // Never created, so the move into place fails after the target has been dealt with.
    const auto vanished = f.folder.getChildFile (".gone.part"); // a finished archive that cannot be moved
    juce::String error;

    const auto file = f.folder.getChildFile ("File.brindlex");
    file.replaceWithText ("old archive");
    // The error depends on what stands at the target: an existing file gives the overwrite
    // message, a folder or nothing gives the finalize message.
    EXPECT_FALSE (replaceWithFinishedArchive (vanished, file, error));
    EXPECT_EQ (error, "Could not overwrite existing session file. A file went missing while it was being written.");
    EXPECT_EQ (file.loadFileAsString(), "old archive");

    const auto folder = f.folder.getChildFile ("Folder.brindlex");
    folder.getChildFile ("audio").createDirectory();
    folder.getChildFile ("session.json").replaceWithText ("{\"samples\": []}");
    EXPECT_FALSE (replaceWithFinishedArchive (vanished, folder, error));
    EXPECT_EQ (error, "Could not finalize session archive. A file went missing while it was being written.");
    // The folder has to come back with its contents, not merely as an empty folder of the same
    // name.
    EXPECT_EQ (folder.getChildFile ("session.json").loadFileAsString(), "{\"samples\": []}");
    EXPECT_TRUE (folder.getChildFile ("audio").isDirectory());

    const auto nothing = f.folder.getChildFile ("New.brindlex");
    EXPECT_FALSE (replaceWithFinishedArchive (vanished, nothing, error));
    EXPECT_EQ (error, "Could not finalize session archive. A file went missing while it was being written.");
    EXPECT_FALSE (nothing.exists());

    // Neither a copy set aside during the swap nor the source name may remain.
    EXPECT_EQ (f.visibleAndHiddenNames().joinIntoString ("|"), "File.brindlex|Folder.brindlex");
}

TEST (SessionSave, NonFiniteAudioIsStoredAsSilenceOrFullScale)
{
    SaveFixture f;
    auto sample = makeSample ("odd.wav", 1, 4, 48000.0, 1);
    sample.audio.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
    sample.audio.setSample (0, 1, std::numeric_limits<float>::infinity());
    sample.audio.setSample (0, 2, -std::numeric_limits<float>::infinity());
    // A finite value beyond full scale, held to 1.0 just as positive infinity is.
    sample.audio.setSample (0, 3, 3.0f);
    f.content.samples = { sample };
    f.content.ui.batchLoopSnapshotFilled.fill (false);

    const auto target = f.folder.getChildFile ("Odd.brindlex");
    juce::String error;
    ASSERT_TRUE (f.save (target, error)) << error;

    SessionOpenRequest request;
    request.chosen = target;
    request.workFolderParent = f.work;
    juce::File readFolder;
    SessionOpenResult result;
    ASSERT_TRUE (readSessionArchive (request, readFolder, result, error)) << error;
    const auto& audio = result.samples[0].audio;
    EXPECT_EQ (audio.getSample (0, 0), 0.0f);
    // Full scale positive is stored one 24-bit step below 1.0, about 1.2e-7 less, so an exact
    // comparison would fail.
    EXPECT_NEAR (audio.getSample (0, 1), 1.0f, 1.0e-6f);
    EXPECT_NEAR (audio.getSample (0, 2), -1.0f, 1.0e-6f);
    EXPECT_NEAR (audio.getSample (0, 3), 1.0f, 1.0e-6f);
    // The reader leaves its unpack folder to the caller, so the test removes it.
    deleteSessionWorkFolder (readFolder);
}

// The folder of the session removed while its archive is being written: the
// failure says the folder is gone, whichever step noticed it.
TEST (SessionSave, AFolderRemovedWhileSavingIsTheReason)
{
    SaveFixture f;
    // Long enough that the archive takes a while to write.
    f.content.samples.clear();
    // Six stereo samples of ten seconds: 480000 frames of two channels at 3 bytes make about 2.9
    // MB each, some 17 MB in all.
    for (juce::uint32 i = 0; i < 6; ++i)
        f.content.samples.push_back (makeSample ("Long " + juce::String (i), 2, 10 * 48000, 48000.0, 7 + i));
    // A folder of its own, so that removing it leaves the work folder alone and the save loses
    // only its destination.
    const auto sets = f.folder.getChildFile ("Sets");
    ASSERT_TRUE (sets.createDirectory());

    // Shared between the threads: finished ends the polling if no file ever shows up, and removed
    // reports whether the deletion worked.
    std::atomic<bool> finished { false };
    std::atomic<bool> removed { false };
    std::thread remover ([&]
    {
        while (! finished.load())
        {
            if (sets.getNumberOfChildFiles (juce::File::findFiles, "*") > 0) // the part file appeared
            {
                removed = sets.deleteRecursively();
                return;
            }
            std::this_thread::yield();
        }
    });
    juce::String error;
    const bool saved = f.save (sets.getChildFile ("Set.brindlex"), error);
    // Has to be set before join, or a remover that never saw a file would loop forever. No ASSERT
    // may stand between starting the thread and joining it: an early return would destroy a
    // joinable thread, which ends the process.
    finished = true;
    remover.join();

    // Checked first, because without the removal a successful save would be correct and the checks
    // below would mean nothing.
    ASSERT_TRUE (removed.load()) << "the save ended before the folder could be removed";
    EXPECT_FALSE (saved);
    // Only the ending is compared, since the beginning depends on the step that failed.
    EXPECT_TRUE (error.endsWith (". The folder \"" + sets.getFullPathName() + "\" does not exist.")) << error;
    EXPECT_TRUE (foldersStartingWith (f.work, sessionWriteFolderPrefix).isEmpty());
}
