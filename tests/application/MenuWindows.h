#pragma once

// The real program's menu bar as the click-through tests meet it: where its
// items lie on the screen, and the menu windows it shows.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace menu_windows
{
// Where the bar's items and the menus' first items are, from the look the
// program gives them, for a main window at these screen bounds.
struct BarGeometry
{
    explicit BarGeometry (juce::Rectangle<int> window);

    juce::Point<int> item (const juce::String& name) const;

    std::vector<juce::Point<int>> itemCentres;
    int barBottom = 0, firstItemHeight = 0, menuBorder = 0;
};

// Runs a program to its end on the test's display; true when it exited 0.
bool run (const juce::String& program, const juce::StringArray& args);

// Moves the pointer to a point on the screen and clicks there.
bool clickAt (juce::Point<int> p);

// Waits, without touching the pointer, for a menu window whose top-left
// corner lies under the given point of the bar.
std::optional<juce::Rectangle<int>> waitForMenuBelow (juce::Point<int> item, int barBottom);

// Waits for every menu window to close.
bool waitUntilNoPopup();

// The whole screen, kept in test-artefacts as menu-click-through-<name>.
void keepScreenshot (const juce::String& name);

// One click on File opens its menu; a second click on File closes it. The
// open menu is kept as a screenshot named after the stage.
::testing::AssertionResult fileOpensAtTheFirstClick (const BarGeometry& bar, const juce::String& stage);
} // namespace menu_windows
