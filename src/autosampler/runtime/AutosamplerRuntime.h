#pragma once

#include "autosampler/pluginknowledge/PluginHostLog.h"
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"
#include "autosampler/pluginknowledge/PluginStores.h"
#include "platform/ZeroedPages.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdarg>
#include <atomic>
#include <functional>
#include <memory>

// Which layers each held note went to, so its note-off follows it even when
// the keyboard split moved while the key was down.
struct DualLayerNoteRoutes
{
    // Per MIDI channel and note: bit 0 layer 1, bit 1 layer 2.
    std::array<std::array<juce::uint8, 128>, 16> layers {};
    void clear() noexcept { layers = {}; }
};

// The autosampler's plug-in runtime without its panel: the hosted
// instruments (one or two layers), the four-slot effect chain, the device
// callback that renders them for note previews, device start, stop and
// re-prepare, the safety bypass with its notices, and the hardware input's
// metering, monitoring and capture. The panel owns one and feeds it its
// settings; status texts go to the sinks below.
//
// The audio thread never waits, allocates or touches a file: it only tries
// `pluginAudioLock` and `midiQueueMutex`, renders into storage reserved when
// the plug-ins are prepared, hands log lines to the log target, and raises
// atomic flags that a 33 ms message-thread timer serves (deferred
// re-prepare, bypass notices, effect slot removals, control refreshes).
class AutosamplerRuntime : public juce::AudioIODeviceCallback, private juce::Timer
{
public:
    AutosamplerRuntime();
    ~AutosamplerRuntime() override;

    // ---- collaborators (message thread, before the device starts) ----
    // Every line goes through the log's never-waiting append, formatted on
    // the caller's stack.
    PluginHostLog* log = nullptr;
    // The stability store and isolated-host list the bypass notices mark.
    PluginStores* stores = nullptr;
    juce::StringArray nativeUiAllowList;
    std::function<void (const juce::String&)> showStatus;    // the panel's status label
    std::function<void (const juce::String&)> showProgress;  // the scan row's progress label
    std::function<void()> refreshPluginControls;
    std::function<void (int slot)> fxSlotChanged;             // slot rows and the FX button
    // The whole unloading of a layer (0 or 1) a bypass notice asks for; unset,
    // the notice runs only the real-time core (unloadPlugin).
    std::function<void (int layer)> unloadInstrument;
    // Whether an instrument's editor window is open (message thread): device
    // start then keeps the bus layout the open editor was made for.
    std::function<bool()> isPluginEditorWindowOpen;

    // ---- instruments and effects (message thread) ----
    // Takes an instrument for layer 1 (0) or 2 (1), prepares it for the
    // device format under `pluginAudioLock` and publishes it; the layer's
    // earlier instrument is released. A layer-1 instrument opens its settle
    // window and takes its block-size strictness from `policy`.
    void publishInstrument (int layer, std::unique_ptr<juce::AudioPluginInstance> instance,
                            const juce::PluginDescription& description, const PluginLoadPolicy& policy);
    // The real-time core of unloading one layer: unpublish under
    // `pluginAudioLock`, release, reset that layer's safety state.
    void unloadPlugin (int layer);
    // Loading's publication, the caller holding `pluginAudioLock`: the
    // layer's instrument becomes `instance` (an earlier one is deleted), its
    // safety state is reset and, with `publish`, the audio thread sees it.
    // Nothing is prepared here.
    void adoptInstrumentLocked (int layer, std::unique_ptr<juce::AudioPluginInstance> instance,
                                const juce::PluginDescription& description, bool publish);
    // Unloading's teardown, the caller holding `pluginAudioLock`: unpublish,
    // release, wait `pauseMs` (instances that must rest before deletion),
    // delete, reset the layer's safety state.
    void destroyInstrumentLocked (int layer, int pauseMs);
    // Puts an effect into a slot, prepared for the device format.
    void setFxSlotPlugin (int slot, std::unique_ptr<juce::AudioPluginInstance> instance,
                          const juce::PluginDescription& description);
    void clearFxSlot (int slot);
    void swapFxSlots (int a, int b);
    const juce::PluginDescription& findLoadedPluginDescription (int layer) const;
    void setRuntimeHostPluginKey (const juce::String& key);

