#pragma once

#include "autosampler/capture/CaptureJobRunner.h"
#include "autosampler/plan/CapturePlan.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class AutosamplerKeyboardComponent;
class AutosamplerPanel;
class AutosamplerRuntime;
class CaptureOptionControls;
class NotePreviews;
class PluginEditorWindows;
class PluginHostLog;
class RuntimeHostClient;
class SoundSourceSwitch;

// What a run takes from the controls beyond the plan's settings.
struct CaptureStartControls
{
    juce::String baseName { "autosample" }; // the Name field as typed
    int separatorId = 1;                     // 1 space, 2 "_", 3 "-"
    int suffixId = 1;                        // 1 note name, 2 MIDI number
    int loopAlgorithmId = 3;                 // 1 Flux, 2 X-ray, 3 Helix
    double splitFadeSecondsL1 = 0.5, splitFadeSecondsL2 = 0.5;
};

// Every setting of a run, frozen from the plan's settings and the controls.
CaptureJobArguments makeCaptureJobArguments (const CapturePlanSettings& settings, const CaptureStartControls& controls);

// The panel's "Start Autosampling" / "Stop" button and what it sets going:
// the click's debounce, the checks that refuse a start with a status text,
// the preparation of the plug-in and preview audio, the capture worker
// (`autosampleThread`, a CaptureJobRunner), and on the message thread the
// run's progress, note marks and completion, which hands the samples to the
// editor and puts the preview audio back.
//
// Message thread only. The owner (the panel) wires the sinks below and calls
// cancelAndJoin first in its destructor, before the runtime, the host client
// and the log go.
class CaptureControl
{
public:
    CaptureControl (AutosamplerPanel& panel, AutosamplerRuntime& runtime, RuntimeHostClient& host, PluginHostLog& log,
                    SoundSourceSwitch& sourceSwitch, NotePreviews& notePreviews, PluginEditorWindows& editorWindows,
                    CaptureOptionControls& options, AutosamplerKeyboardComponent& keyboard);
    ~CaptureControl();

    // ---- sinks the panel fills ----
    std::function<CapturePlanSettings()> readSettings;
    std::function<CaptureStartControls()> readStartControls;
    // The MIDI channel, the legacy MIDI choice and the calibration gain.
    std::function<void (CaptureJobServices&)> readControlServices;
    // The velocity calibration or the noise-floor analysis runs.
    std::function<bool()> measurementRunning;
    // The hardware source's checks before a run: empty when it may start,
    // else the refusal. Unset: the hardware source is refused.
    std::function<juce::String()> checkHardwareSource;
    std::function<void (const juce::String&)> showScanStatus;
    // Stand-ins until their refreshers exist; unset: skipped.
    std::function<void()> updateCalibrationAndNoiseFloorButtons;
    std::function<void()> refreshPluginControls;
    // The monotonic clock of the click debounce, in milliseconds.
    std::function<juce::int64()> nowMs;
    // Copied into every run's services (memory limit, time-outs, clean-up).
    CaptureJobServices serviceDefaults;

    // ---- the calls ----
    // The button's click: starts a run, or stops the running one.
    void startAutosampling();
    // Puts the panel's preview callback back after a run that detached it.
    void restorePreviewAudioAfterJob();
    // Makes the instruments silent and stateless before a run.
    void flushPluginStateAfterCalibrationSilence();
    // Before a finished run enters the editor (the seam's call).
    void silenceForAutosampleImport();
    // The destructor's first step: the worker sees the cancel flag and is
    // joined; a stopped run no longer waits to put the instruments back.
    void cancelAndJoin();

    // A run was started and has not ended nor been stopped.
    bool isRunning() const noexcept { return autosampleRunning.load(); }
    // A worker still runs, perhaps a stopped one.
    bool isRunActive() const { return autosampleThread.isRunActive(); }

    std::atomic<bool> autosampleRunning { false };
    std::atomic<juce::int64> startClickBlockedUntilMs { 0 };
    bool callbackDetachedForJob = false;
    bool deviceClosedForEditorTeardown = false;
    bool reopenEditorAfterJob = false;

    // While the isolated host still renders the cut note it reads no
    // command, so the keys are silent until it ends.
    static constexpr const char* cancelledWhileHostFinishesText =
        "Autosampling cancelled. The isolated host is finishing the cancelled note; the keys sound again after it.";
    static constexpr const char* startText = "Start Autosampling";
    static constexpr const char* stopText = "Stop";
    static constexpr const char* hardwareNotAvailableText =
        "Hardware capture is not available yet: choose a plug-in instrument.";

    // The failure a run ended with while the status line still shows it
    // (empty: none); a later sentence of the host's supervision follows it.
    juce::String shownRunFailure() const;
    // The status text after `text` from elsewhere arrives: `text` follows a
    // run's failure still on the line instead of replacing it.
    juce::String followingShownRunFailure (const juce::String& text) const;

    // The worker; declared last so that it goes first.
    CaptureJobRunner autosampleThread;

private:
    void stop (juce::int64 now);
    // The refusal text of a start, empty when it may start.
    juce::String checkStart (const CapturePlanSettings& settings, const CaptureJobArguments& arguments);
    void prepareAndStart (const CapturePlanSettings& settings, CaptureJobArguments arguments);
    CaptureJobServices makeServices();
    void onProgress (const CaptureProgress& progress);
    void onNoteReleased (int note);
    void onCompletion (CaptureCompletion completion);
    void handOver (CaptureCompletion& completion);
    void showStatus (const juce::String& text);
    void setButtonText (const juce::String& text);
    void clearCaptureMarker();
    void releaseKeyboardNote();
    // Empties the pending MIDI and resets both instruments, under the locks.
    void resetInstruments (bool zeroHeldPreviewNotes);
    void call (const std::function<void()>& sink) const;

    // Takes the second sentence of cancelledWhileHostFinishesText off the
    // status line once the host is free (or the line says something else).
    struct FinishingNoteWatch : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    };
    FinishingNoteWatch finishingNoteWatch;
    juce::String runFailureText;

    AutosamplerPanel& panel;
    AutosamplerRuntime& runtime;
    RuntimeHostClient& host;
    PluginHostLog& log;
    SoundSourceSwitch& sourceSwitch;
    NotePreviews& notePreviews;
    PluginEditorWindows& editorWindows;
    CaptureOptionControls& options;
    AutosamplerKeyboardComponent& keyboard;
};
