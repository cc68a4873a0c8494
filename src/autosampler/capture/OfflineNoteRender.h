#pragma once

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/plan/CaptureNoteShaping.h"
#include "autosampler/capture/CapturePass.h"
#include "autosampler/capture/CaptureRunSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

class CaptureJobLog;

// The transport the instrument sees during an offline pass: always playing,
// 120 BPM in 4/4, at the samples rendered since the pass began.
class AutosamplerOfflinePlayHead : public juce::AudioPlayHead
{
public:
    juce::int64 timeInSamples = 0;
    double sampleRate = 44100.0;

    juce::Optional<PositionInfo> getPosition() const override;
};

// Renders one note of a capture run in this process, on the job's thread, by
// calling the loaded instrument faster than real time while the panel's audio
// callback is detached: pre-flush, sustain, tail with silence detection, FX
// latency trim, short-tail fade, kill and flush, and the pre-roll of slow
// sample players. Every pass holds `pluginAudioLock` throughout.
//
// All buffers are sized by reserve(), so a pass allocates nothing while it
// renders; the pass buffer is the caller's and is reused for every note.
// Cancellation is polled before every block.
//
// The preparation runs on the message thread (a VST3 instance sets up there,
// a CLAP instrument, the bridge instance, wants its activation there):
// `onMessageThread` runs the work there and waits for it while the run is not
// cancelled. A CLAP instrument's restore at the end goes to
// `afterStopOnMessageThread`, which waits after a Stop too.
class OfflineNoteRender
{
public:
    using MessageThreadCall = std::function<bool (std::function<void()>)>;

    OfflineNoteRender (AutosamplerRuntime& runtime, CaptureRunSettings& settings, CaptureJobLog& log,
                       const std::atomic<bool>& cancel, std::function<void (int note)> noteReleased,
                       MessageThreadCall onMessageThread, MessageThreadCall afterStopOnMessageThread);

    bool hasInstrument() const;
    bool isClapBridge() const;
    // Once per run: non-realtime mode, reset, bus layout and prepare for the
    // run's rate and block size; fills the tail length in the settings.
    // Failures are logged and the run goes on.
    void prepare();
    // The realtime-restore guard: the layers back to realtime mode (a CLAP
    // instance is prepared again, on the message thread, for the device).
    void restoreRealtime();
    // Sizes the block and MIDI buffers.
    void reserve();
    // Silent blocks after parameter changes, so they settle before the note.
    void settleAfterTouches();
    // Renders one pass into the pass buffer (channels x capacity, capacity at
    // least sustain + maxTailSamples + one block). Throws what the instrument
    // throws.
    CapturePassResult renderPass (const CapturePass& pass, juce::AudioBuffer<float>& noteBuffer);

    bool nonRealtimeApplied = false;

private:
    void renderBlock (int numSamples);
    void append (juce::AudioBuffer<float>& noteBuffer, int writePos, int numSamples, int noteChannels) const;
    void addAllNotesAndSoundOff();
    void diagnostics (const juce::String& text) const;

    AutosamplerRuntime& runtime;
    CaptureRunSettings& settings;
    CaptureJobLog& log;
    const std::atomic<bool>& cancel;
    std::function<void (int)> noteReleased;
    MessageThreadCall onMessageThread, afterStopOnMessageThread;

    AutosamplerOfflinePlayHead playHead;
    juce::AudioBuffer<float> block, layer2Block;
    juce::MidiBuffer midi, layer1Midi, layer2Midi;
    DualLayerNoteRoutes routes;
    capture_shaping::FadeCurve fadeCurve;
    int blockChannels = 2;
    // The run's first pass flushes whatever the instrument still holds.
    bool runStartFlushed = false;
};
