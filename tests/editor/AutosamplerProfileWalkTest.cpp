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
#include "session/ProfileFile.h"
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

// An editor whose choosers the test answers: menu picks the command's
// chooser and answers it with the file.
struct ProfileMenuEditor
{
    ProfileMenuEditor()
    {
        editor.setSize (1400, 900);
        editor.showImportRefusalBox = [] (const juce::String&, const juce::String&) {};
        editor.launchFileChooser = [this] (const juce::String&, const juce::File&, int, std::function<void (const juce::File&)> onChosen)
        { chosen = std::move (onChosen); };
    }

    bool menu (int command, const juce::File& file)
    {
        editor.handleMenuCommand (command);
        EXPECT_TRUE (chosen != nullptr) << "no chooser for command " << command;
        if (chosen == nullptr)
            return false;
        std::exchange (chosen, nullptr) (file);
        return true;
    }

    MainComponent editor;
    AutosamplerComponent* const panel = dynamic_cast<AutosamplerComponent*> (editor.autosampler.get());
    std::function<void (const juce::File&)> chosen;
};

// Opens the panel in Expert and picks the VST3 test synth as layer 1, as a
// user does; false (with a test failure) when it did not load.
bool loadTestSynth (MainComponent& editor, AutosamplerComponent& panel)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, BRINDLEX_TEST_VST3);
    const auto synth = std::find_if (found.begin(), found.end(), [] (auto* d)
                                     { return d->isInstrument && ! d->name.containsIgnoreCase ("Note"); });
    if (synth == found.end())
    {
        ADD_FAILURE() << "no test synth in " << BRINDLEX_TEST_VST3;
        return false;
    }
    panel.knownPluginList.addType (**synth);
    panel.refreshPluginChooserLists();

    editor.openAutosampler();
    panel.header.expertButton.triggerClick();
    editor_test::pump (40);
    auto& chooser = panel.pluginControls.layer1Chooser;
    EXPECT_EQ (chooser.getNumItems(), 2);
    chooser.setSelectedId (chooser.getItemId (1), juce::sendNotificationSync);
    const bool loaded = testing_support::pumpMessagesUntil ([&] { return panel.runtime.layer1Instance != nullptr; }, 20.0);
    EXPECT_TRUE (loaded) << panel.options.statusLabel.getText();
    return loaded;
}
} // namespace

TEST (AutosamplerProfileWalk, ExpertSplitAndTheSynthsGainComeBackThroughTheProfileMenu)
{
    const auto folder = testing_support::makeTempFolder ("profile-walk");
    ProfileMenuEditor rig;
    auto& editor = rig.editor;
    auto* panel = rig.panel;
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (loadTestSynth (editor, *panel));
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

    const auto file = folder.getChildFile ("walk.profile");
    ASSERT_TRUE (rig.menu (MenuCommandIds::saveProfile, file));
    ASSERT_EQ (editor.statusLabel.getText(), "Profile saved: walk.profile");

    gain->setValueNotifyingHost (defaultGain);
    panel->pluginLayers.layerModeButton.triggerClick();
    panel->header.easyButton.triggerClick();
    editor_test::pump (60);
    ASSERT_TRUE (panel->isEasyWorkflowMode());
    ASSERT_EQ (panel->runtime.dualLayerPlayMode.load(), 0);

    ASSERT_TRUE (rig.menu (MenuCommandIds::loadProfile, file));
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

// A sample-based instrument's state takes megabytes: a profile holding one of
// 3.5 MB saves and loads back whole through the Profile menu. A profile too
// large for any load is not written, and the save says why.
TEST (AutosamplerProfileWalk, AMegabytesPluginStateComesBackWholeAndAProfileTooLargeToLoadIsNotSaved)
{
    const auto folder = testing_support::makeTempFolder ("profile-large-state");
    // The instance's state holds the component's and the controller's.
    const testing_support::ScopedEnvironment padded (std::map<std::string, std::string> { { "BRINDLEX_TEST_PLUGIN_STATE_BYTES", "1800000" } });
    ProfileMenuEditor rig;
    auto& editor = rig.editor;
    auto* panel = rig.panel;
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (loadTestSynth (editor, *panel));
    juce::MemoryBlock state;
    panel->runtime.layer1Instance->getStateInformation (state);
    ASSERT_GE (state.getSize(), 3500000u);

    const auto file = folder.getChildFile ("large.profile");
    ASSERT_TRUE (rig.menu (MenuCommandIds::saveProfile, file));
    ASSERT_EQ (editor.statusLabel.getText(), "Profile saved: large.profile");
    EXPECT_GT (file.getSize(), 4 << 20) << "past the old cap";

    // Another state in the instance, then the profile's back.
    juce::MemoryBlock small;
    {
        const testing_support::ScopedEnvironment plain (std::map<std::string, std::string> { { "BRINDLEX_TEST_PLUGIN_STATE_BYTES", "0" } });
        juce::VST3PluginFormat format;
        juce::String error;
        auto other = format.createInstanceFromDescription (panel->runtime.findLoadedPluginDescription (0), 48000.0, 512, error);
        ASSERT_NE (other, nullptr) << error;
        other->getStateInformation (small);
    }
    panel->runtime.layer1Instance->setStateInformation (small.getData(), (int) small.getSize());
    juce::MemoryBlock cleared;
    panel->runtime.layer1Instance->getStateInformation (cleared);
    ASSERT_LT (cleared.getSize(), 100000u);

    ASSERT_TRUE (rig.menu (MenuCommandIds::loadProfile, file));
    settle (*panel);
    EXPECT_EQ (editor.statusLabel.getText(), "Profile loaded: large.profile");
    juce::MemoryBlock loaded;
    panel->runtime.layer1Instance->getStateInformation (loaded);
    EXPECT_TRUE (loaded == state) << loaded.getSize() << " bytes came back of " << state.getSize();

    // A profile past what a load reads (a later section kept from a load):
    // refused with its size, and the file saved before stays.
    const auto before = file.loadFileAsString();
    editor.keptProfileSections.set ("later", juce::String::repeatedString ("a", (int) (maximumProfileFileBytes + 1)));
    editor.askToConfirm = [] (const juce::String&, const juce::String&, const juce::String&, std::function<void (bool)> answer)
    { answer (true); };
    ASSERT_TRUE (rig.menu (MenuCommandIds::saveProfile, file));
    EXPECT_TRUE (editor.statusLabel.getText().startsWith ("Profile save failed: The profile would take 26"))
        << editor.statusLabel.getText();
    EXPECT_TRUE (editor.statusLabel.getText().endsWith (", more than the 256 MB a profile can load.")) << editor.statusLabel.getText();
    EXPECT_TRUE (file.loadFileAsString() == before);
    editor.keptProfileSections.clear();
    editor.closeAutosampler();
    editor_test::pump (40);
}
