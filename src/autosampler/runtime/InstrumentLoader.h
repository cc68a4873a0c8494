#pragma once

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"
#include "autosampler/runtime/PluginLoadWatch.h"
#include "autosampler/pluginknowledge/PluginStores.h"
#include "autosampler/plan/RoundRobinSlot.h"
#include "autosampler/runtime/RuntimeHostClient.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

// The editor window calls that loading and unloading make. The plug-in editor
// windows implement it; tests record the calls.
class PluginEditorWindowSeam
{
public:
    virtual ~PluginEditorWindowSeam() = default;
    // Closes the layer-1 editor window (and a CLAP editor), if one is open.
    virtual void deletePluginEditorWindow() = 0;
    // Opens or raises the layer-1 editor window.
    virtual void showPluginWindow() = 0;
};

// True when `instance` exists and its own description has the identifier
// string of `description`.
bool pluginInstanceMatchesIdentifier (const juce::PluginDescription& description, const juce::AudioPluginInstance* instance);

// True when `instance` exists and its maker's name contains "Roland" (case counts).
bool isRolandPluginInstance (const juce::AudioPluginInstance* instance);

// Loads and unloads the autosampler's instruments: the layer-1 instrument the
// user picks (created through the format manager, with a same-named fallback
// format, prepared for the preview device, warmed up and published to the
// runtime, or handed to the isolated runtime host), and the unloading of both
// layers. GUI-free: the panel owns one and receives its texts and refreshes
// through the sinks below.
//
// Isolation is decided before anything runs in this process: a plug-in the
// isolated host runs is created and published (for its editor, its state and
// the host's supervision) but never prepared, reset or warmed up here; only
// the allowed in-process fallback prepares it. The real-time flags, the
// instances and `loadedPluginIdentifier` are the runtime's members.
class InstrumentLoader
{
public:
    InstrumentLoader (AutosamplerRuntime& runtime, RuntimeHostClient& runtimeHost, PluginStores& stores,
                      PluginHostLog& log);
    ~InstrumentLoader();

    InstrumentLoader (const InstrumentLoader&) = delete;
    InstrumentLoader& operator= (const InstrumentLoader&) = delete;

    // ---- collaborators (message thread) ----
    // The device the previews play through; null or without a device, the
    // prepared format stays as it was.
    juce::AudioDeviceManager* previewDeviceManager = nullptr;
    // The editor windows; none: nothing to close or open.
    PluginEditorWindowSeam* editorWindows = nullptr;
    // The instrument known-plug-in list, searched first by findLoadedPluginDescription.
    const juce::KnownPluginList* instrumentPluginList = nullptr;

    // ---- panel sinks (each may stay unset) ----
    std::function<void (const juce::String&)> showStatus;
    std::function<void (bool enabled)> setShowUiEnabled;        // the layer-1 "Show UI" button
    std::function<void()> secondLayerSwitchedOff;               // the switch turned off without notification
    std::function<void()> updateLoadPluginButton, updateLoadButtonState, refreshPluginChooserLists;
    std::function<void()> updateLayer2Availability;
    std::function<void (int slot)> updateFxSlotControls;
    std::function<void()> releaseLayer2Plugin;                  // closes the second-layer editor window
    std::function<bool()> isRoundRobinPopupOpen;
    std::function<void()> refreshRoundRobinPopupTexts, layoutRoundRobinPopup, endRoundRobinLearn;
    std::function<void (int slot)> updateRoundRobinSlotLayerLabel;
    std::function<void (int slot, const juce::String& text)> showRoundRobinParameterLabel;
    // A running isolated host ended ("runtime host exited (<code>)", "runtime
    // host: heartbeat lost"). The loader sets the host client's
    // onRuntimeHostEnded itself.
    std::function<void (const juce::String& why)> runtimeHostEnded;
    // A load starts or the plug-in is unloaded: the host's automatic
    // restarts count from none again.
    std::function<void()> resetRuntimeHostRestarts;
    // True once the isolated host's restarts gave up: a pick of the loaded
    // plug-in then loads it again.
    std::function<bool()> isolatedHostGaveUp;

    // ---- seams ----
    // True while a capture, calibration, noise-floor or hardware test run
    // holds the instrument: a load then changes nothing and says why.
    std::function<bool()> runHoldsInstrument;
    static constexpr const char* instrumentHeldByRunText
        = "The instrument stays loaded until the capture or measurement has finished.";
    // Wall-clock milliseconds (loadStartMs, the slow-load measure).
    std::function<juce::int64()> wallClockMs;
    // Whether a debugger traces this process (default: /proc/self/status TracerPid).
    std::function<bool()> isDebuggerAttached;
    using InstanceFactory = std::function<std::unique_ptr<juce::AudioPluginInstance> (
        const juce::PluginDescription&, double sampleRate, int blockSize, juce::String& error)>;
    // Default: pluginFormatManager.createPluginInstance.
    InstanceFactory createPluginInstance;

