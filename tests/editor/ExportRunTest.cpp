// The export from the editor: Folder and Zip through the injected chooser, the
// job off the message thread, the status line and the result toast; the
// wavetable target without ZIP; the SoundFont 2 bank; the second overwrite
// question when the export adds an extension; cancelled, stale and partial
// outcomes.
#include "editor/BrindlexMenuBar.h"
#include "settings/AppSettings.h"
#include "editor/EditorFiles.h"
#include "editor/EditorTestDriving.h"
#include "editor/ExportRules.h"
#include "editor/ExportTestNotes.h"
#include "editor/MainComponent.h"
#include "export/ExportTargets.h"
#include "session/RememberedFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Each note is half a second of mono audio, 24000 frames at 48 kHz, with a loop from 6000 to
// 18000. The tests vary just the name and the root note.
SampleModel note (const juce::String& name, int root)
{
    return export_ui_test::makeNote (name, root, { 24000, 1, 48000.0, 6000, 18000, false });
}

// Every test drives a real MainComponent through its buttons and menu commands, while `dialogs`
// records each file chooser and question instead of showing it. A test then plays the user by
// calling the recorded onChosen or onAnswer. Recordings pile up in `shown` and `asked` for the
// length of a test, so an index or a size counts from the test's start unless the test clears the
// list.
class ExportRun : public ::testing::Test
{
protected:
    // The cards are rebuilt after `samples` is assigned directly, because that assignment alone
    // doesn't update them. lastExportFolder and the name prefix together give the location the
    // choosers open with, here "Glass Pad" inside the temp folder. The recorder is attached before
    // a test can press anything that opens a dialog.
    void SetUp() override
    {
        folder = testing_support::makeTempFolder ("export-run");
        editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        editor->headerCollapsed = false;
        editor->samples = { note ("glass_c3", 60), note ("glass_e3", 64), note ("glass_g3", 67) };
        editor->rebuildSampleCards();
        editor->lastExportFolder = folder;
        editor->namePrefixEditor.setText ("Glass Pad", false);
        dialogs.attachTo (*editor);
        pick (4); // SFZ
    }

    // The editor goes first, while the recorder is still alive and the settings files are still
    // open; closing them comes last. A test that has already reset the editor itself can still
    // pass through here, since resetting an empty unique_ptr does nothing.
    void TearDown() override
    {
        editor.reset();
        appProperties().closeFiles();
    }

    // The synchronous notification makes the box's change handling run before this returns, so the
    // next line of a test already sees the new target.
    void pick (int id) { editor->exportTargetBox.setSelectedId (id, juce::sendNotificationSync); }

    juce::String status() const { return editor->statusLabel.getText(); }

