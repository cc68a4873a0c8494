/*
 * Builds a two-tab component whose plug-in tab hosts captions owned here together with a scan row
 * and a collapse button borrowed by reference. The constructor fills the tabs; each resize of the
 * plug-in tab then runs the owner's layout callback or falls back to a title strip above the row.
 * The borrowed controls have to stay alive as long as layout or height queries can run.
 */
#include "autosampler/panel/PluginScanTabs.h"

#include "autosampler/panel/PanelControlKit.h"

namespace
{
constexpr int titleStripHeight = 26, outline = 1;
}

PluginScanTabs::PluginScanTabs (PluginScanRow& scanRow, juce::Button& collapseButton)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop), row (scanRow), collapse (collapseButton)
{
    setTabBarDepth (1);
    setOutline (outline);
    // The last argument leaves ownership with this object; with true the tabs would delete a
    // member.
    addTab ("Hardware", juce::Colour (tabColour), &hardwareTab, false);
    addTab ("Plugin (VST/AU/CLAP)", juce::Colour (tabColour), &pluginTab, false);
    setCurrentTabIndex (pluginTabIndex, false);

    panel_kit::caption (titleLabel, "Plugin Scan");
    titleLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    panel_kit::caption (pluginLoadHostLabel, "Plugin Load / Host");
    panel_kit::caption (scanFormatsLabel, "VST3/AU/CLAP scan.");
    panel_kit::caption (scanPathsCaption, "Scan paths: VST3, AU, CLAP (; separated)");
    // The casts give the braced list a single element type.
    for (auto* c : { (juce::Component*) &titleLabel, (juce::Component*) &pluginLoadHostLabel,
                     (juce::Component*) &scanFormatsLabel, (juce::Component*) &scanPathsCaption,
                     (juce::Component*) &collapse, (juce::Component*) &row })
        pluginTab.addAndMakeVisible (c);
}

PluginScanTabs::~PluginScanTabs()
{
    // The tab contents are members: they leave the tabs before they go.
    clearTabs();
}

// With a tab bar depth of 1 this is 1 + 2 + 26 = 29 pixels plus the row.
int PluginScanTabs::getPreferredHeight() const
{
    // The tab bar, the outline on both sides, the title strip and the row.
    return getTabBarDepth() + 2 * outline + titleStripHeight + row.getPreferredHeight();
}

void PluginScanTabs::PluginTab::resized()
{
    if (tabs.layOutPluginTab)
    {
        tabs.layOutPluginTab (*this);
        return;
    }
    auto area = getLocalBounds();
    auto strip = area.removeFromTop (titleStripHeight);
    // Cut off before the captions, so the 26-pixel square, reduced to 20 by 20, keeps its place at
    // the right edge.
    tabs.collapse.setBounds (strip.removeFromRight (titleStripHeight).reduced (3));
    tabs.titleLabel.setBounds (strip.removeFromLeft (120));
    tabs.pluginLoadHostLabel.setBounds (strip.removeFromLeft (130));
    tabs.scanFormatsLabel.setBounds (strip.removeFromLeft (130));
    tabs.scanPathsCaption.setBounds (strip);
    tabs.row.setBounds (area);
}
