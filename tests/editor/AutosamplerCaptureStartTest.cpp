// "Start Autosampling" on the real panel with an in-process fake synth: a run
// counts its notes in the status line, marks them on the keyboard and hands
// its samples to the editor's seam; Stop ends it as cancelled with nothing
// handed over; clicks inside the debounce do nothing; refusals name their
// reason and start nothing; a start right after a Stop hands over only the
// second run; a panel destroyed mid-run goes cleanly.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/capture/CaptureFakes.h"
#include "editor/EditorTestDriving.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using capture_test::ReleaseSynth;
using editor_test::pump;
using testing_support::pumpMessagesUntil;

namespace
{
struct Handover
{
    std::vector<SampleModel> samples;
    bool loop = false;
    juce::String algorithm;
};

// A panel with the fake synth loaded, notes c3 and e3 (60..64 every 12),
// 0.1 s sustains, and a clock the test moves.
struct PanelRig
{
    explicit PanelRig (const juce::String& name)
        : panel (std::make_unique<AutosamplerComponent> (
              AutosamplerComponentSetup { testing_support::makeTempFolder ("capture-start-" + name), {}, {} }))
    {
        panel->openDevicesAfterStart();
        panel->setSize (1000, 900);
        auto owned = std::make_unique<ReleaseSynth>();
        synth = owned.get();
        juce::PluginDescription d;
        synth->fillInPluginDescription (d);
        panel->runtime.publishInstrument (0, std::move (owned), d, {});

        panel->plan.rangeSlider.setMinAndMaxValues (60.0, 64.0, juce::sendNotificationSync);
        panel->plan.noteStepBox.setSelectedId (12, juce::sendNotificationSync);
        panel->options.sustainSlider.setValue (0.1, juce::sendNotificationSync);
        panel->options.releaseFadeSlider.setValue (0.1, juce::sendNotificationSync);

        auto& capture = panel->captureControl;
        capture.nowMs = [this] { return now; };
        capture.serviceDefaults.oneTimeCleanup = [] {};
        panel->onAutosamplingStarted = [this] { ++started; };
        panel->onAutosamplingComplete = [this] (std::vector<SampleModel> samples, bool loop, juce::String algorithm)
        { handovers.push_back ({ std::move (samples), loop, std::move (algorithm) }); };
    }

    // A click of the Start / Stop button at the clock's time, then `ms` later.
    void click()
    {
        panel->options.startAutosamplingButton.triggerClick();
        pump (10);
    }
    // The same click with no message served on the way.
    void clickWithoutPumping() { panel->captureControl.startAutosampling(); }
    void later (juce::int64 ms) { now += ms; }

    juce::String status() const { return panel->options.statusLabel.getText(); }
    juce::String button() const { return panel->options.startAutosamplingButton.getButtonText(); }
    bool running() const { return panel->captureControl.isRunning(); }
    bool previewAttached() const { return panel->sourceSwitch.previewCallbackAttached; }

    // Pumps until the run's worker has ended and its last message arrived.
    bool waitForEnd (const std::function<void()>& watch = {})
    {
        const bool ended = pumpMessagesUntil (
            [&]
            {
                if (watch)
                    watch();
                return ! panel->captureControl.isRunActive() && ! running();
            },
            60.0);
        pump (50);
        return ended;
    }

    juce::int64 now = 10000;
    std::unique_ptr<AutosamplerComponent> panel;
    ReleaseSynth* synth = nullptr;
    int started = 0;
    std::vector<Handover> handovers;
};

// An instrument marked for the isolated host with no host running: the panel
// timer would try to start one and tell so in the status line. A start
// under way holds those attempts back.
void holdHostRestarts (PanelRig& rig)
{
    rig.panel->runtimeSupervision.loadStartPending = [] { return true; };
}
} // namespace

