/*
 * Builds real editor objects against settings and small folder files prepared on disk, and checks
 * what construction, the message loop and destruction make of them. The usual path is to write
 * stored values, construct a MainComponent, then read its members or the settings again. The
 * settings store is shared by the whole process, so the fixture closes it and deletes its file
 * before each test. Work the editor posts for later runs only when a test runs the message loop.
 * The closing tests call the folder name and scale helpers directly, without an editor.
 */
#include "settings/AppSettings.h"
#include "editor/EditorFiles.h"
#include "editor/MainComponent.h"
#include "tours/GuidedTours.h"
#include "platform/UserFolders.h"
#include "session/RememberedFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
class EditorTest : public ::testing::Test
{
protected:
    // These tests read the tour flags themselves: the test home's dismissal
    // of the tours goes (the settings file also serves as its own fallback).
    void SetUp() override
    {
        // Closing comes before deleting: an open properties file with unsaved changes writes them
        // when it is destroyed, which would bring the deleted file back.
        appProperties().closeFiles();
        makeSettingsOptions().getDefaultFile().deleteFile();
    }

    void TearDown() override { appProperties().closeFiles(); }

    // Delivers posted calls for about this many milliseconds. The tests occupy the message thread
    // themselves, so nothing posted there runs until they call this.
    static void runMessageLoop (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // Fetches the settings anew on each call, because closeFiles destroys the object that an
    // earlier reference would point to.
    static juce::PropertiesFile& settings()
    {
        auto* s = getUserSettings();
        EXPECT_NE (s, nullptr);
        return *s;
    }
};

juce::File documents()
{
    return defaultDocumentsFolder();
}
} // namespace

TEST_F (EditorTest, FreshEditorStartsEmptyInItsDefaultModes)
{
    // The test home starts with the tours dismissed.
    settings().setValue (EditorFiles::Keys::firstRunGuidedToursNeverAutoShow, false);
    // The flag is written before this line because the pending tour flags checked below are
    // settled by the time construction ends.
    MainComponent editor;

    EXPECT_TRUE (editor.samples.empty());
    // With no samples loaded there is no valid index, and -1 says so.
    EXPECT_EQ (editor.focusedIndex, -1);
    EXPECT_FALSE (editor.expertMode);
    EXPECT_TRUE (editor.loopModeEnabled);
    EXPECT_EQ (editor.focusedLayer, 1);
    EXPECT_EQ (editor.selectedLoopAlgorithm, 2);
    EXPECT_EQ (editor.selectedHelixAssistPercent, 100);
    EXPECT_EQ (editor.selectedHelixBlendPreset, 3);
    EXPECT_TRUE (editor.undoSnapshots.empty());
    EXPECT_TRUE (editor.redoSnapshots.empty());
    EXPECT_FALSE (editor.isBusy());
    // The end of construction re-applies the restored export target and names it.
    EXPECT_EQ (editor.statusLabel.getText(), "Export defaults switched to Tonverk.");
    EXPECT_EQ (editor.titleLabel.getText(), "Brindlex");
    EXPECT_TRUE (editor.guidedTours->landingTourPending);
    EXPECT_TRUE (editor.guidedTours->easyTourPending);
    EXPECT_EQ (editor.formatManager.getNumKnownFormats() > 0, true);
    EXPECT_NE (editor.formatManager.findFormatForFileExtension ("caf"), nullptr);
}

TEST_F (EditorTest, RestoresRememberedFolders)
{
    auto root = testing_support::makeTempFolder ("folders");
    auto existing = root.getChildFile ("exports");
    existing.createDirectory();
    auto fileInFolder = root.getChildFile ("sessions/last.brindlex");
    fileInFolder.create();

    // One row for each way a remembered path is read: blanks and a line end around it are trimmed,
    // a path to a file gives the folder holding it, and a path that does not exist gives the
    // documents folder.
    const struct { const char* fileName; juce::String stored; juce::File expected; } cases[] = {
        { RememberedFolderFiles::exportPath, "  " + existing.getFullPathName() + "\n", existing },
        { RememberedFolderFiles::sessionBrowserPath, fileInFolder.getFullPathName(), fileInFolder.getParentDirectory() },
        { RememberedFolderFiles::profileBrowserPath, "/no/such/place/at/all", documents() },
    };
    for (const auto& c : cases)
    {
        auto file = getAppDataDirectory().getChildFile (c.fileName);
        // The write needs its folder to exist, and no editor has been constructed yet in this test
        // that could have made it.
        file.getParentDirectory().createDirectory();
        file.replaceWithText (c.stored);
    }

    MainComponent editor;
    EXPECT_EQ (editor.lastExportFolder, existing);
    EXPECT_EQ (editor.lastSessionFolder, fileInFolder.getParentDirectory());
    EXPECT_EQ (editor.lastProfileFolder, documents());
    EXPECT_EQ (editor.exportPathFile, getAppDataDirectory().getChildFile ("export-path.txt"));
}