    // Pumps the message loop until the export has reported (generous bound:
    // a hung job fails the test instead of blocking it).
    bool waitForExport()
    {
        // At most 3000 turns of 10 ms, so about 30 seconds. True means just that the export is no
        // longer running: a failed or cancelled one also returns true, which is why the tests go
        // on to check the status line or the files.
        for (int i = 0; i < 3000 && editor->isExportRunning(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return ! editor->isExportRunning();
    }

    juce::File folder;
    std::unique_ptr<MainComponent> editor;
    editor_test::RecordedDialogs dialogs;
    // Short names for the recorder's own lists. They are references, so `dialogs` has to be
    // declared above them, as members are initialised in declaration order.
    std::vector<editor_test::RecordedDialogs::Chooser>& shown = dialogs.shown;
    std::vector<editor_test::RecordedDialogs::Question>& asked = dialogs.asked;
};
} // namespace

TEST_F (ExportRun, SfzFolderExportEndToEnd)
{
    editor->folderButton.onClick();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Export Folder");
    EXPECT_EQ (shown[0].initial, folder.getChildFile ("Glass Pad"));
    // The flags are a bit mask, so each one is tested by masking it out and comparing with zero.
    // Both are needed: the user picks a directory, and one that may not exist yet.
    EXPECT_NE (shown[0].flags & juce::FileBrowserComponent::canSelectDirectories, 0);
    EXPECT_NE (shown[0].flags & juce::FileBrowserComponent::saveMode, 0);

    const auto destination = folder.getChildFile ("Glass Pad");
    // Choosing the location starts the export at once. Nothing pumps the message loop between here
    // and waitForExport(), so the checks in between see the editor before it has handled any
    // message the job posts.
    shown[0].onChosen (destination);

    // The job runs on its own thread: the editor shows its progress and can cancel.
    ASSERT_TRUE (editor->isExportRunning());
    EXPECT_TRUE (editor->isBusy());
    auto& overlay = editor->exportProgressOverlay;
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.cancelButton.isVisible() && overlay.cancelButton.isEnabled());
    EXPECT_TRUE (overlay.panel.contains (overlay.cancelButton.getBounds()));
    EXPECT_EQ (overlay.getBounds().getBottom(), 900);
    {
        // The button is drawn above the panel, not hidden under it.
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
        // The panel and the button are placed relative to the overlay, but the snapshot is taken
        // of the whole editor, so both rectangles are moved by the overlay's position before
        // pixels are read.
        const auto panel = overlay.panel + overlay.getPosition();
        const auto button = overlay.cancelButton.getBounds() + overlay.getPosition();
        // Adds up the differences of the three colour channels and ignores alpha, so the result
        // runs from 0 to 765. For example, 1b1b1d against 23232a gives 8 + 8 + 13 = 29, which
        // would fail the limit of 24 for the panel.
        const auto distance = [] (juce::Colour a, juce::Colour b)
        {
            return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                 + std::abs (a.getBlue() - b.getBlue());
        };
        const auto panelColour = shot.getPixelAt (panel.getX() + 30, panel.getBottom() - 12);
        EXPECT_LE (distance (panelColour, juce::Colour (0xff1b1b1d)), 24) << panelColour.toDisplayString (false);
        // This point lies 6 pixels inside the button's left edge, at half its height. If the panel
        // were painted over the button, both points would show the panel's colour, the distance
        // would be close to 0 and the check for more than 20 would fail.
        const auto buttonColour = shot.getPixelAt (button.getX() + 6, button.getCentreY());
        EXPECT_GT (distance (buttonColour, panelColour), 20) << buttonColour.toDisplayString (false);
    }

    ASSERT_TRUE (waitForExport());
    EXPECT_FALSE (overlay.isVisible());

    // Both searches stay in the top level of the destination, so WAVs placed in a subfolder would
    // not be counted and the test would fail.
    auto wavs = destination.findChildFiles (juce::File::findFiles, false, "*.wav");
    auto presets = destination.findChildFiles (juce::File::findFiles, false, "*.sfz");
    EXPECT_EQ (wavs.size(), 3);
    ASSERT_EQ (presets.size(), 1);

    // Every sample the preset names is a file beside it.
    juce::StringArray lines;
    lines.addLines (presets[0].loadFileAsString());
    // Counting the sample lines keeps the loop from passing on an empty or differently laid out
    // preset, where no line would match and no file would be looked up.
    int regions = 0;
    for (const auto& line : lines)
        if (line.trim().startsWith ("sample="))
        {
            ++regions;
            EXPECT_TRUE (destination.getChildFile (line.fromFirstOccurrenceOf ("=", false, false).trim()).existsAsFile())
                << line;
        }
    EXPECT_EQ (regions, 3);

    EXPECT_EQ (status(), "Export done: 3 files in folder -> " + destination.getFullPathName()
                             + "  |  One-Shots: 0  |  Peak: -1.0 dBFS");

