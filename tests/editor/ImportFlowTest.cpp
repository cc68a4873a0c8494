// The editor's side of an import: the import mode dialog, drops, the worker on
// importThread and the merge of its outcome, through the editor's own entry
// points and the real dialog window.
#include "editor/BrindlexMenuBar.h"
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/ImportModeDialog.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "import/ImportFinish.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using editor_test::openImportDialog;
using editor_test::pump;
using editor_test::pumpUntil;

// A steady two-partial tone: every loop search finds a loop in it.
juce::File writeToneWav (const juce::File& folder, const juce::String& name, double frequency, int frames = 48000,
                         int silentLeadFrames = 0, const juce::StringPairArray& metadata = {})
{
    // JUCE's FileOutputStream appends to a file that already exists, so a name should be written
    // only once per folder.
    auto file = folder.getChildFile (name);
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        // Time is counted from the end of the silent lead, so the tone starts at phase zero. With
        // a lead of 4800 frames, frame 4800 gives t = 0 and frame 4801 gives 1/48000 s.
        const double t = (double) (i - silentLeadFrames) / 48000.0;
        // The two partials add up to at most 0.5 + 0.2 = 0.7, so nothing clips when the writer
        // converts to 24 bits.
        const float v = i < silentLeadFrames ? 0.0f
                                             : (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * t)
                                                        + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 2.0 * frequency * t));
        audio.setSample (0, i, v);
        audio.setSample (1, i, v);
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    // The writer takes ownership of the stream only if it is created. Until then the unique_ptr
    // keeps the stream, so a failed creation still closes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, metadata, 0));
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the if below keeps the null writer from being used.
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
    {
        // From here the writer deletes the stream; without the release it would be deleted twice.
        stream.release();
        // The WAV header gets its final lengths when the writer is destroyed at the end of this
        // function, so callers receive a finished file.
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return file;
}

juce::StringArray pathsOf (std::initializer_list<juce::File> files)
{
    juce::StringArray paths;
    for (const auto& f : files)
        paths.add (f.getFullPathName());
    return paths;
}

// Fixture for the import tests. GoogleTest builds a new one for each test, so the folder and the
// cleanup belong to a single test. The editor is a local of each test body and is therefore
// already destroyed when TearDown runs.
class ImportFlow : public ::testing::Test
{
protected:
    void SetUp() override { folder = testing_support::makeTempFolder ("import-flow"); }

    void TearDown() override
    {
        // Nothing of one test may reach the next: dialogs are closed, posted calls run.
        while (auto* dialog = openImportDialog())
            if (auto* window = dialog->findParentComponentOfClass<juce::DialogWindow>())
                window->exitModalState (0);
        // A question the import raised after it (file names that contradict the
        // files' root notes) is left unanswered.
        while (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            alert->exitModalState (0);
        // Runs after the modal windows were told to exit, so that their posted callbacks are
        // delivered here, before the settings files are closed.
        pump (50);
        appProperties().closeFiles();
    }

    // An editor that already holds two samples and one undo step.
    void giveEditorASetWithHistory (MainComponent& editor)
    {
        // Root notes 50 and 70 leave room on both sides: an imported 60 sorts between them and a
        // 30 sorts in front.
        editor.samples = { editor_test::silentSample ("Old A.wav", 50), editor_test::silentSample ("Old B.wav", 70) };
        // Cards point at elements of editor.samples, so they have to be rebuilt once the vector
        // has new contents.
        editor.rebuildSampleCards();
        // The snapshot comes before the edit: it holds the old loop end of 0, while the live set
        // has 99. An undo is therefore visible as 99 going back to 0.
        editor.pushUndoSnapshot();
        editor.samples[0].loopEnd = 99;
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ (editor.undoSnapshots.size(), 1u);
    }

    juce::File folder;
};

// Checks that a refused or abandoned import left no trace in an editor filled by
// giveEditorASetWithHistory. The loop end of 99 shows that the edit was not undone, the single
// snapshot that history was neither cleared nor extended, and the two flags that the editor is not
// stuck in an import.
void expectSetUnchanged (const MainComponent& editor)
{
    // Fatal, because the lines below index the first two samples.
    ASSERT_EQ (editor.samples.size(), 2u);
    EXPECT_EQ (editor.samples[0].fileName, "Old A.wav");
    EXPECT_EQ (editor.samples[0].loopEnd, 99);
    EXPECT_EQ (editor.undoSnapshots.size(), 1u);
    EXPECT_FALSE (editor.importPreparing.load());
    EXPECT_FALSE (editor.importRunning.load());
}
} // namespace