TEST_F (EditorTest, EmptyFolderMemoryKeepsDocuments)
{
    auto file = getAppDataDirectory().getChildFile (RememberedFolderFiles::exportPath);
    file.getParentDirectory().createDirectory();
    // After trimming, nothing is left of this text, so it must count as no memory at all rather
    // than as a path.
    file.replaceWithText ("   \n");
    // SetUp removes only the settings file, so a folder file from an earlier test may still be
    // here. This covers the missing file beside the blank one.
    getAppDataDirectory().getChildFile (RememberedFolderFiles::sessionBrowserPath).deleteFile();

    MainComponent editor;
    EXPECT_EQ (editor.lastExportFolder, documents());
    EXPECT_EQ (editor.lastSessionFolder, documents());
}

TEST_F (EditorTest, TourVersionsMigrateAtConstruction)
{
    using namespace EditorFiles::Keys;
    // Stored versions before and after construction. A zero stays zero in each column, and newer
    // values such as 12 are not lowered. For the handoff version 1 and 5 become 6, while 2 and 4
    // stay as they are.
    const struct
    {
        int easy, landing, handoff;
        int expectEasy, expectLanding, expectHandoff;
    } cases[] = {
        { 7, 0, 0, 10, 0, 0 },   // the landing rule is tested before the easy one
        { 12, 1, 0, 12, 2, 0 },
        { 10, 3, 0, 10, 3, 0 },
        { 5, 0, 1, 10, 0, 6 },
        { 0, 0, 5, 0, 0, 6 },
        { 0, 0, 2, 0, 0, 2 },
        { 0, 0, 4, 0, 0, 4 },
    };

    for (const auto& c : cases)
    {
        // All three versions are written for each row, so that nothing migrated in the row before
        // carries over.
        settings().setValue (easyOnboardingDismissedFlowVersion, c.easy);
        settings().setValue (landingOnboardingDismissedFlowVersion, c.landing);
        settings().setValue (easyPostHandoffEditorGuidanceDismissedVersion, c.handoff);
        {
            // Constructing the editor is the whole action; it is gone again before the settings
            // are read.
            MainComponent editor;
        }
        EXPECT_EQ (settings().getIntValue (easyOnboardingDismissedFlowVersion), c.expectEasy) << c.easy;
        EXPECT_EQ (settings().getIntValue (landingOnboardingDismissedFlowVersion), c.expectLanding) << c.easy;
        EXPECT_EQ (settings().getIntValue (easyPostHandoffEditorGuidanceDismissedVersion), c.expectHandoff) << c.handoff;
    }

    // A migration is saved at once, not 3 s later.
    settings().setValue (easyPostHandoffEditorGuidanceDismissedVersion, 1);
    {
        MainComponent editor;
    }
    // A second properties object reads the file from disk. Asking settings() would only show the
    // value in memory, which proves nothing about saving.
    juce::PropertiesFile reread (settings().getFile(), makeSettingsOptions());
    EXPECT_EQ (reread.getIntValue (easyPostHandoffEditorGuidanceDismissedVersion), 6);
}

