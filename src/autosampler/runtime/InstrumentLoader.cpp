#include "autosampler/runtime/InstrumentLoader.h"

#include "autosampler/runtime/PluginBusLayout.h"
#include "autosampler/pluginknowledge/PluginIsolation.h"
#include "autosampler/pluginknowledge/PluginLoadHistory.h"
#include "platform/DebuggerCheck.h"
#include "platform/RealtimeDeviceFormat.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"
#include "pluginbridge/PluginFormatRegistration.h"

namespace
{
const juce::String yesNo (bool value)
{
    return value ? "yes" : "no";
}

// A plug-in whose maker names it so rests this long between its release and
// its deletion, or it may crash in its own teardown.
constexpr int makerPauseMs = 200;

// "Plugin load failed: ..." and the stability record both name this.
juce::String failureReason (const juce::String& error)
{
    return error.isNotEmpty() ? error : juce::String ("create-instance-failed");
}

// A load the isolated-host list blocks while no host runs for it: the rule
// and the reason no host runs, in one sentence.
juce::String blockedWithoutHostText (const juce::PluginDescription& loaded)
{
    const auto why = loaded.pluginFormatName.equalsIgnoreCase ("CLAP")
                         ? juce::String ("the isolated host does not run CLAP plug-ins")
                         : juce::String ("no isolated host was started for it");
    return "Load blocked: " + loaded.name + " (" + loaded.pluginFormatName
           + ") must run in the isolated host (the isolated-host list requires it), but " + why + ".";
}
} // namespace

bool pluginInstanceMatchesIdentifier (const juce::PluginDescription& description, const juce::AudioPluginInstance* instance)
{
    return instance != nullptr
           && instance->getPluginDescription().createIdentifierString() == description.createIdentifierString();
}

bool isRolandPluginInstance (const juce::AudioPluginInstance* instance)
{
    return instance != nullptr && instance->getPluginDescription().manufacturerName.contains ("Roland");
}

InstrumentLoader::InstrumentLoader (AutosamplerRuntime& r, RuntimeHostClient& host, PluginStores& s, PluginHostLog& l)
    : runtime (r), runtimeHost (host), stores (s), log (l)
{
    registerPluginFormats (pluginFormatManager, pluginFormatsRegistered);
    wallClockMs = [] { return juce::Time::currentTimeMillis(); };
    isDebuggerAttached = platform::isRunningUnderDebugger;
    createPluginInstance = [this] (const juce::PluginDescription& d, double rate, int block, juce::String& error) {
        return pluginFormatManager.createPluginInstance (d, rate, block, error);
    };
    runtimeHost.onRuntimeHostEnded = [this] (const juce::String& why) {
        runtime.setRuntimeHostPluginKey ({});
        if (runtime.isolatedRequested.load())
            runtime.pluginProcessingEnabled = false;
        if (runtimeHostEnded)
            runtimeHostEnded (why);
    };
    runtime.unloadInstrument = [this] (int layer) {
        if (layer == 0)
            unloadPlugin();
        else
            unloadLayer2Plugin();
    };
}

InstrumentLoader::~InstrumentLoader()
{
    *alive = false;
    runtime.unloadInstrument = nullptr;
    runtimeHost.onRuntimeHostEnded = nullptr;
    // A start under way would finish into a loader that is gone.
    if (hostStartPending)
        runtimeHost.shutdownRuntimeHost();
}

void InstrumentLoader::diagnostics (const juce::String& line)
{
    log.appendPluginHostDiagnostics (line);
}

void InstrumentLoader::status (const juce::String& text)
{
    if (showStatus)
        showStatus (text);
}

void InstrumentLoader::call (const std::function<void()>& hook)
{
    if (hook)
        hook();
}

void InstrumentLoader::enableShowUi (bool enabled)
{
    if (setShowUiEnabled)
        setShowUiEnabled (enabled);
}

PluginLoadPolicy InstrumentLoader::policyFor (const juce::PluginDescription& description) const
{
    return makePluginLoadPolicy (description, stores.stability, runtime.nativeUiAllowList);
}

// ---- loading ---------------------------------------------------------------------

