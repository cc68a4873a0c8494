// The plug-in rows' looks as the panel's refreshers derive them: the load
// buttons of both layers and the effect slots, the chooser overlays and the
// path status line.
#include "looks/ThemePalette.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/PluginControlRefresh.h"
#include "autosampler/runtime/FakePlugins.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::pumpMessagesUntil;

void pumpInPluginControlRefresh (double seconds = 0.06)
{
    pumpMessagesUntil ([] { return false; }, seconds);
}

juce::PluginDescription describeInPluginControlRefresh (const juce::String& name, const juce::String& format, bool instrument = true)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = format;
    d.fileOrIdentifier = "/plugins/" + name + "." + format.toLowerCase();
    d.isInstrument = instrument;
    d.uniqueId = (name + format).hashCode();
    d.numInputChannels = instrument ? 0 : 2;
    d.numOutputChannels = 2;
    return d;
}

std::unique_ptr<juce::AudioPluginInstance> fakeDescribedAs (const juce::PluginDescription& d)
{
    auto plugin = std::make_unique<runtime_test::FakePlugin> (runtime_test::FakePlugin::Kind::sineSynth);
    plugin->describedAs = d;
    return plugin;
}

struct RefreshRig
{
    explicit RefreshRig (const juce::String& name)
        : panel (AutosamplerComponentSetup { testing_support::makeTempFolder (name), {}, {} })
    {
        panel.setSize (1100, 900);
        for (const auto& d : { describeInPluginControlRefresh ("Keys", "VST3"), describeInPluginControlRefresh ("Pad", "VST3"), describeInPluginControlRefresh ("Lead", "CLAP") })
            panel.knownPluginList.addType (d);
        panel.refreshPluginChooserLists();
        panel.loader.createPluginInstance = [] (const juce::PluginDescription& d, double, int, juce::String&)
        { return fakeDescribedAs (d); };
    }
    int idOf (juce::ComboBox& chooser, const juce::String& name) const
    {
        for (int i = 0; i < chooser.getNumItems(); ++i)
            if (chooser.getItemText (i).startsWith (name + " ("))
                return chooser.getItemId (i);
        return 0;
    }
    void load (const juce::String& name)
    {
        auto& chooser = panel.pluginControls.layer1Chooser;
        chooser.setSelectedId (idOf (chooser, name), juce::sendNotificationSync);
        pumpInPluginControlRefresh (0.1);
    }
    void show (const juce::String& name) // a selection without a load
    {
        auto& chooser = panel.pluginControls.layer1Chooser;
        chooser.setSelectedId (name == "No Plugin" ? 1 : idOf (chooser, name), juce::dontSendNotification);
        panel.updateLoadPluginButton();
    }

    AutosamplerComponent panel;
};

struct Look
{
    juce::String text;
    bool enabled;
    float alpha;
};

Look lookOf (const juce::TextButton& b)
{
    return { b.getButtonText(), b.isEnabled(), b.getAlpha() };
}

void expectLook (const juce::TextButton& b, const Look& expected)
{
    const auto look = lookOf (b);
    EXPECT_EQ (look.text, expected.text);
    EXPECT_EQ (look.enabled, expected.enabled);
    // Alpha is kept in steps of 1/255.
    EXPECT_NEAR (look.alpha, expected.alpha, 0.5f / 255.0f);
}
} // namespace

