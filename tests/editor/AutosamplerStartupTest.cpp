// The autosampler panel's start: the scan area open on a first start and
// closed once instruments are known, the first state of the controls, the
// source the host flags remember with its microphone check, the devices it
// opens beside an editor that holds an output exclusively, the refresh for
// Easy and Expert, and the source buttons during a run.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/AutosamplerTheme.h"
#include "looks/ThemePalette.h"
#include "autosampler/pluginknowledge/PluginHostFlags.h"
#include "editor/EditorTestDriving.h"
#include "support/FakeAudioDevice.h"
#include "support/FakeMidiOutputs.h"
#include "support/ScriptedMicrophonePermission.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using editor_test::pump;
using editor_test::pumpUntil;

namespace
{
// One device per name that, like ALSA's hw: devices, opens its playback side
// and its capture side once each: a second open of a held side fails.
struct ExclusiveSides
{
    bool outputHeld = false, inputHeld = false;
    int refusedOpens = 0;
    int scans = 0; // device listings, over every manager with this type
};

class ExclusiveDevice : public fake_audio::FakeAudioDevice
{
public:
    ExclusiveDevice (const juce::String& name, std::shared_ptr<fake_audio::FakeDeviceScript> script,
                     std::shared_ptr<ExclusiveSides> s)
        : fake_audio::FakeAudioDevice (name, std::move (script)), sides (std::move (s))
    {
    }
    ~ExclusiveDevice() override { release(); }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int block) override
    {
        close();
        const bool wantsOutput = ! outputs.isZero(), wantsInput = ! inputs.isZero();
        if ((wantsOutput && sides->outputHeld) || (wantsInput && sides->inputHeld))
        {
            ++sides->refusedOpens;
            return "Device or resource busy";
        }
        auto error = fake_audio::FakeAudioDevice::open (inputs, outputs, rate, block);
        if (error.isEmpty())
        {
            sides->outputHeld |= heldOutput = wantsOutput;
            sides->inputHeld |= heldInput = wantsInput;
        }
        return error;
    }
    void close() override
    {
        fake_audio::FakeAudioDevice::close();
        release();
    }

private:
    void release()
    {
        if (std::exchange (heldOutput, false))
            sides->outputHeld = false;
        if (std::exchange (heldInput, false))
            sides->inputHeld = false;
    }

    std::shared_ptr<ExclusiveSides> sides;
    bool heldOutput = false, heldInput = false;
};

class ExclusiveDeviceType : public juce::AudioIODeviceType
{
public:
    explicit ExclusiveDeviceType (std::shared_ptr<ExclusiveSides> s) : juce::AudioIODeviceType ("Exclusive"), sides (std::move (s))
    {
        script->inputChannelCount = 2;
        script->outputChannelCount = 2;
    }
    void scanForDevices() override { ++sides->scans; }
    juce::StringArray getDeviceNames (bool) const override { return { "hw:0" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        const auto name = output.isNotEmpty() ? output : input;
        return name == "hw:0" ? new ExclusiveDevice (name, script, sides) : nullptr;
    }

private:
    std::shared_ptr<ExclusiveSides> sides;
    std::shared_ptr<fake_audio::FakeDeviceScript> script = std::make_shared<fake_audio::FakeDeviceScript>();
};

AddDeviceTypes exclusiveTypes (std::shared_ptr<ExclusiveSides> sides)
{
    return [sides] (juce::AudioDeviceManager& m) { m.addAudioDeviceType (std::make_unique<ExclusiveDeviceType> (sides)); };
}

// A panel on its own store folder, its devices of the exclusive type.
struct StartedPanel
{
    explicit StartedPanel (const juce::File& folder,
                           platform::MicrophonePermissionStatus permission = platform::MicrophonePermissionStatus::granted)
    {
        auto scripted = std::make_unique<ScriptedMicrophonePermission>();
        scripted->current = permission;
        microphone = scripted.get();
        AutosamplerComponentSetup setup;
        setup.storeFolder = folder;
        setup.microphonePermission = std::move (scripted);
        panel = std::make_unique<AutosamplerComponent> (std::move (setup), exclusiveTypes (sides));
        panel->openDevicesAfterStart();
        panel->setSize (1000, 900);
    }
    ~StartedPanel()
    {
        panel.reset();
        pump (20);
    }