//==============================================================================
TEST_F (ImportFlow, DialogButtonsReportTheirSelection)
{
    // One row per button: the state of the silence toggle before the click and the selection
    // expected from it. Modes are 0 for keeping the loop, 1 for a new search, 2 for One Shot and
    // -1 for Cancel. Algorithms are 0 Flux, 1 X-ray and 2 Helix, and the buttons that name no
    // algorithm also report 2.
    struct Case
    {
        // Compared with the button's whole text, and used as the trace label on failure.
        const char* button;
        bool toggle;
        int mode, algorithm;
        // Follows the toggle except for Cancel, which reports false even though the toggle was on.
        bool removeSilence;
    };
    const Case cases[] = {
        { "Keep Existing Loop", true, 0, 2, true }, { "Flux", false, 1, 0, false }, { "X-ray", true, 1, 1, true },
        { "Helix", false, 1, 2, false },            { "One Shot", true, 2, 2, true }, { "Cancel", true, -1, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        // Declared before the dialog, so it outlives the callback that holds a reference to it.
        std::optional<ImportDialogSelection> received;
        ImportModeDialogComponent dialog (true, 0, [&received] (ImportDialogSelection s) { received = s; });
        // Set explicitly because the toggle's starting state depends on the number of files with
        // leading silence, which is 0 here.
        dialog.removeSilenceToggle.setToggleState (c.toggle, juce::dontSendNotification);

        // The algorithms are reached through the folded section, as a user would.
        dialog.findNewLoopButton.triggerClick();
        // triggerClick only posts the click, so the section unfolds when messages are run.
        pump();
        // Each case has a new dialog that starts folded; a second click on the same one would fold
        // the section again.
        ASSERT_TRUE (dialog.algorithmsExpanded);

        // The algorithm buttons are direct children like the others, so one search by text covers
        // every case. If no text matched, nothing would be clicked and the wait below would fail.
        for (auto* child : dialog.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == c.button)
                b->triggerClick();

        // The choice arrives later, on the message thread.
        EXPECT_FALSE (received.has_value());
        // Fatal, because the checks below dereference the optional.
        ASSERT_TRUE (pumpUntil ([&] { return received.has_value(); }, 10000));
        EXPECT_EQ (received->mode, c.mode);
        EXPECT_EQ (received->algorithm, c.algorithm);
        EXPECT_EQ (received->removeLeadingSilence, c.removeSilence);

        // A second click before the window has gone starts nothing more.
        received.reset();
        // One Shot is clicked whatever the first button was, so a Cancel cannot be turned into an
        // import afterwards either.
        dialog.oneShotButton.triggerClick();
        pump();
        EXPECT_FALSE (received.has_value());
    }
}

TEST_F (ImportFlow, DialogTextsAndFolding)
{
    // The arguments are whether loop metadata was found, how many files have leading silence, and
    // the callback. No choice is made in this test, so the empty callback is not called.
    ImportModeDialogComponent plain (false, 0, {});
    EXPECT_EQ (plain.titleLabel.getText(), "Import Mode");
    EXPECT_FALSE (plain.keepExistingButton.isVisible());
    EXPECT_EQ (plain.findNewLoopButton.getX(), 20); // the row starts with Find New Loop
    // The toggle starts on only when there is silence to remove: 0 files leave it off, the 3 files
    // of the second dialog switch it on.
    EXPECT_FALSE (plain.removeSilenceToggle.getToggleState());
    EXPECT_TRUE (plain.removeSilenceToggle.getButtonText().contains ("none detected in this batch"));
    EXPECT_FALSE (plain.helixButton.isVisible());

    // With loops in the files the title changes and Keep Existing Loop becomes visible.
    ImportModeDialogComponent found (true, 3, {});
    EXPECT_EQ (found.titleLabel.getText(), "Import Options");
    EXPECT_TRUE (found.keepExistingButton.isVisible());
    EXPECT_EQ (found.descriptionLabel.getHeight(), 56);
    EXPECT_TRUE (found.removeSilenceToggle.getToggleState());
    EXPECT_TRUE (found.removeSilenceToggle.getButtonText().endsWith ("3 file(s))"));

    found.findNewLoopButton.triggerClick();
    pump();
    // The unfolded section adds 234 pixels: 242 folded, 476 open. The arrow in the button text
    // changes with it, so height, text and button visibility are checked together in both
    // directions.
    EXPECT_EQ (found.getHeight(), 476);
    EXPECT_EQ (found.findNewLoopButton.getButtonText(), "Find New Loop  v");
    EXPECT_TRUE (found.helixButton.isVisible());
    found.findNewLoopButton.triggerClick();
    pump();
    EXPECT_EQ (found.getHeight(), 242);
    EXPECT_EQ (found.findNewLoopButton.getButtonText(), "Find New Loop  >");
    EXPECT_FALSE (found.helixButton.isVisible());
}

TEST_F (ImportFlow, EscapeEndsTheImportAndClearsPreparing)
{
    MainComponent editor;
    giveEditorASetWithHistory (editor);
    editor.setSize (1200, 800);

    const auto wav = writeToneWav (folder, "Tone C3.wav", 261.63);
    // The drop reads the files and opens the dialog before it returns, so the dialog can be looked
    // up without pumping.
    editor.filesDropped (pathsOf ({ wav }), 10, 10);

    auto* dialog = openImportDialog();
    ASSERT_NE (dialog, nullptr);
    // Preparing stays set from the drop until the dialog has answered; isBusy and canUndo depend
    // on it.
    EXPECT_TRUE (editor.importPreparing.load());
    EXPECT_TRUE (editor.isBusy());
    EXPECT_FALSE (editor.canUndo()); // no undo while the choice is pending

    auto* window = dialog->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (window, nullptr);
    // The file carries no loop metadata, hence this window name and not "Loop Metadata Found".
    EXPECT_EQ (window->getName(), "Import Mode");
    // The key as the window receives it.
    EXPECT_TRUE (static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    // The dialog's answer arrives through the message loop, so the flag is still set right after
    // the key press.
    ASSERT_TRUE (pumpUntil ([&] { return ! editor.importPreparing.load(); }, 10000));
    EXPECT_EQ (openImportDialog(), nullptr);
    expectSetUnchanged (editor);
    // The snapshot was there all along; it was the pending choice that blocked undo.
    EXPECT_TRUE (editor.canUndo());
    // The progress timer is not stopped together with the flag but on a later tick, so it gets its
    // own wait.
    EXPECT_TRUE (pumpUntil ([&] { return ! editor.isProgressTimerRunning(); }, 10000));
}

TEST_F (ImportFlow, CancelInTheDialogLeavesSetModesAndHistory)
{
    MainComponent editor;
    giveEditorASetWithHistory (editor);
    // Algorithm 0 differs from the 2 that a Cancel selection carries, and loop mode is on. If the
    // cancelled selection were applied, the algorithm would change to 2.
    editor.selectedLoopAlgorithm = 0;
    editor.loopModeEnabled = true;

    editor.filesDropped (pathsOf ({ writeToneWav (folder, "Tone.wav", 440.0) }), 0, 0);
    auto* dialog = openImportDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->cancelButton.triggerClick();

    ASSERT_TRUE (pumpUntil ([&] { return ! editor.importPreparing.load(); }, 10000));
    expectSetUnchanged (editor);
    EXPECT_EQ (editor.selectedLoopAlgorithm, 0);
    EXPECT_TRUE (editor.loopModeEnabled);
}

TEST_F (ImportFlow, DroppedFilesAreImportedWithHelixSortedAndLooped)
{
    MainComponent editor;
    editor.setSize (1400, 900);

    // Dropped out of order, named so that name order and note order differ.
    const auto files = pathsOf ({ writeToneWav (folder, "Zed C4.wav", 523.25), writeToneWav (folder, "Alpha G4.wav", 783.99),
                                  writeToneWav (folder, "Mid E3.wav", 329.63) });
    // A text file in the same drop is ignored.
    auto notes = folder.getChildFile ("notes.txt");
    notes.replaceWithText ("not audio");

    auto dropped = files;
    // The text file is added to a copy after the three WAVs, so the drop mixes files that can and
    // cannot be imported.
    dropped.add (notes.getFullPathName());
    // One importable file is enough for the editor to accept the whole drag.
    ASSERT_TRUE (editor.isInterestedInFileDrag (dropped));
    editor.filesDropped (dropped, 40, 40);

    auto* dialog = openImportDialog();
    ASSERT_NE (dialog, nullptr);
    // The Helix button is hidden until this section is unfolded.
    dialog->findNewLoopButton.triggerClick();
    pump();
    dialog->helixButton.triggerClick();

    // The finish runs in one message-thread turn; the batch Find loop over the
    // new samples starts after it and rewrites the status line.
    juce::String statusAtFinish;
    ASSERT_TRUE (pumpUntil ([&]
    {
        // Keeps only the first status line seen with the full set; later polls find the string
        // filled and leave it alone.
        if (editor.samples.size() == 3 && statusAtFinish.isEmpty())
            statusAtFinish = editor.statusLabel.getText();
        // All three conditions are needed: the set reaches its size before the batch search is
        // done, and the results below depend on the finished search.
        return editor.samples.size() == 3 && ! editor.isBusy() && ! editor.findLoopBatch.active;
    }));
    // The Helix import's line is replaced at once by the batch Find loop over
    // the new samples, which ends with its own line.
    EXPECT_TRUE (statusAtFinish.startsWith ("Find loop (Batch): ") && statusAtFinish.contains ("/3 - ")) << statusAtFinish;
    EXPECT_EQ (editor.statusLabel.getText(), "Find loop (Batch): complete - all samples updated.");
    EXPECT_EQ (editor.selectedLoopAlgorithm, 2);
    EXPECT_EQ (editor.globalCrossfadeSlider.getValue(), 0.0);
    // The box ids are one higher than the dialog modes: a new search is mode 1 and id 2, keeping
    // the loop is mode 0 and id 1.
    EXPECT_EQ (editor.importLoopModeBox.getSelectedId(), 2);
    EXPECT_TRUE (editor.loopModeEnabled);

    ASSERT_EQ (editor.cards.size(), 3u);
    // Ascending pitch: 329.63, 523.25 and 783.99 Hz. Sorting by name would put Alpha first, and
    // the drop order would put Zed first.
    const juce::StringArray expectedOrder { "Mid E3.wav", "Zed C4.wav", "Alpha G4.wav" };
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto& s = editor.samples[i];
        EXPECT_EQ (s.fileName, expectedOrder[(int) i]);
        EXPECT_TRUE (s.hasExistingLoop);
        EXPECT_LT (s.loopStart, s.loopEnd);
        auto* card = editor.sampleCardAt ((int) i);
        ASSERT_NE (card, nullptr);
        EXPECT_EQ (card->sample, &editor.samples[i]); // cards follow the sorted set
        // The first sample has no predecessor to compare with.
        if (i > 0)
        {
            EXPECT_LT (editor.samples[i - 1].rootNote, s.rootNote);
        }
    }

    // After an import into an empty editor the focus is on the lowest sample, not on the first
    // file dropped.
    EXPECT_EQ (editor.focusedIndex, 0);
    EXPECT_EQ (editor.sampleSelector.getNumItems(), 3);
    EXPECT_EQ (editor.getNumRows(), 3);
}

TEST_F (ImportFlow, KeepExistingLoopKeepsTheFileLoopsAndStartsNoSearch)
{
    MainComponent editor;
    // These are the keys JUCE's WAV writer turns into a sampler chunk, so the loop really comes
    // from the file and is read back by the import.
    juce::StringPairArray loop;
    loop.set ("NumSampleLoops", "1");
    loop.set ("Loop0Type", "0");
    loop.set ("Loop0Start", "10000");
    loop.set ("Loop0End", "30000");
    // The frame count and the zero lead repeat the defaults, because the metadata is the parameter
    // after them.
    editor.filesDropped (pathsOf ({ writeToneWav (folder, "Keep C3.wav", 261.63, 48000, 0, loop),
                                    writeToneWav (folder, "Keep D3.wav", 293.66, 48000, 0, loop) }),
                         0, 0);

    auto* dialog = openImportDialog();
    ASSERT_NE (dialog, nullptr);
    // Loop metadata changes the window name, and only then is Keep Existing Loop offered.
    EXPECT_EQ (dialog->findParentComponentOfClass<juce::DialogWindow>()->getName(), "Loop Metadata Found");
    ASSERT_TRUE (dialog->keepExistingButton.isVisible());
    dialog->keepExistingButton.triggerClick();

    ASSERT_TRUE (pumpUntil ([&] { return editor.samples.size() == 2 && ! editor.isBusy(); }));
    pump (300); // a batch search would have started by now
    EXPECT_FALSE (editor.findLoopBatch.active);
    EXPECT_EQ (editor.statusLabel.getText(),
               "Imported 2 file(s). Select your loop range, then click Find loop to apply Helix to all samples.");
    // Id 1 is the box entry for mode 0, keeping the existing loop.
    EXPECT_EQ (editor.importLoopModeBox.getSelectedId(), 1);
    for (const auto& s : editor.samples)
    {
        EXPECT_EQ (s.loopStart, 10000) << s.fileName;
        // The end may come back one frame off, as 29999 or 30001; the start has to match exactly.
        EXPECT_NEAR ((double) s.loopEnd, 30000.0, 1.0) << s.fileName;
    }
}

TEST_F (ImportFlow, OneShotImportNamesTheFileThatFailed)
{
    MainComponent editor;
    // The two old samples stay in the set: with the one good file it grows to three.
    giveEditorASetWithHistory (editor);

    auto broken = folder.getChildFile ("Broken.wav");
    // Starts with the letters of a WAV header but has no valid chunks after them, so the extension
    // is accepted and the reading fails.
    broken.replaceWithText ("RIFF but not really a wave file");
    // One readable file is enough to open the dialog. The failure of the other is kept through the
    // choice and reported in the final status line.
    editor.filesDropped (pathsOf ({ writeToneWav (folder, "Good C3.wav", 261.63), broken }), 0, 0);

    auto* dialog = openImportDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->oneShotButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor.samples.size() == 3 && ! editor.isBusy(); }));

    const auto status = editor.statusLabel.getText();
    EXPECT_TRUE (status.startsWith ("Imported 1 file(s) as One-Shot.")) << status;
    EXPECT_TRUE (status.contains ("1 file failed")) << status;
    EXPECT_FALSE (editor.loopModeEnabled);
    // Kept apart from loopModeEnabled: the editor also remembers that this set came in as
    // One-Shot.
    EXPECT_TRUE (editor.importedAsOneShot);
    // The import replaced the set's history: only now is it gone.
    EXPECT_TRUE (editor.undoSnapshots.empty());
}

