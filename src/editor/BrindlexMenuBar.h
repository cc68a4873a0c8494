#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The program's menus: names, items and command ids. Apart from Quit, every
// command is carried out by the editor (MainComponent::handleMenuCommand).
namespace MenuCommandIds
{
enum : int
{
    newSession = 1001,
    openSession = 1002,
    saveSession = 1003,
    saveSessionAs = 1004,
    newUpload = 1005,
    newAutosample = 1006,
    exportZip = 1007,
    exportFolder = 1008,
    quit = 1009,
    loadProfile = 1010,
    saveProfile = 1011,
    manageProfiles = 1012,
    preferences = 1013,
    aboutBrindlex = 1014,
    contactSupport = 1015,
    pluginLoadTest = 1018,
    checkForUpdates = 1019,
    walkthrough = 1020,
};
} // namespace MenuCommandIds

namespace BrindlexMenuBar
{
// "File", "Profile", "Settings", "Help".
juce::StringArray getMenuBarNames();

// The menu at a top-level index (0..3), built afresh; any other index gives an
// empty menu. Items whose command cannot be carried out yet are greyed out.
juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const std::function<bool (int)>& isCommandAvailable);
} // namespace BrindlexMenuBar
