#pragma once

#include "autosampler/capture/CaptureJobArguments.h"
#include "autosampler/capture/HardwareNotePass.h"
#include "model/SampleModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

class AutosamplerRuntime;
class PluginHostLog;
class RuntimeHostClient;

// One pass reaching its render: "Note 3 of 12 (d3, v100 rr2)".
struct CaptureProgress
{
    int passIndex = 0; // 1-based
    int passTotal = 0;
    int note = 0;
    int velocity = 0;
    bool middleCIsC3 = true;
    int roundRobinNumber = 0;
    bool roundRobinActive = false;

    juce::String statusText() const;
    double fraction() const { return passTotal > 0 ? (double)passIndex / (double)passTotal : 0.0; }
};

enum class CaptureOutcome
{
    completed,
    cancelled,
    aborted,
};

// How a run ended, with what it rendered. A cancelled run carries no samples;
// an aborted one carries those finished before the failure.
struct CaptureCompletion
{
    std::vector<SampleModel> results;
    juce::String algorithm;
    CaptureOutcome outcome = CaptureOutcome::completed;
    juce::String abortMessage;
    // The abort happened while notes were being produced, so the status
    // says how many were kept.
    bool renderFailed = false;
    // Hardware notes left out because nothing came back (a wrong MIDI
    // channel, an unplugged cable).
    int silentNotes = 0;

    static constexpr const char* cancelledText = "Autosampling cancelled.";
    // The status line for this outcome.
    juce::String statusText() const;
    // What the run says beyond the samples it hands over (a failure with the
    // count kept, notes left out as silent), for after the loop analysis;
    // empty when nothing.
    juce::String reportAfterHandOver() const;
    juce::String silentNotesText() const;
    // True when at least one sample loops (is not one-shot).
    bool loopFlag() const;
};

// What the job uses beyond its arguments. The runtime, host client and log
// must outlive the run.
struct CaptureJobServices
{
    AutosamplerRuntime* runtime = nullptr;
    RuntimeHostClient* hostClient = nullptr;
    PluginHostLog* log = nullptr;
    double sampleRate = 44100.0;
    int blockSize = 512;
    int midiChannel = 1;
    bool legacy095Only = false;
    float calibrationGain = 1.0f;
    // The loaded instrument must run in the isolated host.
    bool isolatedRequested = false;
    // The share of memory a run may fill with its samples; 0: half of the
    // physical memory.
    juce::int64 memoryLimitBytes = 0;
    // Isolated renders: the wait for the host's file (0: the rule) and the
    // pause after each note (-1: the rule).
    int isolatedRenderTimeoutMs = 0;
    int isolatedPauseMs = -1;
    // The once-per-user removal of old files (the panel hands in the
    // application's); unset: nothing is removed.
    std::function<void()> oneTimeCleanup;
    // Runs work on the message thread and waits for it, giving up once
    // `giveUp` is set; false when it did not run. Unset: posted to the
    // message manager (the runner hands in calls its join serves).
    std::function<bool (std::function<void()>, const std::atomic<bool>& giveUp)> onMessageThread;
    // The hardware source's output, profile and latency (the input's rate
    // and block size go in sampleRate and blockSize).
    HardwareCaptureProfile hardware;
};

// Where the job's messages go, called on the job's thread.
struct CaptureJobSinks
{
    std::function<void (const CaptureProgress&)> progress;
    std::function<void (int note)> noteReleased;
    std::function<void (CaptureCompletion)> completion;
    // A status line of the run's own between its progress lines.
    std::function<void (const juce::String&)> status;
};

// The body of a capture run: walks notes x velocities x round-robin passes,
// produces every pass in this process or through the isolated host, shapes
// and names each note as a SampleModel, and ends through the completion sink
// exactly once, whatever happened (a cancel, a failing or throwing
// instrument, a refusal at the start).
class CaptureJob
{
public:
    CaptureJob (CaptureJobArguments arguments, CaptureJobServices services, CaptureJobSinks sinks,
                const std::atomic<bool>& cancel);
    // `leaving`: the owner joins the worker and serves the message thread no
    // more (a quit). What a stopped run still does there, putting the
    // instruments back as they were, is given up then, not on a Stop.
    CaptureJob (CaptureJobArguments arguments, CaptureJobServices services, CaptureJobSinks sinks,
                const std::atomic<bool>& cancel, const std::atomic<bool>& leaving);

    void run();

    // The notes of the run: the given list, else the stepped range.
    static std::vector<int> captureNotes (const CaptureJobArguments& arguments);
    // Bytes the run's samples will take (float samples, every pass at its
    // canonical length).
    static juce::int64 estimateResultBytes (const CaptureJobArguments& arguments, double sampleRate);
    static juce::String describeBytes (juce::int64 bytes);
    // The status text of a refused plan, or empty when it fits.
    static juce::String checkMemory (const CaptureJobArguments& arguments, double sampleRate, juce::int64 limitBytes);
    // "autosample_v100_c#3_rr02".
    static juce::String sampleName (const CaptureJobArguments& arguments, int note, int velocity, int roundRobinNumber);

private:
    void body (CaptureCompletion& completion);

    CaptureJobArguments args;
    CaptureJobServices services;
    CaptureJobSinks sinks;
    const std::atomic<bool>& cancel;
    const std::atomic<bool>& leaving;

    static const std::atomic<bool> staying;
};
