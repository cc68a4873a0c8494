#pragma once

#include "model/SampleModel.h"
#include "platform/DefaultOutputWatcher.h"
#include "playback/LiveNoteChoice.h"
#include "playback/PlaybackMode.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// How the last output-device open went.
enum class AudioInitState : std::uint8_t
{
    Idle = 0,
    Starting = 1,
    Running = 2,
    Failed = 3,
    TimedOut = 4
};

// How a sample voice starts: worked out before the source mutex is taken, since
// it reads the sample's audio (the first zero crossing).
struct SampleVoiceStart
{
    int sampleIndex = -1;
    bool playable = false; // exported and at least two frames long
    int rootNote = 60;
    double increment = 1.0;
    float gain = 1.0f;
    bool hasLoop = false, loopAllowed = false;
    juce::int64 loopStart = 0, loopEnd = 0;
    double position = 0.0;
};

// The starts of every sample a note-on's round robin may pick, for the live-play
// mode and device rate they were worked out for.
struct SampleVoiceStarts
{
    int livePlayMode = 0;
    double sampleRate = 0.0;
    std::vector<SampleVoiceStart> starts;
};

SampleVoiceStart sampleVoiceStart (const SampleModel& sample, int sampleIndex, const LiveNoteChoice& choice, int note,
                                   int velocity, int livePlayMode, double deviceRate) noexcept;
SampleVoiceStarts prepareSampleVoiceStarts (const std::vector<SampleModel>& samples, const LiveNoteChoice& choice, int note,
                                            int velocity, int livePlayMode, double deviceRate);

// 0..1 through the named crossfade curve of the sample ("equal" without one).
float crossfadeCurveValue (const SampleModel* sample, float x) noexcept;

// Declick ramp in frames for a device rate: 3.5 ms, 24..192 frames.
int declickRampFrames (double deviceRate) noexcept;

// The editor's audio output: the card audition and the live-play voices, played
// through the system's default output device, which opens in the background.
//
// Threads: the device's audio thread renders `source` under source.mutex for a
// whole block; every control call below runs on the message thread unless noted
// and takes that mutex only briefly. deviceMutex serialises opening and closing
// the device; an open under it prepares the source, which takes source.mutex.
// That is the only order the two nest in: never take deviceMutex under source.mutex.
class PlaybackEngine : public juce::AudioDeviceManager
{
public:
    // One of the live-play voices.
    struct Voice
    {
        bool active = false;
        bool releasing = false;
        int note = -1;
        int sampleIndex = -1; // index into liveSamples; -2 for a wavetable voice
        int rootNote = 60;
        double position = 0.0;
        double increment = 1.0;
        float envelope = 1.0f;
        float attackStep = 0.0f;
        float releaseStep = 0.0f;
        float gain = 1.0f;
        juce::int64 loopStart = 0;
        juce::int64 loopEnd = 0;
        bool hasLoop = false;
        bool loopAllowed = false;
        bool wavetable = false;
        bool held = false; // kept sounding by the latch after its note-off
    };

    static constexpr int numVoices = 64;

    // All playback state, guarded by `mutex` unless atomic. The editor writes the
    // live-play members directly while holding `mutex`.
    class BufferPlaybackSource : public juce::PositionableAudioSource
    {
    public:
        BufferPlaybackSource();
        ~BufferPlaybackSource() override;

        void prepareToPlay (int blockSize, double rate) override;
        void releaseResources() override {}
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
        void setNextReadPosition (juce::int64 p) override;
        juce::int64 getNextReadPosition() const override;
        juce::int64 getTotalLength() const override;
        bool isLooping() const override { return false; }
        void setLooping (bool) override {}

        // The caller holds `mutex` for all of these.
        void startPlaybackMode (PlaybackMode m);
        void fadeOutOrStopLocked() noexcept;
        void stopPreviewLocked();
        void setEditInProgressLocked (bool on);
        void setPreviewSampleLocked (SampleModel* sample);
        void clearVoicesLocked() noexcept;
        void releaseHeldVoicesLocked() noexcept;
        void noteOffLocked (int note, bool respectLatch) noexcept;
        bool wavetableReadyForNotesLocked() const noexcept;
        void startWavetableVoiceLocked (int note, int velocity) noexcept;
        // prepared: starts worked out before the lock; used when they were made
        // for the current mode and rate, else each start is worked out here.
        void startSampleVoiceLocked (int note, const LiveNoteChoice& choice, int velocity,
                                     const SampleVoiceStarts* prepared = nullptr) noexcept;
        float attackStepLocked() const noexcept;
        float releaseStepLocked() const noexcept;
        int rampLengthLocked() const noexcept { return declickRampFrames (sampleRate); }