// The layer-1 load button through the selections a user makes: the loaded
// entry reads "Loaded" in the loaded colours, another entry offers loading,
// "No Plugin" disables it and keeps its text; a format fallback's instance
// still counts as loaded by the key recorded at its load.
TEST (PluginControlRefresh, TheLayerOneLoadButtonShowsWhatTheSelectionWouldDo)
{
    RefreshRig rig ("refresh-load-button");
    auto& p = rig.panel;
    auto& load = p.pluginControls.loadButton;
    expectLook (load, { "Load Plugin", false, 1.0f }); // nothing selected yet

    rig.load ("Keys");
    ASSERT_NE (p.runtime.layer1Instance, nullptr);
    struct Step
    {
        const char* select;
        Look expected;
    };
    for (const auto& step : { Step { "Keys", { "Loaded", false, 0.92f } }, Step { "Pad", { "Load Plugin", true, 1.0f } },
                              Step { "Keys", { "Loaded", false, 0.92f } }, Step { "No Plugin", { "Loaded", false, 0.92f } },
                              Step { "Pad", { "Load Plugin", true, 1.0f } }, Step { "No Plugin", { "Load Plugin", false, 1.0f } } })
    {
        SCOPED_TRACE (step.select);
        rig.show (step.select);
        expectLook (load, step.expected);
    }

    // The colours of both looks, in both themes.
    for (const bool dark : { false, true })
    {
        darkThemeEnabled = dark;
        const auto& palette = getThemePalette();
        rig.show ("Keys");
        EXPECT_EQ (load.findColour (juce::TextButton::buttonColourId).getARGB(), dark ? palette.controlRecessed : 0xfff4f4f6u);
        EXPECT_EQ (load.findColour (juce::TextButton::textColourOffId).getARGB(), dark ? palette.textSecondary : 0xff9a9aa3u);
        rig.show ("Pad");
        EXPECT_EQ (load.findColour (juce::TextButton::buttonColourId).getARGB(), dark ? palette.controlBackground : 0xfff7f6f3u);
        EXPECT_EQ (load.findColour (juce::TextButton::textColourOnId).getARGB(), dark ? palette.textPrimary : 0xff1a1a18u);
    }
    // A theme switch recolours the loaded look without a new selection.
    rig.show ("Keys");
    darkThemeEnabled = false;
    p.applyThemeColours();
    EXPECT_EQ (load.findColour (juce::TextButton::buttonColourId).getARGB(), 0xfff4f4f6u);

    // An instance that names itself otherwise (a fallback format) is still
    // the loaded one by the key of the entry it was loaded for.
    rig.show ("Keys");
    const auto keys = *p.chooserLists.selectedDescription (0);
    const auto fallback = describeInPluginControlRefresh ("Keys", "CLAP");
    {
        // No device runs, so nothing plays the instance being replaced.
        const juce::ScopedLock lock (p.runtime.pluginAudioLock);
        p.runtime.layer1RealtimeProcessor = nullptr;
        p.runtime.layer1Instance = fakeDescribedAs (fallback);
    }
    p.runtime.loadedPluginIdentifier = {};
    rig.show ("Keys");
    expectLook (load, { "Load Plugin", true, 1.0f });
    p.runtime.loadedPluginIdentifier = keys.createIdentifierString();
    rig.show ("Keys");
    expectLook (load, { "Loaded", false, 0.92f });

    // A run holds the instrument: nothing offers loading.
    p.runtime.autosampleJobRunning = true;
    rig.show ("Pad");
    EXPECT_FALSE (load.isEnabled());
    p.runtime.autosampleJobRunning = false;
    rig.show ("Pad");
    EXPECT_TRUE (load.isEnabled());
}

