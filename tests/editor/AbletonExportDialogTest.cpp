// The Ableton export options dialog as the editor opens it for a folder
// export: its first state, the ZIP choice dimming the folder row, what
// Continue stores and passes on, Cancel / close / Escape storing nothing,
// Browse through the editor's chooser hook; and the one question before the
// export replaces same-named files in the shared sample folder.
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "editor/AbletonExportDialog.h"
#include "editor/EditorTestDriving.h"
#include "editor/ExportRules.h"
#include "editor/ExportTestNotes.h"
#include "editor/MainComponent.h"
#include "export/ExportTargets.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::pump;
using editor_test::pumpUntil;

// The tests drive a real editor whose file chooser and replace question are swapped for recorders,
// so no native dialog appears. A chooser request waits in a list until a test calls its callback
// with a file, which plays the user's answer; a replace question is answered at once from a flag
// the test sets beforehand. Most steps go through the message loop, so a test pumps after a click
// and before it reads the recorded requests, the settings or the files. The fixture closes the
// modal dialog before it destroys the editor.
struct ShownChooser
{
    juce::String title;
    juce::File initial;
    int flags = 0;
    std::function<void (const juce::File&)> onChosen;
};

// Returns null when no such dialog is open. Looked up anew at each use, because a pointer kept
// from earlier dangles once the window has closed.
AbletonExportDialogComponent* openAbletonDialog()
{
    return editor_test::openDialogContent<AbletonExportDialogComponent>();
}

class AbletonExportDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testing_support::makeTempFolder ("ableton-dialog");
        settings = getUserSettings();
        ASSERT_NE (settings, nullptr);
        // Settings can outlive a test, so both keys are removed to start from the defaults;
        // several tests also check that a key stays absent.
        settings->removeValue (SettingsKeys::abletonExportAsZip);
        settings->removeValue (SettingsKeys::abletonExportSampleDir);

        editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Two notes with different names and roots, so an export with loose samples writes exactly
        // two WAVs.
        const export_ui_test::NoteSpec looped { 24000, 1, 48000.0, 6000, 18000, false };
        editor->samples = { export_ui_test::makeNote ("keys_c3", 60, looped), export_ui_test::makeNote ("keys_g3", 67, looped) };
        editor->rebuildSampleCards();
        editor->lastExportFolder = folder;
        editor->namePrefixEditor.setText ("Keys", false);
        // Only records the request. Nothing is exported until a test calls the stored callback.
        editor->launchFileChooser = [this] (const juce::String& title, const juce::File& initial, int flags,
                                            std::function<void (const juce::File&)> onChosen)
        { shown.push_back ({ title, initial, flags, std::move (onChosen) }); };
        // Answers inside the call itself, so replaceAnswer must be set before the export starts.
        editor->askToConfirm = [this] (const juce::String& title, const juce::String& message, const juce::String&,
                                       std::function<void (bool)> onAnswer)
        {
            questions.add (title + "\n" + message);
            onAnswer (replaceAnswer);
        };
        // The notification is synchronous so that the editor has switched its target before the
        // first test step presses the Folder button.
        editor->exportTargetBox.setSelectedId (ExportTargetIds::ableton, juce::sendNotificationSync);
    }

    // Also runs after a failed assertion, when the dialog may still be open, so it closes whatever
    // is left.
    void TearDown() override
    {
        // Leaving the modal state deletes the window in a later message.
        if (auto* dialog = openAbletonDialog())
            dialog->findParentComponentOfClass<juce::DialogWindow>()->exitModalState (0);
        pumpUntil ([] { return openAbletonDialog() == nullptr; }, 5000);
        // Lets messages already queued run while the editor they may refer to still exists.
        pump (50);
        editor.reset();
        // The settings pointer must not be used after this; the next SetUp fetches it again.
        appProperties().closeFiles();
    }

    // The Folder command, as the header's Folder button gives it.
    AbletonExportDialogComponent* openThroughFolderExport()
    {
        // Calls the handler directly, without a posted click. The dialog may still appear later,
        // so the loop below pumps until it is found, and the result is null after 5 seconds
        // without one.
        editor->folderButton.onClick();
        AbletonExportDialogComponent* dialog = nullptr;
        pumpUntil ([&] { return (dialog = openAbletonDialog()) != nullptr; }, 5000);
        return dialog;
    }

    // triggerClick only posts the click, so without the pump the caller would check the state from
    // before it.
    void click (juce::Button& button)
    {
        button.triggerClick();
        pump (50);
    }

    // True means only that no export is running, which also holds after a declined or failed one.
    // Callers therefore check the files or the status text themselves.
    bool waitForExport()
    {
        return pumpUntil ([this] { return ! editor->isExportRunning(); }, 30000);
    }

    juce::File folder;
    juce::PropertiesFile* settings = nullptr;
    std::unique_ptr<MainComponent> editor;
    std::vector<ShownChooser> shown;
    juce::StringArray questions;
    // Declining is the default, so a question a test did not expect cannot overwrite files.
    bool replaceAnswer = false;
};
} // namespace