TEST_F (ImportFlow, LoopModeChoiceReachesTheCardsOfTheWholeSet)
{
    MainComponent editor;
    editor.setSize (1400, 900);
    giveEditorASetWithHistory (editor);
    // The silent samples get loops first, so that Play From Start is enabled. Without that
    // starting state, the disabled buttons checked later would prove nothing.
    for (auto& s : editor.samples)
    {
        s.hasExistingLoop = true;
        s.loopStart = 100;
        s.loopEnd = 4000;
    }
    // The samples were changed directly, so the cards have to be rebuilt to show the new loops.
    editor.rebuildSampleCards();
    for (size_t i = 0; i < editor.cards.size(); ++i)
        ASSERT_TRUE (editor.sampleCardAt ((int) i)->playFromStartButton.isEnabled());

    // The choice changes the samples already there at once: their cards follow
    // while the new files are still being prepared.
    editor.filesDropped (pathsOf ({ writeToneWav (folder, "New C3.wav", 261.63) }), 0, 0);
    auto* dialog = openImportDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->oneShotButton.triggerClick();
    // Accepts a finished import as well, since a single short file may be merged between two
    // polls.
    ASSERT_TRUE (pumpUntil ([&] { return editor.importRunning.load() || editor.samples.size() == 3; }));
    // Two samples mean that the worker's outcome has not been merged yet. With three, the checks
    // after the next wait cover the old cards too.
    if (editor.samples.size() == 2)
    {
        for (size_t i = 0; i < editor.cards.size(); ++i)
        {
            EXPECT_FALSE (editor.sampleCardAt ((int) i)->playFromStartButton.isEnabled()) << i;
        }
    }

    ASSERT_TRUE (pumpUntil ([&] { return editor.samples.size() == 3 && ! editor.isBusy(); }));
    for (size_t i = 0; i < editor.cards.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto* card = editor.sampleCardAt ((int) i);
        // Holds for the two samples that were there before as well as for the new one.
        EXPECT_TRUE (card->sample->oneShot);
        EXPECT_FALSE (card->playFromStartButton.isEnabled());
        // One-Shot disables only the loop-dependent playback; the full sample can still be played.
        EXPECT_TRUE (card->playFullButton.isEnabled());
    }
}