// The layer-2 load button offers a load only beside an in-process, non-CLAP
// layer 1 with "Second Layer" on, and never during a run.
TEST (PluginControlRefresh, TheLayerTwoLoadButtonNeedsAnInProcessLayerOne)
{
    RefreshRig rig ("refresh-layer2-button");
    auto& p = rig.panel;
    auto& l = p.pluginLayers;
    auto& load2 = l.layer2LoadButton;
    const auto setLayer1 = [&p] (const juce::PluginDescription& d)
    {
        const juce::ScopedLock lock (p.runtime.pluginAudioLock);
        p.runtime.layer1Instance = fakeDescribedAs (d);
    };
    setLayer1 (describeInPluginControlRefresh ("Keys", "VST3"));
    l.layer2Chooser.setSelectedId (rig.idOf (l.layer2Chooser, "Pad"), juce::dontSendNotification);

    struct Case
    {
        const char* label;
        std::function<void()> arrange;
        bool enabled;
    };
    const std::vector<Case> cases {
        { "Second Layer off", [] {}, false },
        { "Second Layer on", [&l] { l.secondLayerToggle.setToggleState (true, juce::dontSendNotification); }, true },
        { "nothing chosen for layer 2", [&l] { l.layer2Chooser.setSelectedId (1, juce::dontSendNotification); }, false },
        { "chosen again", [&] { l.layer2Chooser.setSelectedId (rig.idOf (l.layer2Chooser, "Pad"), juce::dontSendNotification); }, true },
        { "a CLAP layer 1", [&] { setLayer1 (describeInPluginControlRefresh ("Lead", "CLAP")); }, false },
        { "a VST3 layer 1 again", [&] { setLayer1 (describeInPluginControlRefresh ("Keys", "VST3")); }, true },
        { "layer 1 in the isolated host", [&p] { p.runtime.isolatedRequested = true; }, false },
        { "in process again", [&p] { p.runtime.isolatedRequested = false; }, true },
        { "a run", [&p] { p.runtime.noiseFloorRunning = true; }, false },
        { "the run over", [&p] { p.runtime.noiseFloorRunning = false; }, true },
        { "no layer 1", [&p]
          {
              const juce::ScopedLock lock (p.runtime.pluginAudioLock);
              p.runtime.layer1Instance.reset();
          },
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        c.arrange();
        p.updateLoadButtonState();
        EXPECT_EQ (load2.isEnabled(), c.enabled);
        if (c.enabled)
        {
            EXPECT_EQ (load2.getButtonText(), "Load Plugin");
        }
    }
}

// Effect slots: "Loaded" also when only the name and format match; during a
// scan every slot reads "Load" and is disabled; slot 4 does not exist.
TEST (PluginControlRefresh, EffectSlotLoadButtons)
{
    RefreshRig rig ("refresh-fx-buttons");
    auto& p = rig.panel;
    const auto verb = describeInPluginControlRefresh ("Verb", "VST3", false), echo = describeInPluginControlRefresh ("Echo", "CLAP", false);
    p.effectCatalog.fxList.addType (verb);
    p.effectCatalog.fxList.addType (echo);
    p.effectSlots.rebuildPluginCatalogs (p.knownPluginList, {});
    auto& chooser = p.effectSlots.fxSlotChoosers[0];
    auto& load = p.fxChainPopup.rows[0].load;
    const auto select = [&] (const juce::String& name)
    {
        chooser.setSelectedId (rig.idOf (chooser, name), juce::dontSendNotification);
        p.updateFxSlotControls (0);
    };

    // Same name and format, another file and id: the same effect for the slot.
    auto moved = verb;
    moved.fileOrIdentifier = "/elsewhere/Verb.vst3";
    moved.uniqueId = 4242;
    p.runtime.fxSlotPlugins[0] = fakeDescribedAs (moved);
    select ("Verb");
    expectLook (load, { "Loaded", false, 0.92f });
    select ("Echo");
    expectLook (load, { "Load", true, 1.0f });
    // "(none)" after "Loaded": the slot shows the plain look again.
    select ("Verb");
    chooser.setSelectedId (1, juce::dontSendNotification);
    p.updateFxSlotControls (0);
    expectLook (load, { "Load", false, 1.0f });
    EXPECT_EQ (load.findColour (juce::TextButton::buttonColourId).getARGB(), 0xfff7f6f3u);

    // A number past the last slot changes nothing.
    select ("Verb");
    const auto before = lookOf (load);
    p.updateFxSlotControls (4);
    p.updateFxSlotControls (-1);
    EXPECT_EQ (lookOf (load).text, before.text);
    EXPECT_EQ (lookOf (load).enabled, before.enabled);

    // A run keeps the slot's effect.
    select ("Echo");
    p.runtime.velocityCalibrationRunning = true;
    p.updateFxSlotControls (0);
    EXPECT_FALSE (load.isEnabled());
    p.runtime.velocityCalibrationRunning = false;
    p.runtime.fxSlotPlugins[0].reset();
}

// The overlays over the instrument choosers open them only with the plug-in
// source, the layer-2 one only while "Second Layer" shows and is on; a
// disabled overlay stands at alpha 0.55.
TEST (PluginControlRefresh, ChooserOverlaysFollowTheSourceAndTheSecondLayer)
{
    RefreshRig rig ("refresh-overlays");
    auto& p = rig.panel;
    auto& c = p.pluginControls;
    auto& l = p.pluginLayers;
    p.setEasyWorkflowMode (false);
    struct Case
    {
        const char* label;
        std::function<void()> arrange;
        bool layer1, layer2;
    };
    const std::vector<Case> cases {
        { "plug-in source", [] {}, true, false },
        { "Second Layer on", [&] { l.secondLayerToggle.setToggleState (true, juce::sendNotificationSync); }, true, true },
        { "a chooser disabled", [&] { l.layer2Chooser.setEnabled (false); }, true, false },
        { "enabled again", [&] { l.layer2Chooser.setEnabled (true); }, true, true },
        { "hardware source", [&] { p.runtime.sourceIsHardwareMode = true; }, false, false },
        { "plug-in source again", [&] { p.runtime.sourceIsHardwareMode = false; }, true, true },
        { "Second Layer hidden (Easy)", [&] { p.setEasyWorkflowMode (true); }, true, false },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.label);
        k.arrange();
        p.refreshSourceModeUi();
        for (auto [overlay, expected] : { std::pair { &c.layer1ChooserButton, k.layer1 }, std::pair { &c.layer2ChooserButton, k.layer2 } })
        {
            EXPECT_EQ (overlay->isEnabled(), expected) << overlay->getName();
            EXPECT_NEAR (overlay->getAlpha(), expected ? 1.0f : 0.55f, 0.5f / 255.0f);
        }
    }
}