    auto& toast = editor->exportResultToast;
    EXPECT_TRUE (toast.isVisible());
    EXPECT_EQ (toast.presetLine, "Preset: Glass Pad");
    EXPECT_EQ (toast.targetLine, "Target: SFZ  |  48kHz / 24 Bit");
    EXPECT_TRUE (toast.outputLine.startsWith ("Folder size: "));
    EXPECT_EQ (toast.countLine, "WAV files written: 3");
    EXPECT_EQ (toast.warningText, "Saved as folder:\n" + destination.getFullPathName());
    EXPECT_GE (toast.warningHeight, 36);
    EXPECT_EQ (toast.getWidth(), 440);
    // The toast grows with its warning text: with the minimum warning height of 36 it is 180
    // pixels high. It keeps 20 pixels from the right and bottom edges of the 1400 x 900 editor, so
    // those edges lie at 1380 and 880.
    EXPECT_EQ (toast.getHeight(), toast.warningHeight + 144);
    EXPECT_EQ (toast.getRight(), 1400 - 20);
    EXPECT_EQ (toast.getBottom(), 900 - 20);
    // Read straight after the export has reported. Pumping the message loop any longer before this
    // check could let the countdown run on.
    EXPECT_EQ (editor->exportResultToastHideTimer.ticksLeft, 200);

    // The next dialog starts where this export went.
    EXPECT_EQ (editor->lastExportFolder, folder);
    // The folder is also kept on disk, in a small text file, so the check covers the stored path
    // and not just the editor's field. What is remembered is the parent of the chosen destination,
    // not the "Glass Pad" folder itself.
    EXPECT_EQ (rememberedFolderPathFile (RememberedFolderFiles::exportPath).loadFileAsString().trim(),
               folder.getFullPathName());
}

TEST_F (ExportRun, DecentFolderExportCarriesTheShippedPicture)
{
    pick (7); // Decent Sampler
    editor->folderButton.onClick();
    ASSERT_EQ (shown.size(), 1u);
    const auto destination = folder.getChildFile ("Glass Pad");
    shown[0].onChosen (destination);
    ASSERT_TRUE (waitForExport());

    // The wait also succeeds when the export fails, so the preset file is the first proof that it
    // worked; the status text is printed if it is missing.
    EXPECT_TRUE (destination.getChildFile ("Glass Pad.dspreset").existsAsFile()) << status();
    juce::MemoryBlock delivered, shipped;
    ASSERT_TRUE (destination.getChildFile ("Images/ds_background.png").loadFileAsData (delivered));
    ASSERT_TRUE (testing_support::sourceDir().getChildFile ("resources/ds_background.png").loadFileAsData (shipped));
    // Two empty blocks would compare equal, so the size is checked before the bytes.
    EXPECT_GT (delivered.getSize(), 0u);
    EXPECT_EQ (delivered, shipped);
    EXPECT_EQ (destination.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 3);
}

TEST_F (ExportRun, EveryTargetIsBuiltAndTheWavetableHasNoZip)
{
    pick (12);
    // A marker text: if the command wrote any message at all, the marker would be gone.
    editor->statusLabel.setText ("before", juce::dontSendNotification);
    editor->handleMenuCommand (MenuCommandIds::exportZip);
    // The wavetable target has no ZIP form: the command does nothing there.
    EXPECT_EQ (status(), juce::String ("before"));
    EXPECT_TRUE (shown.empty());

    // Its folder command saves one WAV through its own chooser.
    editor->folderButton.onClick();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Export Wavetable");
    EXPECT_EQ (shown[0].initial, folder.getChildFile ("Glass Pad.wav"));
    EXPECT_FALSE (editor->isExportRunning());
    // An empty File is what the callback gets when the user cancels. Clearing the list afterwards
    // lets the next step expect exactly one new chooser.
    shown.back().onChosen (juce::File()); // cancelled
    shown.clear();

    // "Export Folder..." with the same target starts that export.
    editor->handleMenuCommand (MenuCommandIds::exportFolder);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Export Wavetable");
    shown.back().onChosen (juce::File()); // cancelled
    shown.clear();

    // The query is given the command ID and no target, so both commands count as available here
    // although the wavetable target is still selected.
    EXPECT_TRUE (MainComponent::isMenuCommandAvailable (MenuCommandIds::exportZip));
    EXPECT_TRUE (MainComponent::isMenuCommandAvailable (MenuCommandIds::exportFolder));

    // WAV is built: it opens its dialog.
    pick (6);
    editor->handleMenuCommand (MenuCommandIds::exportZip);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Export ZIP");
    EXPECT_EQ (shown[0].initial, folder.getChildFile ("Glass Pad.zip"));

    // So are OP-XY, Bento, Decent Sampler and Bitwig.
    for (const int id : { 1, 3, 7, 11 })
    {
        SCOPED_TRACE (id);
        // Each round first cancels the chooser left open by the step before; in the first round
        // that is the WAV one. The list isn't cleared here, so the check compares with the count
        // taken just before the command.
        shown.back().onChosen (juce::File()); // cancelled
        const auto before = shown.size();
        pick (id);
        editor->handleMenuCommand (MenuCommandIds::exportZip);
        EXPECT_EQ (shown.size(), before + 1);
        EXPECT_FALSE (status().contains ("is not available"));
    }
}

