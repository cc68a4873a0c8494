// The second instrument layer on the real panel with the test synths: when
// "Second Layer" can be switched and what it says, loading layer 2 (and the
// paths it refuses), entering Split seeds the split rows once, a run holds
// layer 2 and the play mode, and the layer-2 editor window.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/runtime/FakePlugins.h"
#include "pluginbridge/BrindlexClapPluginFormat.h"
#include "pluginhost/PluginTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"
#include "Vst3TestSynth.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::pumpMessagesUntil;

void pumpInSecondLayer (double seconds = 0.06)
{
    pumpMessagesUntil ([] { return false; }, seconds);
}

juce::PluginDescription clapTestSynthDescription()
{
    BrindlexClapPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::String (plugintest::installedClap()));
    for (auto* d : found)
        if (d->isInstrument)
            return *d;
    ADD_FAILURE() << "no CLAP test synth";
    return {};
}

// A toggle clicked by the user: the state flips, then the click handler runs.
void clickHandlerInSecondLayer (juce::Button& toggle)
{
    toggle.setToggleState (! toggle.getToggleState(), juce::dontSendNotification);
    toggle.onClick();
}

// An Expert panel on the plug-in source listing both test synths; layer 1
// takes an instance of either directly, as a finished load leaves it.
struct SecondLayerRig
{
    explicit SecondLayerRig (const juce::String& name)
        : panel (AutosamplerComponentSetup { testing_support::makeTempFolder (name), {}, {} })
    {
        panel.setSize (1100, 900);
        vst3 = vst3TestSynthDescription();
        clap = clapTestSynthDescription();
        panel.knownPluginList.addType (vst3);
        panel.knownPluginList.addType (clap);
        panel.setEasyWorkflowMode (false);
        panel.refreshPluginChooserLists();
        pumpInSecondLayer();
        panel.secondLayer.createPluginInstance = [this] (const juce::PluginDescription& d, double rate, int block,
                                                         juce::String& error)
        {
            created.add (d.pluginFormatName);
            return panel.loader.pluginFormatManager.createPluginInstance (d, rate, block, error);
        };
    }

    ~SecondLayerRig()
    {
        panel.secondLayer.deleteLayer2EditorWindow();
        pumpInSecondLayer (0.02);
    }

    void loadLayer1 (const juce::PluginDescription& d)
    {
        juce::String error;
        auto instance = panel.loader.pluginFormatManager.createPluginInstance (d, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        panel.runtime.publishInstrument (0, std::move (instance), d, {});
        panel.refreshPluginControls();
    }

    int layer2ItemOf (const juce::PluginDescription& d) const
    {
        const auto& chooser = panel.pluginLayers.layer2Chooser;
        for (int i = 0; i < chooser.getNumItems(); ++i)
            if (const int id = chooser.getItemId (i); id >= 2 && panel.chooserLists.itemIdentifier (1, id) == d.createIdentifierString())
                return id;
        ADD_FAILURE() << "not listed for layer 2: " << d.name;
        return 0;
    }

    // The user's pick in the layer-2 chooser (its change handler loads it).
    void pickLayer2 (const juce::PluginDescription& d)
    {
        panel.pluginLayers.layer2Chooser.setSelectedId (layer2ItemOf (d), juce::sendNotificationSync);
    }

    void switchSecondLayer (bool on)
    {
        auto& toggle = panel.pluginLayers.secondLayerToggle;
        if (toggle.getToggleState() != on)
            clickHandlerInSecondLayer (toggle);
    }

    juce::String status() const { return panel.options.statusLabel.getText(); }

    AutosamplerComponent panel;
    juce::PluginDescription vst3, clap;
    juce::StringArray created;
};
} // namespace

