#pragma once

#include "app/BrindlexLookAndFeel.h"
#include "app/HeaderLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The editor: everything inside the main window.
class MainComponent : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    // The editor's minimum height for its current layout, in pixels.
    int computeMinimumHeight() const;

    // Limits the scale to 0.75..1.25, optionally stores it (uiScalePct), derives
    // the text scale from uiTextScalePct and re-fits the window.
    void applyUiScale (bool store, float scale);

    // Recolours the editor's look-and-feel and controls from the active palette.
    void applyThemeColours();

    // The header's theme switch: stores a changed theme at once, then recolours.
    void onThemeToggle (bool dark);

    // Carries out a menu command (ids in app/BrindlexMenuBar.h); ids it does not
    // know do nothing.
    void handleMenuCommand (int commandId);

    // Whether handleMenuCommand can carry out the command in this build; the
    // menus grey out the others.
    static bool isMenuCommandAvailable (int commandId);

    // Shows a folder in the file manager; replaceable so tests open no windows.
    std::function<void (const juce::File&)> revealInFileManager = [] (const juce::File& f) { f.revealToUser(); };

    float getUiScale() const noexcept { return lookAndFeel.uiScale; }
    float getTextScale() const noexcept { return lookAndFeel.textScale; }
    BrindlexLookAndFeel& getBrindlexLookAndFeel() noexcept { return lookAndFeel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Look-and-feels come first: controls declared later are destroyed before them.
    BrindlexLookAndFeel lookAndFeel;
    std::unique_ptr<CompactHdrTextButtonLookAndFeel> compactHdrTextButtonLookAndFeel;
    std::unique_ptr<ExpertHeaderTabsLookAndFeel> expertHeaderTabsLookAndFeel;
    HeaderComboDownwardPopupLookAndFeel headerComboDownwardPopupLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