TEST_F (ExportRun, AsksAgainWhenTheAddedExtensionNamesAnExistingFile)
{
    const auto existing = folder.getChildFile ("Pad.zip");
    ASSERT_TRUE (existing.replaceWithText ("old archive"));

    // Declined: the existing file stays and nothing runs.
    editor->zipButton.onClick();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Export ZIP");
    // The dialog could only ask about the name it was given, "Pad", and no such file exists. The
    // export will write "Pad.zip", which does exist, so the editor has to put the question itself.
    shown[0].onChosen (folder.getChildFile ("Pad"));
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Replace existing file?");
    EXPECT_TRUE (asked[0].message.startsWith ("\"Pad.zip\" already exists in " + folder.getFullPathName()));
    EXPECT_FALSE (editor->isExportRunning());
    asked[0].onAnswer (false);
    EXPECT_FALSE (editor->isExportRunning());
    EXPECT_EQ (status(), "Export cancelled: Pad.zip was kept as it was.");
    EXPECT_EQ (existing.loadFileAsString(), "old archive");

    // Agreed: the export replaces it with the real archive.
    editor->zipButton.onClick();
    ASSERT_EQ (shown.size(), 2u);
    shown[1].onChosen (folder.getChildFile ("Pad"));
    ASSERT_EQ (asked.size(), 2u);
    // The job starts from the answer and not from the choice of file, which is why it is expected
    // to be running only after this call.
    asked[1].onAnswer (true);
    ASSERT_TRUE (editor->isExportRunning());
    ASSERT_TRUE (waitForExport());
    EXPECT_EQ (status(), "Export done: 3 files -> Pad.zip  |  One-Shots: 0  |  Peak: -1.0 dBFS");
    juce::ZipFile zip (existing);
    // Four entries are the three WAVs and the SFZ preset, while the status line counts the WAVs
    // alone. The line after it makes sure that nothing is left under the name without an
    // extension.
    EXPECT_EQ (zip.getNumEntries(), 4);
    EXPECT_FALSE (folder.getChildFile ("Pad").exists());

    // The name the dialog already asked about (any case of the extension), or a
    // new name, is not asked about again.
    for (const auto* name : { "Pad.zip", "Pad.ZIP", "Fresh" })
    {
        SCOPED_TRACE (name);
        editor->zipButton.onClick();
        shown.back().onChosen (folder.getChildFile (name));
        // The count stays at the two questions asked above. "Pad.zip" and "Pad.ZIP" already carry
        // the extension, so the name isn't changed after the dialog; "Fresh" becomes "Fresh.zip",
        // which doesn't exist yet.
        EXPECT_EQ (asked.size(), 2u);
        ASSERT_TRUE (editor->isExportRunning());
        ASSERT_TRUE (waitForExport());
        EXPECT_TRUE (status().startsWith ("Export done: ")) << status();
    }
    EXPECT_TRUE (folder.getChildFile ("Fresh.zip").existsAsFile());

    // A cancelled dialog ends quietly.
    editor->statusLabel.setText ("before", juce::dontSendNotification);
    editor->zipButton.onClick();
    shown.back().onChosen ({});
    EXPECT_EQ (status(), "before");
    EXPECT_FALSE (editor->isExportRunning());
}