    // ---- preview MIDI (any thread but the audio thread) ----
    // Queued for the next block at `position`. False when the queue already
    // holds more than the callback takes in one block.
    bool queuePreviewMidi (const juce::MidiMessage& message, int position);
    // Waiting events, in the queue and in the callback's carry-over.
    int pendingPreviewEventCount();

    // ---- the device callback ----
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // Re-prepares the instruments and effects for blocks of `blockSize`; the
    // caller holds `pluginAudioLock` (message thread only).
    bool rePrepare (int blockSize, int channelCount, bool verbose);
    void preparePluginForRealtime (juce::AudioPluginInstance& plugin, int channelCount, bool applyLayout);
    // What the 33 ms timer does: the deferred re-prepare, the bypass notices,
    // effect slot removals and the controls refresh the audio side asked for.
    void serviceRealtimeNotices();

    // ---- render functions ----
    void splitMidiForDualLayers (const juce::MidiBuffer& input, juce::MidiBuffer& layer1Out, juce::MidiBuffer& layer2Out,
                                 float layer1Level, float layer2Level, DualLayerNoteRoutes& routes) const;
    // Fills `out` (its content replaced) with the events a layer at `level`
    // receives: all of them, or no note-ons above velocity 0 when silent.
    static void copyLayerMidi (const juce::MidiBuffer& events, float level, juce::MidiBuffer& out);
    bool isMonoCaptureForLayer (int layer) const;
    // Exactly max(1, channels) by max(1, samples), reusing the allocation.
    void ensureLayer2RenderBufferSize (int channels, int samples);
    static void applyBufferGain (juce::AudioBuffer<float>& buffer, float gain);
    static void applyEqualPowerPan (juce::AudioBuffer<float>& buffer, int numSamples, float pan);
    static void applyOutputPeakCeiling (juce::AudioBuffer<float>& buffer);

    // ---- effect chain and mix ----
    void prepareFxChainForRealtime (int outputChannels);
    void processFxChainSafely (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int target);
    void handleFxSlotProcessFailure (int slot, const char* reason);
    void mixDualLayerBuffers (juce::AudioBuffer<float>& layer1, juce::AudioBuffer<float>& layer2,
                              const juce::MidiBuffer& layer1Midi, const juce::MidiBuffer& layer2Midi, int numSamples,
                              float layer1LevelValue, float layer2LevelValue);

    // ---- capture (capture job threads) ----
    // Sizes and clears the capture buffer, presets the capture channels from
    // the selected pair and arms the capture.
    void armCapture (int lengthSamples);
    // Disarms and returns what was captured (samples 0 .. write position - 1).
    juce::AudioBuffer<float> finishCapture();
    // The capture buffer at its resting size, 2 x `samples`, all zeros: it
    // refers to fresh zeroed pages, which the clear before a capture backs.
    void useRestingCaptureBuffer (int samples);
    void resetMonitorRing();

    // ---- state (names as the panel's members) ----
    juce::CriticalSection pluginAudioLock, midiQueueMutex, captureLock, monitorRingLock;
    juce::MidiBuffer pendingPreviewMidi;

