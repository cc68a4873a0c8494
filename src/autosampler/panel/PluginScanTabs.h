#pragma once

#include "autosampler/panel/PluginScanRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in scan panel: the tabs "Hardware" and "Plugin (VST/AU/CLAP)"
// with a one-pixel tab bar; the plug-in tab holds the "Plugin Scan" title,
// the load / host and scan-format captions, the scan-paths caption, the collapse button and the scan row, which keeps
// its own controls and layout.
class PluginScanTabs : public juce::TabbedComponent
{
public:
    PluginScanTabs (PluginScanRow& row, juce::Button& collapseButton);
    ~PluginScanTabs() override;

    int getPreferredHeight() const;

    static constexpr int pluginTabIndex = 1;
    static constexpr juce::uint32 tabColour = 0xfff4f4f5;

    juce::Label titleLabel, scanPathsCaption, pluginLoadHostLabel, scanFormatsLabel;
    // Places the plug-in tab's controls whenever its content is resized; unset: a plain strip and row.
    std::function<void (juce::Component& content)> layOutPluginTab;

private:
    class PluginTab : public juce::Component
    {
    public:
        explicit PluginTab (PluginScanTabs& owner) : tabs (owner) {}
        void resized() override;

    private:
        PluginScanTabs& tabs;
    };

    PluginScanRow& row;
    juce::Button& collapse;
    juce::Component hardwareTab;
    PluginTab pluginTab { *this };
};