// The toggle is usable while layer 2 is possible; otherwise only while it is
// on (so it can still be switched off), with a tooltip saying why. Easy mode
// hides it and the row whatever its state.
TEST (SecondLayer, TheToggleFollowsWhetherLayer1CanHaveASecondLayer)
{
    enum class Layer1 { none, vst3, clap, isolatedFlag };
    struct Case
    {
        const char* label;
        Layer1 layer1;
        bool enabledWhenOff;
        const char* tooltip;
    };
    const Case cases[] = {
        { "no layer 1", Layer1::none, false, SecondInstrumentLayer::noLayer1Tooltip },
        { "VST3 layer 1", Layer1::vst3, true, SecondInstrumentLayer::availableTooltip },
        { "CLAP layer 1", Layer1::clap, false, SecondInstrumentLayer::unavailableTooltip },
        { "layer 1 on the isolated-host list", Layer1::isolatedFlag, false, SecondInstrumentLayer::unavailableTooltip },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        SecondLayerRig rig (juce::String ("layer2-toggle-") + juce::String ((int) c.layer1));
        auto& p = rig.panel;
        auto& toggle = p.pluginLayers.secondLayerToggle;
        if (c.layer1 == Layer1::clap)
            rig.loadLayer1 (rig.clap);
        else if (c.layer1 != Layer1::none)
            rig.loadLayer1 (rig.vst3);
        if (c.layer1 == Layer1::isolatedFlag)
            p.runtime.isolatedRequested = true;
        p.refreshPluginControls();

        EXPECT_TRUE (toggle.isVisible());
        EXPECT_EQ (toggle.isEnabled(), c.enabledWhenOff);
        EXPECT_EQ (toggle.getTooltip(), c.tooltip);
        EXPECT_FALSE (p.pluginLayers.layer2Chooser.isVisible());

        // Left on (a profile, or layer 1 changed after): it stays usable.
        toggle.setToggleState (true, juce::dontSendNotification);
        p.pluginControls.secondLayerSwitched();
        EXPECT_TRUE (toggle.isEnabled());
        EXPECT_EQ (toggle.getTooltip(), c.tooltip);
        EXPECT_TRUE (p.pluginLayers.layer2Chooser.isVisible());
        EXPECT_FALSE (p.pluginLayers.layer2SearchButton.isVisible());
        EXPECT_FALSE (p.pluginLayers.layer2ShowUiButton.isEnabled());

        // Switched off it cannot come back unless layer 2 is possible.
        clickHandlerInSecondLayer (toggle);
        EXPECT_EQ (toggle.isEnabled(), c.enabledWhenOff);

        p.setEasyWorkflowMode (true);
        EXPECT_FALSE (toggle.isVisible());
        EXPECT_FALSE (p.pluginLayers.layer2Chooser.isVisible());
        EXPECT_FALSE (p.pluginLayers.layerModeButton.isVisible());
    }
}