    std::shared_ptr<ExclusiveSides> sides = std::make_shared<ExclusiveSides>();
    ScriptedMicrophonePermission* microphone = nullptr;
    std::unique_ptr<AutosamplerComponent> panel;
};

// An editor engine on the exclusive type holding hw:0's output.
std::unique_ptr<juce::AudioDeviceManager> editorEngine (std::shared_ptr<ExclusiveSides> sides)
{
    auto engine = std::make_unique<juce::AudioDeviceManager>();
    engine->addAudioDeviceType (std::make_unique<ExclusiveDeviceType> (std::move (sides)));
    engine->initialise (0, 2, nullptr, false);
    return engine;
}

bool holdsOutput (juce::AudioDeviceManager& m)
{
    auto* device = m.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && ! device->getActiveOutputChannels().isZero();
}

// A store folder whose instrument list names one instrument that exists.
juce::File folderWithOneInstrument (const juce::String& name)
{
    const auto folder = testing_support::makeTempFolder (name);
    const auto bundle = folder.getChildFile ("bundles/Synth.vst3");
    EXPECT_TRUE (bundle.createDirectory());
    juce::PluginDescription d;
    d.name = "Synth";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = bundle.getFullPathName();
    d.isInstrument = true;
    juce::KnownPluginList list;
    list.addType (d);
    EXPECT_TRUE (savePluginListCache (folder.getChildFile ("plugin-cache.xml"), list, {}));
    return folder;
}

void storeHardwareSource (const juce::File& folder)
{
    PluginHostFlags flags;
    flags.sourceIsHardwareMode = true;
    flags.pluginScanLastIncludedInstruments = flags.pluginScanLastIncludedFx = true;
    ASSERT_TRUE (savePluginHostFlags (folder.getChildFile ("plugin-host-flags.xml"), flags, {}));
}
} // namespace

TEST (AutosamplerStartup, AFirstStartOpensTheScanAreaAndKnownInstrumentsCloseIt)
{
    {
        StartedPanel first (testing_support::makeTempFolder ("start-empty"));
        auto& p = *first.panel;
        EXPECT_EQ (p.pluginControls.scanAreaButton.getButtonText(), "Hide plugin scan");
        EXPECT_TRUE (p.scanTabs.isVisible());
        EXPECT_TRUE (p.pluginControls.collapseScanPanelButton.isVisible());
        EXPECT_TRUE (p.scanRow.isVisible());
        // The triangle collapses the area; a second time it does nothing.
        p.pluginControls.collapseScanPanelButton.triggerClick();
        pump (30);
        EXPECT_EQ (p.pluginControls.scanAreaButton.getButtonText(), "Plugin scan...");
        EXPECT_FALSE (p.scanTabs.isVisible());
        p.pluginControls.collapseScanPanelClicked();
        EXPECT_EQ (p.pluginControls.scanAreaButton.getButtonText(), "Plugin scan...");
    }
    StartedPanel known (folderWithOneInstrument ("start-known"));
    auto& p = *known.panel;
    ASSERT_EQ (p.knownPluginList.getNumTypes(), 1);
    EXPECT_EQ (p.pluginControls.scanAreaButton.getButtonText(), "Plugin scan...");
    EXPECT_FALSE (p.scanTabs.isVisible());
    // Twice "Plugin scan..." is back where it started.
    for (const auto* text : { "Hide plugin scan", "Plugin scan..." })
    {
        p.pluginControls.scanAreaButton.triggerClick();
        pump (30);
        EXPECT_EQ (p.pluginControls.scanAreaButton.getButtonText(), juce::String (text));
        EXPECT_EQ (p.scanTabs.isVisible(), juce::String (text) == "Hide plugin scan");
    }
}