TEST_F (ImportFlow, TheWindowLeavesTheLandingScreenWhileTheDialogIsOpen)
{
    MainComponent editor;
    editor.setSize (1400, 900);
    editor.resized();
    // Fatal, since the later checks only mean something if the landing screen was showing first.
    ASSERT_TRUE (editor.versionLabel.isVisible());

    editor.filesDropped (pathsOf ({ writeToneWav (folder, "Tone.wav", 440.0) }), 0, 0);
    auto* dialog = openImportDialog();
    ASSERT_NE (dialog, nullptr);
    // Laid out as the busy editor it paints: no landing texts over the dim,
    // the mode buttons in the header.
    EXPECT_FALSE (editor.versionLabel.isVisible());
    // The logo may not exist at all; it only must not be visible.
    EXPECT_FALSE (editor.darkLogo != nullptr && editor.darkLogo->isVisible());
    EXPECT_TRUE (editor.easyModeButton.isVisible());
    EXPECT_TRUE (editor.expertModeButton.isVisible());

    dialog->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! editor.importPreparing.load(); }, 10000));
    // The set is still empty after the cancel, so the landing screen comes back, and the mode
    // buttons go again.
    EXPECT_TRUE (editor.versionLabel.isVisible());
    EXPECT_FALSE (editor.easyModeButton.isVisible());
}