// A picked VST3 instrument becomes layer 2, prepared before the audio side
// sees it; a CLAP instrument or one the isolated-host list names is created,
// refused with "layer2-unsupported-path" and dropped, and layer 1 stays.
// Picking the loaded one again loads nothing.
TEST (SecondLayer, LoadsAnInProcessInstrumentAndRefusesTheUnsupportedPaths)
{
    SecondLayerRig rig ("layer2-load");
    auto& p = rig.panel;
    rig.loadLayer1 (rig.vst3);
    auto* layer1 = p.runtime.layer1Instance.get();

    // With the toggle off nothing happens; with it on but nothing picked, it says so.
    p.secondLayer.loadSelectedPluginLayer2();
    EXPECT_TRUE (rig.created.isEmpty());
    rig.switchSecondLayer (true);
    p.secondLayer.loadSelectedPluginLayer2();
    EXPECT_EQ (rig.status(), SecondInstrumentLayer::selectFirstText);

    struct Refused
    {
        const char* label;
        juce::PluginDescription description;
        juce::String isolatedHostEntry;
    };
    for (const auto& r : { Refused { "CLAP", rig.clap, {} },
                           Refused { "isolated-host list", rig.vst3, rig.vst3.name + "|" + rig.vst3.manufacturerName } })
    {
        SCOPED_TRACE (r.label);
        rig.created.clear();
        p.stores.isolatedHosts.isolatedHostPlugins.clear();
        if (r.isolatedHostEntry.isNotEmpty())
            p.stores.isolatedHosts.isolatedHostPlugins.add (r.isolatedHostEntry);
        p.pluginLayers.layer2Chooser.setSelectedId (0, juce::dontSendNotification);
        rig.pickLayer2 (r.description);
        EXPECT_EQ (rig.created.size(), 1) << "created, then refused";
        EXPECT_EQ (rig.status(), SecondInstrumentLayer::unsupportedPathText);
        EXPECT_EQ (p.stores.stability.getPluginStabilityState (r.description), "warn");
        EXPECT_TRUE (p.stores.stability.getPluginStabilityReason (r.description).contains ("layer2-unsupported-path"));
        EXPECT_EQ (p.runtime.layer2Instance, nullptr);
        EXPECT_EQ (p.runtime.layer2RealtimeProcessor.load(), nullptr);
        EXPECT_EQ (p.runtime.layer1Instance.get(), layer1);
    }
    p.stores.isolatedHosts.isolatedHostPlugins.clear();

    rig.created.clear();
    p.pluginLayers.layer2Chooser.setSelectedId (0, juce::dontSendNotification);
    rig.pickLayer2 (rig.vst3);
    ASSERT_NE (p.runtime.layer2Instance, nullptr) << rig.status();
    EXPECT_EQ (rig.status(), "Layer 2 loaded: " + rig.vst3.name + " (VST3). Optional: Calibrate v127 if you want input "
                                                                  "gain matched to v127 peaks.");
    EXPECT_EQ (p.runtime.layer2RealtimeProcessor.load(), p.runtime.layer2Instance.get());
    EXPECT_EQ (p.runtime.findLoadedPluginDescription (1).createIdentifierString(), rig.vst3.createIdentifierString());
    EXPECT_EQ (p.runtime.layer1Instance.get(), layer1);
    EXPECT_EQ (p.pluginLayers.layer2Chooser.getSelectedId(), rig.layer2ItemOf (rig.vst3)) << "the rebuilt list shows it";
    EXPECT_TRUE (p.pluginLayers.layer2LevelSlider.isEnabled());
    EXPECT_TRUE (p.pluginLayers.layer2ShowUiButton.isEnabled());
    // The crash marker names layer 1 again once layer 2 has loaded.
    EXPECT_EQ (p.stores.crashRecoveryMarker.file().loadFileAsString(),
               crashRecoveryKeyOf (p.runtime.layer1Instance->getPluginDescription()));

    // The loaded one picked again: nothing is created.
    p.secondLayer.loadSelectedPluginLayer2();
    EXPECT_EQ (rig.created, juce::StringArray ({ "VST3" }));

    // "No Plugin" unloads it; the toggle off does too.
    p.pluginLayers.layer2Chooser.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (p.runtime.layer2Instance, nullptr);
    EXPECT_EQ (p.pluginLayers.layer2Chooser.getSelectedId(), 0);
    rig.pickLayer2 (rig.vst3);
    ASSERT_NE (p.runtime.layer2Instance, nullptr);
    rig.switchSecondLayer (false);
    EXPECT_EQ (p.runtime.layer2Instance, nullptr);
    EXPECT_EQ (p.runtime.layer2RealtimeProcessor.load(), nullptr);
}

