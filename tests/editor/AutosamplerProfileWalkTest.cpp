// The autosampler's settings through the editor's Save Profile and Load
// Profile, as a user walks it in one editor: Expert, the VST3 test synth,
// Second Layer, Split and the synth's Gain away from its default; saved;
// then Gain back, Layer, Easy; loaded: Expert, Split and the saved Gain are
// back. Snapshots of the panel before saving and after loading are kept in
// test-artefacts as autosampler-profile-walk-*.
#include "autosampler/AutosamplerComponent.h"
#include "autosampler/ProfileTestSupport.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include "app/BrindlexMenuBar.h"

#include <gtest/gtest.h>

namespace
{
using profile_test::gainOf;


void settle (AutosamplerComponent& panel)
{
    testing_support::pumpMessagesUntil ([&] { return ! panel.sourceSwitch.sourceSwitchInProgress.load(); }, 20.0);
    editor_test::pump (120);
}
} // namespace

TEST (AutosamplerProfileWalk, ExpertSplitAndTheSynthsGainComeBackThroughTheProfileMenu)
{
    const auto folder = testing_support::makeTempFolder ("profile-walk");
    MainComponent editor;
    editor.setSize (1400, 900);
    auto* panel = dynamic_cast<AutosamplerComponent*> (editor.autosampler.get());
    ASSERT_NE (panel, nullptr);
    std::function<void (const juce::File&)> chosen;
    editor.launchFileChooser = [&] (const juce::String&, const juce::File&, int, std::function<void (const juce::File&)> onChosen)
    { chosen = std::move (onChosen); };

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, BRINDLEX_TEST_VST3);
    const auto synth = std::find_if (found.begin(), found.end(), [] (auto* d)
                                     { return d->isInstrument && ! d->name.containsIgnoreCase ("Note"); });
    ASSERT_NE (synth, found.end());
    panel->knownPluginList.addType (**synth);
    panel->refreshPluginChooserLists();

    editor.openAutosampler();
    panel->header.expertButton.triggerClick();
    editor_test::pump (40);
    auto& chooser = panel->pluginControls.layer1Chooser;
    ASSERT_EQ (chooser.getNumItems(), 2);
    chooser.setSelectedId (chooser.getItemId (1), juce::sendNotificationSync);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->runtime.layer1Instance != nullptr; }, 20.0))
        << panel->options.statusLabel.getText();
    panel->pluginLayers.secondLayerToggle.triggerClick();
    editor_test::pump (40);
    panel->pluginLayers.splitModeButton.triggerClick();
    editor_test::pump (40);
    ASSERT_EQ (panel->runtime.dualLayerPlayMode.load(), 1);
    auto* gain = gainOf (panel->runtime.layer1Instance.get());
    ASSERT_NE (gain, nullptr);
    const float defaultGain = gain->getValue();
    gain->setValueNotifyingHost (0.8f);
    editor_test::saveTestArtefact (panel->createComponentSnapshot (panel->getLocalBounds()), "autosampler-profile-walk-saved");

    editor.handleMenuCommand (MenuCommandIds::saveProfile);
    ASSERT_TRUE (chosen != nullptr);
    const auto file = folder.getChildFile ("walk.profile");
    std::exchange (chosen, nullptr) (file);
    ASSERT_EQ (editor.statusLabel.getText(), "Profile saved: walk.profile");

    gain->setValueNotifyingHost (defaultGain);
    panel->pluginLayers.layerModeButton.triggerClick();
    panel->header.easyButton.triggerClick();
    editor_test::pump (60);
    ASSERT_TRUE (panel->isEasyWorkflowMode());
    ASSERT_EQ (panel->runtime.dualLayerPlayMode.load(), 0);

    editor.handleMenuCommand (MenuCommandIds::loadProfile);
    ASSERT_TRUE (chosen != nullptr);
    std::exchange (chosen, nullptr) (file);
    settle (*panel);
    EXPECT_EQ (editor.statusLabel.getText(), "Profile loaded: walk.profile");
    EXPECT_FALSE (panel->isEasyWorkflowMode());
    EXPECT_EQ (panel->runtime.dualLayerPlayMode.load(), 1);
    EXPECT_TRUE (panel->pluginLayers.splitModeButton.getToggleState());
    EXPECT_TRUE (panel->pluginLayers.splitNoteBox.isVisible());
    // The same instance (no reload) took the saved state.
    EXPECT_EQ (gainOf (panel->runtime.layer1Instance.get()), gain);
    EXPECT_NEAR (gain->getValue(), 0.8f, 1.0e-6f);
    editor_test::saveTestArtefact (panel->createComponentSnapshot (panel->getLocalBounds()), "autosampler-profile-walk-loaded");
    editor.closeAutosampler();
    editor_test::pump (40);
}