TEST_F (ImportFlow, FailedOrRefusedImportsKeepTheSetAndItsHistory)
{
    MainComponent editor;
    // One editor goes through all the refusals in turn. Each step ends with expectSetUnchanged, so
    // it also confirms the starting state of the next.
    giveEditorASetWithHistory (editor);

    // Nothing readable: the loader's reason, no dialog.
    auto broken = folder.getChildFile ("Broken.wav");
    broken.replaceWithText ("garbage");
    editor.filesDropped (pathsOf ({ broken }), 0, 0);
    EXPECT_EQ (openImportDialog(), nullptr);
    EXPECT_TRUE (editor.statusLabel.getText().isNotEmpty());
    // The reason has to come from the loader; the generic line is reserved for an empty choice, as
    // the next step shows.
    EXPECT_NE (editor.statusLabel.getText(), "No supported files imported.");
    expectSetUnchanged (editor);

    // An empty choice from the chooser the menu opens.
    int choosersShown = 0;
    editor.launchImportChooser = [&choosersShown] (const juce::File&,
                                                   std::function<void (const juce::Array<juce::File>&)> onChosen)
    {
        ++choosersShown;
        onChosen ({});
    };
    ASSERT_TRUE (MainComponent::isMenuCommandAvailable (MenuCommandIds::newUpload));
    editor.handleMenuCommand (MenuCommandIds::newUpload);
    EXPECT_EQ (choosersShown, 1);
    EXPECT_EQ (editor.statusLabel.getText(), "No supported files imported.");
    expectSetUnchanged (editor);

    // A running loop job keeps its set: the drop is refused, nothing read.
    editor.findLoopRunning = true;
    editor.filesDropped (pathsOf ({ writeToneWav (folder, "Busy.wav", 440.0) }), 0, 0);
    // Set and reset by hand around the drop: no real search runs, and the steps below need a clear
    // flag.
    editor.findLoopRunning = false;
    EXPECT_EQ (openImportDialog(), nullptr);
    EXPECT_EQ (editor.statusLabel.getText(), "Please wait until loop finding finishes before importing.");
    expectSetUnchanged (editor);

    // The same when the batch started while the mode dialog was open.
    editor.importPreparing = true;
    editor.findLoopRunning = true;
    // Calls the dialog's handler directly with a prepared sample, so the refusal is tested at the
    // moment of the choice and not at the drop.
    editor.onImportModeChosen (importSelectionForButton (ImportModeButton::helix, false),
                               std::make_shared<std::vector<SampleModel>> (std::vector<SampleModel> { editor_test::silentSample ("New.wav", 60) }),
                               0, false, {});
    editor.findLoopRunning = false;
    EXPECT_FALSE (editor.importPreparing.load());
    EXPECT_FALSE (editor.importRunning.load());
    EXPECT_EQ (editor.statusLabel.getText(), "Please wait until loop finding finishes before importing.");
    expectSetUnchanged (editor);

    // A Tonverk map without slots fails by name and takes the dropped WAV with it.
    {
        const auto* name = "Slices.elmulti";
        // The file name returns in the error text below.
        auto preset = folder.getChildFile (name);
        preset.replaceWithText ("x");
        editor.filesDropped (pathsOf ({ preset, writeToneWav (folder, "Tone.wav", 440.0) }), 0, 0);
        EXPECT_EQ (openImportDialog(), nullptr);
        // The WAV next to it is readable, but the failed map decides for the whole drop: no dialog
        // opens and nothing is imported.
        EXPECT_EQ (editor.statusLabel.getText(), "Tonverk import failed: No sample slots found in Slices.elmulti");
        expectSetUnchanged (editor);
    }
}

TEST_F (ImportFlow, StaleOrCancelledOutcomesAreNeverMerged)
{
    MainComponent editor;
    giveEditorASetWithHistory (editor);

    // Builds an outcome that would merge if it were current: one sample, counted as imported. Only
    // generation and cancelled vary.
    const auto outcomeOf = [] (juce::uint64 generation, bool cancelled)
    {
        ImportOutcome o;
        o.samples = { editor_test::silentSample ("New.wav", 60) };
        o.importedCount = 1;
        o.mode = 2;
        o.generation = generation;
        o.cancelled = cancelled;
        return o;
    };

    // Generation and running flag are set by hand, so finishImport is tested without a worker.
    editor.importGeneration = 5;
    editor.importRunning = true;
    // Generation 4 is not the current 5, so this outcome is dropped. The next one has the right
    // generation but is cancelled.
    editor.finishImport (outcomeOf (4, false));
    editor.finishImport (outcomeOf (5, true));
    // A dropped outcome must not clear the flag either, because it belongs to the job of
    // generation 5, which still counts as running.
    EXPECT_TRUE (editor.importRunning.load());

    // A job whose every sample failed ends the import and changes nothing else.
    auto failed = outcomeOf (5, false);
    // The outcome is current and not cancelled, but has no samples; the old set must not be
    // replaced or its history cleared for that.
    failed.samples.clear();
    failed.importedCount = 0;
    failed.failures.add ("Unsupported or unreadable file: x.wav");
    editor.finishImport (std::move (failed));
    EXPECT_TRUE (editor.statusLabel.getText().startsWith ("No supported files imported.")) << editor.statusLabel.getText();
    expectSetUnchanged (editor);
}

TEST_F (ImportFlow, AStoppedJobChangesNothing)
{
    MainComponent editor;
    giveEditorASetWithHistory (editor);

    auto incoming = std::make_shared<std::vector<SampleModel>>();
    for (int i = 0; i < 16; ++i)
        incoming->push_back (editor_test::silentSample ("New" + juce::String (i) + ".wav", 40 + i));
    // The selection is mode 1 with algorithm 0: a new loop search with Flux, silence left in.
    editor.onImportModeChosen ({ 1, 0, false }, incoming, 0, false, {});
    // Set before the handler returns, so there is no moment in which the editor looks idle.
    EXPECT_TRUE (editor.importRunning.load());

    // What a session load or a new session does to a running import.
    editor.stopImportThread();
    // Joining first means that whatever the worker posts is already queued when the pump below
    // runs. An outcome merged by mistake would show up in the checks.
    editor.importThread.stopAndJoinAll();
    pump (200);
    expectSetUnchanged (editor);
    EXPECT_FALSE (editor.isProgressTimerRunning());
}

