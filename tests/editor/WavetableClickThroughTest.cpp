// A new user's way into wavetable mode, in a window like the main one on a
// fresh settings folder: two notes through the import dialog, the Wavetable
// target from its box, the view, a mutation, a Position drag and the export;
// notes imported while the Wavetable target is already chosen; and a session
// opened from the File menu while the view is up.
// Every click goes through the window's peer (a box item is picked
// by its text); screenshots of each stage are
// kept in test-artefacts.
#include "editor/BrindlexMenuBar.h"
#include "editor/EditorTestDriving.h"
#include "editor/ExportRules.h"
#include "editor/SampleCardComponent.h"
#include "support/TestEnvironment.h"
#include "wavetable/WavetableExportProfiles.h"
#include "wavetable/WavetableExtraction.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::pump;
using editor_test::pumpUntil;

class WavetableClickThrough : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = std::make_unique<editor_test::FreshHome> ("wavetable-click-through");
        ASSERT_FALSE (getAppDataDirectory().exists());
        audioFolder = testing_support::makeTempFolder ("wavetable-notes");
        exportFolder = testing_support::makeTempFolder ("wavetable-exports");
        window = editor_test::showEditorWindow (editor);
        pump (300);
        editor->launchImportChooser = [this] (const juce::File&, std::function<void (const juce::Array<juce::File>&)> onChosen)
        { juce::MessageManager::callAsync ([this, onChosen] { onChosen (toPick); }); };
        editor->launchFileChooser = [this] (const juce::String& title, const juce::File& initial, int,
                                            std::function<void (const juce::File&)> onChosen)
        {
            chooserTitle = title;
            chooserInitial = initial;
            // The user types a name without ".wav" and saves.
            juce::MessageManager::callAsync ([this, onChosen] { onChosen (exportFolder.getChildFile ("Glass Table")); });
        };
    }

    void TearDown() override
    {
        while (auto* dialog = editor_test::openImportDialog())
            if (auto* dialogWindow = dialog->findParentComponentOfClass<juce::DialogWindow>())
                dialogWindow->exitModalState (0);
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
        pump (50);
        home.reset();
    }

    void screenshot (const juce::String& name)
    {
        editor->repaint();
        pump (300);
        const auto image = editor_test::captureWindowImage (*window);
        ASSERT_TRUE (image.isValid());
        ASSERT_TRUE (editor_test::saveTestArtefact (image, "wavetable-click-through-" + name));
    }

    // Picks a box's item by its text, as its menu does. (Under Xvfb without a
    // window manager no window has focus, and an open menu closes itself.)
    static void chooseFromBox (juce::ComboBox& box, const juce::String& itemText)
    {
        ASSERT_TRUE (box.isShowing() && box.isEnabled());
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == itemText)
            {
                box.setSelectedItemIndex (i, juce::sendNotificationSync);
                return;
            }
        FAIL() << itemText;
    }

    // Two steady notes through the landing's upload card and the import
    // dialog (Find new loop, X-ray); true once the set has settled.
    bool importTwoNotes (const juce::String& low, const juce::String& high)
    {
        toPick = { editor_test::writeSteadyNote (audioFolder, low, 65.41),
                   editor_test::writeSteadyNote (audioFolder, high, 261.63) };
        pointer.click (editor->importButton);
        if (! pumpUntil ([] { return editor_test::openImportDialog() != nullptr; }, 20000))
            return false;
        pointer.click (editor_test::openImportDialog()->findNewLoopButton);
        pointer.click (editor_test::openImportDialog()->xrayButton);
        return waitForTheSet (2);
    }

    bool waitForTheSet (size_t count)
    {
        return pumpUntil ([&]
        {
            return editor->samples.size() == count && ! editor->isBusy() && ! editor->findLoopBatch.active
                && ! editor->isProgressTimerRunning();
        });
    }

    bool waitForBank()
    {
        return pumpUntil ([this]
        {
            return ! editor->wavetableSourceRebuildPending
                && editor->wavetableShownGeneration == editor->wavetableBuildGeneration;
        }, 30000);
    }

    int soundingWavetableVoices()
    {
        int count = 0;
        const std::lock_guard lock (editor->playbackEngine.source.mutex);
        for (const auto& v : editor->playbackEngine.source.voices)
            count += v.active && ! v.releasing && v.wavetable ? 1 : 0;
        return count;
    }

    std::unique_ptr<editor_test::FreshHome> home;
    juce::File audioFolder, exportFolder;
    std::unique_ptr<juce::DocumentWindow> window;
    MainComponent* editor = nullptr;
    editor_test::Pointer pointer;
    juce::Array<juce::File> toPick;
    juce::String chooserTitle;
    juce::File chooserInitial;
};
} // namespace