// What goes wrong while layer 2 loads says so, records the plug-in where the
// Part's table asks, leaves layer 2 empty and layer 1 as it was.
TEST (SecondLayer, AFailedLayer2LoadLeavesLayer2EmptyAndSaysWhy)
{
    using runtime_test::FakePlugin;
    struct Case
    {
        const char* label;
        bool instrument, created, prepareThrows;
        juce::String error, expectedStatus, expectedReason;
    };
    const Case cases[] = {
        { "creation failed", true, false, false, "no bundle", "Layer 2 load failed: Mid [no bundle]", "no bundle" },
        { "creation failed silently", true, false, false, {}, "Layer 2 load failed: Mid [unknown]", "create-instance-failed" },
        { "prepare threw", true, true, true, {}, SecondInstrumentLayer::prepareFailedText, {} },
        { "an effect", false, false, false, {}, SecondInstrumentLayer::instrumentsOnlyText, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        SecondLayerRig rig ("layer2-fail");
        auto& p = rig.panel;
        juce::PluginDescription mid;
        mid.name = "Mid";
        mid.pluginFormatName = "Fake";
        mid.fileOrIdentifier = "/plugins/Mid.fake";
        mid.isInstrument = c.instrument;
        p.knownPluginList.addType (mid);
        p.refreshPluginChooserLists();
        rig.loadLayer1 (rig.vst3);
        auto* layer1 = p.runtime.layer1Instance.get();
        rig.switchSecondLayer (true);
        p.secondLayer.createPluginInstance = [&c] (const juce::PluginDescription& d, double, int, juce::String& error)
        {
            std::unique_ptr<juce::AudioPluginInstance> made;
            if (c.created)
            {
                auto plugin = std::make_unique<FakePlugin> (FakePlugin::Kind::sineSynth);
                plugin->describedAs = d;
                plugin->throwOnPrepare = c.prepareThrows;
                made = std::move (plugin);
            }
            error = c.error;
            return made;
        };
        if (c.instrument)
            rig.pickLayer2 (mid);
        else
        {
            // The lists offer layer 2 no effect; a pick naming one anyway is refused.
            const auto& chooser = p.pluginLayers.layer2Chooser;
            for (int i = 0; i < chooser.getNumItems(); ++i)
                EXPECT_NE (p.chooserLists.itemIdentifier (1, chooser.getItemId (i)), mid.createIdentifierString());
            p.secondLayer.selectedLayer2Description = [mid] { return std::optional<juce::PluginDescription> (mid); };
            p.secondLayer.loadSelectedPluginLayer2();
        }
        EXPECT_EQ (rig.status(), c.expectedStatus);
        EXPECT_EQ (p.runtime.layer2Instance, nullptr);
        EXPECT_EQ (p.runtime.layer2RealtimeProcessor.load(), nullptr);
        EXPECT_TRUE (p.runtime.findLoadedPluginDescription (1).name.isEmpty());
        EXPECT_EQ (p.runtime.layer1Instance.get(), layer1);
        if (c.expectedReason.isNotEmpty())
        {
            EXPECT_EQ (p.stores.stability.getPluginStabilityReason (mid), c.expectedReason);
        }
    }
}

// Layer 2 is prepared with one output channel when it captures in mono: in
// Layer mode with the global Mono, in Split with its own Mono.
TEST (SecondLayer, AMonoLayer2IsPreparedWithOneOutputChannel)
{
    using runtime_test::FakePlugin;
    struct Case
    {
        const char* label;
        int mode;
        bool globalMono, splitMonoL2;
        int channels;
    };
    for (const auto& c : { Case { "Layer, stereo", 0, false, true, 2 }, Case { "Layer, global Mono", 0, true, false, 1 },
                           Case { "Split, layer 2 Mono", 1, false, true, 1 }, Case { "Split, layer 2 stereo", 1, true, false, 2 } })
    {
        SCOPED_TRACE (c.label);
        SecondLayerRig rig ("layer2-mono");
        auto& p = rig.panel;
        rig.loadLayer1 (rig.vst3);
        rig.switchSecondLayer (true);
        p.setDualLayerPlayMode (c.mode);
        p.runtime.pluginOfflineMono = c.globalMono;
        p.runtime.dualLayerSplitMonoL2 = c.splitMonoL2;
        p.secondLayer.createPluginInstance = [] (const juce::PluginDescription& d, double, int, juce::String&)
        {
            auto plugin = std::make_unique<FakePlugin> (FakePlugin::Kind::sineSynth);
            plugin->describedAs = d;
            return std::unique_ptr<juce::AudioPluginInstance> (std::move (plugin));
        };
        rig.pickLayer2 (rig.vst3);
        ASSERT_NE (p.runtime.layer2Instance, nullptr) << rig.status();
        EXPECT_EQ (p.runtime.layer2Instance->getTotalNumOutputChannels(), c.channels);
    }
}

// Entering Split copies the global sustain, fade (limited to 0.05 .. 10 s)
// and Loop / One Shot into both split rows once; a second Split and going
// back to Layer copy nothing. Only a change of mode empties the preview queue.
TEST (SecondLayer, EnteringSplitSeedsTheRowsOnce)
{
    struct Case
    {
        double globalFade, seededFade;
        bool loop;
    };
    for (const auto& c : { Case { 12.0, 10.0, false }, Case { 0.0, 0.05, true }, Case { 2.5, 2.5, true } })
    {
        SCOPED_TRACE (c.globalFade);
        SecondLayerRig rig ("layer2-split");
        auto& p = rig.panel;
        rig.loadLayer1 (rig.vst3);
        rig.switchSecondLayer (true);
        p.setDualLayerPlayMode (0);
        // The global fade as a profile may hold it, beyond the rows' range.
        p.options.releaseFadeSlider.setRange (0.0, 20.0, 0.01);
        p.options.releaseFadeSlider.setValue (c.globalFade, juce::dontSendNotification);
        p.options.sustainSlider.setValue (7.5, juce::dontSendNotification);
        p.setCaptureLoopMode (c.loop);

        p.runtime.queuePreviewMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        p.pluginLayers.splitModeButton.onClick();
        EXPECT_EQ (p.runtime.dualLayerPlayMode.load(), 1);
        EXPECT_TRUE (p.pluginLayers.splitModeButton.getToggleState());
        EXPECT_TRUE (p.pluginLayers.splitNoteBox.isVisible());
        EXPECT_EQ (p.runtime.pendingPreviewMidi.getNumEvents(), 0) << "MIDI panic";
        for (auto& row : p.splitRows.rows)
        {
            EXPECT_DOUBLE_EQ (row.sustain.getValue(), 7.5);
            EXPECT_DOUBLE_EQ (row.fade.getValue(), c.seededFade);
            EXPECT_EQ (row.loop.getToggleState(), c.loop);
            EXPECT_EQ (row.oneShot.getToggleState(), ! c.loop);
        }

        // The rows are the user's now: Split again and Layer keep them.
        for (auto& row : p.splitRows.rows)
            row.sustain.setValue (3.0, juce::dontSendNotification);
        p.runtime.queuePreviewMidi (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
        p.pluginLayers.splitModeButton.onClick();
        EXPECT_EQ (p.runtime.pendingPreviewMidi.getNumEvents(), 1) << "no panic without a change";
        p.pluginLayers.layerModeButton.onClick();
        EXPECT_EQ (p.runtime.dualLayerPlayMode.load(), 0);
        EXPECT_FALSE (p.pluginLayers.splitNoteBox.isVisible());
        for (auto& row : p.splitRows.rows)
            EXPECT_DOUBLE_EQ (row.sustain.getValue(), 3.0);
    }
}

// While a capture, calibration or noise-floor run holds the instruments,
// loading layer 2 (by the chooser, the panel's load or the install step) and
// changing the play mode change nothing and say why; after the run they work.
TEST (SecondLayer, ARunHoldsLayer2AndThePlayMode)
{
    struct Run
    {
        const char* label;
        std::atomic<bool> AutosamplerRuntime::*flag;
    };
    for (const auto& run : { Run { "capture", &AutosamplerRuntime::autosampleJobRunning },
                             Run { "calibration", &AutosamplerRuntime::velocityCalibrationRunning },
                             Run { "noise floor", &AutosamplerRuntime::noiseFloorRunning } })
    {
        SCOPED_TRACE (run.label);
        SecondLayerRig rig (juce::String ("layer2-run-") + run.label);
        auto& p = rig.panel;
        rig.loadLayer1 (rig.vst3);
        rig.switchSecondLayer (true);
        p.pluginLayers.layer2Chooser.setSelectedId (rig.layer2ItemOf (rig.vst3), juce::dontSendNotification);
        p.options.sustainSlider.setValue (7.5, juce::dontSendNotification);

        (p.runtime.*run.flag) = true;
        pumpInSecondLayer(); // the panel timer shows the run
        EXPECT_FALSE (p.pluginLayers.secondLayerToggle.isEnabled());
        EXPECT_FALSE (p.pluginLayers.splitModeButton.isEnabled());

        p.secondLayer.loadSelectedPluginLayer2();
        EXPECT_EQ (rig.status(), SecondInstrumentLayer::layer2HeldByRunText);
        juce::String error;
        auto instance = p.loader.pluginFormatManager.createPluginInstance (rig.vst3, 44100.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        p.showStatus ({});
        p.secondLayer.loadLayer2 (instance, rig.vst3, {});
        EXPECT_NE (instance, nullptr) << "not taken";
        EXPECT_EQ (rig.status(), SecondInstrumentLayer::layer2HeldByRunText);
        EXPECT_TRUE (rig.created.isEmpty());
        EXPECT_EQ (p.runtime.layer2Instance, nullptr);

        p.showStatus ({});
        p.setDualLayerPlayMode (1);
        EXPECT_EQ (rig.status(), DualLayerControls::refusedText);
        EXPECT_EQ (p.runtime.dualLayerPlayMode.load(), 0);
        EXPECT_FALSE (p.pluginLayers.splitModeButton.getToggleState());
        EXPECT_NE (p.splitRows.rows[0].sustain.getValue(), 7.5) << "nothing seeded";

        (p.runtime.*run.flag) = false;
        pumpInSecondLayer();
        p.setDualLayerPlayMode (1);
        EXPECT_EQ (p.runtime.dualLayerPlayMode.load(), 1);
        EXPECT_DOUBLE_EQ (p.splitRows.rows[0].sustain.getValue(), 7.5);
        p.secondLayer.loadSelectedPluginLayer2();
        EXPECT_NE (p.runtime.layer2Instance, nullptr) << rig.status();
    }
}

// "Show UI" of layer 2 (and a learn aimed at it) opens its own editor window;
// the close button hides it at once and deletes it on the next turn. Without
// layer 2 it says so; unloading layer 2 closes the window.
TEST (SecondLayer, TheLayer2EditorWindowOpensAndClosesOnTheNextTurn)
{
    testing_support::WindowManager windowManager;
    SecondLayerRig rig ("layer2-editor");
    auto& p = rig.panel;
    rig.loadLayer1 (rig.vst3);
    rig.switchSecondLayer (true);
    p.secondLayer.showPluginWindowLayer2();
    EXPECT_EQ (rig.status(), SecondInstrumentLayer::loadLayer2FirstText);

    rig.pickLayer2 (rig.vst3);
    ASSERT_NE (p.runtime.layer2Instance, nullptr) << rig.status();
    p.runtime.pluginProcessingEnabled = false; // the plug-ins still settle
    p.secondLayer.showPluginWindowLayer2();
    EXPECT_EQ (rig.status(), SecondInstrumentLayer::stabilizingText);
    EXPECT_EQ (p.secondLayer.layer2EditorWindow, nullptr);
    p.runtime.pluginProcessingEnabled = true;
    p.pluginLayers.layer2ShowUiButton.onClick();
    auto* window = p.secondLayer.layer2EditorWindow.get();
    ASSERT_NE (window, nullptr) << rig.status();
    EXPECT_EQ (window->getName(), "Plugin (layer 2)");
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (p.runtime.isPluginEditorWindowOpen());
    EXPECT_FALSE (p.secondLayer.pluginUiOpening);

    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_NE (p.secondLayer.layer2EditorWindow, nullptr) << "deleted on the next turn only";
    pumpInSecondLayer();
    EXPECT_EQ (p.secondLayer.layer2EditorWindow, nullptr);
    EXPECT_FALSE (p.runtime.isPluginEditorWindowOpen());

    p.roundRobinLearn.showPluginWindowLayer2();
    ASSERT_NE (p.secondLayer.layer2EditorWindow, nullptr);
    rig.switchSecondLayer (false);
    EXPECT_EQ (p.secondLayer.layer2EditorWindow, nullptr);
    EXPECT_EQ (p.runtime.layer2Instance, nullptr);
}