TEST_F (ImportFlow, SecondImportReplacesAFirstStillRunning)
{
    MainComponent editor;

    // Four samples with root notes 60 to 63, whose names start with the given word, so the result
    // shows which job it came from.
    const auto newSet = [] (const juce::String& name)
    {
        auto set = std::make_shared<std::vector<SampleModel>>();
        for (int i = 0; i < 4; ++i)
            set->push_back (editor_test::silentSample (name + juce::String (i) + ".wav", 60 + i));
        return set;
    };

    // Both choices arrive in one message-thread turn: the first job is cancelled
    // before anything it could post is delivered.
    editor.onImportModeChosen ({ 2, 2, false }, newSet ("First"), 0, false, {});
    editor.onImportModeChosen ({ 2, 2, false }, newSet ("Second"), 0, false, {});

    // Busy ends with the second job; the extra pump gives a late outcome of the first a chance to
    // arrive.
    ASSERT_TRUE (pumpUntil ([&] { return ! editor.isBusy(); }));
    pump (100);
    // Eight samples would mean that both jobs were merged.
    ASSERT_EQ (editor.samples.size(), 4u);
    for (const auto& s : editor.samples)
        EXPECT_TRUE (s.fileName.startsWith ("Second")) << s.fileName;
}

TEST_F (ImportFlow, FinishStopsTheAuditionBeforeTheSetChanges)
{
    MainComponent editor;
    giveEditorASetWithHistory (editor);
    // Index 1 is Old B, which the import moves.
    editor.focusSample (1);
    editor.playbackEngine.playLoop();
    // Fatal: without a running audition the later check would pass without meaning anything.
    ASSERT_TRUE (editor.playbackEngine.source.playing.load());

    auto incoming = std::make_shared<std::vector<SampleModel>>();
    // Root note 30 sorts before 50 and 70, so Old B moves from index 1 to index 2 and the focus
    // has to follow it.
    incoming->push_back (editor_test::silentSample ("Low.wav", 30));
    editor.onImportModeChosen ({ 2, 2, false }, incoming, 0, false, {});
    ASSERT_TRUE (pumpUntil ([&] { return editor.samples.size() == 3 && ! editor.isBusy(); }));

    // The audition no longer points into the old storage, and the focused sample
    // is still the one focused before, now at its sorted place.
    EXPECT_FALSE (editor.playbackEngine.source.playing.load());
    EXPECT_EQ (editor.samples[(size_t) editor.focusedIndex].fileName, "Old B.wav");
    {
        // The source's sample pointers are guarded by its mutex, unlike the playing flag, which is
        // read without it. The block keeps the lock short.
        std::lock_guard<std::mutex> lock (editor.playbackEngine.source.mutex);
        // This is the address of the vector itself, which stays the same; the addresses of its
        // elements do not, so the preview pointer is checked separately.
        EXPECT_EQ (editor.playbackEngine.source.liveSamples, &editor.samples);
        const auto* preview = editor.playbackEngine.source.previewSample;
        // Either no preview is set or it points at the focused sample in the new storage.
        EXPECT_TRUE (preview == nullptr || preview == &editor.samples[(size_t) editor.focusedIndex]);
    }
    EXPECT_EQ (editor.samples.front().fileName, "Low.wav");
}

//==============================================================================
TEST_F (ImportFlow, DragInterestAndHighlight)
{
    MainComponent editor;
    const auto wav = folder.getChildFile ("a.WAV").getFullPathName(); // need not exist
    const auto mp3 = folder.getChildFile ("a.mp3").getFullPathName();

    // Folders count without a look inside, the extension is matched in any case, and one match
    // among several files is enough. Relative paths are refused.
    EXPECT_FALSE (editor.isInterestedInFileDrag ({}));
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ mp3 }));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ mp3, wav }));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ folder.getFullPathName() }));
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ "relative/a.wav" }));

    editor.fileDragEnter ({ mp3 }, 0, 0);
    // The highlight follows the same test as the drag interest.
    EXPECT_FALSE (editor.fileDragActive);
    editor.fileDragEnter ({ wav }, 0, 0);
    EXPECT_TRUE (editor.fileDragActive);
    editor.fileDragExit ({ wav });
    EXPECT_FALSE (editor.fileDragActive);

    // An editor that holds samples never shows the highlight.
    editor.samples.push_back (editor_test::silentSample ("x.wav", 60));
    editor.fileDragEnter ({ wav }, 0, 0);
    EXPECT_FALSE (editor.fileDragActive);

    // A drop of nothing importable does nothing.
    editor.statusLabel.setText ("before", juce::dontSendNotification);
    // Unlike an empty choice in the file chooser, this drop does not even write a status line.
    editor.filesDropped ({ mp3 }, 0, 0);
    EXPECT_EQ (editor.statusLabel.getText(), "before");
    EXPECT_FALSE (editor.importPreparing.load());
}