void InstrumentLoader::loadSelectedPlugin (int chooserItemId)
{
    // A pass renders the instrument under the plug-in lock: a load now would
    // block here for a pass and hand the rest of the run another instrument.
    if (runHoldsInstrument && runHoldsInstrument())
    {
        status (instrumentHeldByRunText);
        return;
    }
    const int position = chooserItemId - 2;
    if (chooserItemId < 2 || ! juce::isPositiveAndBelow (position, instrumentCatalogIndices.size())
        || ! juce::isPositiveAndBelow (instrumentCatalogIndices[position], instrumentCatalog.size()))
    {
        status ("Select a plugin first.");
        return;
    }
    auto d = instrumentCatalog[instrumentCatalogIndices[position]];

    // The loaded plug-in picked again loads nothing, unless its isolated host
    // gave up restarting: then the pick is the reload the user is asked for.
    if (pluginInstanceMatchesIdentifier (d, runtime.layer1Instance.get())
        && ! (isolatedHostGaveUp && isolatedHostGaveUp()))
    {
        call (updateLoadPluginButton);
        return;
    }

    // Kept to put back when the pick turns out to be no instrument: the
    // loaded instrument then plays on as before.
    const bool wasProcessing = runtime.pluginProcessingEnabled.exchange (false);
    const bool wasIsolationRequired = runtime.isolationRequired.exchange (false);
    runtime.callbackInFlight = false;
    runtime.pluginAutoBypassed[0] = false;
    runtime.audioThreadId = nullptr;
    runtime.consecutiveExceptionBlocks[0] = 0;
    runtime.consecutiveNonFiniteBlocks[0] = 0;
    call (resetRuntimeHostRestarts);

    loadStartMs = wallClockMs();

    diagnostics ("loadSelectedPlugin: begin");
    log.resetPluginLiveTrace();
    log.appendPluginHostLiveTrace ("loadSelectedPlugin: begin (trace reset)");

    const auto selected = policyFor (d);
    diagnostics ("loadSelectedPlugin: selected-policy risk=" + describePluginRisk (selected.risk)
                 + " settle=" + juce::String (selected.settleMs) + " warmup=" + juce::String (selected.warmupBlocks)
                 + " requireIsolated=" + yesNo (selected.requireIsolated)
                 + " skipWarmupProcessBlock=" + yesNo (selected.skipWarmupProcessBlock)
                 + " requireAudioThreadForWarmup=" + yesNo (selected.requireAudioThreadForWarmup)
                 + " strictBlockSizeMatch=" + yesNo (selected.strictBlockSizeMatch)
                 + " useAVAudioEngineRendering=" + yesNo (selected.useAVAudioEngineRendering));

    bool overridden = false;
    if (shouldUseIsolatedHost (d, stores.isolatedHosts.isolatedHostPlugins, runtime.nativeUiAllowList))
    {
        diagnostics ("loadSelectedPlugin: policy/list requires isolated host");
        if (d.pluginFormatName.equalsIgnoreCase ("VST3"))
            for (const auto& entry : instrumentCatalog)
                if (entry.name.equalsIgnoreCase (d.name) && entry.pluginFormatName.equalsIgnoreCase ("AudioUnit"))
                {
                    diagnostics ("loadSelectedPlugin: isolated-host format override VST3 -> AudioUnit for " + d.name);
                    d = entry;
                    overridden = true;
                    break;
                }
    }

    const auto loadingText = "Loading plugin: " + d.name + " (" + d.pluginFormatName + ")...";
    status (overridden ? "Applying isolated-host compatibility safeguards. " + loadingText : loadingText);

    if (isDebuggerAttached && isDebuggerAttached())
    {
        status ("Debugger detected: some complex plugins may fail to load. Test normal run if needed.");
        diagnostics ("loadSelectedPlugin: debugger-attached warning");
    }

    diagnostics ("loadSelectedPlugin: selected=" + d.name + " format=" + d.pluginFormatName
                 + " id=" + d.createIdentifierString());
    if (isLargePluginForCompat (d.name, d.manufacturerName))
        diagnostics ("loadSelectedPlugin: large-plugin-compat enabled for " + d.name);

    if (! d.isInstrument)
    {
        if (runtime.layer1Instance != nullptr)
        {
            runtime.pluginProcessingEnabled = wasProcessing;
            runtime.isolationRequired = wasIsolationRequired;
        }
        status ("Only instruments are supported in this step.");
        return;
    }

    unloadPlugin();
    // Blocked before it is made: made here, it would already run here.
    if (blockedWithoutHost (d))
    {
        failBlockedLoad (d);
        return;
    }
    stores.crashRecoveryMarker.markPluginLoadInProgress (d);

    diagnostics ("loadSelectedPlugin: createPluginInstance name=" + d.name + " format=" + d.pluginFormatName
                 + " file=" + d.fileOrIdentifier);
    juce::String error;
    auto instance = createPluginInstance (d, 44100.0, 512, error);
    auto loaded = d;

    if (instance == nullptr)
    {
        diagnostics ("loadSelectedPlugin: createPluginInstance failed: " + (error.isNotEmpty() ? error : "unknown error"));
        const juce::PluginDescription* fallback = nullptr;
        // Only a named plug-in has another format of itself: an empty name
        // would match whatever else was listed without one.
        for (const auto& entry : instrumentCatalog)
            if (entry.isInstrument && d.name.trim().isNotEmpty() && entry.name == d.name
                && entry.createIdentifierString() != d.createIdentifierString())
            {
                fallback = &entry;
                break;
            }

        bool created = false;
        if (fallback != nullptr && blockedWithoutHost (*fallback))
        {
            error = blockedWithoutHostText (*fallback);
            diagnostics ("loadSelectedPlugin: create fallback failed: " + error);
        }
        else if (fallback != nullptr)
        {
            status ("Load failed (" + d.pluginFormatName + "), trying fallback format...");
            diagnostics ("loadSelectedPlugin: create fallback attempt " + d.pluginFormatName + " -> "
                         + fallback->pluginFormatName);
            juce::String fallbackError;
            instance = createPluginInstance (*fallback, 44100.0, 512, fallbackError);
            if (instance != nullptr)
            {
                created = true;
                diagnostics ("loadSelectedPlugin: create fallback success");
                loaded = *fallback;
                status ("Load fallback OK: " + fallback->name + " (" + fallback->pluginFormatName + ")");
            }
            else
            {
                diagnostics ("loadSelectedPlugin: create fallback failed: "
                             + (fallbackError.isNotEmpty() ? fallbackError : "unknown error"));
                if (fallbackError.isNotEmpty())
                    error = fallbackError;
            }
        }
        if (! created)
        {
            stores.stability.recordPluginStabilityOutcome (d, "warn", failureReason (error));
            status ("Load failed: " + d.name + " [" + failureReason (error) + "]");
        }
    }

    applyLoadedPluginInstance (std::move (instance), d, loaded, error);
}