// A crash-recovery marker left by the last run: the panel's status line says
// so when the panel is first shown, after the settings the editor hands over
// have written the capture summary there, and only then; the chooser tags the
// plug-in, and the scan row's line stays its own.
TEST (AutosamplerStartup, TheCrashRecoveryShowsInTheStatusLineWhenThePanelIsFirstShown)
{
    const auto folder = folderWithOneInstrument ("start-recovered");
    const auto bundle = folder.getChildFile ("bundles/Synth.vst3");
    ASSERT_TRUE (folder.getChildFile ("plugin-runtime-state.txt").replaceWithText (bundle.getFullPathName()));
    const juce::String recovered ("Recovered from previous plugin crash: Synth.vst3. Marked as warn.");
    StartedPanel started (folder);
    auto& p = *started.panel;
    EXPECT_FALSE (p.isVisible());
    EXPECT_NE (p.scanRow.statusLabel.getText(), recovered);
    ASSERT_EQ (p.pluginControls.layer1Chooser.getNumItems(), 2);
    EXPECT_EQ (p.pluginControls.layer1Chooser.getItemText (1), "Synth (VST3) [warn]");

    // The editor's settings before it shows the panel.
    p.setEasyWorkflowMode (true);
    p.setCaptureLoopMode (true);
    const auto summary = p.options.statusLabel.getText();
    ASSERT_NE (summary, recovered);
    p.setVisible (true);
    p.setEasyWorkflowMode (true);
    pump (20);
    EXPECT_EQ (p.options.statusLabel.getText(), recovered);

    // Once: a later summary replaces it, and showing the panel again does not bring it back.
    p.setCaptureLoopMode (false);
    EXPECT_NE (p.options.statusLabel.getText(), recovered);
    p.setVisible (false);
    p.setVisible (true);
    pump (20);
    EXPECT_NE (p.options.statusLabel.getText(), recovered);
}

TEST (AutosamplerStartup, TheControlsStartInTheirFirstState)
{
    StartedPanel started (testing_support::makeTempFolder ("start-state"));
    auto& p = *started.panel;
    pump (30);
    struct Expectation
    {
        const char* what;
        bool holds;
    };
    auto& o = p.options;
    const Expectation table[] = {
        { "Easy, the plug-in source", p.isEasyWorkflowMode() && ! p.usesHardwareSource() },
        { "the velocity list hidden", ! p.plan.velocityLayerValues.isVisible() && ! p.plan.layersCaption.isVisible() },
        { "Short tail on, True zero off", o.shortTailButton.getToggleState() && ! o.trueZeroButton.getToggleState() },
        { "the fade enabled and opaque", o.releaseFadeSlider.isEnabled() && o.releaseFadeSlider.getAlpha() == 1.0f },
        { "the fade captioned for Easy", o.fadeCaption.getText() == "Release tail" },
        { "the Easy fade tooltip", o.releaseFadeSlider.getTooltip() == AutosamplerComponent::easyFadeTooltip },
        { "Loop capture", p.isCaptureLoopMode() },
        { "Loop styled on", o.loopButton.findColour (juce::TextButton::buttonColourId)
                                != o.oneShotButton.findColour (juce::TextButton::buttonColourId) },
        { "nothing to load", ! p.pluginControls.loadButton.isEnabled()
                                 && p.pluginControls.loadButton.getButtonText() == "Load Plugin" },
        { "no effect to load", ! p.fxChainPopup.rows[0].load.isEnabled() && ! p.fxChainPopup.rows[3].showUi.isEnabled() },
        { "the source buttons free", p.header.hardwareSourceButton.isEnabled() && p.header.pluginSourceButton.isEnabled() },
        { "Hide Plugins", p.scanRow.quarantineSelectedButton.getButtonText() == "Hide Plugins" },
        { "the scan paths filled", p.scanRow.scanPathsEditor.getText().isNotEmpty() },
        { "the capture buffer ready", p.runtime.captureBuffer.getNumChannels() == 2
                                          && p.runtime.captureBuffer.getNumSamples() == 262144
                                          && p.runtime.captureWritePosition.load() == 0 },
        { "the callback on the preview device", p.sourceSwitch.previewCallbackAttached
                                                    && ! p.sourceSwitch.hardwareCallbackAttached },
        { "no microphone question", p.hardware.microphonePermissionLabel.getText().isEmpty()
                                        && started.microphone->requests == 0 },
    };
    for (const auto& e : table)
        EXPECT_TRUE (e.holds) << e.what;
}