// The path status line, condition by condition in the order they win.
TEST (PluginControlRefresh, ThePathStatusLineSaysHowTheSourceIsHosted)
{
    struct Case
    {
        const char* label;
        std::function<void (PluginPathStatusInputs&)> set;
        const char* text;
    };
    const auto loaded = [] (PluginPathStatusInputs& in) { in.instrumentLoaded = true; };
    const std::vector<Case> cases {
        { "nothing loaded", [] (auto&) {}, "Path: No Plugin" },
        { "hardware wins over everything", [] (auto& in) { in = { true, true, true, true, true, true, true, 2, true, true }; },
          "Path: Hardware Active" },
        { "UI opening", [] (auto& in) { in.uiOpening = in.autoBypassed = in.loadRunning = true; }, "Path: UI Opening" },
        { "bypassed", [] (auto& in) { in.autoBypassed = in.loadRunning = true; }, "Path: Safety Bypassed" },
        { "loading", [] (auto& in) { in.loadRunning = true; }, "Path: Plugin Loading" },
        { "host failed", [&] (auto& in) { loaded (in); in.isolatedRequested = true; }, "Path: Isolated Host Failed" },
        { "host starting", [&] (auto& in) { loaded (in); in.isolatedRequested = true; in.runtimeHostState = 1; }, "Path: Starting" },
        { "starting", [&] (auto& in) { loaded (in); }, "Path: Starting" },
        { "starting isolated", [&] (auto& in) { loaded (in); in.isolatedHostRunning = true; }, "Path: Starting (Isolated)" },
        { "loaded", [&] (auto& in) { loaded (in); in.playbackEnabled = true; }, "Path: Plugin Loaded" },
        { "armed", [&] (auto& in) { loaded (in); in.playbackEnabled = in.preparedForRealtime = true; }, "Path: Realtime Armed" },
        { "armed isolated", [&] (auto& in) { loaded (in); in.playbackEnabled = in.preparedForRealtime = in.isolatedHostRunning = true; },
          "Path: Realtime Armed (Isolated)" },
        // Without a preview output nothing sounds, however the plug-in is hosted.
        { "armed, no output", [&] (auto& in) { loaded (in); in.playbackEnabled = in.preparedForRealtime = true; in.previewOutputOpen = false; },
          "Path: No Audio Output" },
        { "armed isolated, no output",
          [&] (auto& in)
          {
              loaded (in);
              in.playbackEnabled = in.preparedForRealtime = in.isolatedHostRunning = true;
              in.previewOutputOpen = false;
          },
          "Path: No Audio Output" },
        { "starting, no output", [&] (auto& in) { loaded (in); in.previewOutputOpen = false; }, "Path: No Audio Output" },
        { "no plug-in, no output", [] (auto& in) { in.previewOutputOpen = false; }, "Path: No Plugin" },
        { "hardware, no preview output", [] (auto& in) { in.hardwareSource = true; in.previewOutputOpen = false; },
          "Path: Hardware Active" },
        { "host failed, no output", [&] (auto& in) { loaded (in); in.isolatedRequested = true; in.previewOutputOpen = false; },
          "Path: Isolated Host Failed" },
    };
    const auto light = buildLightThemePalette();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PluginPathStatusInputs in;
        c.set (in);
        EXPECT_EQ (describePluginPathStatus (in, false, light).text, c.text);
    }

    // The colours: the base colours with nothing loaded, mixes toward the
    // accent and lightened or darkened accents otherwise.
    const auto dark = buildDarkThemePalette();
    PluginPathStatusInputs none;
    const auto darkNone = describePluginPathStatus (none, true, dark);
    EXPECT_EQ (darkNone.background.getARGB(), dark.controlBackground);
    EXPECT_EQ (darkNone.outline.getARGB(), dark.border);
    EXPECT_EQ (darkNone.textColour.getARGB(), dark.textSecondary);
    const auto lightNone = describePluginPathStatus (none, false, light);
    EXPECT_EQ (lightNone.background.getARGB(), 0xffffffffu);
    EXPECT_EQ (lightNone.outline.getARGB(), 0x33000000u);
    EXPECT_EQ (lightNone.textColour.getARGB(), 0xff6b6b68u);

    PluginPathStatusInputs armed;
    armed.instrumentLoaded = armed.playbackEnabled = armed.preparedForRealtime = true;
    // Light accent 0xff2a7de1 darkened by 0.8064516: 42, 125, 225 -> 33, 100, 181.
    EXPECT_EQ (describePluginPathStatus (armed, false, light).textColour.getARGB(), 0xff2164b5u);
    EXPECT_EQ (describePluginPathStatus (armed, false, light).background.getARGB(),
               juce::Colour (0xffffffff).interpolatedWith (juce::Colour (0xff2a7de1), 0.07f).getARGB());
    // Dark accent lightened by 0.9090909: 255 - k * (255 - v) per channel.
    const auto accent = juce::Colour (dark.accent);
    const auto channel = [] (juce::uint8 v) { return (juce::uint8)(255.0f - 0.9090909f * (255.0f - (float)v)); };
    EXPECT_EQ (describePluginPathStatus (armed, true, dark).textColour,
               juce::Colour (channel (accent.getRed()), channel (accent.getGreen()), channel (accent.getBlue())));
    PluginPathStatusInputs bypassed;
    bypassed.autoBypassed = true;
    EXPECT_EQ (describePluginPathStatus (bypassed, true, dark).textColour.getARGB(), 0xffd25f5fu);
    EXPECT_EQ (describePluginPathStatus (bypassed, false, light).textColour.getARGB(), 0xffb44848u);

    // The panel's line, set by its start, follows the source.
    RefreshRig rig ("refresh-path-line");
    auto& label = rig.panel.options.pluginPathStatusLabel;
    EXPECT_EQ (label.getText(), "Path: No Plugin");
    rig.panel.runtime.sourceIsHardwareMode = true;
    rig.panel.updatePluginPathStatusLabel();
    EXPECT_EQ (label.getText(), "Path: Hardware Active");
    EXPECT_EQ (label.findColour (juce::Label::textColourId),
               juce::Colour (0xff2a7de1).withMultipliedSaturation (0.65f));
    rig.panel.runtime.sourceIsHardwareMode = false;
}