int InstrumentLoader::layer1ChannelCount() const
{
    int c = runtime.isMonoCaptureForLayer (1) ? 1 : 2;
    if (previewDeviceManager != nullptr)
        if (auto* device = previewDeviceManager->getCurrentAudioDevice())
            c = std::min (c, std::max (1, device->getActiveOutputChannels().countNumberOfSetBits()));
    return c;
}

void InstrumentLoader::takeDeviceFormat()
{
    if (previewDeviceManager == nullptr)
        return;
    if (auto* device = previewDeviceManager->getCurrentAudioDevice())
    {
        runtime.preparedSampleRate = realtimePrepareSampleRate (device->getCurrentSampleRate());
        runtime.preparedBlockSize = realtimePrepareBlockSize (device->getCurrentBufferSizeSamples(),
                                                              device->getAvailableBufferSizes());
    }
}

bool InstrumentLoader::prepareInProcess (juce::AudioPluginInstance& instance, const PluginLoadPolicy& policy,
                                         juce::StringArray& lines)
{
    // The caller holds pluginAudioLock and logs the lines after leaving it:
    // one append wakes the log's writer once, not once a line.
    lines.add ("loadSelectedPlugin: configurePluginForLoad + eager prepare");
    const int c = layer1ChannelCount();
    lines.add (juce::String ("loadSelectedPlugin: ") + (c < 2 ? "mono" : "stereo") + " bus layout");
    try
    {
        runtime.preparePluginForRealtime (instance, c, true);
        runStartupWarmup (instance, c, runtime.preparedBlockSize, policy, lines);
    }
    catch (...)
    {
        runtime.layer1RealtimeProcessor = nullptr;
        runtime.pluginProcessingEnabled = false;
        runtime.preparedForRealtime = false;
        runtime.settleUntilMs = 0;
        lines.add ("loadSelectedPlugin: eager preparePluginForRealtime failed");
        return false;
    }
    runtime.preparedForRealtime = true;
    runtime.settleUntilMs = policy.settleMs >= 1 ? AutosamplerRuntime::monotonicMs() + policy.settleMs : 0;
    lines.add ("loadSelectedPlugin: eager preparePluginForRealtime success");
    return true;
}

