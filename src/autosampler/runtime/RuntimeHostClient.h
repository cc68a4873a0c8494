#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class PluginHostLog;
class SpawnedProcess;

struct RuntimeHostClientSettings
{
    juce::File program;                   // empty: locatePluginScanHelper()
    juce::File folder;                    // empty: the program's data folder
    std::function<juce::int64()> clockMs; // empty: a monotonic clock, in ms
    juce::int64 startLimitMs = 120000;    // a host not running by then is killed
    juce::int64 heartbeatLimitMs = 3000;  // a running host without a fresh beat for longer is killed
    int pollIntervalMs = 30;
    PluginHostLog* log = nullptr;         // diagnostics; none: not logged
};

// What the host's state file says ("status=", "reason=", "heartbeatMs=",
// "lastSeq=", "renderedSeq=", "renderOutcome=" lines); nothing when it is
// missing or no regular file.
struct RuntimeHostState
{
    juce::String status, reason, renderOutcome;
    std::optional<juce::int64> heartbeatMs, lastSeq, renderedSeq;
};
RuntimeHostState readRuntimeHostStateFile (const juce::File& stateFile);

// One "render" command of the capture job. The output and state files must
// lie in the client's folder (getFolder()), the only place the host writes.
struct RuntimeHostRender
{
    int note = -1;
    int velocity = -1;
    int durationMs = 0;
    int tailMs = 0;
    juce::File output;
    juce::File state; // none: the plug-in's current state
    double sampleRate = 0.0;
    int outputChannels = 2;
};

// The application's side of the isolated runtime host: starts
// BrindlexPluginScan in runtime-host mode for one plug-in, hands it numbered
// commands through the command file and ends it.
//
// Nothing here blocks the message thread: a start returns at once and a
// timer polls the state file, finishing the start in a continuation. While
// the host runs the same timer watches it: a host that ended, or whose
// heartbeat has not moved for heartbeatLimitMs, is dropped (killed and reaped
// first) and reported through onRuntimeHostEnded.
//
// Commands are kept in the file until the host reports (lastSeq in its state
// file) that it took them, so commands written faster than the host reads are
// all run, in order. Every write goes through one lock, from the message
// thread (previews, shutdown) or the capture job's thread (renders).
//
// The state and command files lie in one folder that only this user can
// write (the host obeys nothing else): the program's data folder when its
// mode allows, else a private folder made for this client.
class RuntimeHostClient : private juce::Timer
{
public:
    // running true, or false with one of the start reasons.
    using StartContinuation = std::function<void (bool running, const juce::String& reason)>;

    explicit RuntimeHostClient (RuntimeHostClientSettings settings = {});
    ~RuntimeHostClient() override;

    RuntimeHostClient (const RuntimeHostClient&) = delete;
    RuntimeHostClient& operator= (const RuntimeHostClient&) = delete;

    // Message thread. Ends any host (and any start under way), then starts
    // one for the plug-in. False with the reason when it cannot start at all
    // ("missing-file-identifier", "runtime-host-helper-missing",
    // "runtime-host-start-failed"); the continuation is then never called.
    // True: the start is under way, and `onFinished` is called later on the
    // message thread, unless a shutdown or another start cancels it first.
    // On success the host serves the plug-in (runtimeHostPluginKey is its
    // identifier string) and pluginProcessingEnabled is set.
    bool startRuntimeHost (const juce::PluginDescription& description, juce::String& reason,
                           StartContinuation onFinished);

    // Any thread. Writes one command ("noteOn", "noteOff", "allNotesOff"; a
    // note or velocity below 0 is left out) while a host runs; else nothing.
    void appendRuntimeHostCommand (const juce::String& command, int note, int velocity);

    // Any thread. Writes a render command; returns its seq, or 0 when nothing
    // was written (no host, or a file outside the folder).
    juce::int64 appendRuntimeHostRender (const RuntimeHostRender& render);

    // Any thread. Writes a "loadState" command: the host's plug-in takes the
    // state saved in `state` (a file in getFolder(), which the host deletes
    // once read; the client deletes it when the host took the command
    // without, or ended first). Returns its seq, or 0 when nothing was
    // written (no host, or a file outside the folder).
    juce::int64 appendRuntimeHostLoadState (const juce::File& state);

