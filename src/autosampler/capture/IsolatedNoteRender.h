#pragma once

#include "autosampler/capture/CapturePass.h"
#include "autosampler/capture/CaptureRunSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

class AutosamplerRuntime;
class CaptureJobLog;
class RuntimeHostClient;

// Renders one note of a capture run through the isolated runtime host: the
// instrument's state goes to a file, one "render" command to the host, and
// the WAV file it writes is read back into the pass buffer (resampled when the
// host rendered at another rate). Both temporary files are deleted at the end
// of every pass, whatever happened; leftovers of earlier runs go at the start
// of a run (deleteLeftoverRenderFiles).
class IsolatedNoteRender
{
public:
    IsolatedNoteRender (RuntimeHostClient& client, AutosamplerRuntime* runtime, const CaptureRunSettings& settings,
                        CaptureJobLog& log, const std::atomic<bool>& cancel, std::function<void (int note)> noteReleased);

    // 0: the rule (renderTimeoutFor).
    int renderTimeoutMs = 0;
    // How long the host may take for a note of `frames` (note and tail) at
    // `rate`: a quarter more than the note lasts and 2 s, at least 10 s, so
    // an instrument that renders at real-time pace (a little slower than the
    // note lasts) is never taken for a dead host.
    static juce::int64 renderTimeoutFor (juce::int64 frames, double rate);
    // Wall-clock pause after each note (0: the run's inter-note pause).
    int pauseAfterNoteMs = -1;

    static constexpr const char* outputPrefix = "autosample-render-";
    static constexpr const char* waitingForCancelledNoteText =
        "Waiting for the isolated host to finish the cancelled note...";

    // Told the waiting text once when a pass must wait for the host.
    std::function<void (const juce::String&)> onWaiting;
    // Runs work on the message thread and waits for it while the run is not
    // cancelled; false when it did not run. The instrument's state is taken
    // there (a VST3 instance locks the message thread for it, which a quit
    // joining this run would never give). Unset: taken on this thread.
    std::function<bool (std::function<void()>)> onMessageThread;
    // Waits while the host still renders a note of an earlier, stopped pass
    // (at most that note's own time-out from its command), so the next
    // note's time-out starts when the host is free. A host that ended is not
    // waited for. True when it waited.
    bool waitForCancelledRender();
    // Deletes "autosample-render-*" files in the folder; returns how many.
    static int deleteLeftoverRenderFiles (const juce::File& folder);
    // The note as the abort message names it: "c#5" for 61, whatever the
    // middle-C convention.
    static juce::String failureNoteName (int note);

    // A pass of a cancelled run renders nothing and writes no command: it
    // ends without a sample and without a failure.
    CapturePassResult renderPass (const CapturePass& pass, juce::AudioBuffer<float>& noteBuffer);

    // The host's rendered note read back: ok with its length (at the run's
    // rate), or refused with the reason ("its \"data\" chunk declares ...").
    struct RenderedNote
    {
        bool ok = false;
        int length = 0;
        juce::String refusal;
    };
    // Reads only what the file holds: every chunk must lie inside the file,
    // and a note longer than the pass can be (`passFrames` at the run's rate,
    // taken at the file's rate, plus one block) is refused. The first
    // min(file channels, outputChannels) channels go to the note buffer (a
    // mono note to every channel), resampled to the run's rate; the buffer
    // grows only for a note the pass allows.
    static RenderedNote readOutput (const juce::File& output, int outputChannels, double runRate, juce::int64 passFrames,
                                    int blockSize, juce::AudioBuffer<float>& noteBuffer);

private:

    RuntimeHostClient& client;
    AutosamplerRuntime* runtime;
    const CaptureRunSettings& settings;
    CaptureJobLog& log;
    const std::atomic<bool>& cancel;
    std::function<void (int)> noteReleased;
};
