// The quarantine window: one window however often it is asked for, the
// selection kept or moved to the first row as the list changes, buttons only
// for a selected entry, "Clear Quarantine" and a retry reaching an open
// window, and no window left once the panel is gone.
#include "QuarantineTestSupport.h"
#include "autosampler/pluginknowledge/PluginScanQueue.h"

#include <chrono>
#include <thread>

using namespace quarantine_test;

namespace
{
QuarantineListContent& contentOf (PluginQuarantineControls& controls)
{
    auto* window = controls.getQuarantineWindow();
    EXPECT_NE (window, nullptr);
    auto* content = window != nullptr ? window->getListContent() : nullptr;
    EXPECT_NE (content, nullptr);
    return *content;
}

void setEntries (Panel& p, const juce::StringArray& entries)
{
    p.stores.quarantine.quarantineEntries = entries;
    p.stores.quarantine.refreshQuarantineView();
}
} // namespace

TEST (QuarantineWindow, ShowTwiceGivesOneWindowWithTheFirstRowSelected)
{
    Panel p;
    setEntries (p, { "/p/A.vst3 | user", "/p/B.vst3 | user" });
    p.controls->showQuarantineWindow();
    pump();
    auto* first = p.controls->getQuarantineWindow();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isVisible());
    EXPECT_TRUE (first->isAlwaysOnTop());
    EXPECT_EQ (first->getWidth(), 980);
    auto& content = contentOf (*p.controls);
    EXPECT_EQ (content.list.getSelectedRow(), 0);
    EXPECT_TRUE (content.retryButton.isEnabled() && content.restoreButton.isEnabled());

    // The list grows behind the window's back; the second press reloads it.
    p.stores.quarantine.quarantineEntries.add ("/p/C.vst3 | user");
    p.controls->showQuarantineWindow();
    pump();
    EXPECT_EQ (p.controls->getQuarantineWindow(), first);
    EXPECT_EQ (windowsNamed ("Quarantine").size(), 1);
    EXPECT_EQ (content.getEntries().size(), 3);

    // The close button hides and deletes it; the next press builds a new one.
    first->closeButtonPressed();
    pump();
    EXPECT_EQ (p.controls->getQuarantineWindow(), nullptr);
    EXPECT_TRUE (windowsNamed ("Quarantine").isEmpty());
    p.controls->showQuarantineWindow();
    pump();
    EXPECT_EQ (windowsNamed ("Quarantine").size(), 1);

    // The panel takes an open window with it.
    p.controls.reset();
    pump();
    EXPECT_TRUE (windowsNamed ("Quarantine").isEmpty());
}

TEST (QuarantineWindow, TheSelectionFollowsTheListAndEmptyDisablesBothButtons)
{
    Panel p;
    setEntries (p, { "/p/A.vst3 | user", "/p/B.vst3 | user", "/p/C.vst3 | user" });
    p.controls->showQuarantineWindow();
    pump();
    auto& content = contentOf (*p.controls);
    content.list.selectRow (2);
    EXPECT_EQ (content.list.getSelectedRow(), 2);

    // Two entries go (a restore or retry elsewhere): the first row is selected.
    setEntries (p, { "/p/A.vst3 | user" });
    EXPECT_EQ (content.getEntries(), juce::StringArray ("/p/A.vst3 | user"));
    EXPECT_EQ (content.list.getSelectedRow(), 0);

    // A kept row stays selected.
    setEntries (p, { "/p/A.vst3 | user", "/p/D.vst3 | user" });
    content.list.selectRow (1);
    setEntries (p, { "/p/A.vst3 | user", "/p/D.vst3 | user", "/p/E.vst3" });
    EXPECT_EQ (content.list.getSelectedRow(), 1);

    setEntries (p, {});
    EXPECT_EQ (content.list.getNumSelectedRows(), 0);
    EXPECT_FALSE (content.retryButton.isEnabled());
    EXPECT_FALSE (content.restoreButton.isEnabled());
    EXPECT_EQ (p.stores.quarantine.quarantineViewText, "No quarantined plugins.");
}

TEST (QuarantineWindow, ClearEmptiesTheOpenWindowAndLeavesTheDescriptionsFile)
{
    Panel p;
    const auto synth = p.plugin ("Synth", true, 1);
    p.instruments.addType (synth);
    p.controls->actions.quarantineSelectedPlugins ({ synth });
    const auto descriptions = p.controls->actions.descriptionsFile.loadFileAsString();
    ASSERT_TRUE (descriptions.contains ("Synth"));
    p.controls->showQuarantineWindow();
    pump();
    auto& content = contentOf (*p.controls);
    ASSERT_EQ (content.getEntries().size(), 1);

    p.controls->clearQuarantine();
    EXPECT_TRUE (content.getEntries().isEmpty());
    EXPECT_FALSE (content.restoreButton.isEnabled());
    EXPECT_EQ (p.status, "Quarantine cleared.");
    EXPECT_EQ (p.controls->actions.descriptionsFile.loadFileAsString(), descriptions);
}