TEST_F (AbletonExportDialog, OpensOnTheRememberedFolderAndZipDimsTheFolderRow)
{
    const auto remembered = folder.getChildFile ("My Samples");
    ASSERT_TRUE (remembered.createDirectory());
    settings->setValue (SettingsKeys::abletonExportSampleDir, remembered.getFullPathName());

    auto* dialog = openThroughFolderExport();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (shown.empty()) << "the save dialog waits for Continue";
    EXPECT_EQ (dialog->getWidth(), 560);
    EXPECT_EQ (dialog->getHeight(), 320);
    EXPECT_TRUE (dialog->folderButton.getToggleState());
    EXPECT_FALSE (dialog->zipButton.getToggleState());
    EXPECT_EQ (dialog->folderField.getText(), remembered.getFullPathName());
    EXPECT_TRUE (dialog->hintLabel.getText().startsWith ("WAVs go into the sample folder below."));

    struct Row
    {
        juce::Component* control;
        const char* name;
    };
    const Row folderRow[] = { { &dialog->folderLabel, "label" }, { &dialog->folderField, "field" },
                              { &dialog->browseButton, "Browse" } };
    for (const auto& row : folderRow)
    {
        EXPECT_TRUE (row.control->isEnabled()) << row.name;
        EXPECT_EQ (row.control->getAlpha(), 1.0f) << row.name;
    }

    click (dialog->zipButton);
    EXPECT_TRUE (dialog->zipButton.getToggleState());
    EXPECT_FALSE (dialog->folderButton.getToggleState());
    EXPECT_TRUE (dialog->hintLabel.getText().startsWith ("ZIP layout matches Ableton User Library"));
    for (const auto& row : folderRow)
    {
        EXPECT_FALSE (row.control->isEnabled()) << row.name;
        // The component keeps its alpha in 8 bits: 0.45 * 255 rounds to 115, which reads back as
        // about 0.451, hence the tolerance. Full opacity survives exactly and is compared as such
        // above.
        EXPECT_NEAR (row.control->getAlpha(), 0.45f, 0.01f) << row.name;
    }
    const auto& palette = getThemePalette();
    // The accent colour marks the chosen button and the plain control background the other one.
    EXPECT_EQ (dialog->zipButton.findColour (juce::TextButton::buttonColourId), juce::Colour (palette.accent));
    EXPECT_EQ (dialog->folderButton.findColour (juce::TextButton::buttonColourId), juce::Colour (palette.controlBackground));

    click (dialog->folderButton);
    for (const auto& row : folderRow)
        EXPECT_TRUE (row.control->isEnabled()) << row.name;
}