bool InstrumentLoader::prepareAndPublishInProcess (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                   const juce::PluginDescription& loaded, const PluginLoadPolicy& policy)
{
    if (instance == nullptr)
        return false;
    juce::StringArray lines;
    bool prepared = false;
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        runtime.deferredReprepareQueued = false;
        takeDeviceFormat();
        prepared = prepareInProcess (*instance, policy, lines);
        if (prepared)
            runtime.adoptInstrumentLocked (0, std::move (instance), loaded, true);
    }
    diagnostics (lines.joinIntoString ("\n"));
    return prepared;
}

void InstrumentLoader::failPrepare (const juce::PluginDescription& requested)
{
    runtime.pluginProcessingEnabled = false;
    runtime.strictBlockSizeMatch = false;
    status ("Plugin load failed: prepare-for-realtime failed - no quarantine; retry or use Hide Plugins.");
    enableShowUi (false);
    stores.stability.recordPluginStabilityOutcome (requested, "warn", "prepare-for-realtime-failed");
    stores.crashRecoveryMarker.clearPluginLoadInProgress();
    call (refreshPluginChooserLists);
}

bool InstrumentLoader::blockedWithoutHost (const juce::PluginDescription& description) const
{
    const auto& list = stores.isolatedHosts.isolatedHostPlugins;
    return isIsolationMandatory (description, list) && ! shouldUseIsolatedHost (description, list, runtime.nativeUiAllowList);
}

// A failed load in every respect: nothing loaded, nothing plays, no success
// line in the log.
void InstrumentLoader::failBlockedLoad (const juce::PluginDescription& requested)
{
    const auto text = blockedWithoutHostText (requested);
    diagnostics ("loadSelectedPlugin: blocked: " + text);
    runtime.pluginProcessingEnabled = false;
    runtime.strictBlockSizeMatch = false;
    status (text);
    enableShowUi (false);
    stores.crashRecoveryMarker.clearPluginLoadInProgress();
    call (refreshPluginChooserLists);
}

