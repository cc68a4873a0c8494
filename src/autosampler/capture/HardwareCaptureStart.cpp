/*
 * Decides whether a hardware capture may start, opens its devices and fills the job's services
 * with what the run needs. The checks go from the running measurements to the MIDI output and then
 * to the audio input, and the first obstacle ends the start. The services are filled after the
 * last check, so a refusal leaves them as they were.
 */
#include "autosampler/capture/HardwareCaptureStart.h"

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/capture/HardwareInputDevices.h"
#include "autosampler/capture/NoiseFloorAnalysis.h"
#include "autosampler/runtime/NotePreviews.h"
#include "autosampler/capture/VelocityCalibration.h"

HardwareCaptureStart prepareHardwareCapture (AutosamplerRuntime& runtime, HardwareInputDevices& input,
                                             NotePreviews& previews, const NoiseFloorAnalysis& noiseFloor,
                                             const VelocityCalibration& calibration, float tailStrictness,
                                             CaptureJobServices& services)
{
    // The measurements record through the same capture buffer; their own
    // buttons read "Stop" meanwhile.
    if (runtime.velocityCalibrationRunning.load() || runtime.noiseFloorRunning.load())
        return { true, {} };
    if (runtime.hardwareDiagnosticsRunning.load())
        return { true, HardwareInputDevices::diagnosticsRunningText };
    if (! input.openChosenMidiOutput())
        return { true, "Select a valid MIDI output device." };
    // This also fails while the microphone permission is still being asked for. The start is then
    // refused and has to be made again once access is granted.
    if (! input.openHardwareInputDeviceFromSelection())
        return { true, "Select a valid audio input device." };
    // Checked after both openings, because this pointer is what the run receives as its MIDI
    // output.
    if (previews.sharedHardwareMidiOut() == nullptr)
        return { true, "Select a valid MIDI output device." };
    fillHardwareCaptureServices (runtime, input, previews, noiseFloor, calibration, tailStrictness, services);
    return {};
}

void fillHardwareCaptureServices (AutosamplerRuntime& runtime, const HardwareInputDevices& input,
                                  const NotePreviews& previews, const NoiseFloorAnalysis& noiseFloor,
                                  const VelocityCalibration& calibration, float tailStrictness,
                                  CaptureJobServices& services)
{
    const auto format = input.currentFormat();
    services.runtime = &runtime;
    // Without a usable rate the run gets 48000 Hz, and the block size is at least 1, so lengths
    // derived from them do not collapse to zero.
    services.sampleRate = format.sampleRate > 0.0 ? format.sampleRate : 48000.0;
    services.blockSize = std::max (1, format.blockSize);
    services.midiChannel = input.midiChannel();
    // The measured values are read once here, so a later measurement does not change the services
    // already filled.
    services.calibrationGain = calibration.calibratedInputGain.load();
    services.isolatedRequested = false;
    services.hardware.midi = previews.sharedHardwareMidiOut();
    services.hardware.noiseFloorValid = noiseFloor.noiseFloorValid.load();
    services.hardware.noiseFloorRms = noiseFloor.noiseFloorRms.load();
    services.hardware.noiseFloorPeak = noiseFloor.noiseFloorPeak.load();
    services.hardware.tailStrictness = tailStrictness;
    services.hardware.latencySamples = calibration.hardwareLatencySamples.load();
}