// What the plug-in row says after the three ends of a load that leave nothing
// playing, each as the user meets it: "No Plugin" picked after a load (the
// status names what was unloaded), a pick the isolated-host list blocks (a
// failed load: nothing made, nothing to show), and the isolated host's
// restarts used up (the path line says so although the ticks end early, and
// "Show UI" repeats it); then a scan, which unloads the instrument.
TEST (PluginControlRefresh, ThePluginRowTellsWhatIsLoadedAfterAnUnloadABlockAndAGiveUp)
{
    RefreshRig rig ("refresh-load-ends");
    auto& p = rig.panel;
    auto& load = p.pluginControls.loadButton;
    auto& showUi = p.pluginLayers.layer1ShowUiButton;
    auto& path = p.options.pluginPathStatusLabel;
    auto& chooser = p.pluginControls.layer1Chooser;

    auto& level = p.pluginLayers.layer1LevelSlider;
    auto& pan = p.pluginLayers.layer1PanSlider;

    rig.load ("Lead");
    ASSERT_NE (p.runtime.layer1Instance, nullptr);
    expectLook (load, { "Loaded", false, 0.92f });
    EXPECT_TRUE (showUi.isEnabled());
    EXPECT_TRUE (level.isEnabled() && pan.isEnabled());

    chooser.setSelectedId (1, juce::sendNotificationSync);
    pumpInPluginControlRefresh (0.1);
    EXPECT_EQ (p.runtime.layer1Instance, nullptr);
    expectLook (load, { "Load Plugin", false, 1.0f });
    EXPECT_FALSE (showUi.isEnabled());
    // Layer 1's level and pan have nothing to act on.
    EXPECT_FALSE (level.isEnabled());
    EXPECT_FALSE (pan.isEnabled());
    EXPECT_EQ (p.options.statusLabel.getText(), "Unloaded: Lead (CLAP).");
    p.updatePluginPathStatusLabel();
    EXPECT_EQ (path.getText(), "Path: No Plugin");
    // Nothing loaded: "No Plugin" again says nothing new.
    p.showStatus ("before");
    chooser.setSelectedId (1, juce::sendNotificationSync);
    pumpInPluginControlRefresh (0.1);
    EXPECT_EQ (p.options.statusLabel.getText(), "before");

    // The list requires the isolated host for the CLAP synth, which that host
    // cannot run: the pick is refused before anything is made.
    int made = 0;
    p.loader.createPluginInstance = [&made] (const juce::PluginDescription& d, double, int, juce::String&)
    {
        ++made;
        return fakeDescribedAs (d);
    };
    p.stores.isolatedHosts.isolatedHostPlugins.add ("require:Lead|");
    rig.load ("Lead");
    EXPECT_EQ (made, 0);
    EXPECT_EQ (p.runtime.layer1Instance, nullptr);
    EXPECT_FALSE (p.runtime.pluginProcessingEnabled.load());
    EXPECT_TRUE (p.options.statusLabel.getText().startsWith ("Load blocked: Lead (CLAP) must run in the isolated host"))
        << p.options.statusLabel.getText();
    expectLook (load, { "Load Plugin", true, 1.0f });
    EXPECT_FALSE (showUi.isEnabled());
    p.updatePluginPathStatusLabel();
    EXPECT_EQ (path.getText(), "Path: No Plugin");
    p.hostLog.flush();
    const auto blockedLoadLines
        = p.hostLog.pluginHostDiagnosticsFile.loadFileAsString().fromLastOccurrenceOf ("loadSelectedPlugin: begin", true, false);
    EXPECT_TRUE (blockedLoadLines.contains ("loadSelectedPlugin: blocked: ")) << blockedLoadLines;
    EXPECT_FALSE (blockedLoadLines.contains ("loadSelectedPlugin: success")) << blockedLoadLines;

    // An isolated instrument whose host's three restarts failed: the tick that
    // gives up ends before the path line, which the last attempt left at
    // "Path: Starting".
    rig.load ("Keys");
    ASSERT_NE (p.runtime.layer1Instance, nullptr);
    p.runtime.isolatedRequested = true;
    p.runtime.pluginProcessingEnabled = false;
    p.runtimeSupervision.runtimeHostRestartCount = PluginRuntimeSupervision::maxRestartAttempts;
    path.setText ("Path: Starting", juce::dontSendNotification);
    p.panelTimer.tick();
    EXPECT_EQ (path.getText(), "Path: Isolated Host Failed");
    EXPECT_EQ (p.options.statusLabel.getText(), PluginRuntimeSupervision::repeatedFailureText);
    expectLook (load, { "Load Plugin", true, 1.0f });
    // "Show UI" then repeats the give-up: nothing is settling any more.
    p.showStatus ("before");
    showUi.triggerClick();
    pumpInPluginControlRefresh (0.1);
    EXPECT_EQ (p.options.statusLabel.getText(), PluginRuntimeSupervision::repeatedFailureText);

    // A scan unloads what is loaded and says so, as "No Plugin" does; with
    // nothing loaded it says nothing of an unload. Its search paths hold no
    // plug-in.
    p.stores.isolatedHosts.isolatedHostPlugins.clear();
    p.runtime.isolatedRequested = false;
    rig.load ("Pad");
    ASSERT_NE (p.runtime.layer1Instance, nullptr);
    EXPECT_EQ (p.options.statusLabel.getText(), "Loaded: Pad (VST3).");
    const auto noPlugins = testing_support::makeTempFolder ("refresh-scan-paths");
    p.scanQueue.searchPathText = noPlugins.getFullPathName();
    p.scanQueue.home = noPlugins;
    for (int scan = 0; scan < 2; ++scan)
    {
        SCOPED_TRACE (scan);
        p.scanQueue.beginPluginScan (false);
        pumpInPluginControlRefresh (0.1);
        EXPECT_EQ (p.runtime.layer1Instance, nullptr);
        EXPECT_EQ (p.options.statusLabel.getText(), scan == 0 ? "Unloaded: Pad (VST3)." : "before");
        p.updatePluginPathStatusLabel();
        EXPECT_EQ (path.getText(), "Path: No Plugin");
        EXPECT_FALSE (showUi.isEnabled());
        EXPECT_FALSE (level.isEnabled());
        p.showStatus ("before");
    }
}