void InstrumentLoader::applyLoadedPluginInstance (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                  const juce::PluginDescription& requested,
                                                  const juce::PluginDescription& loaded, const juce::String& error)
{
    if (instance == nullptr)
    {
        runtime.pluginProcessingEnabled = false;
        runtime.strictBlockSizeMatch = false;
        status ("Plugin load failed: " + error
                + " - no quarantine; fix or retry, or use Hide Plugins if you want it removed from the list.");
        enableShowUi (false);
        stores.stability.recordPluginStabilityOutcome (requested, "warn", failureReason (error));
        stores.crashRecoveryMarker.clearPluginLoadInProgress();
        call (refreshPluginChooserLists);
        return;
    }

    const auto policy = policyFor (loaded);
    runtime.strictBlockSizeMatch = policy.strictBlockSizeMatch;
    diagnostics ("[LoadPolicy] " + loaded.name + " | risk=" + describePluginRisk (policy.risk)
                 + " | settle=" + juce::String (policy.settleMs) + "ms | warmup=" + juce::String (policy.warmupBlocks)
                 + " | isolated=" + yesNo (policy.isolated) + " | requireIsolated=" + yesNo (policy.requireIsolated)
                 + " | genericEditor=" + yesNo (policy.genericEditor)
                 + " | pauseDeviceOnUiOpen=" + yesNo (policy.pauseDeviceOnUiOpen)
                 + " | skipWarmupProcessBlock=" + yesNo (policy.skipWarmupProcessBlock)
                 + " | requireAudioThreadForWarmup=" + yesNo (policy.requireAudioThreadForWarmup)
                 + " | strictBlockSizeMatch=" + yesNo (policy.strictBlockSizeMatch)
                 + " | useAVAudioEngineRendering=" + yesNo (policy.useAVAudioEngineRendering));

    // Isolation is decided before the instance does anything here: a plug-in
    // listed for the isolated host may be one that crashes this process.
    const bool iso = shouldUseIsolatedHost (loaded, stores.isolatedHosts.isolatedHostPlugins, runtime.nativeUiAllowList);
    runtime.isolatedRequested = iso;
    runtime.isolationRequired = isIsolationMandatory (loaded, stores.isolatedHosts.isolatedHostPlugins);

    bool published = false;
    if (iso)
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        runtime.deferredReprepareQueued = false;
        takeDeviceFormat();
        diagnostics ("loadSelectedPlugin: isolated host chosen - in-process instance kept unprepared");
        runtime.preparedForRealtime = false;
        runtime.settleUntilMs = 0;
        runtime.adoptInstrumentLocked (0, std::move (instance), loaded, true);
        published = true;
    }
    else
    {
        published = prepareAndPublishInProcess (std::move (instance), loaded, policy);
    }
    if (! published)
    {
        runtime.isolatedRequested = false;
        runtime.isolationRequired = false;
        failPrepare (requested);
        return;
    }

    stores.formatPreferences.rememberLoadedFormat (loaded);
    diagnostics ("loadSelectedPlugin: isolation-required=" + yesNo (runtime.isolationRequired.load()));
    diagnostics ("loadSelectedPlugin: success");

    if (! iso)
    {
        runtime.setRuntimeHostPluginKey ({});
        runtime.pluginProcessingEnabled = true;
        runtime.firstCbPending = true;
        finishLoad (requested, loaded, policy, {});
        return;
    }

    runtime.pluginProcessingEnabled = false;
    runtime.setRuntimeHostPluginKey ("__starting__");
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        const juce::ScopedLock queue (runtime.midiQueueMutex);
        runtime.pendingPreviewMidi.clear();
    }
    runtime.heldPreviewNotes = 0;
    juce::String reason;
    hostStartPending = true;
    watchIsolatedStart();
    const std::weak_ptr<bool> token = alive;
    const bool started = runtimeHost.startRuntimeHost (
        loaded, reason, [this, token, requested, loaded, policy] (bool running, const juce::String& why) {
            if (const auto present = token.lock(); present != nullptr && *present)
                finishIsolatedStart (requested, loaded, policy, running, why);
        });
    if (! started)
        finishIsolatedStart (requested, loaded, policy, false, reason);
}

void InstrumentLoader::finishIsolatedStart (const juce::PluginDescription& requested, const juce::PluginDescription& loaded,
                                            const PluginLoadPolicy& policy, bool running, const juce::String& why)
{
    if (! endWatchedIsolatedStart())
        return;
    hostStartPending = false;
    juce::String suffix;
    if (running)
    {
        runtime.setRuntimeHostPluginKey (loaded.createIdentifierString());
        runtime.pluginProcessingEnabled = true;
        runtime.firstCbPending = true;
        suffix = " Isolated runtime active.";
        diagnostics ("loadSelectedPlugin: isolated runtime host enabled for " + loaded.name);
        finishLoad (requested, loaded, policy, suffix);
        return;
    }

    runtime.setRuntimeHostPluginKey ({});
    if (runtime.isolationRequired.load())
    {
        runtime.pluginProcessingEnabled = false;
        suffix = " Isolated runtime failed (" + why + "). In-process blocked for safety.";
        diagnostics ("loadSelectedPlugin: isolated runtime host failed (fallback blocked): " + why);
        finishLoad (requested, loaded, policy, suffix);
        return;
    }

    // The allowed fallback: only now does the instance run in this process.
    bool prepared = false;
    juce::StringArray lines;
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        if (auto* instance = runtime.layer1Instance.get())
        {
            takeDeviceFormat();
            runtime.layer1RealtimeProcessor = nullptr;
            prepared = prepareInProcess (*instance, policy, lines);
            if (prepared)
            {
                runtime.isolatedRequested = false;
                runtime.layer1RealtimeProcessor = instance;
            }
            else
            {
                runtime.destroyInstrumentLocked (0, 0);
            }
        }
    }
    if (! lines.isEmpty())
        diagnostics (lines.joinIntoString ("\n"));
    if (! prepared)
    {
        runtime.isolatedRequested = false;
        failPrepare (requested);
        return;
    }
    runtime.pluginProcessingEnabled = true;
    runtime.firstCbPending = true;
    suffix = " Isolated runtime failed (" + why + "), using in-process fallback.";
    diagnostics ("loadSelectedPlugin: isolated runtime host failed: " + why);
    finishLoad (requested, loaded, policy, suffix);
}