TEST_F (EditorTest, ResetSwitchesAndAutoStartFlags)
{
    using namespace EditorFiles;
    // Writes all four keys, so that a key absent afterwards can only have been removed by the
    // switches under test.
    auto seed = [&]
    {
        for (auto* key : { Keys::easyOnboardingDismissedFlowVersion, Keys::easyPostHandoffEditorGuidanceDismissedVersion,
                           Keys::landingOnboardingDismissedFlowVersion })
            settings().setValue (key, 10);
        settings().setValue (Keys::firstRunGuidedToursNeverAutoShow, true);
    };

    seed();
    {
        MainComponent editor;
        EXPECT_FALSE (editor.guidedTours->landingTourPending);
        EXPECT_FALSE (editor.guidedTours->easyTourPending);
    }

    // Either switch also clears the never-show flag. Switches match exactly: the last row differs
    // in case or carries "=1", so nothing is removed.
    const struct { juce::StringArray args; bool easyKept, landingKept, neverKept; } cases[] = {
        { { "--reset-easy-onboarding" }, false, true, false },
        { { "--reset-landing-onboarding" }, true, false, false },
        { { "--reset-easy-onboarding", "--reset-landing-onboarding" }, false, false, false },
        { { "--Reset-Easy-Onboarding", "--reset-easy-onboarding=1" }, true, true, true },
    };
    for (const auto& c : cases)
    {
        seed();
        applyOnboardingResetSwitches (&settings(), c.args);
        EXPECT_EQ (settings().containsKey (Keys::easyOnboardingDismissedFlowVersion), c.easyKept) << c.args.joinIntoString (" ");
        // The handoff version goes together with the easy one; there is no separate switch for it
        // in these cases.
        EXPECT_EQ (settings().containsKey (Keys::easyPostHandoffEditorGuidanceDismissedVersion), c.easyKept);
        EXPECT_EQ (settings().containsKey (Keys::landingOnboardingDismissedFlowVersion), c.landingKept);
        EXPECT_EQ (settings().containsKey (Keys::firstRunGuidedToursNeverAutoShow), c.neverKept);
        EXPECT_EQ (shouldAutoStartTours (&settings()), ! c.neverKept);
    }

    // Without settings there is no flag to forbid the tours, so they start.
    EXPECT_TRUE (shouldAutoStartTours (nullptr));
}

TEST_F (EditorTest, StoredUiScaleIsSnappedAfterConstruction)
{
    // Steps are 75, 100 and 125 for the scale, but only 100 and 125 for the text. Ties differ:
    // 87.5 lies midway and goes down to 75, while a text scale of 112.5 goes up to 125.
    const struct { double stored, storedText, expectScale, expectText; } cases[] = {
        { 100.0, 100.0, 100.0, 100.0 },
        { 90.0, 110.0, 100.0, 100.0 },
        { 87.5, 112.5, 75.0, 125.0 }, // a tie goes to the lower step
        { 120.0, 130.0, 125.0, 125.0 },
        { 40.0, 100.0, 75.0, 100.0 },
    };

    for (const auto& c : cases)
    {
        settings().setValue (SettingsKeys::uiScalePct, c.stored);
        settings().setValue (SettingsKeys::uiTextScalePct, c.storedText);

        auto editor = std::make_unique<MainComponent>();
        // The snapping is posted by the constructor, so the editor has to stay alive while the
        // loop runs; before that the settings still hold the stored values.
        runMessageLoop (50);

        EXPECT_DOUBLE_EQ (settings().getDoubleValue (SettingsKeys::uiScalePct), c.expectScale) << c.stored;
        EXPECT_DOUBLE_EQ (settings().getDoubleValue (SettingsKeys::uiTextScalePct), c.expectText) << c.storedText;
        EXPECT_FLOAT_EQ (editor->getUiScale(), (float) (c.expectScale / 100.0)) << c.stored;
        EXPECT_FLOAT_EQ (editor->getTextScale(), c.expectText >= 112.5 ? 1.25f : 1.0f);
    }
}

// The counterpart of the test above: the editor dies before the loop runs, so 90 stays 90 instead
// of becoming 100.
TEST_F (EditorTest, PostedScaleCallDoesNothingOnceTheEditorIsGone)
{
    settings().setValue (SettingsKeys::uiScalePct, 90.0);
    {
        MainComponent editor;
    }
    runMessageLoop (50);
    EXPECT_DOUBLE_EQ (settings().getDoubleValue (SettingsKeys::uiScalePct), 90.0);
}

TEST_F (EditorTest, ClosingDuringAnImportJobCancelsAndJoinsIt)
{
    auto editor = std::make_unique<MainComponent>();
    auto workFolder = editor->getTempWorkFolder();
    ASSERT_TRUE (workFolder.isDirectory());
    EXPECT_TRUE (EditorFiles::isEditorTempWorkFolder (workFolder));

    std::atomic<bool> started { false };
    // The job ends only when cancellation is requested. If destruction joined the thread without
    // asking first, the test would hang here forever.
    editor->startImportJob ([&started] (const std::shared_ptr<JobProgress>& job)
                            {
                                started = true;
                                while (! job->cancelRequested.load())
                                {
                                    job->progress = 0.5;
                                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                                }
                            },
                            "Importing");
    // This shared pointer keeps the progress object alive after the editor is gone, so its flags
    // can still be read.
    auto job = editor->importThread.current();
    ASSERT_NE (job, nullptr);
    // Waits until the job is really running; otherwise the editor could be closed before the work
    // began, which is another case.
    while (! started.load())
        std::this_thread::yield();

    EXPECT_TRUE (editor->importRunning.load());
    EXPECT_TRUE (editor->isBusy());
    EXPECT_EQ (editor->getImportProgressText(), "Importing");

    // Unrelated folders named in the member are never removed.
    auto unrelated = testing_support::makeTempFolder ("keep-me");
    // The member now names a folder the editor did not make. Destruction must leave it alone and
    // yet remove the folder made at first.
    editor->tempWorkFolder = unrelated;

    editor.reset();

    EXPECT_TRUE (job->cancelRequested.load());
    // Read without waiting: the flag is already set when reset returns, because the thread was
    // joined.
    EXPECT_TRUE (job->finished.load());
    EXPECT_FALSE (workFolder.exists());
    EXPECT_TRUE (unrelated.isDirectory());
}