        const std::atomic<float>* gainSource = nullptr;
        mutable std::mutex mutex;

        // Audition.
        SampleModel* previewSample = nullptr; // owned by the editor, kept in place while set
        double position = 0.0;
        juce::int64 loopStart = 0, loopEnd = 0;
        juce::int64 windowStart = 0, windowEnd = 0;
        juce::int64 secondStart = 0, secondEnd = 0;
        bool inSecondWindow = false;
        std::atomic<bool> playing { false }; // read by the cards without the lock
        std::atomic<int> mode { 0 };

        // Live play.
        const std::vector<SampleModel>* liveSamples = nullptr;
        juce::String activePresetGroupId;
        std::vector<Voice> voices;
        bool liveEnabled = false;
        bool latchOn = false;
        bool wavetableEnabled = false;
        std::vector<float> wavetableData;
        int wavetableTableCount = 0;
        int wavetableFrameLength = 0;
        double wavetablePosition = 0.0;
        bool wavetableGlide = false;

        double sampleRate = 44100.0;

        int livePlayMode = livePlayStartAndLoop;
        bool attackEnabled = false;
        bool releaseEnabled = true;
        float attackMs = 8.0f;
        float releaseMs = 320.0f;

        bool editInProgress = false;
        bool resumeAfterEdit = false;
        int resumeMode = 0;
        float declickGain = 1.0f;
        float declickTarget = 1.0f;
        int declickFramesLeft = 0;
        bool stopAfterDeclick = false;

        int reverbLevel = 2;
        bool monoMonitoring = false;

        juce::Reverb reverb;
        juce::Reverb::Parameters reverbParameters;
        juce::AudioBuffer<float> dryBuffer, wetBuffer;
        float lfoPhase = 0.0f;
        int reverbTailFrames = 0;
        int roundRobinCounters[128] {};

        // Sample voices rendered frame by frame in the straightforward form the
        // block form must equal; for checking it.
        bool straightforwardVoices = false;

    private:
        void renderAudition (const juce::AudioSourceChannelInfo& info) noexcept;
        void followLoopEdits (const SampleModel& s) noexcept;
        void setTransitionWindows (const SampleModel& s, juce::int64 e, juce::int64 f) noexcept;
        float readFrame (const juce::AudioBuffer<float>& b, int channel, double p) const noexcept;
        float readValue (const juce::AudioBuffer<float>& b, int channel, double p) const noexcept;

        void renderLive (const juce::AudioSourceChannelInfo& info, bool anyActive) noexcept;
        void renderWavetableVoice (Voice& v, const juce::AudioSourceChannelInfo& info) noexcept;
        void renderSampleVoice (Voice& v, const juce::AudioSourceChannelInfo& info) noexcept;
        void renderSampleVoiceDirect (Voice& v, const juce::AudioSourceChannelInfo& info) noexcept;
        void applyReverb (const juce::AudioSourceChannelInfo& info);

        bool anyVoiceActive() const noexcept;
    };

    // watcher: where default-output changes come from; null uses the system's
    // (created when the hot-plug listener is installed).
    explicit PlaybackEngine (std::shared_ptr<platform::DefaultOutputWatcher> watcher = nullptr);
    // Waits for an open in flight to return: it works on this object.
    ~PlaybackEngine() override;

    //==============================================================================
    // Device lifecycle.

    // Starts a background open unless one is in flight or the device runs.
    void startAudioInitAsync();
    // Synchronous open; the caller holds deviceMutex.
    bool openAudioDevice (juce::String& errorOut);
    // The output an open tried: the setup's, else the current type's default.
    juce::String attemptedOutputName();
    // Silences everything and reopens on the current default device.
    void reconnectAudio();
    // Follows default-output changes from now on.
    void installHotplugListener();