TEST_F (WavetableClickThrough, ImportChooseWavetableMutateDragAndExport)
{
    screenshot ("1-landing");
    ASSERT_TRUE (editor_test::openFakeOutput (*editor));

    ASSERT_TRUE (importTwoNotes ("Glass C2.wav", "Glass C4.wav"));
    screenshot ("2-imported");

    // The Wavetable target from the export target box.
    ASSERT_TRUE (editor->exportTargetBox.isShowing());
    chooseFromBox (editor->exportTargetBox, "Wavetable");
    ASSERT_EQ (editor->currentExportTargetKey(), "tonverk_wt");
    ASSERT_TRUE (waitForBank());
    // Its popup explains the target and names the chosen profile.
    ASSERT_TRUE (editor->exportHintOverlay.isShowing());
    EXPECT_TRUE (editor->exportHintOverlay.bodyText.contains ("Elektron Tonverk")) << editor->exportHintOverlay.bodyText;
    screenshot ("3-wavetable-hint");
    pointer.click (editor->exportHintOverlay.closeButton);
    EXPECT_FALSE (editor->exportHintOverlay.isShowing());

    auto& view = *editor->wavetableView;
    ASSERT_TRUE (view.isShowing());
    // The lower note is the source: its root lies nearer C1.
    const int source = editor->wavetableSampleIndex;
    ASSERT_TRUE (juce::isPositiveAndBelow (source, 2));
    EXPECT_TRUE (editor->samples[(size_t) source].fileName.startsWith ("Glass C2"));
    EXPECT_TRUE (editor->sampleCardAt (source)->liveNoteHighlight);
    const auto sizeText = view.bankSizeLabel.getText();
    EXPECT_TRUE (sizeText.endsWith (" x 2048")) << sizeText;
    EXPECT_GT (sizeText.getIntValue(), 1);
    EXPECT_EQ (view.tables.size(), (size_t) sizeText.getIntValue());
    EXPECT_EQ (view.octaveLabel.getText(), "C2");
    screenshot ("4-view");

    // A mutation: Mix up by dragging, then the Fold button.
    const auto analysed = editor->wavetableBank.samples;
    auto& mix = view.mixSlider;
    ASSERT_TRUE (mix.isShowing());
    pointer.press (mix, { 2, mix.getHeight() / 2 });
    pointer.dragTo (mix, { mix.getWidth() / 2, mix.getHeight() / 2 });
    pump (30);
    pointer.release (mix, { mix.getWidth() / 2, mix.getHeight() / 2 });
    pump (30);
    EXPECT_GT (mix.getValue(), 0.0);
    juce::TextButton* fold = nullptr;
    for (auto& b : view.mutationButtons)
        if (b.getButtonText() == "Fold")
            fold = &b;
    ASSERT_NE (fold, nullptr);
    pointer.click (*fold);
    EXPECT_EQ (view.selectedMutation, (int) (fold - view.mutationButtons.data()) + 1);
    ASSERT_TRUE (waitForBank());
    EXPECT_NE (editor->wavetableBank.samples, analysed);
    screenshot ("5-mutated");

    // A Position drag holds a note while the table moves.
    auto& position = view.positionSlider;
    ASSERT_TRUE (position.isShowing());
    pointer.press (position, { 3, position.getHeight() / 2 });
    pointer.dragTo (position, { position.getWidth() / 2, position.getHeight() / 2 });
    pump (30);
    EXPECT_EQ (soundingWavetableVoices(), 1);
    EXPECT_GT (view.positionSlider.getValue(), 0.0);
    screenshot ("6-position-drag");
    pointer.release (position, { position.getWidth() / 2, position.getHeight() / 2 });
    pump (30);
    EXPECT_EQ (soundingWavetableVoices(), 0);

    // Export: the folder button saves one WAV under the name typed.
    editor->lastExportFolder = exportFolder;
    ASSERT_TRUE (editor->folderButton.isShowing());
    pointer.click (editor->folderButton);
    const auto written = exportFolder.getChildFile ("Glass Table.wav");
    ASSERT_TRUE (pumpUntil ([&] { return written.existsAsFile(); }, 10000));
    EXPECT_EQ (chooserTitle, "Export Wavetable");
    EXPECT_EQ (chooserInitial.getParentDirectory(), exportFolder);
    const int tables = editor->wavetableBank.tableCount;
    EXPECT_EQ (editor->statusLabel.getText(),
               "Tonverk  64 frames, 48 kHz: Glass Table.wav  (" + juce::String (tables) + " x 2048)");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (written.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) tables * 2048);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_TRUE (reader->usesFloatingPointData);
    screenshot ("7-exported");
}

