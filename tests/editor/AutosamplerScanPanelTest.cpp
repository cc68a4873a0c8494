// The placeholder panel's quarantine buttons reach the quarantine, its status
// line shows their texts, it takes an open quarantine window with it, and its
// profile object carries the Hide plugins dialog's list choice.
#include "editor/AutosamplerScanPanel.h"
#include "editor/EditorTestDriving.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using editor_test::pump;

namespace
{
int quarantineWindows()
{
    int count = 0;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        count += juce::TopLevelWindow::getTopLevelWindow (i)->getName() == "Quarantine" ? 1 : 0;
    return count;
}
} // namespace

TEST (AutosamplerScanPanel, TheRowsQuarantineButtonsReachTheQuarantine)
{
    auto panel = std::make_unique<AutosamplerScanPanel> (testing_support::makeTempFolder ("scan-panel-stores"));
    panel->setSize (900, 700);
    auto& row = panel->scanRow;
    EXPECT_TRUE (row.quarantineSelectedButton.isEnabled());

    row.quarantineSelectedButton.triggerClick();
    pump (40);
    EXPECT_EQ (row.statusLabel.getText(), "No plugins in the list.");

    panel->stores.quarantine.quarantineEntries = { "/p/A.vst3 | user" };
    row.showQuarantineButton.triggerClick();
    pump (40);
    ASSERT_EQ (quarantineWindows(), 1);
    auto* content = panel->quarantineControls.getQuarantineWindow()->getListContent();
    EXPECT_EQ (content->getEntries().size(), 1);

    row.clearQuarantineButton.triggerClick();
    pump (40);
    EXPECT_EQ (row.statusLabel.getText(), "Quarantine cleared.");
    EXPECT_TRUE (content->getEntries().isEmpty());
    EXPECT_EQ (panel->stores.quarantine.file().loadFileAsString(), "");

    panel.reset();
    pump (40);
    EXPECT_EQ (quarantineWindows(), 0);
}

TEST (AutosamplerScanPanel, TheProfileCarriesTheHidePluginsListChoice)
{
    AutosamplerScanPanel panel (testing_support::makeTempFolder ("scan-panel-profile"));
    EXPECT_EQ (panel.quarantineControls.hidePluginsCatalogMode, -1);
    struct Case
    {
        juce::var stored;
        int mode;
    };
    for (const auto& c : { Case { 5, 2 }, Case { 2, 2 }, Case { 0, 0 }, Case { -7, -1 }, Case { 1, 1 } })
    {
        SCOPED_TRACE (c.stored.toString());
        auto* object = new juce::DynamicObject();
        object->setProperty ("pluginLayer1Mix", 0.5);
        object->setProperty ("hidePluginsCatalogMode", c.stored);
        panel.applyProfileState (juce::var (object));
        EXPECT_EQ (panel.quarantineControls.hidePluginsCatalogMode, c.mode);
        const auto written = panel.writeProfileState();
        EXPECT_EQ ((int) written["hidePluginsCatalogMode"], c.mode);
        // The rest of the object is kept as it came.
        EXPECT_EQ ((double) written["pluginLayer1Mix"], 0.5);
    }
    // A profile without the key leaves the choice alone.
    panel.applyProfileState (juce::var (new juce::DynamicObject()));
    EXPECT_EQ (panel.quarantineControls.hidePluginsCatalogMode, 1);
}
