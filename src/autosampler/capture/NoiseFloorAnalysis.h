#pragma once

#include "autosampler/capture/HardwareInputDevices.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class AutosamplerRuntime;

// The windows of one measurement at an input rate (48 kHz when none is
// known) and block size: 2.5 s measured (at least 1024 samples), the capture
// window with four blocks to spare, the wait and the least audio that counts.
struct NoiseFloorWindow
{
    double rate = 48000.0;
    int measuredSamples = 0, captureSamples = 0, waitMs = 0, minimumSamples = 0;
};
NoiseFloorWindow noiseFloorWindow (double rate, int blockSize);

// RMS (summed in double precision) and peak of the first `samples` samples,
// the larger of the two channels' each.
struct NoiseFloorProfile
{
    float rms = 0.0f, peak = 0.0f;
};
NoiseFloorProfile measureNoiseFloor (const juce::AudioBuffer<float>& buffer, int samples);

// "Noise floor: Low noise - RMS -78.4 dBFS, peak -61.2 dBFS. ..."
juce::String describeNoiseFloor (float rms, float peak);

// The tail thresholds of a hardware capture from a profile: 5 × the RMS and
// 4 × the peak at the default strictness 0.5.
struct NoiseTailThresholds
{
    float rms = 0.0f, peak = 0.0f;
};
NoiseTailThresholds noiseTailThresholds (float rms, float peak, float strictness);

// "Noise floor": records ~2.5 s of the idle hardware input on a worker
// thread and keeps its RMS and peak as the profile the hardware capture ends
// its true-zero tails with. Refuses while a capture run, the calibration or
// the hardware test runs (they share the capture buffer or play notes).
//
// Message thread, except the worker; results come back as posted messages
// that do nothing once this object is gone. The panel owns one (after the
// hardware input) and stops it in its destructor.
class NoiseFloorAnalysis
{
public:
    NoiseFloorAnalysis (AutosamplerRuntime& runtime, HardwareInputDevices& input,
                        PostToMessageThread post = postWithMessageManager());
    ~NoiseFloorAnalysis();

    std::function<void (const juce::String&)> showStatus;
    std::function<void (double fraction)> showProgress; // the capture progress bar, repainted
    std::function<void()> refreshButtons;               // updateCalibrationAndNoiseFloorButtons
    std::function<void()> refreshCaptureSummary;

    // The button: starts, or stops a running analysis.
    void noiseFloorClicked();
    void stopNoiseFloorAnalysis();
    bool isRunning() const;

    // The profile (read by the capture job's worker).
    std::atomic<bool> noiseFloorValid { false };
    std::atomic<float> noiseFloorRms { 0.0f }, noiseFloorPeak { 0.0f };

private:
    void run (NoiseFloorWindow window);

    AutosamplerRuntime& runtime;
    HardwareInputDevices& input;
    PostToMessageThread post;
    std::thread worker;
    std::shared_ptr<NoiseFloorAnalysis*> self;

    JUCE_DECLARE_NON_COPYABLE (NoiseFloorAnalysis)
};