void InstrumentLoader::watchIsolatedStart()
{
    if (loadWatch == nullptr)
        return;
    watchedLoadToken = loadWatch->pluginLoadToken.load();
    loadWatch->pluginLoadSlowWarned = false;
    loadWatch->pluginLoadStartMs = loadStartMs;
    loadWatch->pluginLoadRunning = true;
}

bool InstrumentLoader::endWatchedIsolatedStart()
{
    if (loadWatch == nullptr)
        return true;
    if (loadWatch->pluginLoadToken.load() != watchedLoadToken)
        return false;
    loadWatch->pluginLoadRunning = false;
    return true;
}

void InstrumentLoader::abandonWatchedLoad()
{
    if (! hostStartPending)
        return;
    // Ending the host cancels its start: the continuation is never called.
    runtimeHost.shutdownRuntimeHost();
    hostStartPending = false;
    unloadPlugin();
}

void InstrumentLoader::finishLoad (const juce::PluginDescription&, const juce::PluginDescription& loaded,
                                   const PluginLoadPolicy& policy, const juce::String& suffix)
{
    recordLoadDuration (stores.stability, loaded, loadStartMs, wallClockMs(),
                        [this] (const juce::String& line) { diagnostics (line); });

    const bool blocked = runtime.isolationRequired.load() && runtime.runtimeHostPluginKey.isEmpty();
    // Nothing plays when the isolated host failed and the fallback is not
    // allowed: the text must not read as a success.
    status ((blocked ? "Load blocked: " : "Loaded: ") + loaded.name + " (" + loaded.pluginFormatName + ")." + suffix);

    runtime.loadedPluginIdentifier = loaded.createIdentifierString();
    loadedPluginName = loaded.name;
    loadedPluginFormat = loaded.pluginFormatName;
    loadedPluginFile = loaded.fileOrIdentifier;
    enableShowUi (! blocked);

    if ((runtime.runtimeHostPluginKey.isNotEmpty() || runtime.isolationRequired.load())
        && runtime.pluginInstrumentLayerEnabled.load())
    {
        runtime.pluginInstrumentLayerEnabled = false;
        call (secondLayerSwitchedOff);
        unloadLayer2Plugin();
    }

    call (updateLayer2Availability);
    call (refreshPluginChooserLists);
    call (updateLoadPluginButton);

    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        runtime.prepareFxChainForRealtime (layer1ChannelCount());
    }
    if (updateFxSlotControls)
        for (int slot = 0; slot < 4; ++slot)
            updateFxSlotControls (slot);
    if (isRoundRobinPopupOpen && isRoundRobinPopupOpen())
    {
        call (refreshRoundRobinPopupTexts);
        call (layoutRoundRobinPopup);
    }

    openEditorAt (AutosamplerRuntime::monotonicMs() + std::max (0, policy.settleMs) + 120);
}

// JUCE's timer thread counts time it spent asleep or waiting for the message
// thread against a timer started meanwhile, so a timer can run early by
// hundreds of milliseconds: the clock decides when the settle time is over.
void InstrumentLoader::openEditorAt (juce::int64 dueMs)
{
    const std::weak_ptr<bool> token = alive;
    const auto wait = std::max<juce::int64> (1, dueMs - AutosamplerRuntime::monotonicMs());
    juce::Timer::callAfterDelay ((int) wait, [this, token, dueMs] {
        if (const auto present = token.lock(); present == nullptr || ! *present)
            return;
        if (AutosamplerRuntime::monotonicMs() < dueMs)
            openEditorAt (dueMs);
        else
            openEditorAfterSettle();
    });
}

