#pragma once

#include "app/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's menu bar and the menus it opens, in the active theme: the
// editor installs it on its window, whose menu bar (created later) and popups
// inherit it.
class MenuBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MenuBarLookAndFeel();

    // Takes the palette's colours; the caller repaints.
    void applyPalette (const ThemePalette& palette);

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
};
