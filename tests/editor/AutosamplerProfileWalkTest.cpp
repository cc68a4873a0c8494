// The autosampler's settings through the editor's Save Profile and Load
// Profile, as a user walks it in one editor: Expert, the VST3 test synth,
// Second Layer, Split and the synth's Gain away from its default; saved;
// then Gain back, Layer, Easy; loaded: Expert, Split and the saved Gain are
// back. Snapshots of the panel before saving and after loading are kept in
// test-artefacts as autosampler-profile-walk-*.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/ProfileTestSupport.h"
#include "autosampler/panel/SegmentButtonStyle.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include "editor/BrindlexMenuBar.h"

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

// The panel's Loop / One Shot, clicked on the panel in either workflow, is
// saved in the profile and comes back in an editor started afresh (the load
// hands the editor's mode to the panel, so both must hold the click); a save
// of the loaded editor writes the same file again.
TEST (AutosamplerProfileWalk, EveryCaptureModeAndWorkflowSurvivesASaveAndLoad)
{
    const auto folder = testing_support::makeTempFolder ("profile-modes");
    struct Case
    {
        bool loop;
        bool easy;
    };
    for (const auto& c : { Case { false, true }, Case { false, false }, Case { true, true }, Case { true, false } })
    {
        const auto label = juce::String (c.loop ? "Loop" : "One Shot") + (c.easy ? ", Easy" : ", Expert");
        SCOPED_TRACE (label);
        const auto first = folder.getChildFile ("first.profile"), second = folder.getChildFile ("second.profile");
        {
            MainComponent editor;
            editor.showImportRefusalBox = [] (const juce::String&, const juce::String&) {};
            editor.setSize (1400, 900);
            auto* panel = dynamic_cast<AutosamplerComponent*> (editor.autosampler.get());
            ASSERT_NE (panel, nullptr);
            editor.startNewAutosample();
            (c.easy ? panel->header.easyButton : panel->header.expertButton).triggerClick();
            editor_test::pump (40);
            // The other mode first, so the click in question changes something.
            (c.loop ? panel->options.oneShotButton : panel->options.loopButton).triggerClick();
            editor_test::pump (20);
            (c.loop ? panel->options.loopButton : panel->options.oneShotButton).triggerClick();
            editor_test::pump (40);
            ASSERT_EQ (panel->isCaptureLoopMode(), c.loop);
            EXPECT_EQ (editor.loopModeEnabled, c.loop) << "the editor's mode did not follow the panel";
            ASSERT_TRUE (editor.writeProfileFile (first));
        }
        MainComponent loaded;
        loaded.showImportRefusalBox = [] (const juce::String&, const juce::String&) {};
        loaded.setSize (1400, 900);
        auto* panel = dynamic_cast<AutosamplerComponent*> (loaded.autosampler.get());
        ASSERT_NE (panel, nullptr);
        // The fresh panel starts in the other mode, so a load that did nothing shows.
        panel->setCaptureLoopMode (! c.loop);
        ASSERT_TRUE (loaded.readProfileFile (first));
        settle (*panel);
        EXPECT_EQ (panel->isCaptureLoopMode(), c.loop);
        // The style shows the choice.
        juce::TextButton chosen, other;
        styleSegmentButton (chosen, true);
        styleSegmentButton (other, false);
        const auto fill = [] (const juce::TextButton& b) { return b.findColour (juce::TextButton::buttonColourId); };
        EXPECT_EQ (fill (panel->options.loopButton), fill (c.loop ? chosen : other));
        EXPECT_EQ (fill (panel->options.oneShotButton), fill (c.loop ? other : chosen));
        EXPECT_EQ (panel->isEasyWorkflowMode(), c.easy);
        EXPECT_EQ (loaded.loopModeEnabled, c.loop);
        ASSERT_TRUE (loaded.writeProfileFile (second));
        // Everything but the time of the save.
        const auto withoutTime = [] (const juce::File& f)
        {
            auto root = juce::JSON::parse (f.loadFileAsString());
            if (auto* object = root.getDynamicObject())
                object->removeProperty ("savedAt");
            return juce::JSON::toString (root);
        };
        EXPECT_EQ (withoutTime (second), withoutTime (first));
    }
}
