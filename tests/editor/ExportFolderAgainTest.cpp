// A folder export asked for again: JUCE's own dialog starts beside the earlier
// export with its name, and the program's Replace question comes only when
// the folder already holds files, never the dialog's question about a "file".
#include "settings/AppSettings.h"
#include "editor/EditorFileChooser.h"
#include "editor/EditorTestDriving.h"
#include "editor/ExportTestNotes.h"
#include "editor/MainComponent.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
class ExportFolderAgain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent = testing_support::makeTempFolder ("export-again");
        editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        editor->headerCollapsed = false;
        editor->samples = { note ("glass_c3", 60), note ("glass_g3", 67) };
        editor->rebuildSampleCards();
        editor->lastExportFolder = parent;
        editor->namePrefixEditor.setText ("Glass Pad", false);
        editor->exportTargetBox.setSelectedId (4, juce::sendNotificationSync); // SFZ
    }

    void TearDown() override
    {
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
            dialog->exitModalState (0);
        editor_test::pump (50);
        editor.reset();
        appProperties().closeFiles();
    }

    static SampleModel note (const juce::String& name, int root)
    {
        return export_ui_test::makeNote (name, root, { 24000, 1, 48000.0, 6000, 18000, false });
    }

    bool waitForExport()
    {
        return editor_test::pumpUntil ([this] { return ! editor->isExportRunning(); });
    }

    juce::File parent;
    std::unique_ptr<MainComponent> editor;
};
} // namespace

TEST_F (ExportFolderAgain, TheDialogStartsBesideTheEarlierExportWithItsName)
{
    // The earlier export: its folder exists and holds its files.
    const auto earlier = parent.getChildFile ("Glass Pad");
    ASSERT_TRUE (earlier.getChildFile ("Glass Pad.sfz").create().wasOk());

    // JUCE's own dialog, as on Linux.
    editor->folderButton.onClick();
    auto* browser = shownFileBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), parent);
    EXPECT_EQ (browser->getSelectedFile (0), earlier);
    // The dialog has no question of its own about an existing folder.
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    dialog->exitModalState (0);
    editor_test::pump (50);

    // A new name still starts where it was proposed.
    earlier.deleteRecursively();
    editor->folderButton.onClick();
    browser = shownFileBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), parent);
    EXPECT_EQ (browser->getSelectedFile (0), earlier);
}

TEST_F (ExportFolderAgain, ReplaceIsAskedOnlyWhenTheFolderHoldsFiles)
{
    editor_test::RecordedDialogs dialogs;
    dialogs.attachTo (*editor);

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> prepare;
        bool asked;
    };
    const Case cases[] = {
        { "new folder", [] (const juce::File&) {}, false },
        { "empty folder", [] (const juce::File& f) { f.createDirectory(); }, false },
        { "only a hidden leftover", [] (const juce::File& f) { f.getChildFile (".staging").createDirectory(); }, false },
        { "earlier export", [] (const juce::File& f) { f.getChildFile ("Glass Pad.sfz").create(); }, true },
        { "any other file", [] (const juce::File& f) { f.getChildFile ("notes.txt").create(); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto destination = parent.getChildFile (juce::String ("Export ") + c.name);
        c.prepare (destination);
        dialogs.shown.clear();
        dialogs.asked.clear();

        editor->folderButton.onClick();
        ASSERT_EQ (dialogs.shown.size(), 1u);
        // The dialog itself never asks about overwriting a folder.
        EXPECT_EQ (dialogs.shown[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
        dialogs.shown[0].onChosen (destination);

        if (! c.asked)
        {
            EXPECT_TRUE (dialogs.asked.empty());
            ASSERT_TRUE (waitForExport());
            EXPECT_EQ (destination.findChildFiles (juce::File::findFiles, false, "*.sfz").size(), 1);
            continue;
        }

        ASSERT_EQ (dialogs.asked.size(), 1u);
        EXPECT_EQ (dialogs.asked[0].title, "Replace existing export?");
        EXPECT_TRUE (dialogs.asked[0].message.contains (destination.getFileName()));
        EXPECT_FALSE (editor->isExportRunning());

        // Cancel keeps the folder as it was; Replace exports into it.
        const auto before = destination.findChildFiles (juce::File::findFiles, false).size();
        dialogs.asked[0].onAnswer (false);
        EXPECT_FALSE (editor->isExportRunning());
        EXPECT_EQ (destination.findChildFiles (juce::File::findFiles, false).size(), before);
        EXPECT_EQ (editor->statusLabel.getText(), "Export cancelled: " + destination.getFileName() + " was kept as it was.");

        editor->folderButton.onClick();
        ASSERT_EQ (dialogs.shown.size(), 2u);
        dialogs.shown[1].onChosen (destination);
        ASSERT_EQ (dialogs.asked.size(), 2u);
        dialogs.asked[1].onAnswer (true);
        ASSERT_TRUE (waitForExport());
        const auto presets = destination.findChildFiles (juce::File::findFiles, false, "*.sfz");
        ASSERT_EQ (presets.size(), 1);
        EXPECT_GT (presets[0].getSize(), 0);
        EXPECT_EQ (destination.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 2);
    }

    // A ZIP still asks through the dialog, about a real file.
    editor->zipButton.onClick();
    ASSERT_FALSE (dialogs.shown.empty());
    EXPECT_NE (dialogs.shown.back().flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
}