TEST_F (AbletonExportDialog, ContinueStoresTheChoiceAndOpensTheMatchingSaveDialog)
{
    // Deliberately not created: Continue must accept a folder that does not exist, and the export
    // at the end has to make it.
    const auto typed = folder.getChildFile ("Typed/Not Yet There");
    struct Case
    {
        const char* what;
        bool zip;
        juce::String fieldText;
        const char* saveTitle;
        const char* savedName;
        juce::String storedFolder; // empty: the key stays absent
    };
    // The padded path must be stored trimmed, an empty field must store the default folder, and
    // ZIP must store no folder even though the field holds one. The saved names come from the
    // "Keys" prefix set in SetUp.
    const Case cases[] = {
        { "folder delivery into a typed folder", false, "  " + typed.getFullPathName() + " ", "Export Ableton Sampler Preset",
          "Keys.adv", typed.getFullPathName() },
        { "folder delivery with an empty field", false, "", "Export Ableton Sampler Preset", "Keys.adv",
          defaultAbletonSampleFolder().getFullPathName() },
        { "ZIP whatever the field holds", true, typed.getFullPathName(), "Export Ableton Sampler ZIP", "Keys.zip", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Without this, the folder stored by one case would still be there in the ZIP case, which
        // expects the key to be absent.
        settings->removeValue (SettingsKeys::abletonExportAsZip);
        settings->removeValue (SettingsKeys::abletonExportSampleDir);
        shown.clear();

        auto* dialog = openThroughFolderExport();
        ASSERT_NE (dialog, nullptr);
        if (c.zip)
            click (dialog->zipButton);
        dialog->folderField.setText (c.fieldText, false);
        click (dialog->continueButton);
        ASSERT_TRUE (pumpUntil ([&] { return ! shown.empty(); }, 5000));
        EXPECT_EQ (openAbletonDialog(), nullptr);

        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, c.saveTitle);
        EXPECT_EQ (shown[0].initial.getFileName(), c.savedName);
        ASSERT_TRUE (settings->containsKey (SettingsKeys::abletonExportAsZip));
        // The fallback is the opposite of the expected value, so a value that cannot be read fails
        // the check instead of matching by luck.
        EXPECT_EQ (settings->getBoolValue (SettingsKeys::abletonExportAsZip, ! c.zip), c.zip);
        EXPECT_EQ (settings->containsKey (SettingsKeys::abletonExportSampleDir), c.storedFolder.isNotEmpty());
        // An absent key reads as an empty string, which is what the ZIP case lists.
        EXPECT_EQ (settings->getValue (SettingsKeys::abletonExportSampleDir), c.storedFolder);
        // The settings file on disk has the choice too.
        EXPECT_TRUE (settings->getFile().loadFileAsString().contains ("abletonExportAsZip"));
    }

    // The typed folder is where the WAVs go once the save dialog is answered.
    settings->setValue (SettingsKeys::abletonExportSampleDir, typed.getFullPathName());
    shown.clear();
    auto* dialog = openThroughFolderExport();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->folderField.getText(), typed.getFullPathName());
    // The ZIP case ran last and left its choice stored as true. No button is clicked here, so this
    // step relies on the dialog opening on folder delivery all the same.
    click (dialog->continueButton);
    ASSERT_TRUE (pumpUntil ([&] { return ! shown.empty(); }, 5000));
    shown[0].onChosen (folder.getChildFile ("Presets/Keys.adv"));
    ASSERT_TRUE (waitForExport());
    EXPECT_TRUE (folder.getChildFile ("Presets/Keys.adv").existsAsFile()) << editor->statusLabel.getText();
    EXPECT_EQ (typed.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 2);
}

TEST_F (AbletonExportDialog, CancelCloseAndEscapeEndWithoutSavingAnything)
{
    enum class Exit
    {
        cancelButton,
        closeButton,
        escape
    };
    for (const auto exit : { Exit::cancelButton, Exit::closeButton, Exit::escape })
    {
        SCOPED_TRACE (static_cast<int> (exit));
        auto* dialog = openThroughFolderExport();
        ASSERT_NE (dialog, nullptr);
        // Makes a change that could be lost; without it, an exit that wrongly stored the choice
        // would be harder to tell apart.
        click (dialog->zipButton);
        auto* window = dialog->findParentComponentOfClass<juce::DialogWindow>();
        ASSERT_NE (window, nullptr);
        switch (exit)
        {
            case Exit::cancelButton: click (dialog->cancelButton); break;
            case Exit::closeButton:  window->closeButtonPressed(); break;
            case Exit::escape:
                ASSERT_NE (window->getPeer(), nullptr);
                // Sent through the native window's peer, so the key takes the normal route through
                // focus and key handling.
                window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
        }
        EXPECT_TRUE (pumpUntil ([] { return openAbletonDialog() == nullptr; }, 5000));
        // Gives a late save dialog or settings write time to show up before the checks that
        // nothing happened.
        pump (100);
        EXPECT_TRUE (shown.empty());
        EXPECT_FALSE (settings->containsKey (SettingsKeys::abletonExportAsZip));
        EXPECT_FALSE (settings->containsKey (SettingsKeys::abletonExportSampleDir));
        EXPECT_FALSE (editor->isExportRunning());
    }
}