void InstrumentLoader::openEditorAfterSettle()
{
    if (! runtime.pluginProcessingEnabled.load() || runtime.sourceIsHardwareMode.load())
        return;
    const auto* clap = dynamic_cast<BrindlexPhClapAudioPluginInstance*> (runtime.layer1Instance.get());
    bool clapWithEditor = false;
    if (auto* plugin = clap != nullptr ? clap->getPlugin() : nullptr)
    {
        try
        {
            clapWithEditor = plugin->has_editor();
        }
        catch (...)
        {
        }
    }
    // Unasked, a CLAP plug-in without an editor opens nothing and says
    // nothing: "no editor" right after "Loaded" reads as a failed load.
    if (clap != nullptr && ! clapWithEditor)
        return;
    if (runtime.layer1RealtimeProcessor.load() == nullptr && ! clapWithEditor)
        return;
    if (editorWindows != nullptr)
        editorWindows->showPluginWindow();
}

void InstrumentLoader::runStartupWarmup (juce::AudioPluginInstance& instance, int channelCount, int blockSize,
                                         const PluginLoadPolicy& policy)
{
    juce::StringArray lines;
    runStartupWarmup (instance, channelCount, blockSize, policy, lines);
    if (! lines.isEmpty())
        diagnostics (lines.joinIntoString ("\n"));
}

void InstrumentLoader::runStartupWarmup (juce::AudioPluginInstance& instance, int channelCount, int blockSize,
                                         const PluginLoadPolicy& policy, juce::StringArray& lines)
{
    if (policy.skipWarmupProcessBlock)
    {
        lines.add ("loadSelectedPlugin: startup warmup skipped by policy");
        return;
    }
    if (policy.requireAudioThreadForWarmup)
    {
        lines.add ("loadSelectedPlugin: startup warmup deferred (requires audio-thread context)");
        return;
    }
    const int channels = std::max ({ 1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(),
                                     channelCount });
    juce::AudioBuffer<float> buffer (channels, std::max (32, blockSize));
    juce::MidiBuffer midi;
    for (int block = 0; block < std::max (1, policy.warmupBlocks); ++block)
    {
        buffer.clear();
        midi.clear();
        instance.processBlock (buffer, midi);
    }
}

// ---- unloading -------------------------------------------------------------------

void InstrumentLoader::unloadPlugin()
{
    runtime.pluginProcessingEnabled = false;
    runtime.firstCbPending = false;
    runtime.rePrepareInProgress = false;
    runtime.strictBlockSizeMatch = false;
    call (resetRuntimeHostRestarts);

    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        runtime.layer1RealtimeProcessor = nullptr;
        const juce::ScopedLock queue (runtime.midiQueueMutex);
        runtime.pendingPreviewMidi.clear();
    }

    // The host ends first: it may still be playing this plug-in.
    runtimeHost.shutdownRuntimeHost();
    // A start under way ends with it, so the watchdogs stop watching it.
    if (hostStartPending && loadWatch != nullptr && loadWatch->pluginLoadToken.load() == watchedLoadToken)
        loadWatch->pluginLoadRunning = false;
    hostStartPending = false;
    runtime.setRuntimeHostPluginKey ({});

    if (editorWindows != nullptr)
        editorWindows->deletePluginEditorWindow();

    const juce::ScopedLock scoped (runtime.pluginAudioLock);
    const auto unloaded = findLoadedPluginDescription();
    runtime.destroyInstrumentLocked (0, isRolandPluginInstance (runtime.layer1Instance.get()) ? makerPauseMs : 0);

    runtime.preparedForRealtime = false;
    runtime.pluginProcessingEnabled = false;
    runtime.callbackInFlight = false;
    runtime.audioThreadId = nullptr;
    runtime.settleUntilMs = 0;
    runtime.heldPreviewNotes = 0;
    runtime.isolatedRequested = false;

    stores.crashRecoveryMarker.clearReprepareMarker (unloaded);
    reprepareMarkerWritten = false;

    runtime.loadedPluginIdentifier = {};
    loadedPluginName = {};
    loadedPluginFormat = {};
    loadedPluginFile = {};
    runtime.isolationRequired = false;
    {
        const juce::ScopedLock queue (runtime.midiQueueMutex);
        runtime.pendingPreviewMidi.clear();
    }

    enableShowUi (false);
    call (updateLoadPluginButton);
    call (updateLoadButtonState);
    // Layer 1's level and pan follow the instance, as after a load.
    call (updateLayer2Availability);

    stores.crashRecoveryMarker.clearPluginLoadInProgress();

    if (isRoundRobinPopupOpen && isRoundRobinPopupOpen())
    {
        call (refreshRoundRobinPopupTexts);
        call (layoutRoundRobinPopup);
    }
}