// Both orders of start: the editor's engine first (it holds hw:0's output
// while the panel starts) and the panel first (the editor opens afterwards).
// The panel takes only the capture side, and its preview, following the
// editor's device, is refused instead of taking the output away.
TEST (AutosamplerStartup, TheEditorKeepsAnOutputThatOpensOnlyOnce)
{
    for (const bool editorFirst : { true, false })
    {
        SCOPED_TRACE (editorFirst ? "editor first" : "panel first");
        const auto folder = testing_support::makeTempFolder ("start-exclusive");
        std::unique_ptr<juce::AudioDeviceManager> editor;
        std::shared_ptr<ExclusiveSides> sides = std::make_shared<ExclusiveSides>();
        const auto startPanel = [&]
        {
            // The panel's devices share the editor's sides.
            AutosamplerComponentSetup setup;
            setup.storeFolder = folder;
            auto started = std::make_unique<AutosamplerComponent> (std::move (setup), exclusiveTypes (sides));
            started->openDevicesAfterStart();
            return started;
        };
        std::unique_ptr<AutosamplerComponent> panel;
        if (editorFirst)
        {
            editor = editorEngine (sides);
            ASSERT_TRUE (holdsOutput (*editor));
            panel = startPanel();
        }
        else
        {
            panel = startPanel();
            editor = editorEngine (sides);
        }
        pump (30);
        EXPECT_TRUE (holdsOutput (*editor)) << "the editor lost the output";
        auto* capture = panel->hardwareInputDeviceManager.getCurrentAudioDevice();
        ASSERT_NE (capture, nullptr);
        EXPECT_TRUE (capture->getActiveOutputChannels().isZero());
        EXPECT_FALSE (capture->getActiveInputChannels().isZero());
        EXPECT_EQ (panel->previewDeviceManager.getCurrentAudioDevice(), nullptr) << "the preview opened before the panel showed";

        // Shown: the preview follows the editor's device and is refused.
        panel->setEditorDeviceManager (editor.get());
        panel->attachPreviewAudio();
        pump (200);
        EXPECT_TRUE (holdsOutput (*editor)) << "the preview took the editor's output";
        EXPECT_GE (sides->refusedOpens, 1);
        panel.reset();
        pump (20);
        editor.reset();
    }
}

// Listing devices is slow (a real driver opens each one to test it), so a
// start with the plug-in source lists them once, to open the hardware input,
// and leaves the preview's and the hidden hardware row's lists for later; the
// switch to the hardware source fills the row.
TEST (AutosamplerStartup, APluginSourceStartListsTheDevicesOnlyToOpenTheInput)
{
    const auto folder = testing_support::makeTempFolder ("start-listing");
    auto sides = std::make_shared<ExclusiveSides>();
    auto midi = std::make_unique<FakeMidiOutputs>();
    midi->add ("Synth A", "synth-a");
    auto permission = std::make_unique<ScriptedMicrophonePermission>();
    permission->current = platform::MicrophonePermissionStatus::granted;
    AutosamplerComponentSetup setup;
    setup.storeFolder = folder;
    setup.hardwareMidiOutputs = std::move (midi);
    setup.microphonePermission = std::move (permission);
    auto panel = std::make_unique<AutosamplerComponent> (std::move (setup), exclusiveTypes (sides));
    panel->setSize (1000, 900);
    EXPECT_EQ (sides->scans, 0) << "the constructor waits for the message loop";
    EXPECT_EQ (panel->hardwareInputDeviceManager.getCurrentAudioDevice(), nullptr);
    pump (20);

    EXPECT_EQ (sides->scans, 1);
    ASSERT_NE (panel->hardwareInputDeviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (panel->hardware.midiOutputBox.getNumItems(), 0);
    EXPECT_EQ (panel->hardware.audioInputBox.getNumItems(), 0);

    panel->header.hardwareSourceButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel->usesHardwareSource() && ! panel->sourceSwitch.sourceSwitchInProgress.load(); },
                            5000));
    EXPECT_EQ (panel->hardware.midiOutputBox.getItemText (0), "Synth A");
    EXPECT_TRUE (panel->hardware.audioInputBox.getNumItems() > 0);
    EXPECT_EQ (panel->hardware.audioInputBox.getItemText (0), "hw:0 [Exclusive]");
    panel.reset();
    pump (20);
}