TEST_F (EditorTest, StoppingOnTheMessageThreadParksAndANewJobStartsFresh)
{
    MainComponent editor;
    std::atomic<bool> release { false };

    // This job ignores cancellation and waits for release, so a stop that joined the thread would
    // never return.
    editor.startImportJob ([&release] (const std::shared_ptr<JobProgress>& job)
                           {
                               while (! release.load())
                                   std::this_thread::sleep_for (std::chrono::milliseconds (1));
                               job->progress = 1.0;
                           },
                           "First");
    auto first = editor.importThread.current();

    // On the message thread with the job running, a stop must not block.
    editor.stopImportThread();
    // The editor counts as idle although the first thread still runs; that thread is parked for a
    // later join.
    EXPECT_FALSE (editor.importRunning.load());
    EXPECT_TRUE (first->cancelRequested.load());
    EXPECT_EQ (editor.importThread.parkedCount(), 1u);

    editor.startImportJob ([] (const std::shared_ptr<JobProgress>&) {}, "Second");
    auto second = editor.importThread.current();
    EXPECT_NE (first, second);
    // Each job has its own progress object, so the first job's cancellation does not reach the
    // second.
    EXPECT_FALSE (second->cancelRequested.load());
    EXPECT_EQ (editor.getImportProgressText(), "Second");

    // Must come before the join, which would otherwise wait forever. The join in turn must come
    // before the test returns, as the job holds a reference to the local flag.
    release = true;
    editor.importThread.stopAndJoinAll();
    EXPECT_EQ (editor.importThread.parkedCount(), 0u);
    EXPECT_TRUE (first->finished.load());
}

TEST (EditorFiles, WorkFolderNames)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto made = EditorFiles::createTempWorkFolder();
    EXPECT_TRUE (made.isDirectory());
    EXPECT_TRUE (EditorFiles::isEditorTempWorkFolder (made));
    // No editor owns this folder, so the test removes it itself.
    made.deleteRecursively();

    // A folder counts as the editor's own only directly inside the temp folder, with the prefix
    // followed by 32 hexadecimal digits. The third row ends in "g", and the fifth sits one level
    // too deep.
    const struct { juce::File folder; bool ours; } cases[] = {
        { temp, false },
        { temp.getChildFile ("Brindlex-work-"), false },
        { temp.getChildFile ("Brindlex-work-0123456789abcdef0123456789abcdeg"), false },
        { temp.getChildFile ("Brindlex-work-0123456789abcdef0123456789abcdef"), true },
        { temp.getChildFile ("x/Brindlex-work-0123456789abcdef0123456789abcdef"), false },
        { juce::File ("/home/Brindlex-work-0123456789abcdef0123456789abcdef"), false },
        { juce::File(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (EditorFiles::isEditorTempWorkFolder (c.folder), c.ours) << c.folder.getFullPathName();
}

TEST (EditorFiles, ScaleSteps)
{
    // Values outside the range go to the nearest end. 87.6 is 12.4 from 100 and 12.6 from 75, so
    // it goes up.
    const struct { double in, step; } cases[] = {
        { 60, 75 }, { 87.5, 75 }, { 87.6, 100 }, { 112.5, 100 }, { 112.6, 125 }, { 300, 125 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (EditorFiles::nearestUiScaleStep (c.in), c.step) << c.in;

    EXPECT_DOUBLE_EQ (EditorFiles::textScaleStep (112.4), 100.0);
    // The text threshold itself belongs to the upper step.
    EXPECT_DOUBLE_EQ (EditorFiles::textScaleStep (112.5), 125.0);
}
