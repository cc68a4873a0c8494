#pragma once

#include "autosampler/capture/CaptureJob.h"

class HardwareInputDevices;
class NoiseFloorAnalysis;
class NotePreviews;
class VelocityCalibration;

// The answer of a hardware capture start: refused (with a text for the
// status line, or none when another measurement's own button says it), or
// the services filled for the run.
struct HardwareCaptureStart
{
    bool refused = false;
    juce::String text;
};

// The hardware part of a capture start, on the message thread before the run
// is marked as running: refuses beside a measurement or the hardware test,
// opens the chosen MIDI output and audio input, and copies into `services`
// what the run reads: the input's rate and block size (never the preview
// output's), the MIDI channel and the shared output, the noise-floor profile,
// the tail strictness, and the calibrated gain and latency.
HardwareCaptureStart prepareHardwareCapture (AutosamplerRuntime& runtime, HardwareInputDevices& input,
                                             NotePreviews& previews, const NoiseFloorAnalysis& noiseFloor,
                                             const VelocityCalibration& calibration, float tailStrictness,
                                             CaptureJobServices& services);

// The services part alone, for devices the start has already opened.
void fillHardwareCaptureServices (AutosamplerRuntime& runtime, const HardwareInputDevices& input,
                                  const NotePreviews& previews, const NoiseFloorAnalysis& noiseFloor,
                                  const VelocityCalibration& calibration, float tailStrictness,
                                  CaptureJobServices& services);