TEST_F (ImportFlow, SampleListRowsAndSelection)
{
    // A row shows the export mark, the file name and the root note. The number stays 60 while the
    // name changes with the octave convention: C3 if middle C is C3, otherwise C4.
    auto pad = editor_test::silentSample ("Pad.wav", 60);
    EXPECT_EQ (MainComponent::sampleListRowText (pad), "[x] Pad.wav  -  C3 (60)");
    pad.noteNameMiddleCIs3 = false;
    EXPECT_EQ (MainComponent::sampleListRowText (pad), "[x] Pad.wav  -  C4 (60)");
    // A root note of -1 means unknown and is shown as a question mark without a number.
    auto loose = editor_test::silentSample ("X.wav", -1);
    loose.includeInExport = false;
    EXPECT_EQ (MainComponent::sampleListRowText (loose), "[ ] X.wav  -  ?");

    MainComponent editor;
    editor.samples = { editor_test::silentSample ("a.wav", 40), editor_test::silentSample ("b.wav", 50) };
    editor.rebuildSampleCards();
    // The list takes its row count from the model only when it is told to update.
    editor.sampleList.updateContent();
    EXPECT_EQ (editor.getNumRows(), 2);
    EXPECT_EQ (editor.sampleList.getModel(), &editor);
    // Called directly, as the list would do it; the editor then moves both its own focus and the
    // list's selection.
    editor.selectedRowsChanged (1);
    EXPECT_EQ (editor.focusedIndex, 1);
    EXPECT_EQ (editor.sampleList.getSelectedRow(), 1);

    // A set that shrank under the list's selection keeps the focus the editor gives it.
    editor.samples.resize (1);
    // The second card pointed at the sample that has just been removed.
    editor.rebuildSampleCards();
    editor.focusedIndex = 0;
    // Row 1 no longer exists, so the list drops it from its selection and reports that to the
    // editor. This report must not replace the focus set above.
    editor.sampleList.updateContent();
    EXPECT_EQ (editor.focusedIndex, 0);

    // Painting any row, also one past the end, is safe.
    juce::Image image (juce::Image::ARGB, 200, 20, true);
    juce::Graphics g (image);
    // One sample is left, so row 0 is valid, -1 lies before the set, and 1 and 2 lie past its end.
    for (int row : { -1, 0, 1, 2 })
        editor.paintListBoxItem (row, g, 200, 20, row == 0);
}

//==============================================================================
TEST_F (ImportFlow, ComputerKeyboardNotesAndOctaves)
{
    MainComponent editor;
    // Returns whether the editor consumed the key.
    const auto press = [&] (int key, juce::ModifierKeys mods = {}) { return editor.keyPressed (juce::KeyPress (key, mods, 0)); };
    // Asks count first, because operator[] would insert a missing key into the map and change what
    // is being tested.
    const auto noteFor = [&] (int key) { return editor.heldComputerKeys.count (key) ? editor.heldComputerKeys[key] : -1; };

    EXPECT_TRUE (press ('Y'));
    // In octave 0 the A key is note 60 and Y lies 8 semitones above it: 68.
    EXPECT_EQ (noteFor ('Y'), 68);
    EXPECT_TRUE (press ('Y')); // key repeat: still one note
    EXPECT_EQ (editor.heldComputerKeys.size(), 1u);

    // Released keys leave the map; the key-state change is never consumed.
    EXPECT_FALSE (editor.keyStateChanged (false));
    // No key is physically down during the test, so the editor sees every held key as released.
    EXPECT_TRUE (editor.heldComputerKeys.empty());

    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (press ('X'));
    // X raises the octave, and six presses stop at the upper limit of 4. The key is still consumed
    // at the limit.
    EXPECT_EQ (editor.keyboardOctave, 4);
    EXPECT_TRUE (press ('P', juce::ModifierKeys::shiftModifier));
    // P lies 15 semitones above A: 60 + 4 * 12 + 15 = 123, still within the MIDI range. Shift does
    // not keep it from being a note.
    EXPECT_EQ (noteFor ('P'), 123);
    editor.keyStateChanged (false);

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (press ('Z'));
    // Ten steps down from 4 would give -6; the lower limit is -4.
    EXPECT_EQ (editor.keyboardOctave, -4);
    EXPECT_TRUE (press ('A'));
    // 60 - 4 * 12 = 12.
    EXPECT_EQ (noteFor ('A'), 12);
    EXPECT_EQ (noteFor ('Z'), -1); // Z is never a note
    editor.keyStateChanged (false);

    // With Ctrl or Alt a note key is not a note.
    EXPECT_FALSE (press ('S', juce::ModifierKeys::altModifier));
    EXPECT_TRUE (editor.heldComputerKeys.empty());
    // Q has no note or command, so the key is left to others.
    EXPECT_FALSE (press ('Q'));
}

TEST_F (ImportFlow, UndoKeyOnlyWhenNothingIsPreparedOrRunning)
{
    MainComponent editor;
    giveEditorASetWithHistory (editor);
    editor.setSize (1400, 900);
    editor.resized();
    // The command modifier is Cmd on macOS and Ctrl elsewhere.
    const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::commandModifier, 0);

    editor.importPreparing = true;
    EXPECT_FALSE (editor.keyPressed (ctrlZ));
    // Still the edited value: the key was neither consumed nor acted on.
    EXPECT_EQ (editor.samples[0].loopEnd, 99);
    editor.importPreparing = false;

    EXPECT_TRUE (editor.keyPressed (ctrlZ));
    // The snapshot was taken before the edit, so undo brings back 0. It was the only one, which
    // leaves the history empty for the next press.
    EXPECT_EQ (editor.samples[0].loopEnd, 0);
    // With an empty undo history the key goes on, and nothing uses it.
    EXPECT_FALSE (editor.keyPressed (ctrlZ));
}