// The host flags remember the hardware source: the panel starts with it, its
// callback on the hardware device, and asks for the microphone only while
// the answer is open; the answer finishes the switch's device work.
TEST (AutosamplerStartup, AStoredHardwareSourceStartsWithItsMicrophoneCheck)
{
    using Status = platform::MicrophonePermissionStatus;
    struct Case
    {
        Status permission;
        bool asks;
    };
    for (const auto& c : { Case { Status::granted, false }, Case { Status::denied, false }, Case { Status::undetermined, true } })
    {
        SCOPED_TRACE ((int) c.permission);
        const auto folder = testing_support::makeTempFolder ("start-hardware");
        storeHardwareSource (folder);
        StartedPanel started (folder, c.permission);
        auto& p = *started.panel;
        EXPECT_TRUE (p.usesHardwareSource());
        EXPECT_TRUE (p.sourceSwitch.hardwareCallbackAttached);
        EXPECT_FALSE (p.sourceSwitch.previewCallbackAttached);
        EXPECT_FALSE (p.pluginControls.layer1Chooser.isVisible());
        EXPECT_TRUE (p.hardware.midiOutputBox.isVisible());
        EXPECT_EQ (p.hardware.calibrationButton.getButtonText(), "Input Check");
        EXPECT_EQ (started.microphone->requests, c.asks ? 1 : 0);
        EXPECT_EQ (p.hardware.microphonePermissionLabel.getText() == SoundSourceSwitch::microphoneQuestionText, c.asks);
        if (c.asks)
        {
            started.microphone->answer (Status::granted);
            pump (50);
        }
    }

    // Switching back stores the plug-in source for the next start.
    const auto folder = testing_support::makeTempFolder ("start-hardware-back");
    storeHardwareSource (folder);
    {
        StartedPanel started (folder);
        started.panel->header.pluginSourceButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return ! started.panel->usesHardwareSource()
                                             && ! started.panel->sourceSwitch.sourceSwitchInProgress.load(); }, 5000));
    }
    StartedPanel again (folder);
    EXPECT_FALSE (again.panel->usesHardwareSource());
}

// Easy always captures with a short tail; Expert keeps the choice and dims
// the fade for True zero.
TEST (AutosamplerStartup, TheRefreshForcesAShortTailInEasyOnly)
{
    StartedPanel started (testing_support::makeTempFolder ("start-tail"));
    auto& p = *started.panel;
    auto& o = p.options;
    struct Case
    {
        bool easy;
        bool shortTailAfter;
        const char* fadeCaption;
        float fadeAlpha;
        bool fadeEnabled;
    };
    for (const auto& c : { Case { false, false, "Fade", 0.55f, false }, Case { true, true, "Release tail", 1.0f, true } })
    {
        SCOPED_TRACE (c.easy ? "Easy" : "Expert");
        p.setEasyWorkflowMode (false);
        o.trueZeroButton.setToggleState (true, juce::dontSendNotification);
        o.shortTailButton.setToggleState (false, juce::dontSendNotification);
        p.setEasyWorkflowMode (c.easy);
        EXPECT_EQ (o.shortTailButton.getToggleState(), c.shortTailAfter);
        EXPECT_EQ (o.trueZeroButton.getToggleState(), ! c.shortTailAfter);
        EXPECT_EQ (o.fadeCaption.getText(), c.fadeCaption);
        EXPECT_TRUE (o.fadeCaption.isVisible() && o.releaseFadeSlider.isVisible());
        // Alpha is kept in steps of 1/255.
        EXPECT_NEAR (o.releaseFadeSlider.getAlpha(), c.fadeAlpha, 0.004f);
        EXPECT_NEAR (o.fadeCaption.getAlpha(), c.fadeAlpha, 0.004f);
        EXPECT_EQ (o.releaseFadeSlider.isEnabled(), c.fadeEnabled);
        EXPECT_EQ (p.captureSettings().tailFast, c.shortTailAfter);
    }
}

// The scan area's close cross takes the workflow's and the theme's colours
// on every switch, its background and its icons alike.
TEST (AutosamplerStartup, TheRefreshGivesTheScanCloseCrossTheWorkflowsColours)
{
    StartedPanel started (testing_support::makeTempFolder ("start-cross"));
    auto& p = *started.panel;
    auto& cross = p.pluginControls.collapseScanPanelButton;
    const auto strokeOf = [] (const juce::Drawable* image)
    {
        const auto* path = dynamic_cast<const juce::DrawablePath*> (image);
        return path != nullptr ? path->getStrokeFill().colour : juce::Colour();
    };
    const struct
    {
        bool dark, easy;
    } cases[] = { { false, false }, { false, true }, { true, true }, { true, false }, { false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dark ? "dark " : "light ") + (c.easy ? "Easy" : "Expert"));
        darkThemeEnabled = c.dark;
        p.applyThemeColours();
        p.setEasyWorkflowMode (c.easy);
        const auto expected = scanCloseButtonColours (c.dark, c.easy);
        EXPECT_EQ (cross.findColour (juce::TextButton::buttonColourId), expected.background);
        EXPECT_EQ (strokeOf (cross.getNormalImage()), expected.normal);
        EXPECT_EQ (strokeOf (cross.getOverImage()), expected.over);
        EXPECT_EQ (strokeOf (cross.getDownImage()), expected.down);
    }
    darkThemeEnabled = false;
}

