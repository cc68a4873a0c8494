#pragma once

#include "autosampler/plan/CaptureNoteShaping.h"
#include "autosampler/capture/CapturePass.h"
#include "autosampler/capture/CaptureRunSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AutosamplerRuntime;
class SharedMidiOutput;

// What a hardware run takes from the panel when it starts: the MIDI output
// it plays (held for the whole run, so a device change cannot take it away),
// the noise-floor profile, the tail strictness and the measured latency.
struct HardwareCaptureProfile
{
    std::shared_ptr<SharedMidiOutput> midi;
    bool noiseFloorValid = false;
    float noiseFloorRms = 0.0f, noiseFloorPeak = 0.0f;
    float tailStrictness = 0.5f;
    int latencySamples = 0;
};

// Where a note starts in `length` samples of a hardware capture: the stored
// latency when there is one, else the first sample reaching 3 % of the peak
// (at least 0.0008); -1 when nothing sounds. Then the trim that keeps 64
// samples ahead of it.
int hardwareOnset (const juce::AudioBuffer<float>& buffer, int length, int storedLatency);
int hardwareLatencyTrim (int onset, int length);

// Records one note of a hardware capture run on the job's thread: the note
// goes out on the synthesizer's MIDI output while the runtime's device
// callback copies the chosen input pair into its capture buffer; the tail
// ends on the noise-floor profile (or on plain silence), then the latency
// ahead of the note and leading digital silence are cut, and the short tail
// faded. The capture buffer is sized before the capture is armed and read back
// only after the callback has let it go, so the audio thread never waits.
class HardwareNotePass
{
public:
    HardwareNotePass (AutosamplerRuntime& runtime, const CaptureRunSettings& settings, HardwareCaptureProfile profile,
                      const std::atomic<bool>& cancel, std::function<void (int note)> noteReleased);

    bool hasMidiOutput() const { return profile.midi != nullptr; }
    // Records one pass into the pass buffer (2 channels). Not produced when
    // there is no MIDI output or the run was cancelled before the note.
    CapturePassResult renderPass (const CapturePass& pass, const std::vector<std::pair<int, int>>& controllerSteps,
                                  juce::AudioBuffer<float>& noteBuffer);
    // Sends all notes off on the run's channel (the end of a run).
    void allNotesOff();

    // How the last tail ended: "quiet", "maxTail", "timeout" or "cancelled".
    juce::String lastTailExit;
    // How much the capture held when the tail ended (samples from the note-on).
    int lastTailEndSample = 0;

    // The poll intervals of the waits (ms).
    static constexpr int holdPollMs = 5, tailLookMs = 8, quietTailMs = 420, quietLooksWithoutProfile = 4;

private:
    // Sleeps in slices, false as soon as the run is cancelled.
    bool pause (int ms) const;
    void watchTail (int sustainSamples);

    AutosamplerRuntime& runtime;
    const CaptureRunSettings& settings;
    HardwareCaptureProfile profile;
    const std::atomic<bool>& cancel;
    std::function<void (int)> noteReleased;
    capture_shaping::FadeCurve fadeCurve;
};