TEST (AutosamplerCaptureStart, StartRendersThePlanAndHandsTheSamplesToTheEditor)
{
    PanelRig rig ("handover");
    // Slow enough for each note's progress to show.
    rig.synth->slowMsPerBlock = 4;
    ASSERT_TRUE (rig.previewAttached());
    EXPECT_EQ (rig.button(), "Start Autosampling");
    rig.panel->options.captureProgress = 0.4;

    rig.clickWithoutPumping();
    EXPECT_EQ (rig.started, 1);
    EXPECT_TRUE (rig.running());
    EXPECT_EQ (rig.button(), "Stop");
    EXPECT_FALSE (rig.previewAttached()) << "the run has the plug-in to itself";
    EXPECT_EQ (rig.panel->options.captureProgress, 0.0);
    // The start begins a new live trace with its own line.
    rig.panel->hostLog.flush();
    EXPECT_TRUE (PluginHostLog::defaultLiveTraceFile().loadFileAsString().contains (
        "startOfflineAutosampling: trace reset (worker will start)"));

    juce::StringArray lines;
    std::set<int> marked;
    ASSERT_TRUE (rig.waitForEnd ([&]
                                 {
                                     lines.addIfNotAlreadyThere (rig.status());
                                     if (rig.panel->keyboard.activeCaptureNote >= 0)
                                         marked.insert (rig.panel->keyboard.activeCaptureNote);
                                 }));
    EXPECT_TRUE (lines.contains ("Note 1 of 2 (c3, v110)") && lines.contains ("Note 2 of 2 (e3, v110)"))
        << lines.joinIntoString (" | ");
    EXPECT_EQ (marked, (std::set<int> { 60, 64 }));

    ASSERT_EQ (rig.handovers.size(), 1u);
    const auto& handed = rig.handovers[0];
    ASSERT_EQ (handed.samples.size(), 2u);
    EXPECT_EQ (handed.samples[0].exportName, "autosample c3");
    EXPECT_EQ (handed.samples[1].exportName, "autosample e3");
    EXPECT_TRUE (handed.loop);
    EXPECT_EQ (handed.algorithm, "helix");
    EXPECT_EQ (rig.status(), "Autosampling complete. Starting loop analysis...");
    EXPECT_EQ (rig.button(), "Start Autosampling");
    EXPECT_EQ (rig.panel->options.captureProgress, 1.0);
    EXPECT_EQ (rig.panel->keyboard.activeCaptureNote, -1);
    // The editor puts the preview audio back when it opens the panel again.
    EXPECT_FALSE (rig.previewAttached());
    EXPECT_FALSE (rig.panel->captureControl.callbackDetachedForJob);
}

TEST (AutosamplerCaptureStart, StopEndsTheRunCancelledWithNothingHandedOver)
{
    PanelRig rig ("stop");
    rig.synth->slowMsPerBlock = 2;
    rig.panel->options.sustainSlider.setValue (30.0, juce::sendNotificationSync);

    rig.click();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.status().startsWith ("Note 1 of 2"); }, 20.0)) << rig.status();
    EXPECT_EQ (rig.panel->keyboard.activeCaptureNote, 60);
    rig.later (800);
    rig.click();
    // The button and the marker reset at once; the worker ends on its own.
    EXPECT_FALSE (rig.running());
    EXPECT_EQ (rig.button(), "Start Autosampling");
    EXPECT_EQ (rig.panel->keyboard.activeCaptureNote, -1);

    ASSERT_TRUE (rig.waitForEnd());
    EXPECT_EQ (rig.status(), "Autosampling cancelled.");
    EXPECT_TRUE (rig.handovers.empty());
    EXPECT_TRUE (rig.previewAttached()) << "the preview audio is back";
    EXPECT_FALSE (rig.panel->runtime.autosampleJobRunning.load());
    EXPECT_EQ (rig.started, 1);
}

// Clicks within 700 ms of a start and 250 ms of a Stop do nothing.
TEST (AutosamplerCaptureStart, ClicksInsideTheBlockAfterAStartOrAStopAreIgnored)
{
    PanelRig rig ("debounce");
    rig.synth->slowMsPerBlock = 2;
    rig.panel->options.sustainSlider.setValue (30.0, juce::sendNotificationSync);

    rig.click();
    ASSERT_TRUE (rig.running());
    rig.later (100);
    rig.click(); // inside the start's block: no Stop
    EXPECT_TRUE (rig.running());
    EXPECT_EQ (rig.button(), "Stop");
    rig.later (599);
    rig.click(); // 699 ms: still blocked
    EXPECT_TRUE (rig.running());
    rig.later (1);
    rig.click(); // 700 ms: the Stop counts
    EXPECT_FALSE (rig.running());
    rig.later (249);
    rig.click(); // inside the Stop's block: no new run
    EXPECT_FALSE (rig.running());
    EXPECT_EQ (rig.started, 1);
    ASSERT_TRUE (rig.waitForEnd());
    EXPECT_EQ (rig.status(), "Autosampling cancelled.");
}