// A run holds the source: both source buttons are disabled while it lasts,
// and the switch they stand for refuses with the reason; afterwards the
// buttons work again.
TEST (AutosamplerStartup, TheSourceButtonsWaitForAnyRun)
{
    StartedPanel started (testing_support::makeTempFolder ("start-run"));
    auto& p = *started.panel;
    using Flag = std::atomic<bool> AutosamplerRuntime::*;
    struct Run
    {
        const char* name;
        std::function<void (bool)> set;
    };
    const auto flag = [&p] (Flag f) { return [&p, f] (bool on) { (p.runtime.*f) = on; }; };
    const Run runs[] = {
        { "capture", [&p] (bool on) { p.captureControl.autosampleRunning = on; } },
        { "capture job flag", flag (&AutosamplerRuntime::autosampleJobRunning) },
        { "velocity calibration", flag (&AutosamplerRuntime::velocityCalibrationRunning) },
        { "noise floor", flag (&AutosamplerRuntime::noiseFloorRunning) },
        { "hardware diagnostics", flag (&AutosamplerRuntime::hardwareDiagnosticsRunning) },
    };
    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.name);
        run.set (true);
        EXPECT_TRUE (pumpUntil ([&] { return ! p.header.hardwareSourceButton.isEnabled(); }, 5000));
        EXPECT_FALSE (p.header.pluginSourceButton.isEnabled());
        p.options.statusLabel.setText ({}, juce::dontSendNotification);
        p.sourceButtonClicked (true);
        pump (30);
        EXPECT_FALSE (p.usesHardwareSource());
        EXPECT_FALSE (p.sourceSwitch.sourceSwitchInProgress.load());
        EXPECT_EQ (p.options.statusLabel.getText(), juce::String (AutosamplerComponent::sourceSwitchRefusedText));
        run.set (false);
        EXPECT_TRUE (pumpUntil ([&] { return p.header.hardwareSourceButton.isEnabled(); }, 5000));
        EXPECT_TRUE (p.header.pluginSourceButton.isEnabled());
    }
    p.header.hardwareSourceButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return p.usesHardwareSource() && ! p.sourceSwitch.sourceSwitchInProgress.load(); }, 5000));
}

// The Easy and Expert buttons fit an open effect-chain window to the rows
// the mode shows (route buttons with a second layer in Expert only), as the
// editor's own mode switch does.
TEST (AutosamplerStartup, TheWorkflowButtonsFitAnOpenEffectChainWindow)
{
    StartedPanel started (testing_support::makeTempFolder ("start-workflow"));
    auto& p = *started.panel;
    p.runtime.pluginInstrumentLayerEnabled = true;
    // At the larger text scale the route buttons widen the window.
    p.setUiScale (1.25f);
    p.header.expertButton.triggerClick();
    pump (30);
    p.fxChainPopup.showFxChainPopup();
    pump (30);
    const int expertWidth = p.fxChainPopup.fxPopupContentPanel.getWidth();
    p.header.easyButton.triggerClick();
    pump (30);
    EXPECT_TRUE (p.isEasyWorkflowMode());
    EXPECT_NE (p.fxChainPopup.fxPopupContentPanel.getWidth(), expertWidth);
    p.header.expertButton.triggerClick();
    pump (30);
    EXPECT_EQ (p.fxChainPopup.fxPopupContentPanel.getWidth(), expertWidth);
}