    // ---- loading and unloading (message thread) ----
    // Loads the chooser's item (id N >= 2 is instrumentCatalog[instrumentCatalogIndices[N - 2]]).
    // Refused while a run holds the instrument.
    void loadSelectedPlugin (int chooserItemId);
    // Finishes a load; takes the instance on success, discards it otherwise.
    // For an isolated plug-in the hosting steps run when the host's start ends.
    void applyLoadedPluginInstance (std::unique_ptr<juce::AudioPluginInstance> instance,
                                    const juce::PluginDescription& requested, const juce::PluginDescription& loaded,
                                    const juce::String& error);
    void runStartupWarmup (juce::AudioPluginInstance& instance, int channelCount, int blockSize,
                           const PluginLoadPolicy& policy);
    void unloadPlugin();
    void unloadLayer2Plugin();
    // The user's unload ("No Plugin"): the unload, then a status line naming
    // what was unloaded (none when nothing was loaded).
    void unloadPluginForUser();
    static juce::String unloadedText (const juce::String& name, const juce::String& format);

    // The in-process core of a load: under `pluginAudioLock`, the preview
    // device's format, the bus layout, the prepare, the warm-up and the
    // publication on layer 1. False, with nothing published and the instance
    // deleted, when the prepare or the warm-up threw.
    bool prepareAndPublishInProcess (std::unique_ptr<juce::AudioPluginInstance> instance,
                                     const juce::PluginDescription& loaded, const PluginLoadPolicy& policy);

    // The description of the loaded layer-1 plug-in: from the instrument list
    // or the catalog by its identifier, completed from the loaded strings.
    juce::PluginDescription findLoadedPluginDescription() const;

    // The editor re-arm after a paused editor close: prepares the layer-1
    // instance for the current device, unless the isolated host runs it.
    // False when nothing was prepared.
    bool rearmPluginAfterEditorClose();

    // True while a host start of the current load is under way.
    bool isolatedStartPending() const noexcept { return hostStartPending; }

    // The panel timer's load watch. The isolated host's start runs while the
    // message thread goes on, so it is the part of a load the watchdogs can
    // end: it sets `pluginLoadRunning` for its time. A load in this process
    // blocks the message thread and cannot be watched.
    PluginLoadWatch* loadWatch = nullptr;
    // The watchdog gave up on the load: a host start still under way is
    // ended and the plug-in unloaded; the start's result never arrives.
    void abandonWatchedLoad();

    // ---- state (message thread; names as the panel's members) ----
    juce::Array<juce::PluginDescription> instrumentCatalog;
    juce::Array<int> instrumentCatalogIndices;
    juce::AudioPluginFormatManager pluginFormatManager;
    bool pluginFormatsRegistered = false;

    juce::String loadedPluginName, loadedPluginFormat, loadedPluginFile;
    juce::int64 loadStartMs = 0;
    std::array<RoundRobinSlot, 2> roundRobinSlots;
    int roundRobinLearnSlot = -1;
    // The panel timer's note that it wrote a re-prepare marker.
    bool reprepareMarkerWritten = false;

    AutosamplerRuntime& runtime;
    RuntimeHostClient& runtimeHost;
    PluginStores& stores;
    PluginHostLog& log;

private:
    void diagnostics (const juce::String& line);
    void status (const juce::String& text);
    static void call (const std::function<void()>& hook);
    void enableShowUi (bool enabled);
    PluginLoadPolicy policyFor (const juce::PluginDescription& description) const;
    int layer1ChannelCount() const;
    void takeDeviceFormat();
    bool prepareInProcess (juce::AudioPluginInstance& instance, const PluginLoadPolicy& policy, juce::StringArray& lines);
    void runStartupWarmup (juce::AudioPluginInstance& instance, int channelCount, int blockSize,
                           const PluginLoadPolicy& policy, juce::StringArray& lines);
    void failPrepare (const juce::PluginDescription& requested);
    // The isolated-host list requires the isolated host for a plug-in it
    // cannot run: it must not run in this process either.
    bool blockedWithoutHost (const juce::PluginDescription& description) const;
    void failBlockedLoad (const juce::PluginDescription& requested);
    void finishIsolatedStart (const juce::PluginDescription& requested, const juce::PluginDescription& loaded,
                              const PluginLoadPolicy& policy, bool running, const juce::String& why);
    void finishLoad (const juce::PluginDescription& requested, const juce::PluginDescription& loaded,
                     const PluginLoadPolicy& policy, const juce::String& suffix);
    void openEditorAfterSettle();
    // Opens the editor once the monotonic clock reaches `dueMs`.
    void openEditorAt (juce::int64 dueMs);

    bool hostStartPending = false;
    int watchedLoadToken = 0;
    void watchIsolatedStart();
    // False when the watchdog gave up on the start: its result is dropped.
    bool endWatchedIsolatedStart();
    // Calls posted for later hold it weakly and do nothing once it is false.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