TEST_F (AbletonExportDialog, BrowseAsksThroughTheEditorsChooserAndTakesOnlyFolders)
{
    auto* dialog = openThroughFolderExport();
    ASSERT_NE (dialog, nullptr);
    const auto before = dialog->folderField.getText();
    const auto picked = folder.getChildFile ("Picked");
    ASSERT_TRUE (picked.createDirectory());
    const auto aFile = folder.getChildFile ("file.wav");
    ASSERT_TRUE (aFile.replaceWithText ("x"));

    // An empty file stands for a cancelled chooser. It, a plain file and a missing folder must
    // leave the field alone. The real folder comes last because the other cases expect the
    // original text and the final Browse starts from it.
    const struct
    {
        juce::File answer;
        juce::String expectedField;
    } answers[] = { { {}, before }, { aFile, before }, { folder.getChildFile ("missing"), before },
                    { picked, picked.getFullPathName() } };
    for (const auto& a : answers)
    {
        shown.clear();
        click (dialog->browseButton);
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, "Choose Ableton sample folder");
        EXPECT_NE (shown[0].flags & juce::FileBrowserComponent::canSelectDirectories, 0);
        EXPECT_NE (shown[0].flags & juce::FileBrowserComponent::openMode, 0);
        shown[0].onChosen (a.answer);
        EXPECT_EQ (dialog->folderField.getText(), a.expectedField) << a.answer.getFullPathName();
    }
    // The next Browse starts in the folder the field names.
    shown.clear();
    click (dialog->browseButton);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].initial, picked);
}

TEST_F (AbletonExportDialog, NothingOpensWithoutSamples)
{
    editor->samples.clear();
    editor->rebuildSampleCards();
    // Called directly, so the check covers the export command itself whatever state the Folder
    // button is in.
    editor->launchExportAdvFileChooser();
    pump (100);
    EXPECT_EQ (openAbletonDialog(), nullptr);
}

TEST_F (AbletonExportDialog, ASecondExportAsksOnceBeforeReplacingTheFirstOnesSamples)
{
    const auto samples = folder.getChildFile ("Shared Samples");
    settings->setValue (SettingsKeys::abletonExportSampleDir, samples.getFullPathName());
    // A failed ASSERT inside the lambda leaves only the lambda, and the test carries on with its
    // own checks.
    auto exportTo = [&] (const juce::String& advName)
    {
        shown.clear();
        auto* dialog = openThroughFolderExport();
        ASSERT_NE (dialog, nullptr);
        click (dialog->continueButton);
        ASSERT_TRUE (pumpUntil ([&] { return ! shown.empty(); }, 5000));
        shown[0].onChosen (folder.getChildFile (advName));
        ASSERT_TRUE (waitForExport());
    };

    exportTo ("First.adv");
    EXPECT_TRUE (questions.isEmpty());
    auto wavs = samples.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (wavs.size(), 2);
    // Marker text replaces the audio, so any later write to these files shows in their content.
    for (const auto& wav : wavs)
        ASSERT_TRUE (wav.replaceWithText ("first export"));

    replaceAnswer = false;
    exportTo ("Second.adv");
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].startsWith ("Replace sample files?\n")) << questions[0];
    EXPECT_TRUE (questions[0].contains (samples.getFullPathName())) << questions[0];
    for (const auto& wav : wavs)
    {
        EXPECT_TRUE (questions[0].contains (wav.getFileName())) << questions[0];
        EXPECT_EQ (wav.loadFileAsString(), "first export");
    }
    // Declining stops the whole export, the preset included, not just the sample files.
    EXPECT_FALSE (folder.getChildFile ("Second.adv").exists());
    EXPECT_EQ (editor->statusLabel.getText(), "Export cancelled: 2 file(s) of the same names in "
                                                  + samples.getFullPathName() + " were kept; nothing was written.");

    replaceAnswer = true;
    exportTo ("Second.adv");
    // The count runs over the whole test: none for the first export, then one for each of the two
    // that met existing files, not one per file.
    EXPECT_EQ (questions.size(), 2);
    EXPECT_TRUE (folder.getChildFile ("Second.adv").existsAsFile()) << editor->statusLabel.getText();
    // The marker is 12 bytes long, so a size above 1000 shows that audio was written over it.
    for (const auto& wav : wavs)
        EXPECT_GT (wav.getSize(), 1000);
}