// A start 300 ms after a Stop waits for the stopped worker; the stopped run's
// completion, still queued, neither ends the new run nor hands anything over.
TEST (AutosamplerCaptureStart, AStartRightAfterAStopHandsOverOnlyTheSecondRun)
{
    PanelRig rig ("restart");
    rig.synth->slowMsPerBlock = 2;
    rig.panel->options.sustainSlider.setValue (30.0, juce::sendNotificationSync);
    rig.panel->plan.baseNameField.setText ("first", false);

    rig.click();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.status().startsWith ("Note 1 of 2"); }, 20.0)) << rig.status();
    rig.later (800);
    rig.clickWithoutPumping();
    ASSERT_FALSE (rig.running());

    // The stopped worker ends and posts its completion, which stays queued.
    rig.synth->slowMsPerBlock = 0;
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    rig.panel->options.sustainSlider.setValue (0.1, juce::sendNotificationSync);
    rig.panel->plan.baseNameField.setText ("second", false);
    rig.later (300);
    rig.clickWithoutPumping();
    EXPECT_TRUE (rig.running());
    EXPECT_EQ (rig.button(), "Stop");
    EXPECT_EQ (rig.started, 2);

    juce::StringArray lines;
    ASSERT_TRUE (rig.waitForEnd ([&] { lines.addIfNotAlreadyThere (rig.status()); }));
    EXPECT_FALSE (lines.contains ("Autosampling cancelled.")) << lines.joinIntoString (" | ");
    ASSERT_EQ (rig.handovers.size(), 1u);
    ASSERT_EQ (rig.handovers[0].samples.size(), 2u);
    EXPECT_EQ (rig.handovers[0].samples[0].exportName, "second c3");
    EXPECT_EQ (rig.status(), "Autosampling complete. Starting loop analysis...");
}

// Each refusal names its reason, starts nothing and leaves the preview audio.
TEST (AutosamplerCaptureStart, RefusedStartsNameTheirReasonAndStartNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (PanelRig&)> arrange;
        juce::String status, scanStatus;
    };
    const auto loadLayer2 = [] (PanelRig& rig)
    {
        auto second = std::make_unique<ReleaseSynth> ("Second Synth");
        juce::PluginDescription d;
        second->fillInPluginDescription (d);
        rig.panel->runtime.publishInstrument (1, std::move (second), d, {});
    };
    const auto secondLayerOn = [] (PanelRig& rig)
    {
        rig.panel->setEasyWorkflowMode (false);
        rig.panel->pluginLayers.secondLayerToggle.setToggleState (true, juce::sendNotificationSync);
    };
    const juce::String secondLayerMissing ("Cannot start: Second Layer is on, but no Layer 2 instrument is loaded. Load a "
                                           "plugin in Layer 2, or turn Second Layer off.");
    const std::vector<Case> cases {
        { "no instrument", [] (PanelRig& rig) { rig.panel->loader.unloadPlugin(); }, "Load an instrument plugin first.", {} },
        { "hardware source without a MIDI output", [] (PanelRig& rig) { rig.panel->runtime.sourceIsHardwareMode = true; },
          "Select a valid MIDI output device.", {} },
        { "second layer without an instrument", secondLayerOn, secondLayerMissing, secondLayerMissing },
        { "second layer with the isolated host",
          [&] (PanelRig& rig)
          {
              loadLayer2 (rig);
              secondLayerOn (rig);
              holdHostRestarts (rig);
              rig.panel->runtime.isolatedRequested = true;
          },
          "Second layer: in-process VST3/AU only (not CLAP, isolated host, or AVAudioEngine).", {} },
        { "empty custom notes",
          [] (PanelRig& rig) { rig.panel->plan.customNotesButton.setToggleState (true, juce::sendNotificationSync); },
          "Custom Notes: select at least one note (Shift+click on the keyboard).", {} },
        { "too big for memory", [] (PanelRig& rig) { rig.panel->captureControl.serviceDefaults.memoryLimitBytes = 1000; },
          "Not enough memory for this capture: it needs about 1 MB (at most 1 MB can be used). Capture fewer notes, "
          "velocities or round robins, or shorter notes.",
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig (juce::String (c.name).replaceCharacter (' ', '-'));
        c.arrange (rig);
        rig.click();
        EXPECT_EQ (rig.status(), c.status);
        if (c.scanStatus.isNotEmpty())
        {
            EXPECT_EQ (rig.panel->scanner.statusText, c.scanStatus);
        }
        EXPECT_FALSE (rig.running());
        EXPECT_FALSE (rig.panel->captureControl.isRunActive());
        EXPECT_EQ (rig.button(), "Start Autosampling");
        EXPECT_EQ (rig.started, 0);
        EXPECT_TRUE (rig.previewAttached());
    }

    // A running measurement: nothing starts and the status line keeps its text.
    PanelRig rig ("measuring");
    rig.panel->runtime.noiseFloorRunning = true;
    const auto before = rig.status();
    rig.click();
    EXPECT_EQ (rig.status(), before);
    EXPECT_FALSE (rig.running());
    EXPECT_EQ (rig.started, 0);
}

