#pragma once

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/pluginknowledge/PluginLoadHistory.h"
#include "autosampler/runtime/RuntimeHostClient.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The isolated runtime host as the supervision starts and watches it: the
// host client in the program, a fake in tests.
class RuntimeHostStarter
{
public:
    virtual ~RuntimeHostStarter() = default;
    // 0 no host, 1 a start under way, 2 running.
    virtual int hostState() = 0;
    // The host's process lives and takes commands.
    virtual bool hostRunning() = 0;
    // As RuntimeHostClient::startRuntimeHost: false with the reason when
    // nothing started (onFinished is then never called), else onFinished
    // follows on the message thread unless a shutdown or another start ends it.
    virtual bool startHost (const juce::PluginDescription& description, juce::String& reason,
                            RuntimeHostClient::StartContinuation onFinished) = 0;
};

class RuntimeHostClientStarter : public RuntimeHostStarter
{
public:
    explicit RuntimeHostClientStarter (RuntimeHostClient& c) : client (c) {}
    int hostState() override { return client.getRuntimeHostState(); }
    bool hostRunning() override { return client.isRuntimeHostRunning(); }
    bool startHost (const juce::PluginDescription& description, juce::String& reason,
                    RuntimeHostClient::StartContinuation onFinished) override
    {
        return client.startRuntimeHost (description, reason, std::move (onFinished));
    }

private:
    RuntimeHostClient& client;
};

// The description a restart starts the host with; only one that names a file
// or identifier will do. First the chooser's entry with the loaded identifier
// string, then (with a layer-1 instance) the first known type that matches
// every loaded property that is not empty: identifier string, name, format.
std::optional<juce::PluginDescription> findRestartablePluginDescription (
    const juce::Array<juce::PluginDescription>& chooserDescriptions, const juce::KnownPluginList& knownList,
    const juce::String& loadedKey, const juce::String& loadedName, const juce::String& loadedFormat,
    bool layer1Loaded);

// The panel timer's watch over the hosted instrument: tells the user when the
// isolated host ended, starts it again (three attempts at most, at least
// 2000 ms apart, none while the source is the hardware synthesizer or a
// capture or calibration runs), and keeps the re-prepare crash marker on disk
// while the audio thread re-prepares the plug-in. Message thread only.
class PluginRuntimeSupervision
{
public:
    PluginRuntimeSupervision (AutosamplerRuntime& runtime, RuntimeHostStarter& host, CrashRecoveryMarker& marker,
                              bool& reprepareMarkerWritten);
    ~PluginRuntimeSupervision();

    // ---- seams (each may stay unset but the clock) ----
    std::function<juce::int64()> nowMs = [] { return AutosamplerRuntime::monotonicMs(); };
    std::function<void (const juce::String&)> showStatus, diagnostics;
    std::function<juce::PluginDescription()> findLoadedPluginDescription;
    std::function<std::optional<juce::PluginDescription>()> findRestartDescription;
    // True while a load's own host start is under way.
    std::function<bool()> loadStartPending;

    // A running host ended: its exit or lost heartbeat, seen by the client.
    void hostEnded();
    // Timer step: writes the marker when a re-prepare starts and removes it
    // (only when it names this plug-in) when the re-prepare ends.
    void followReprepareMarker();
    // Timer step: true when the tick ends here, the attempts being used up.
    bool superviseRestart();
    // A new load or an unload: three attempts again, the first at once.
    void resetRestartCount();
    // The three attempts failed: the user is asked to reload, and the load
    // button and a pick of the same plug-in offer that.
    bool restartsGaveUp() const { return runtimeHostRestartCount.load() >= maxRestartAttempts; }
    // Called once when the attempts give up (the load button follows).
    std::function<void()> restartsEnded;

    static constexpr int maxRestartAttempts = 3;
    static constexpr juce::int64 restartSpacingMs = 2000, repeatedFailureTextMs = 2500;
    static constexpr const char* repeatedFailureText = "Isolated host failed repeatedly. Please reload plugin.";

    std::atomic<int> runtimeHostRestartCount { 0 };
    // 0: no attempt since the last load.
    juce::int64 runtimeHostLastRestartMs = 0;

private:
    void status (const juce::String& text) const;
    void finishRestart (int attempt, const juce::PluginDescription& description, bool running, const juce::String& reason);

    bool restartsEndedTold = false;
    AutosamplerRuntime& runtime;
    RuntimeHostStarter& host;
    CrashRecoveryMarker& marker;
    bool& reprepareMarkerWritten;
    // A start's continuation holds it weakly: it does nothing once this is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