    double preparedSampleRate = 44100.0;
    int preparedBlockSize = 512;
    std::atomic<juce::AudioPluginInstance*> layer1RealtimeProcessor { nullptr }, layer2RealtimeProcessor { nullptr };
    std::atomic<bool> preparedForRealtime { false }, pluginProcessingEnabled { false }, isolationRequired { false };
    std::atomic<bool> strictBlockSizeMatch { false }, editorOpening { false }, callbackInFlight { false };
    std::atomic<bool> firstCbPending { false }, rePrepareInProgress { false }, deferredReprepareQueued { false };
    std::atomic<juce::Thread::ThreadID> audioThreadId { nullptr };
    // End of the settle window on the monotonic clock (monotonicMs), 0 = none.
    std::atomic<juce::int64> settleUntilMs { 0 };
    // Per layer (index 0 layer 1, 1 layer 2).
    std::array<std::atomic<int>, 2> consecutiveNonFiniteBlocks {}, consecutiveExceptionBlocks {};
    std::array<std::atomic<bool>, 2> pluginAutoBypassed {};
    std::atomic<float> layer1Level { 1.0f }, layer2Level { 1.0f }, layer1Pan { 0.0f }, layer2Pan { 0.0f };
    // The editor's preview volumes; null until the editor links them.
    std::atomic<std::atomic<float>*> editorPreviewGainSource { nullptr }, hardwareLivePreviewGainSource { nullptr };
    std::atomic<bool> sourceIsHardwareMode { false }, easyWorkflowMode { true };
    std::atomic<bool> autosampleJobRunning { false }, velocityCalibrationRunning { false };
    // The idle-input measurement and the MIDI + audio test (hardware source).
    std::atomic<bool> noiseFloorRunning { false }, hardwareDiagnosticsRunning { false };
    // A job that records the hardware input or plays the synthesizer runs:
    // the devices it uses must not change under it.
    bool hardwareWorkRunning() const noexcept
    {
        return autosampleJobRunning.load() || velocityCalibrationRunning.load() || noiseFloorRunning.load()
               || hardwareDiagnosticsRunning.load();
    }
    // The "Second Layer" switch, the split and the three mono switches.
    std::atomic<bool> pluginInstrumentLayerEnabled { false };
    std::atomic<int> dualLayerPlayMode { 0 }, dualLayerSplitMidi { 60 };
    std::atomic<bool> pluginOfflineMono { false }, dualLayerSplitMonoL1 { false }, dualLayerSplitMonoL2 { false };
    std::atomic<int> ignoredDeviceStops { 0 };
    juce::String runtimeHostPluginKey, loadedPluginIdentifier;
    // Set when a parameter of the layer-1 instance moves (its window's edits
    // among them) and when one is published: the isolated host's copy of the
    // plug-in then lacks that state until it is handed over. Any thread.
    std::atomic<bool> layer1StateChanged { false };
    struct StateChangeWatch : juce::AudioProcessorListener
    {
        explicit StateChangeWatch (std::atomic<bool>& f) : flag (f) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { flag = true; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.programChanged)
                flag = true;
        }
        std::atomic<bool>& flag;
    };
    // Declared before the instances, which hold it, so that it outlives them.
    StateChangeWatch layer1StateWatch { layer1StateChanged };
    // The instruments of layer 1 and 2 (message thread; the audio thread sees
    // them only through the published pointers).
    std::unique_ptr<juce::AudioPluginInstance> layer1Instance, layer2Instance;
    // Layer 1 is a plug-in the isolated runtime host runs: its in-process
    // instance is never prepared, reset or rendered here (device start,
    // re-prepare and the editor re-arm skip it) until a fallback clears this.
    std::atomic<bool> isolatedRequested { false };
    // Preview notes sounding on the plug-in path or the isolated host.
    std::atomic<int> heldPreviewNotes { 0 };
    // In step with `runtimeHostPluginKey` being set, for the audio thread.
    std::atomic<bool> runtimeHostActive { false };

    std::array<std::unique_ptr<juce::AudioPluginInstance>, 4> fxSlotPlugins;
    std::array<juce::PluginDescription, 4> fxSlotDescriptions;
    // Per slot 0 layer 1, 1 layer 2, 2 both layers: an effect follows both until routed.
    std::array<std::atomic<int>, 4> fxSlotLayerRoutes { 2, 2, 2, 2 }, fxSlotFailureCounts {};
    std::array<juce::String, 4> fxSlotChooserSearchTexts;
    juce::AudioBuffer<float> layer2RenderBuffer;

    // Hardware input (the hardware source path).
    std::atomic<float> inputPeakLevel { 0.0f }, inputRmsLevel { 0.0f };
    std::atomic<int> inputChannelCount { 0 }, loudestInputChannel { 0 }, secondLoudestInputChannel { 1 };
    std::atomic<int> selectedInputChannelLeft { -1 }, selectedInputChannelRight { -1 };
    std::atomic<bool> monitorEnabled { true }, hardwareMonoInput { false };
    // The capture buffer at rest refers to zeroed pages (useRestingCaptureBuffer);
    // a capture sized otherwise gets memory of its own.
    std::unique_ptr<ZeroedPages> restingCapturePages;
    juce::AudioBuffer<float> captureBuffer;
    std::atomic<int> captureWritePosition { 0 }, captureChannelLeft { -1 }, captureChannelRight { -1 };
    std::atomic<bool> captureActive { false }, captureOverflowed { false };
    static constexpr int monitorRingLength = 262144;
    // Silent from the start without being cleared: nothing is written to the
    // ring unless a separate input device monitors, and its pages are backed
    // when an input device starts (audioDeviceAboutToStart).
    ZeroedPages monitorRingPages { 2 * sizeof (float) * (size_t)monitorRingLength };
    std::atomic<bool> monitorRingBacked { false };
    juce::AudioBuffer<float> monitorRing;
    // 64-bit: at 48 kHz a 32-bit count runs out after 12.4 hours.
    std::atomic<juce::int64> monitorRingWriteCount { 0 }, monitorRingReadIndex { 0 };
    std::atomic<double> monitorRingReadPosition { 0.0 };
    std::atomic<double> inputDeviceSampleRate { 0.0 }, outputDeviceSampleRate { 0.0 }, monitorRateCorrection { 1.0 };
    std::atomic<bool> monitorRingSilent { true };

    // Events the callback took but could not render yet: only the pinned
    // rendering thread touches it; others empty it through the flag.
    juce::MidiBuffer midiCarryOver;
    std::atomic<bool> carryOverClearRequested { false };
    std::atomic<int> droppedPreviewEvents { 0 }, carryOverEventCount { 0 };

    // The bytes of MIDI each of the callback's buffers holds without growing.
    static constexpr int realtimeMidiBytes = 64 * 1024;
    static constexpr float outputPeakCeiling = 0.8912509f;
    static juce::int64 monotonicMs();

