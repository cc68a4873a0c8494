#pragma once

#include "looks/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's menu bar and the menus it opens, in the active theme.
class MenuBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MenuBarLookAndFeel();

    // Takes the palette's colours; the caller repaints.
    void applyPalette (const ThemePalette& palette);

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
};

// Keeps a MenuBarLookAndFeel on the menu bar of the window that holds a given
// component, also when the window creates its bar later or replaces it. The
// menus a bar opens take its look. Only the bar gets the look: changing a
// window's look re-creates its native window.
class WindowMenuBarLook : private juce::ComponentListener
{
public:
    WindowMenuBarLook() = default;
    ~WindowMenuBarLook() override;

    // Follows the window that now holds content (none: lets go of the last one).
    void follow (juce::Component& content);

    // Recolours the look and repaints the bar.
    void applyPalette (const ThemePalette& palette);

    // Takes the look off the bar and stops watching the window.
    void detach();

private:
    void componentChildrenChanged (juce::Component&) override;
    void updateBar();

    MenuBarLookAndFeel look;
    juce::Component::SafePointer<juce::Component> window, bar;

    JUCE_DECLARE_NON_COPYABLE (WindowMenuBarLook)
};