juce::String InstrumentLoader::unloadedText (const juce::String& name, const juce::String& format)
{
    return "Unloaded: " + name + " (" + format + ").";
}

void InstrumentLoader::unloadPluginForUser()
{
    const bool wasLoaded = runtime.layer1Instance != nullptr;
    const auto name = loadedPluginName, format = loadedPluginFormat;
    unloadPlugin();
    if (wasLoaded)
        status (unloadedText (name, format));
}

void InstrumentLoader::unloadLayer2Plugin()
{
    call (releaseLayer2Plugin);
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        runtime.layer2RealtimeProcessor = nullptr;
    }

    const juce::ScopedLock scoped (runtime.pluginAudioLock);
    runtime.destroyInstrumentLocked (1, 0);
    call (updateLoadButtonState);

    bool anyReset = false;
    for (int slot = 0; slot < 2; ++slot)
    {
        auto& rr = roundRobinSlots[(size_t)slot];
        if (rr.targetLayer == 2)
        {
            rr.reset();
            anyReset = true;
            if (showRoundRobinParameterLabel)
                showRoundRobinParameterLabel (slot, "(none)");
        }
        if (updateRoundRobinSlotLayerLabel)
            updateRoundRobinSlotLayerLabel (slot);
    }
    if (anyReset && juce::isPositiveAndBelow (roundRobinLearnSlot, 2)
        && roundRobinSlots[(size_t)roundRobinLearnSlot].targetLayer != 2)
    {
        // The learn's end resets its button only while the slot is still set.
        call (endRoundRobinLearn);
        roundRobinLearnSlot = -1;
    }
    if (isRoundRobinPopupOpen && isRoundRobinPopupOpen())
        call (layoutRoundRobinPopup);
}

// ---- look-ups and the editor re-arm -------------------------------------------------

juce::PluginDescription InstrumentLoader::findLoadedPluginDescription() const
{
    juce::PluginDescription d;
    const auto& identifier = runtime.loadedPluginIdentifier;
    if (identifier.isNotEmpty())
    {
        bool found = false;
        if (instrumentPluginList != nullptr)
            for (const auto& type : instrumentPluginList->getTypes())
                if (type.createIdentifierString() == identifier)
                {
                    d = type;
                    found = true;
                    break;
                }
        if (! found)
            for (const auto& entry : instrumentCatalog)
                if (entry.createIdentifierString() == identifier)
                {
                    d = entry;
                    found = true;
                    break;
                }
        if (! found)
            d.fileOrIdentifier = identifier;
    }
    if (d.name.isEmpty())
        d.name = loadedPluginName;
    if (d.pluginFormatName.isEmpty())
        d.pluginFormatName = loadedPluginFormat;
    if (d.manufacturerName.isEmpty() && runtime.layer1Instance != nullptr)
        d.manufacturerName = runtime.layer1Instance->getName();
    if (d.fileOrIdentifier.isEmpty() && loadedPluginFile.isNotEmpty())
        d.fileOrIdentifier = loadedPluginFile;
    return d;
}

bool InstrumentLoader::rearmPluginAfterEditorClose()
{
    const juce::ScopedLock scoped (runtime.pluginAudioLock);
    auto* instance = runtime.layer1Instance.get();
    // The isolated host runs it: preparing it here would run it here too.
    if (instance == nullptr || runtime.sourceIsHardwareMode.load() || runtime.isolatedRequested.load())
        return false;
    int channels = 2;
    if (previewDeviceManager != nullptr)
        if (auto* device = previewDeviceManager->getCurrentAudioDevice())
        {
            takeDeviceFormat();
            channels = std::max (1, device->getActiveOutputChannels().countNumberOfSetBits());
        }
    try
    {
        runtime.preparePluginForRealtime (*instance, channels, true);
    }
    catch (...)
    {
        diagnostics ("closePluginWindow: rearm preparePluginForRealtime failed");
        return false;
    }
    runtime.preparedForRealtime = true;
    runtime.settleUntilMs = 0;
    runtime.firstCbPending = true;
    return true;
}