TEST (QuarantineWindow, RestoreSelectedBringsThePluginBackAndReloads)
{
    Panel p;
    const auto effect = p.plugin ("Echo", false, 7);
    const auto synth = p.plugin ("Synth", true, 8);
    p.catalog.fxList.addType (effect);
    p.instruments.addType (synth);
    p.controls->actions.quarantineSelectedPlugins ({ synth, effect });
    p.controls->showQuarantineWindow();
    pump();
    auto& content = contentOf (*p.controls);
    ASSERT_EQ (content.getEntries().size(), 2);
    content.list.selectRow (1);
    content.restoreButton.triggerClick();
    pump();
    EXPECT_EQ (p.progress, "Restored: Echo (VST3)");
    EXPECT_EQ (content.getEntries().size(), 1);
    EXPECT_EQ (ScanFixture::names (p.catalog.fxList), juce::StringArray ("Echo"));
    EXPECT_EQ (p.instruments.getNumTypes(), 0);
}

TEST (QuarantineWindow, ARetryThroughTheScanProgramTakesTheBundleOutAndReloads)
{
    Panel p;
    PluginScannerSettings settings;
    settings.program = juce::File (BRINDLEX_FAKE_PLUGIN_SCAN);
    PluginScanner scanner (p.targets, settings);
    // The progress line as the panel's scan row shows it.
    const auto showProgress = [&] { p.controls->showScanProgress (scanner.progressText); };
    scanner.onDisplayChanged = showProgress;
    PluginScanQueueHooks hooks;
    hooks.onDisplayChanged = showProgress;
    PluginScanQueue queue (scanner, p.targets, hooks);
    p.controls->retryQuarantinedPlugin = [&queue] (const juce::String& path) { return queue.retryQuarantinedPlugin (path); };

    const auto bundle = p.bundle ("Retried.vst3", false);
    ASSERT_TRUE (bundle.replaceWithText ("write status=ok\nwrite instrument=true\nwrite name=Retried\nwrite format=VST3\n"
                                         "write uniqueId=77\nwrite numOutputs=2\nwrite preflight=ok\n"));
    setEntries (p, { bundle.getFullPathName() + " | 2026-01-01 00:00:00 | Retried (VST3) | Hide plugins dialog", "/p/Other.vst3 | user" });
    p.controls->showQuarantineWindow();
    pump();
    auto& content = contentOf (*p.controls);
    ASSERT_EQ (content.list.getSelectedRow(), 0);
    // Progress elsewhere before a Retry here leaves the instructions.
    showProgress();
    EXPECT_EQ (content.hint.getText(), QuarantineListContent::instructionsText);
    content.retryButton.triggerClick();
    pump();
    ASSERT_TRUE (scanner.isScanning());
    // The window (always on top) shows the retry's progress itself.
    EXPECT_EQ (content.hint.getText(), scanner.progressText);
    EXPECT_NE (content.hint.getText(), QuarantineListContent::instructionsText);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (scanner.isScanning() && std::chrono::steady_clock::now() < deadline)
    {
        scanner.tick();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ASSERT_FALSE (scanner.isScanning());
    EXPECT_EQ (p.stores.quarantine.quarantineEntries, juce::StringArray ("/p/Other.vst3 | user"));
    EXPECT_EQ (content.getEntries(), juce::StringArray ("/p/Other.vst3 | user"));
    EXPECT_EQ (content.list.getSelectedRow(), 0);
    EXPECT_TRUE (ScanFixture::find (p.instruments, "Retried").has_value());
    EXPECT_TRUE (content.hint.getText().startsWith ("Plugin scan complete")) << content.hint.getText();

    // A retry refused at once says why in the window too; a window opened
    // again starts with the instructions.
    content.retryButton.triggerClick();
    pump();
    EXPECT_EQ (content.hint.getText(), "Selected quarantined plugin file was not found.");
    p.controls->getQuarantineWindow()->closeButtonPressed();
    pump();
    p.controls->showQuarantineWindow();
    pump();
    EXPECT_EQ (contentOf (*p.controls).hint.getText(), QuarantineListContent::instructionsText);
    showProgress();
    EXPECT_EQ (contentOf (*p.controls).hint.getText(), QuarantineListContent::instructionsText);
}