private:
    void timerCallback() override { serviceRealtimeNotices(); }

    void watchLayer1State();
    void reserveRealtimeStorage (int blockSize);
    void renderPluginBlock (float* const* outputs, int numOutputs, int numSamples, bool traced, float previewGain);
    void countLayerException (int layer);
    void countLayerNonFinite (int layer);
    void requeuePreviewMidi (const juce::MidiBuffer& events);
    void dropPreviewMidi();
    bool takePreviewMidi();
    void runDeferredReprepare (int blockSize, int channelCount);
    void showBypassNotice (int layer, bool nonFinite);
    void processHardwareInput (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                               int numSamples, float monitorGain);
    void writeCapture (const float* const* inputs, int numInputs, int numSamples);
    void diagnostics (const char* format, ...) noexcept;
    void trace (const char* format, ...) noexcept;
    void writeLogLine (bool liveTrace, const char* format, va_list args) noexcept;

    std::unique_ptr<juce::AudioPluginInstance>& instanceOf (int layer) { return layer == 0 ? layer1Instance : layer2Instance; }
    std::array<juce::PluginDescription, 2> layerDescriptions;
    juce::String loadedLayer2PluginIdentifier;
    int deviceOutputChannels = 2;
    int reservedChannels = 2;
    int reservedBlockSize = 0;

    juce::AudioBuffer<float> processBuffer;
    juce::MidiBuffer incomingMidi, safeMidi, layer1Midi, layer2Midi, sumMidi, slotMidi;
    DualLayerNoteRoutes noteRoutes;
    std::atomic<bool> nullOutputLogged { false };

    std::atomic<int> deferredReprepareBlockSize { 0 }, deferredReprepareChannels { 1 };
    std::atomic<bool> deferredReprepareRequested { false }, pluginControlsRefreshPending { false };
    std::array<std::atomic<bool>, 2> nonFiniteNoticePending {}, exceptionNoticePending {};
    std::array<std::atomic<bool>, 4> fxSlotRemovalPending {};
    std::atomic<bool> captureWriterBusy { false };
    std::array<float*, 2> monitorRingChannels {};

    JUCE_DECLARE_NON_COPYABLE (AutosamplerRuntime)
};
