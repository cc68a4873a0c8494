/*
 * Builds the program's popup menus from a fixed table that maps each menu index to its command ids
 * and labels. A menu is filled from the table on every request, so the availability callback
 * decides afresh which items are enabled.
 */
#include "editor/BrindlexMenuBar.h"

namespace BrindlexMenuBar
{
namespace
{
struct Item
{
    int id; // 0: separator
    const char* text;
};

// Items of each menu, top to bottom.
const std::vector<Item>& itemsOf (int menuIndex)
{
    using namespace MenuCommandIds;
    // The outer order must match getMenuBarNames(), as only the index links a name to its items:
    // index 1 is "Profile" and gives the three profile commands.
    static const std::vector<std::vector<Item>> menus {
        { { newSession, "New Session" },
          { 0, nullptr },
          { openSession, "Open Session..." },
          { saveSession, "Save Session" },
          { saveSessionAs, "Save Session As..." },
          { 0, nullptr },
          { newUpload, "New Upload..." },
          { newAutosample, "New Autosample" },
          { 0, nullptr },
          { exportZip, "Export ZIP..." },
          { exportFolder, "Export Folder..." },
          { 0, nullptr },
          { quit, "Quit" } },
        { { loadProfile, "Load Profile..." }, { saveProfile, "Save Profile..." }, { manageProfiles, "Manage Profiles..." } },
        { { preferences, "Preferences..." } },
        { { aboutBrindlex, "About Brindlex" },
          { checkForUpdates, "Check for updates..." },
          { walkthrough, "Walkthrough..." },
          { 0, nullptr },
          { contactSupport, "Contact & Support" } },
    };
    // Static because a reference to it is returned for an index out of range.
    static const std::vector<Item> none;
    return menuIndex >= 0 && menuIndex < (int) menus.size() ? menus[(size_t) menuIndex] : none;
}
} // namespace

juce::StringArray getMenuBarNames()
{
    return { "File", "Profile", "Settings", "Help" };
}

// Without an availability callback every item is enabled. The last argument of addItem leaves
// items unticked.
juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const std::function<bool (int)>& isCommandAvailable)
{
    juce::PopupMenu menu;
    for (const auto& item : itemsOf (topLevelMenuIndex))
    {
        if (item.id == 0)
            menu.addSeparator();
        else
            menu.addItem (item.id, item.text, isCommandAvailable == nullptr || isCommandAvailable (item.id), false);
    }
    return menu;
}
} // namespace BrindlexMenuBar