TEST_F (ExportRun, SoundFontBankIsWrittenByTheExportJobAfterAskingAgain)
{
    pick (9);
    const auto existing = folder.getChildFile ("Pad.sf2");
    ASSERT_TRUE (existing.replaceWithText ("another file"));

    editor->folderButton.onClick(); // a bank is one file, whatever the folder switch says
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Export SoundFont 2");
    EXPECT_EQ (shown[0].initial, folder.getChildFile ("Glass Pad.sf2"));
    // A foreign extension is replaced and not added to: "Pad.wav" becomes "Pad.sf2", the file
    // created above. The name that counts for the question is therefore one the dialog never saw.
    shown[0].onChosen (folder.getChildFile ("Pad.wav"));
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Replace existing file?");
    asked[0].onAnswer (false);
    EXPECT_EQ (existing.loadFileAsString(), "another file");

    // The ZIP button leads to the same bank export as the folder button, with the same question
    // about the same file.
    editor->zipButton.onClick();
    ASSERT_EQ (shown.size(), 2u);
    shown[1].onChosen (folder.getChildFile ("Pad.wav"));
    ASSERT_EQ (asked.size(), 2u);
    asked[1].onAnswer (true);
    ASSERT_TRUE (editor->isExportRunning());
    ASSERT_TRUE (waitForExport());
    EXPECT_EQ (status(), "SF2 exported: Pad.sf2  (3 zones, 48000 Hz / 24-bit)"); // the target's default format
    juce::MemoryBlock data;
    ASSERT_TRUE (existing.loadFileAsData (data));
    // A SoundFont 2 bank is a RIFF container, so its first four bytes tell the new bank from the
    // text that stood in the file before.
    EXPECT_EQ (juce::String ((const char*) data.getData(), 4), "RIFF");
    EXPECT_EQ (editor->lastExportFolder, folder);
}