// The quarantine's buttons and the instrument list's format switches are
// Expert controls of the plug-in source; the VST2 and half-size editor
// switches never show. A visibility pass of its own (the second layer
// switched) keeps them so.
TEST (AutosamplerStartup, TheQuarantineButtonsAndListFiltersShowInExpertWithThePluginSource)
{
    StartedPanel started (testing_support::makeTempFolder ("start-expert-rows"));
    auto& p = *started.panel;
    auto& row = p.scanRow;
    auto& l = p.pluginLayers;
    const std::vector<juce::Component*> expertOnly { &row.quarantineSelectedButton, &row.showQuarantineButton,
                                                     &row.clearQuarantineButton, &row.retryButton, &l.filterVst3,
                                                     &l.filterClap };
    const std::vector<juce::Component*> never { &l.filterVst2, &l.filterAu, &row.vst2Box, &row.auBox,
                                                &p.pluginControls.pluginUiHalfToggle, &l.layer1SearchButton };
    struct Case
    {
        bool easy, hardware;
    };
    for (const auto& c : { Case { true, false }, Case { false, false }, Case { false, true }, Case { true, true },
                           Case { false, false } })
    {
        SCOPED_TRACE (juce::String (c.easy ? "Easy" : "Expert") + (c.hardware ? " hardware" : " plug-in"));
        p.runtime.sourceIsHardwareMode = c.hardware;
        p.setEasyWorkflowMode (c.easy);
        for (int pass = 0; pass < 2; ++pass)
        {
            for (auto* control : expertOnly)
                EXPECT_EQ (control->isVisible(), ! c.easy && ! c.hardware) << control->getName() << " pass " << pass;
            for (auto* control : never)
                EXPECT_FALSE (control->isVisible()) << control->getName() << " pass " << pass;
            p.pluginControls.secondLayerSwitched();
        }
    }
    EXPECT_EQ (row.quarantineSelectedButton.getButtonText(), "Hide Plugins");
    EXPECT_FALSE (row.vst2Box.isEnabled());
    EXPECT_EQ (row.vst2Box.getTooltip(), "Legacy VST2 scan is disabled in this build.");
}

// The light palette's fixed colours follow the workflow; the dark palette
// keeps its own.
TEST (AutosamplerStartup, TheRefreshGivesEasyAndExpertTheLightPalettesColours)
{
    StartedPanel started (testing_support::makeTempFolder ("start-light-colours"));
    auto& p = *started.panel;
    const auto comboBackground = [&] { return p.pluginControls.layer1Chooser.findColour (juce::ComboBox::backgroundColourId); };
    const auto buttonColour = [] (juce::Component& c) { return c.findColour (juce::TextButton::buttonColourId); };
    struct Case
    {
        bool easy;
        juce::uint32 chooser, chooserButton, scanButton, nameOutline, monitorTick, pathsBackground;
    };
    const Case cases[] = {
        { true, 0xffffffff, 0, 0xff2a7de1, 0x33000000, 0xff2a7de1, 0xffffffff },
        { false, 0xfff7f6f3, 0xfff2f1ed, 0, 0, 0, 0xfff7f6f3 },
        { true, 0xffffffff, 0, 0xff2a7de1, 0x33000000, 0xff2a7de1, 0xffffffff },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.easy ? "Easy" : "Expert");
        p.setEasyWorkflowMode (c.easy);
        EXPECT_EQ (comboBackground(), juce::Colour (c.chooser));
        EXPECT_EQ (p.scanRow.scanPathsEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (c.pathsBackground));
        if (c.easy)
        {
            EXPECT_EQ (buttonColour (p.scanRow.scanButton), juce::Colour (c.scanButton));
            EXPECT_EQ (buttonColour (p.pluginControls.loadButton), juce::Colours::white);
            EXPECT_EQ (p.plan.baseNameField.findColour (juce::TextEditor::outlineColourId), juce::Colour (c.nameOutline));
            EXPECT_EQ (p.hardware.monitorToggle.findColour (juce::ToggleButton::tickColourId), juce::Colour (c.monitorTick));
            EXPECT_EQ (buttonColour (p.pluginControls.scanAreaButton), juce::Colours::white);
        }
        else
        {
            EXPECT_EQ (p.plan.noteStepBox.findColour (juce::ComboBox::buttonColourId), juce::Colour (c.chooserButton));
            EXPECT_EQ (p.pluginLayers.layer2Chooser.findColour (juce::ComboBox::focusedOutlineColourId), juce::Colour (0xff2872cc));
        }
    }

    // The dark palette: none of the fixed light colours.
    darkThemeEnabled = true;
    p.applyThemeColours();
    p.setEasyWorkflowMode (true);
    const auto dark = juce::Colour (getThemePalette().controlBackground);
    EXPECT_EQ (comboBackground(), dark);
    EXPECT_NE (buttonColour (p.scanRow.scanButton), juce::Colour (0xff2a7de1));
    EXPECT_NE (p.plan.baseNameField.findColour (juce::TextEditor::outlineColourId), juce::Colour (0x33000000));
    darkThemeEnabled = false;
    p.applyThemeColours();
}
