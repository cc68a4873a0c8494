#pragma once

#include "autosampler/capture/HardwareInputDevices.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AutosamplerRuntime;

// The notes an input check plays for a note range (in either order): the
// lowest, the middle (when it differs from both) and the highest.
std::vector<int> inputCheckNotes (int rangeStart, int rangeEnd);
// The gain that brings `peak` to -1 dBFS, within x0.125..x8; 1 for silence.
float calibrationGainForPeak (float peak);
// Where a note starts in a capture of peak `peak`: the first sample at which
// either channel reaches 3 % of the peak (at least 0.0008); 0 when none does.
int captureOnset (const juce::AudioBuffer<float>& capture, float peak);
// "Input gain: 11.0 dB (x3.55)".
juce::String describeInputGain (float gain);

// The texts, tooltips and enabled states of the "Noise floor" button and the
// calibration button for the panel's state.
struct MeasurementButtons
{
    juce::String calibrationText, calibrationTooltip, noiseFloorText;
    bool calibrationEnabled = false, noiseFloorEnabled = false;
};
MeasurementButtons describeMeasurementButtons (bool hardware, bool calibrationRunning, bool noiseFloorRunning,
                                               bool captureRunning, bool diagnosticsRunning);

// "Calibrate v127" (plug-in source: every planned note rendered offline at
// velocity 127 through the loaded instrument, both layers when the second
// layer plays) and "Input Check" (hardware source: the lowest, middle and
// highest note of the range played on the synthesizer and recorded, which
// also measures the input latency). The result is the input gain the capture
// job applies to every note, and with the hardware source the latency.
//
// Message thread, except the worker. A plug-in is re-prepared on the message
// thread (plug-in formats ask for it there); the worker waits for that, and
// stopping serves the wait itself, so a stop never deadlocks. The panel owns
// one (after the hardware input and the note previews) and stops it in its
// destructor.
class VelocityCalibration
{
public:
    VelocityCalibration (AutosamplerRuntime& runtime, HardwareInputDevices& input, NotePreviews& previews,
                         PostToMessageThread post = postWithMessageManager());
    ~VelocityCalibration();

    // ---- the panel's settings, read at the start ----
    int rangeStart = 36, rangeEnd = 96;
    bool middleCIs3 = true;
    // The plan's notes (buildCaptureNoteList) for "Calibrate v127".
    std::function<std::vector<int>()> captureNoteList;

    // ---- sinks ----
    std::function<void (const juce::String&)> showStatus;
    std::function<void (const juce::String&)> showScanStatus; // the scan row's status line
    std::function<void (double fraction)> showProgress;
    std::function<void (const juce::String&)> showInputGain;  // inputMeterLabel
    std::function<void()> refreshButtons;                     // updateCalibrationAndNoiseFloorButtons
    std::function<void()> refreshCaptureSummary;
    std::function<void()> flushPluginStateAfterCalibrationSilence;

    void calibrationClicked();
    void stopVelocityCalibration();
    bool isRunning() const;

    // ---- results (read by the capture job) ----
    std::atomic<float> calibratedInputGain { 1.0f };
    std::atomic<int> hardwareLatencySamples { 0 };

    static constexpr int hardwareTimeoutMs = 180000;

private:
    struct Result
    {
        float peak = 0.0f, gain = 1.0f;
        int notes = 0, latency = 0;
        bool hardware = false, timedOut = false, measured = false;
    };
    struct Job
    {
        bool hardware = false;
        std::vector<int> notes;
        double rate = 48000.0;
        int block = 512, channel = 1;
        bool middleCIs3 = true;
        std::shared_ptr<SharedMidiOutput> midi;
    };

    void status (const juce::String& text);
    bool refuseToStart();
    void run (Job job);
    Result runHardware (const Job& job);
    Result runPlugin (const Job& job);
    void postProgress (int index, int count, int note, bool middle, bool hardware);
    void finish (Result result);
    // Runs `work` on the message thread and waits for it (message thread
    // only: at once).
    void onMessageThread (std::function<void()> work);
    void serveMessageThreadWork();

    AutosamplerRuntime& runtime;
    HardwareInputDevices& input;
    NotePreviews& previews;
    PostToMessageThread post;
    std::thread worker;
    // The worker goes on while this holds; velocityCalibrationRunning stays
    // set until it has ended, so the device callback leaves the instruments
    // alone until then.
    std::atomic<bool> keepRunning { false };
    std::atomic<bool> workerDone { true };
    std::mutex workMutex;
    std::function<void()> messageThreadWork;
    std::shared_ptr<VelocityCalibration*> self;

    JUCE_DECLARE_NON_COPYABLE (VelocityCalibration)
};