// A failing instrument ends the run as aborted: the notes finished before it
// still reach the editor, and the status line says how many.
TEST (AutosamplerCaptureStart, AnInstrumentFailureHandsOverTheFinishedNotes)
{
    PanelRig rig ("failure");
    rig.synth->fault = ReleaseSynth::Fault::throwAtNote;
    rig.synth->faultAtNoteOn = 2;
    rig.click();
    ASSERT_TRUE (rig.waitForEnd());
    EXPECT_EQ (rig.status(), "Instrument failed at e3 (v110). 1 sample(s) kept.");
    ASSERT_EQ (rig.handovers.size(), 1u);
    ASSERT_EQ (rig.handovers[0].samples.size(), 1u);
    EXPECT_EQ (rig.handovers[0].samples[0].exportName, "autosample c3");
    EXPECT_EQ (rig.button(), "Start Autosampling");
}

// An instrument that must run in the isolated host, whose host is not
// running, is never rendered here: the run ends at once through its
// completion, which resets the button and puts the preview audio back.
TEST (AutosamplerCaptureStart, AnInstrumentWithoutItsIsolatedHostEndsTheRunAtOnce)
{
    PanelRig rig ("isolation");
    holdHostRestarts (rig);
    rig.panel->runtime.isolatedRequested = true;
    rig.click();
    ASSERT_TRUE (rig.waitForEnd());
    EXPECT_EQ (rig.status(), "Offline render requires isolated host for this plugin, but helper is not running.");
    EXPECT_EQ (rig.button(), "Start Autosampling");
    EXPECT_TRUE (rig.handovers.empty());
    EXPECT_TRUE (rig.previewAttached());
    EXPECT_EQ (rig.synth->noteOns.load(), 0);
}

TEST (AutosamplerCaptureStart, APanelDestroyedMidRunGoesCleanly)
{
    PanelRig rig ("destroyed");
    rig.synth->slowMsPerBlock = 2;
    rig.panel->options.sustainSlider.setValue (30.0, juce::sendNotificationSync);
    rig.click();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.status().startsWith ("Note 1 of 2"); }, 20.0)) << rig.status();
    rig.panel.reset();
    // The completion the worker posted on its way out finds no panel.
    pump (300);
    EXPECT_TRUE (rig.handovers.empty());
}

// Before a finished run enters the editor the panel silences its source: the
// held key ends, the marker goes, the pending MIDI and the sounding count are
// emptied, the instrument is reset and the preview audio detached.
TEST (AutosamplerCaptureStart, SilencingForTheImportEndsEverySoundAndDetachesThePreview)
{
    PanelRig rig ("silence");
    juce::Array<int> released;
    rig.panel->keyboard.onNoteUp = [&] (int note) { released.add (note); };
    rig.panel->keyboard.pressedNote = 62;
    rig.panel->keyboard.activeCaptureNote = 64;
    rig.panel->keyboard.captureNoteAltStyle = true;
    rig.panel->runtime.heldPreviewNotes = 3;
    rig.panel->runtime.queuePreviewMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    ASSERT_GT (rig.panel->runtime.pendingPreviewEventCount(), 0);
    const int prepares = rig.synth->prepares.load();

    static_cast<AutosamplerPanel&> (*rig.panel).silenceForAutosampleImport();
    EXPECT_EQ (released, juce::Array<int> ({ 62 }));
    EXPECT_EQ (rig.panel->keyboard.pressedNote, -1);
    EXPECT_EQ (rig.panel->keyboard.activeCaptureNote, -1);
    EXPECT_FALSE (rig.panel->keyboard.captureNoteAltStyle);
    EXPECT_EQ (rig.panel->runtime.heldPreviewNotes.load(), 0);
    EXPECT_EQ (rig.panel->runtime.pendingPreviewEventCount(), 0);
    EXPECT_EQ (rig.synth->prepares.load(), prepares) << "reset, not prepared again";
    EXPECT_FALSE (rig.previewAttached());
}