TEST_F (WavetableClickThrough, NotesImportedWithTheWavetableTargetChosenBecomeItsSource)
{
    // The target the user picked last time comes back with the program.
    window.reset();
    auto* settings = getUserSettings();
    ASSERT_NE (settings, nullptr);
    settings->setValue (ExportSettingsKeys::exportDeviceLastUserPick, 12);
    saveSettingsNow();
    window = editor_test::showEditorWindow (editor);
    editor->launchImportChooser = [this] (const juce::File&, std::function<void (const juce::Array<juce::File>&)> onChosen)
    { juce::MessageManager::callAsync ([this, onChosen] { onChosen (toPick); }); };
    pump (300);
    ASSERT_EQ (editor->currentExportTargetKey(), "tonverk_wt");

    ASSERT_TRUE (importTwoNotes ("Reed C2.wav", "Reed C4.wav"));
    ASSERT_TRUE (waitForBank());

    auto& view = *editor->wavetableView;
    ASSERT_TRUE (view.isShowing());
    ASSERT_TRUE (juce::isPositiveAndBelow (editor->wavetableSampleIndex, 2));
    EXPECT_TRUE (editor->samples[(size_t) editor->wavetableSampleIndex].fileName.startsWith ("Reed C2"));
    EXPECT_EQ (view.sourceSampleBox.getNumItems(), 2);
    EXPECT_GT (view.tables.size(), 1u);
    screenshot ("8-imported-into-wavetable");
}

TEST_F (WavetableClickThrough, ASessionOpenedInWavetableModeShowsTheBankOfItsOwnSet)
{
    ASSERT_TRUE (editor_test::openFakeOutput (*editor));

    // A session saved earlier holds one higher note.
    ASSERT_TRUE (importTwoNotes ("Bell C2.wav", "Bell C4.wav"));
    editor->samples.erase (editor->samples.begin());
    editor->rebuildSampleCards();
    const auto sessionFile = audioFolder.getChildFile ("Bell.brindlex");
    ASSERT_TRUE (editor->saveSessionToFile (sessionFile));
    editor->startNewSessionAndMarkSaved();
    pump (100);

    ASSERT_TRUE (importTwoNotes ("Glass C2.wav", "Glass C4.wav"));
    chooseFromBox (editor->exportTargetBox, "Wavetable");
    ASSERT_TRUE (waitForBank());
    if (editor->exportHintOverlay.isShowing())
        pointer.click (editor->exportHintOverlay.closeButton);
    ASSERT_TRUE (editor->samples[(size_t) editor->wavetableSampleIndex].fileName.startsWith ("Glass C2"));
    screenshot ("9-before-session-open");

    // File > Open Session, leaving the unsaved set.
    editor->askToSaveChanges = [] (const UnsavedChangesQuestion&, std::function<void (UnsavedChangesChoice)> onAnswer)
    { onAnswer (UnsavedChangesChoice::dontSave); };
    editor->launchFileChooser = [&] (const juce::String& title, const juce::File&, int,
                                     std::function<void (const juce::File&)> onChosen)
    {
        chooserTitle = title;
        juce::MessageManager::callAsync ([onChosen, sessionFile] { onChosen (sessionFile); });
    };
    editor->handleMenuCommand (MenuCommandIds::openSession);
    ASSERT_TRUE (pumpUntil ([&] { return editor->samples.size() == 1 && ! editor->isBusy(); }, 20000));
    EXPECT_EQ (chooserTitle, "Open Brindlex Session");
    ASSERT_TRUE (waitForBank());

    // The view stays up, with the session's note as its source and its bank.
    auto& view = *editor->wavetableView;
    EXPECT_TRUE (view.isShowing());
    ASSERT_EQ (editor->wavetableSampleIndex, 0);
    EXPECT_TRUE (editor->samples[0].fileName.startsWith ("Bell C4"));
    EXPECT_EQ (view.sourceSampleBox.getNumItems(), 1);
    const auto fresh = extractWavetableSourceBank (editor->samples[0], wavetableExportProfileFor (editor->wavetableProfileId));
    EXPECT_EQ (editor->analysedWavetableBank.samples, fresh.samples);
    EXPECT_EQ (view.octaveLabel.getText(), "C4");
    {
        const std::lock_guard lock (editor->playbackEngine.source.mutex);
        EXPECT_TRUE (editor->playbackEngine.source.wavetableEnabled);
        EXPECT_EQ (editor->playbackEngine.source.wavetableData, editor->wavetableBank.samples);
    }
    screenshot ("10-session-opened");
}
