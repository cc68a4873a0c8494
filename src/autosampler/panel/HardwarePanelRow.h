#pragma once

#include "autosampler/capture/HardwareDiagnostics.h"
#include "autosampler/panel/HardwareSourceControls.h"

#include <functional>
#include <vector>

class AutosamplerRuntime;
class NoiseFloorAnalysis;
class SoundSourceSwitch;
class VelocityCalibration;
struct CaptureJobServices;
struct HardwareCaptureStart;

// The panel's hardware row behind its controls: Monitor, Mono, "Refresh
// devices", "Test MIDI + Audio" (the hardware test, owned here), "Noise
// floor", the calibration button and the tail strictness, the texts and
// enabled states of the two measurement buttons, and the hardware part of a
// capture start.
//
// Message thread only. The panel owns one after the hardware input and the
// measurements, wires the sinks, and stops the hardware test in its
// destructor before the devices go.
class HardwarePanelRow
{
public:
    HardwarePanelRow (AutosamplerRuntime& runtime, HardwareSourceControls& controls, HardwareInput& input,
                      NotePreviews& previews, NoiseFloorAnalysis& noiseFloor, VelocityCalibration& calibration,
                      PostToMessageThread post = postWithMessageManager());

    // ---- sinks ----
    std::function<void (const juce::String&)> showStatus;
    std::function<void (const juce::String&)> showScanStatus;
    std::function<void (const juce::String&)> showInputGain;
    std::function<void (double fraction)> showProgress;
    std::function<void()> refreshCaptureSummary;
    // The panel's source-mode refresh after a switch to the hardware source
    // (visibility, layout, repaint).
    std::function<void()> refreshSourceMode;
    // The switch's round-robin step, before the source-mode refresh.
    std::function<void()> refreshRoundRobinAfterSourceSwitch;
    std::function<void()> flushPluginStateAfterCalibrationSilence;
    std::function<std::vector<int>()> captureNoteList;
    // The note range and naming the calibration reads when clicked.
    std::function<void (VelocityCalibration&)> copyCalibrationSettings;
    // A capture run is starting or running; unset: the runtime's job flag.
    std::function<bool()> captureRunning;
    // The monitor volume slider changed the editor's monitor gain to this.
    std::function<void (float gain)> monitorGainChanged;
    // The Start button, given its idle colours after a switch.
    juce::Button* startButton = nullptr;

    // Wires the row's controls and the sinks of the hardware input, the
    // measurements and the hardware test; `sourceSwitch`'s refreshes also
    // update the measurement buttons. Call once the panel's own wiring is done.
    void wire (SoundSourceSwitch& sourceSwitch);

    // The calibration and noise-floor buttons' texts, tooltips and enabled
    // states for the source and whatever runs; the tail slider stays disabled.
    void updateCalibrationAndNoiseFloorButtons();

    // The monitor volume slider shows the editor's monitor gain: the slider's
    // 0..1 stands for a gain of 0..8 (the monitor itself stops at 4).
    void showMonitorGain (float gain);
    static constexpr float monitorGainPerSliderUnit = 8.0f;

    // The hardware part of a capture start: refusals, devices, and the
    // services the run reads (see prepareHardwareCapture).
    HardwareCaptureStart prepareCapture (CaptureJobServices& services);
    // The services part alone, for a start whose devices are open.
    void fillCaptureServices (CaptureJobServices& services);

    float tailStrictness = 0.5f;
    HardwareDiagnostics diagnostics;

private:
    void notice (const juce::String& text);
    void status (const juce::String& text);

    AutosamplerRuntime& runtime;
    HardwareSourceControls& controls;
    HardwareInput& input;
    NotePreviews& previews;
    NoiseFloorAnalysis& noiseFloor;
    VelocityCalibration& calibration;

    JUCE_DECLARE_NON_COPYABLE (HardwarePanelRow)
};