    // Any thread. What the host said of the render `seq`: empty while it has
    // not finished it, else its outcome word ("ok", "non-finite",
    // "not-written"; "done" when a later render's outcome replaced it).
    juce::String getRenderOutcome (juce::int64 seq) const;

    // Any thread. The render `seq` is no longer waited for (a Stop, a
    // time-out), but the host renders it to its end and reads no command
    // before; it counts as busy until `timeoutMs` after its command was
    // written. Its output and state files (in this folder) are deleted once
    // the host has finished it, or when the host ends.
    void abandonRuntimeHostRender (juce::int64 seq, const juce::File& output, const juce::File& state,
                                   juce::int64 timeoutMs);
    // Any thread. Deletes the files of the abandoned renders the host has
    // finished, and says whether the host may still be busy with one: a
    // running host, within that render's time-out.
    bool isBusyWithAbandonedRender();

    // Message thread. Sends "allNotesOff" to a running host, kills it at once
    // (SIGKILL) and reaps it, cancels a start under way and clears the state.
    void shutdownRuntimeHost();

    // Called on the message thread when a running host ended or was killed
    // by the watch: "runtime host: heartbeat lost" or "runtime host exited (<code>)".
    std::function<void (const juce::String& why)> onRuntimeHostEnded;

    // The watch's step, as the timer runs it.
    void watchRuntimeHost();
    // Message thread. A running host whose process has ended is dropped and
    // reported through onRuntimeHostEnded now, not at the watch's next step;
    // every start does this first.
    void reportEndedRuntimeHost();

    int getRuntimeHostState() const noexcept { return runtimeHostState.load(); }
    // Any thread. The host runs (a non-blocking wait on its process) and
    // takes commands: state 2, a plug-in key and a command file.
    bool isRuntimeHostRunning();
    juce::String getRuntimeHostPluginKey() const;
    int getProcessId() const;
    const juce::File& getFolder() const noexcept { return folder; }
    const juce::File& getStateFile() const noexcept { return runtimeHostStateFile; }
    const juce::File& getCommandFile() const noexcept { return runtimeHostCommandFile; }

    // The plug-in sound path is live: set by a successful start, cleared when
    // the host ends.
    std::atomic<bool> pluginProcessingEnabled { false };

private:
    struct Record
    {
        juce::int64 seq;
        juce::String text;
    };
    using HostState = RuntimeHostState;
    struct AbandonedRender
    {
        juce::int64 seq;
        juce::File output, state;
        juce::int64 busyUntilMs;
    };

    void timerCallback() override;
    juce::int64 now() const;
    HostState readHostState() const;
    void pollStart();
    void finishStart (bool running, const juce::String& reason);
    void dropEndedHost (const juce::String& why);
    juce::int64 writeRecordLocked (juce::StringArray lines);
    bool hostAcceptsCommandsLocked();
    void log (const juce::String& line) const;
    void updateTimer();
    // state: the host's word; none: it has ended and writes nothing more.
    void settleAbandonedRendersLocked (const HostState* state);

    RuntimeHostClientSettings settings;
    juce::File folder, privateFolder;
    juce::File runtimeHostStateFile, runtimeHostCommandFile;

    // Guards the process, the key, the records and the file writes.
    mutable std::mutex writerLock;
    std::unique_ptr<SpawnedProcess> runtimeHostProcess;
    juce::String runtimeHostPluginKey;
    std::vector<Record> unconfirmedRecords;
    // When each render command was written, by seq (the last few only).
    std::vector<std::pair<juce::int64, juce::int64>> renderWrittenAtMs;
    std::vector<AbandonedRender> abandonedRenders;
    // The state files of "loadState" commands the host has not taken yet.
    std::vector<std::pair<juce::int64, juce::File>> handedStateFiles;
    std::atomic<juce::int64> runtimeHostCommandSeq { 0 };
    std::atomic<int> runtimeHostState { 0 }; // 0 none, 1 starting, 2 running

    // Message thread only.
    juce::PluginDescription startingPlugin;
    StartContinuation startContinuation;
    juce::int64 startedAtMs = 0;
    std::optional<juce::int64> lastHeartbeatMs;
    juce::int64 lastBeatSeenAtMs = 0;
};
