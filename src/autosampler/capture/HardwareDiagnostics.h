#pragma once

#include "autosampler/capture/HardwareInputDevices.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class AutosamplerRuntime;

// The samples the test records at an input rate and block size: 2.6 s
// (124800 samples when no rate above 1 kHz is known) and eight blocks more.
int hardwareDiagnosticsCaptureLength (double rate, int blockSize);

// What the test found, as the status line shows it.
struct HardwareDiagnosticsFindings
{
    float peak = 0.0f;
    int capturedSamples = 0, activeInputChannels = 0, loudestChannel = 0, secondLoudestChannel = 1;
    juce::String inputName, typeName;
};
juce::String describeHardwareDiagnostics (const HardwareDiagnosticsFindings& findings);

// "Test MIDI + Audio": middle C on all 16 MIDI channels while the hardware
// input records, then a report of the peak that arrived, how much audio came,
// the active and the loudest input channels and the input used. It refuses
// while a capture run, the calibration or the noise-floor analysis runs (it
// would play into their recording), and they refuse while it runs.
//
// Message thread, except the worker, which stops within 10 ms when asked and
// is joined by the destructor. The panel owns one after the hardware input.
class HardwareDiagnostics
{
public:
    HardwareDiagnostics (AutosamplerRuntime& runtime, HardwareInputDevices& input, NotePreviews& previews,
                         PostToMessageThread post = postWithMessageManager());
    ~HardwareDiagnostics();

    // The hardware row's notice line (the status line when unset).
    std::function<void (const juce::String&)> showNotice;

    void testMidiAudioClicked();
    // Ends a running test at once (its notes are still released), without a
    // report.
    void stop();

private:
    struct Job
    {
        int channel = 1;
        HardwareInputFormat format;
        std::shared_ptr<SharedMidiOutput> midi;
        HardwareDiagnosticsFindings findings;
    };
    void notice (const juce::String& text);
    void run (Job job);

    AutosamplerRuntime& runtime;
    HardwareInputDevices& input;
    NotePreviews& previews;
    PostToMessageThread post;
    std::thread worker;
    std::atomic<bool> keepRunning { false };
    std::shared_ptr<HardwareDiagnostics*> self;

    JUCE_DECLARE_NON_COPYABLE (HardwareDiagnostics)
};