TEST_F (ExportRun, CancelledExportIsNeverApplied)
{
    // With 15 samples instead of 3 the job has more to do, which gives the cancel below a better
    // chance to arrive while it is still writing.
    for (int i = 0; i < 12; ++i)
        editor->samples.push_back (note ("more_" + juce::String (i), 40 + i));
    editor->rebuildSampleCards();

    // Cancelled with the overlay's button, then with Escape.
    for (const bool withButton : { true, false })
    {
        SCOPED_TRACE (withButton ? "button" : "Escape");
        editor->folderButton.onClick();
        const auto destination = folder.getChildFile (withButton ? "ByButton" : "ByEscape");
        shown.back().onChosen (destination);
        ASSERT_TRUE (editor->isExportRunning());

        // A second export waits for the first.
        const auto dialogs = shown.size();
        // Pressed while the first job runs, the button must open no chooser. The local count is
        // called `dialogs` and hides the fixture's member of that name for the rest of the loop
        // body.
        editor->folderButton.onClick();
        EXPECT_EQ (shown.size(), dialogs);
        EXPECT_EQ (status(), "An export is already running. Wait for it to finish or cancel it.");

        if (withButton)
            editor->exportProgressOverlay.cancelButton.onClick();
        else
            EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        // Cancelling is a request: the button is disabled at once, so it can't be pressed twice,
        // but the export counts as running until the job has stopped and reported.
        EXPECT_FALSE (editor->exportProgressOverlay.cancelButton.isEnabled());
        ASSERT_TRUE (waitForExport());

        EXPECT_TRUE (status().startsWith ("Export cancelled")) << status();
        EXPECT_FALSE (editor->exportResultToast.isVisible());
        EXPECT_EQ (editor->lastExportFolder, folder);
        // The cancel races with the job. If it arrives after the files are in place, the status
        // has the longer "Export cancelled too late" form and WAVs may exist. Only the plain text
        // promises that none were left, so the folder is searched in that case alone.
        if (status() == ExportTexts::cancelled)
        {
            EXPECT_TRUE (destination.findChildFiles (juce::File::findFiles, true, "*.wav").isEmpty());
        }
    }
    // With no export running, Escape is not consumed, so the key stays free for other uses.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (ExportRun, FolderIsRememberedOnceTheLocationIsAcceptedAndTheTimerKeepsRunning)
{
    for (int i = 0; i < 12; ++i)
        editor->samples.push_back (note ("more_" + juce::String (i), 40 + i));
    editor->rebuildSampleCards();

    const auto elsewhere = testing_support::makeTempFolder ("export-elsewhere");
    const auto memory = rememberedFolderPathFile (RememberedFolderFiles::exportPath);
    for (const bool folderMode : { true, false })
    {
        SCOPED_TRACE (folderMode ? "folder" : "zip");
        // Each mode gets its own parent folder. Otherwise the ZIP round would find the path
        // already remembered from the folder round and pass without storing anything.
        const auto chosenIn = elsewhere.getChildFile (folderMode ? "for-folder" : "for-zip");
        ASSERT_TRUE (chosenIn.createDirectory().wasOk());
        (folderMode ? editor->folderButton : editor->zipButton).onClick();
        shown.back().onChosen (chosenIn.getChildFile ("Pad"));
        ASSERT_TRUE (editor->isExportRunning());

        // Remembered before anything is written, so a cancel keeps it too.
        EXPECT_EQ (editor->lastExportFolder, chosenIn);
        EXPECT_EQ (memory.loadFileAsString().trim(), chosenIn.getFullPathName());

        // An import ending meanwhile leaves the shared repaint timer to the export.
        editor->finishImportJob();
        // No import was started here, so these two calls stand for the end of one. If either
        // stopped the timer without regard to the export, the progress display would freeze while
        // the job went on.
        editor->stopImportThread();
        EXPECT_TRUE (editor->isProgressTimerRunning());

        editor->cancelExport();
        ASSERT_TRUE (waitForExport());
        EXPECT_EQ (editor->lastExportFolder, chosenIn);
        EXPECT_EQ (memory.loadFileAsString().trim(), chosenIn.getFullPathName());
    }
}

TEST_F (ExportRun, PartialAndStaleOutcomesAreNotReportedAsDone)
{
    // A real export, reported as one in which a sample's WAV was lost (a WAV
    // past the format's size is the job's own way there, too big to make here).
    ExportJobOptions options;
    options.targetId = "other";
    options.folderMode = true;
    options.chosenLocation = folder.getChildFile ("Partial");
    options.audioFormatId = 2;
    options.deviceBoxText = "SFZ";
    options.audioFormatBoxText = "48kHz / 24 Bit";
    auto copy = copySamplesForExport (editor->samples);
    // Runs the export directly on the calling thread and returns its outcome, with no job thread
    // and no message loop. This lets the test alter the outcome before handing it to the editor.
    auto partial = runMultisampleExport (copy, options);
    ASSERT_EQ (partial.status, ExportOutcome::Status::done);
    partial.status = ExportOutcome::Status::partial;
    // A partial outcome carries no toast, one or more failed sample names and a status line built
    // from the summary. The line is built last because it reads the failed names.
    partial.toast.reset();
    partial.summary.failedSamples.add (partial.exportNames.at (0).second);
    partial.statusLine = buildExportPartialLine (partial.summary);

    editor->exportResultToast.setVisible (false);
    // The second argument says which export the outcome belongs to. It is applied in full only
    // when it equals the editor's current exportGeneration.
    editor->applyExportOutcome (partial, editor->exportGeneration);
    EXPECT_EQ (status(), partial.statusLine);
    EXPECT_TRUE (status().startsWith ("Export incomplete: ")) << status();
    EXPECT_FALSE (status().startsWith ("Export done"));
    EXPECT_FALSE (editor->exportResultToast.isVisible());

    // A done outcome of an export that was cancelled meanwhile changes nothing
    // but the status line.
    auto done = partial;
    done.status = ExportOutcome::Status::done;
    done.statusLine = "Export done: 3 files";
    done.toast = ExportToastTexts {};
    done.exportBrowserPath = folder.getChildFile ("elsewhere").getFullPathName();
    // Names are paired with a sample's jobIdentity and not with its position, so a result can find
    // its sample again in the editor's list.
    done.exportNames = { { editor->samples[0].jobIdentity, "renamed" } };
    // One generation behind the current one, as if the export had been cancelled after this
    // outcome was produced. Its name, folder and toast must all be dropped.
    editor->applyExportOutcome (done, editor->exportGeneration - 1);
    EXPECT_TRUE (status().startsWith ("Export cancelled too late")) << status();
    EXPECT_FALSE (editor->exportResultToast.isVisible());
    EXPECT_NE (editor->samples[0].exportName, "renamed");
    EXPECT_EQ (editor->lastExportFolder, folder);

    // The same outcome, current: names, folder and toast are taken over.
    editor->applyExportOutcome (done, editor->exportGeneration);
    EXPECT_EQ (status(), "Export done: 3 files");
    EXPECT_TRUE (editor->exportResultToast.isVisible());
    EXPECT_EQ (editor->samples[0].exportName, "renamed");
    // exportBrowserPath is taken over as it stands, not its parent, and the folder was never
    // created on disk here.
    EXPECT_EQ (editor->lastExportFolder, folder.getChildFile ("elsewhere"));
}

// Works on paths alone and creates no files; the temp directory just supplies an absolute base. An
// extension that already fits is kept as typed, in any case of letters, and any other is replaced.
// For Ableton the last flag decides: "Keys.adv" with abletonZip set becomes "Keys.zip".
TEST (ExportDestination, FileExportsTakeTheirTargetsExtension)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    struct Case
    {
        const char* chosen;
        const char* target;
        bool isAbleton, abletonZip;
        const char* expected;
    };
    const Case cases[] = {
        { "Pad", "other", false, false, "Pad.zip" },
        { "Pad.zip", "wav", false, false, "Pad.zip" },
        { "Pad.ZIP", "other", false, false, "Pad.ZIP" },
        { "Pad.txt", "other", false, false, "Pad.zip" },
        { "Kit", "bitwig", false, false, "Kit.multisample" },
        { "Kit.zip", "bitwig", false, false, "Kit.multisample" },
        { "Keys", "ableton", true, false, "Keys.adv" },
        { "Keys.adv", "ableton", true, true, "Keys.zip" },
        { "Pad", "sf2", false, false, "Pad.sf2" },
        { "Pad.SF2", "sf2", false, false, "Pad.SF2" },
        { "Pad.wav", "sf2", false, false, "Pad.sf2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        EXPECT_EQ (exportFileWithRequiredExtension (dir.getChildFile (c.chosen), c.target, c.isAbleton, c.abletonZip),
                   dir.getChildFile (c.expected));
    }
}

TEST_F (ExportRun, ClosingTheEditorDuringAnExportIsClean)
{
    for (int i = 0; i < 24; ++i)
        editor->samples.push_back (note ("more_" + juce::String (i), 36 + i));
    editor->rebuildSampleCards();

    editor->folderButton.onClick();
    const auto destination = folder.getChildFile ("Closed");
    shown.back().onChosen (destination);
    ASSERT_TRUE (editor->isExportRunning());

    // The job stops between samples and its outcome goes nowhere; the folder
    // holds no half-written export (nothing, or everything staged renamed in).
    editor.reset();
    // About 100 ms of message handling with the editor gone, so that a result posted by the job is
    // delivered now, inside the test, and would show if it still reached for the editor.
    for (int i = 0; i < 20; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    // Looks for staging entries both beside the destination and inside it. The destination may not
    // exist, and then it is skipped. Names starting with a dot are listed too, because the search
    // doesn't ask to ignore hidden files.
    for (const auto& dir : { folder, destination })
    {
        if (! dir.isDirectory())
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFilesAndDirectories))
            EXPECT_FALSE (entry.getFile().getFileName().startsWith (".brindlex-export-")) << entry.getFile().getFullPathName();
    }
}