TEST_F (ImportFlow, SpaceTogglesTheLoopAuditionOfTheFocusedCard)
{
    MainComponent editor;
    editor.samples = { editor_test::silentSample ("a.wav", 40), editor_test::silentSample ("b.wav", 50) };
    editor.rebuildSampleCards();
    const juce::KeyPress space (juce::KeyPress::spaceKey);

    EXPECT_FALSE (editor.keyPressed (space)); // no focused card

    editor.focusSample (0);
    EXPECT_TRUE (editor.keyPressed (space));
    EXPECT_TRUE (editor.playbackEngine.source.playing.load());
    // Mode 3 is what the source reports while the loop audition runs.
    EXPECT_EQ (editor.playbackEngine.source.mode.load(), 3);
    EXPECT_TRUE (editor.sampleCardAt (0)->playing);

    // Space on another card stops any loop audition.
    editor.focusedIndex = 1;
    EXPECT_TRUE (editor.keyPressed (space));
    EXPECT_FALSE (editor.sampleCardAt (0)->playing);

    // A refusal still consumes the key and gives its reason in the status line.
    editor.findLoopRunning = true;
    EXPECT_TRUE (editor.keyPressed (space));
    EXPECT_EQ (editor.statusLabel.getText(), "Please wait until loop finding finishes before playing.");
    editor.findLoopRunning = false;

    // The focused card is index 1. The loop-finding flag is cleared first, since its refusal would
    // otherwise be shown instead.
    editor.samples[1].includeInExport = false;
    EXPECT_TRUE (editor.keyPressed (space));
    EXPECT_EQ (editor.statusLabel.getText(), "Export is off - no sound preview for this card.");
}

TEST_F (ImportFlow, ClickOutsideATextFieldTakesItsFocus)
{
    MainComponent editor;
    editor.samples = { editor_test::silentSample ("a.wav", 40) };
    editor.rebuildSampleCards();
    // The prefix field is visible only in expert mode, with the header open and this tab selected.
    editor.expertMode = true;
    editor.headerCollapsed = false;
    editor.expertHeaderTabIndex = 2;
    editor.setSize (1400, 900);
    // A component can take the keyboard focus only when it is showing in a real window.
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.resized();
    pump (50);

    auto& field = editor.namePrefixEditor;
    ASSERT_TRUE (field.isShowing());
    // Builds a single click whose target is the given component and hands it to the editor's
    // mouseDown. No real pointer is moved.
    const auto clickOn = [&] (juce::Component& target)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(),
                                  {}, juce::Time::getCurrentTime(), 1, false);
        editor.mouseDown (e);
    };

    field.grabKeyboardFocus();
    // Fatal, because every later check is about losing or keeping this focus.
    ASSERT_TRUE (field.hasKeyboardFocus (true));
    // Keys typed into the field are the field's.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('A')));

    clickOn (field);
    EXPECT_TRUE (field.hasKeyboardFocus (true));

    // Any component outside the field will do. Once the focus is gone, the same A key that was the
    // field's before becomes a note.
    clickOn (editor.findLoopButton);
    EXPECT_FALSE (field.hasKeyboardFocus (true));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('A')));

    // The window is taken down while the editor is still whole, before its destructor runs.
    editor.removeFromDesktop();
}

TEST_F (ImportFlow, RepaintTimerStopsOnTheFirstTickWithoutAJob)
{
    MainComponent editor;
    editor.findLoopRunning = true;
    // The job does nothing and posts no outcome; it is needed only to start the progress timer.
    editor.startImportJob ([] (const std::shared_ptr<JobProgress>&) {}, "Job");
    editor.importThread.stopAndJoinAll();
    // With no outcome there is no finishImport to clear the flag, so the test does it.
    editor.importRunning = false;

    pump (100);
    // The timer serves loop jobs as well as imports, so it has to outlive the import while one of
    // them is active.
    EXPECT_TRUE (editor.isProgressTimerRunning()); // a loop job still runs
    editor.findLoopRunning = false;
    EXPECT_TRUE (pumpUntil ([&] { return ! editor.isProgressTimerRunning(); }, 10000));
}

TEST_F (ImportFlow, DeviceChangeWithoutAChosenSetupForgetsTheStoredOne)
{
    MainComponent editor;
    getUserSettings()->setValue ("audioDeviceSetupXml", "<DEVICESETUP/>");

    // Other broadcasters are ignored.
    juce::ChangeBroadcaster other;
    // Called directly, so the result can be checked without running messages.
    editor.changeListenerCallback (&other);
    EXPECT_TRUE (getUserSettings()->containsKey ("audioDeviceSetupXml"));

    // No device was chosen explicitly: nothing is left to reopen.
    editor.changeListenerCallback (&editor.playbackEngine);
    // The stored setup has to go, or the next start would reopen a device that nobody chose.
    EXPECT_FALSE (getUserSettings()->containsKey ("audioDeviceSetupXml"));
}

TEST_F (ImportFlow, ARefusalOnTheLandingScreenIsShownInABoxAndElsewhereOnTheStatusLine)
{
    // A file nothing imports, and an SFZ whose sample is missing.
    const auto text = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    const auto sfz = folder.getChildFile ("Broken.sfz");
    ASSERT_TRUE (sfz.replaceWithText ("<region> sample=missing.wav\n"));

    for (const auto& file : { text, sfz })
    {
        SCOPED_TRACE (file.getFileName());
        // A new editor for each file, because the second half of the round fills it and leaves the
        // landing screen.
        MainComponent editor;
        juce::StringArray boxes;
        // Records the text instead of opening a window, which would wait for an answer.
        editor.showImportRefusalBox = [&boxes] (const juce::String& title, const juce::String& message)
        { boxes.add (title + ": " + message); };
        ASSERT_TRUE (editor.isLandingScreen());
        editor.importFiles ({ file });
        // Runs messages, so that a box shown later than the call is counted too.
        pump (50);
        ASSERT_EQ (boxes.size(), 1);
        // The box repeats the status line, so the reason is the same in both places.
        EXPECT_EQ (boxes[0], "Nothing imported: " + editor.statusLabel.getText());
        EXPECT_FALSE (editor.statusLabel.getText().isEmpty());

        // With a set open the status line shows it, and no box comes.
        giveEditorASetWithHistory (editor);
        editor.importFiles ({ file });
        pump (50);
        // Still the one box from the landing screen.
        EXPECT_EQ (boxes.size(), 1);
        // The same file is refused for the same reason, so the first box's text also matches the
        // new status line.
        EXPECT_EQ (boxes[0], "Nothing imported: " + editor.statusLabel.getText());
    }
}