    AudioInitState getInitState() const noexcept { return initState.load(); }
    juce::String getLastError();

    std::mutex& getDeviceMutex() noexcept { return deviceMutex; }
    // The stored device setup XML; replace it only under deviceMutex.
    std::unique_ptr<juce::XmlElement> savedDeviceSetup;

    // How long an open may take before the state becomes TimedOut.
    static constexpr int defaultOpenWatchdogMs = 4500;
    void setOpenWatchdogMs (int ms) noexcept { openWatchdogMs = ms; }

    //==============================================================================
    // Audition (message thread).
    void setPreviewSample (SampleModel* sample);
    void playFull();
    void playFromStart();
    void playLoop();
    void stopPreview();
    void setEditInProgress (bool on);

    //==============================================================================
    // Live play. noteOn runs on the thread that owns the sample set (the message
    // thread): it reads the set outside the lock. noteOff may run on any thread.
    void noteOn (int note, int sampleIndex, int velocity);
    void noteOff (int note, bool respectLatch);
    void setWavetable (const float* data, int tableCount, int frameLength, bool enable);
    void setLivePlaySettings (int livePlayMode, bool attackEnabled, bool releaseEnabled,
                              float attackMs, float releaseMs, int reverbLevel);

    class HotplugDefaultOutputListener;

protected:
    // Whether results can be posted to the message thread; when not, the open
    // thread reports its result itself.
    virtual bool canPostToMessageThread() const;

private:
    struct OpenAttempt
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    // Turns a stalled open into TimedOut. One timer, re-armed for each attempt:
    // only the newest attempt's watchdog could change anything, and the timer
    // ends with the engine.
    class OpenWatchdog : public juce::Timer
    {
    public:
        explicit OpenWatchdog (PlaybackEngine& e) : engine (e) {}
        void arm (std::int64_t generation, int ms);

    private:
        void timerCallback() override;
        PlaybackEngine& engine;
        std::int64_t armedGeneration = 0;
    };

    void beginOpenAttempt();
    void openStalled (std::int64_t generation);
    void runOpenAttempt (std::int64_t generation, bool viaMessageThread);
    void applyOpenResult (std::int64_t generation, bool success, const juce::String& error);
    void reapFinishedOpenThreads();
    void closeDeviceLocked();

    juce::AudioSourcePlayer player;

public:
    BufferPlaybackSource source;
    std::atomic<float> outputGain { 1.0f };

private:
    std::mutex deviceMutex;
    std::atomic<AudioInitState> initState { AudioInitState::Idle };
    std::atomic<std::int64_t> initGeneration { 0 };
    std::mutex errorMutex; // guards lastError; never held while opening
    juce::String lastError;
    std::int64_t lastOpenedGeneration = 0; // under deviceMutex: whose open the device is
    std::unique_ptr<HotplugDefaultOutputListener> hotplugListener;
    std::atomic<bool> hotplugEnabled { false };
    std::shared_ptr<std::atomic<bool>> aliveToken;
    std::shared_ptr<platform::DefaultOutputWatcher> outputWatcher;
    int openWatchdogMs = defaultOpenWatchdogMs;

    std::mutex openThreadsMutex;
    std::vector<OpenAttempt> openThreads;
    OpenWatchdog openWatchdog { *this };

    JUCE_DECLARE_NON_COPYABLE (PlaybackEngine)
};

// Registers the engine with the default-output watcher and posts a reconnect
// to the message thread when the default output changes.
class PlaybackEngine::HotplugDefaultOutputListener
{
public:
    HotplugDefaultOutputListener (std::shared_ptr<std::atomic<bool>> alive, PlaybackEngine* engine,
                                  const std::atomic<bool>* enabled,
                                  std::shared_ptr<platform::DefaultOutputWatcher> watcher);
    ~HotplugDefaultOutputListener();

    void registerWithWatcher();

    // The watcher's callback; clientData is the listener. Always returns 0.
    static int propertyProc (void* clientData);

private:
    std::recursive_mutex mutex;
    std::shared_ptr<std::atomic<bool>> aliveToken;
    PlaybackEngine* engine;
    const std::atomic<bool>* enabled;
    bool registered = false;
    std::shared_ptr<platform::DefaultOutputWatcher> watcher;
};
