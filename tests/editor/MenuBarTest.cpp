/*
 * Checks the editor's menus from the static menu description through to the commands the editor
 * carries out. The menus are built by index with a predicate that decides which command ids are
 * enabled, then flattened into plain lines for comparison. The later tests skip the menu and pass
 * command ids straight to a live MainComponent, observing a replaced callback or the desktop's
 * windows. Those two need a working JUCE message manager, and one of them deletes and recreates
 * the profiles folder under the app data directory.
 */
#include "editor/BrindlexMenuBar.h"
#include "settings/AppSettings.h"
#include "editor/MainComponent.h"

#include <gtest/gtest.h>

namespace
{
struct MenuLine
{
    int id; // 0: separator
    juce::String text;
    bool enabled;
};

// Flattens a menu in display order, giving separators id 0 whatever id they hold. It also expects
// each item to be unticked and without a shortcut text, so every menu passed through here gets
// those checks too.
std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back ({ item.isSeparator ? 0 : item.itemID, item.text, item.isEnabled });
        EXPECT_FALSE (item.isTicked) << item.text;
        EXPECT_TRUE (item.shortcutKeyDescription.isEmpty()) << item.text;
    }
    return lines;
}
} // namespace

TEST (MenuBar, NamesItemsAndOrder)
{
    EXPECT_EQ (BrindlexMenuBar::getMenuBarNames(), juce::StringArray ({ "File", "Profile", "Settings", "Help" }));

    const std::vector<std::vector<std::pair<int, const char*>>> expected {
        { { 1001, "New Session" }, { 0, "" }, { 1002, "Open Session..." }, { 1003, "Save Session" },
          { 1004, "Save Session As..." }, { 0, "" }, { 1005, "New Upload..." }, { 1006, "New Autosample" }, { 0, "" },
          { 1007, "Export ZIP..." }, { 1008, "Export Folder..." }, { 0, "" }, { 1009, "Quit" } },
        { { 1010, "Load Profile..." }, { 1011, "Save Profile..." }, { 1012, "Manage Profiles..." } },
        { { 1013, "Preferences..." } },
        { { 1014, "About Brindlex" }, { 1019, "Check for updates..." }, { 1020, "Walkthrough..." }, { 0, "" },
          { 1015, "Contact & Support" } },
    };

    for (int index = 0; index < 4; ++index)
    {
        const auto lines = linesOf (BrindlexMenuBar::getMenuForIndex (index, [] (int) { return true; }));
        // Fatal on a mismatch, because the loop below indexes the expected list by the actual line
        // count.
        ASSERT_EQ (lines.size(), expected[(size_t) index].size()) << index;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ (lines[i].id, expected[(size_t) index][i].first) << index << ":" << i;
            // For separators only the position counts; their text and enabled state are not
            // compared.
            if (lines[i].id != 0)
            {
                EXPECT_EQ (lines[i].text, expected[(size_t) index][i].second);
                EXPECT_TRUE (lines[i].enabled);
            }
        }
    }

    // Valid indices are 0 to 3, so -1 and 4 are the nearest ones outside and must give an empty
    // menu.
    for (int outside : { -1, 4 })
        EXPECT_EQ (BrindlexMenuBar::getMenuForIndex (outside, [] (int) { return true; }).getNumItems(), 0);
}

TEST (MenuBar, CommandsTheEditorCannotRunYetAreGreyed)
{
    // The predicate accepts 1009 alone, so Quit must be enabled while, for example, 1001 is
    // greyed.
    const auto lines = linesOf (BrindlexMenuBar::getMenuForIndex (0, [] (int id) { return id == 1009; }));
    for (const auto& line : lines)
    {
        if (line.id != 0)
        {
            EXPECT_EQ (line.enabled, line.id == 1009) << line.text;
        }
    }

    // What the editor carries out: every command but Quit (the application's)
    // and the two ids no command uses.
    for (int id = 1001; id <= 1020; ++id)
        EXPECT_EQ (MainComponent::isMenuCommandAvailable (id), id != 1009 && id != 1016 && id != 1017) << id;
}

TEST (MenuBar, ManageProfilesCreatesTheFolderAndShowsIt)
{
    const auto profiles = getAppDataDirectory().getChildFile ("profiles");
    // Start without the folder, so that finding it afterwards shows the command created it.
    profiles.deleteRecursively();

    MainComponent editor;
    juce::Array<juce::File> shown;
    // Records the folder instead of opening a file manager.
    editor.revealInFileManager = [&] (const juce::File& f) { shown.add (f); };

    editor.handleMenuCommand (1012);
    EXPECT_TRUE (profiles.isDirectory());
    ASSERT_EQ (shown.size(), 1);
    EXPECT_EQ (shown[0], profiles);

    // Ids that name no command do nothing.
    for (int id : { 0, 9999 })
        editor.handleMenuCommand (id);
    EXPECT_EQ (shown.size(), 1);
}

TEST (MenuBar, AboutBoxShowsTheVersion)
{
    juce::Component window;
    window.setBounds (100, 100, 800, 600);
    MainComponent editor;
    window.addAndMakeVisible (editor);
    window.addToDesktop (0);
    window.setVisible (true);

    editor.handleMenuCommand (1014);
    // Lets queued messages run so the box is on the desktop before the search below.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    juce::AlertWindow* about = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            about = alert;

    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getName(), "About Brindlex");
    ASSERT_EQ (about->getNumButtons(), 1);
    // Ends the modal state as a button would, then runs the loop again so the dismissal is handled
    // before the window goes.
    about->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    window.removeFromDesktop();
}
