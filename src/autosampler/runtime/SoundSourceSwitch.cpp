/*
 * Moves the autosampler between the plug-in source and the hardware source and makes the preview
 * output follow the editor's device. A source switch is a chain of short steps, each started
 * through the injected poster, and sourceSwitchInProgress is claimed by the first step so that
 * another switch is refused until the chain releases it. The same runtime object is the audio
 * callback of both device managers, with one flag per manager recording whether it is registered.
 * Steps and answers that arrive later reach this object through a weak copy of `self`, so they do
 * nothing once it is gone.
 */
#include "autosampler/runtime/SoundSourceSwitch.h"

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/runtime/PreviewOutputProblem.h"
#include "platform/RealtimeDeviceFormat.h"

// `self` holds a plain pointer to this object, not ownership of it. Deferred work keeps weak
// copies and checks them before touching any member.
SoundSourceSwitch::SoundSourceSwitch (AutosamplerRuntime& r, juce::AudioDeviceManager& preview,
                                      juce::AudioDeviceManager& hardware, platform::MicrophonePermission& p,
                                      PostToMessageThread poster)
    : runtime (r), previewDeviceManager (preview), hardwareDeviceManager (hardware), permission (p),
      post (std::move (poster)), self (std::make_shared<SoundSourceSwitch*> (this))
{
    postAfterDelay = [] (int ms, std::function<void()> work) { juce::Timer::callAfterDelay (ms, std::move (work)); };
}

SoundSourceSwitch::~SoundSourceSwitch()
{
    // Expires the weak copies before anything else goes, so a step still queued finds nothing to
    // run on. The callbacks come off next because both managers would otherwise keep calling the
    // runtime on this object's behalf.
    self.reset();
    detachPreviewCallback();
    detachHardwareCallback();
}

void SoundSourceSwitch::log (const juce::String& line)
{
    if (runtime.log != nullptr)
        runtime.log->appendPluginHostDiagnostics (line);
}

// Locking the weak pointer keeps only the small holder alive, not the switch itself. The posted
// work must therefore run on the thread that destroys the switch, or the object could vanish in
// the middle of a step.
void SoundSourceSwitch::postStep (void (SoundSourceSwitch::*step)())
{
    std::weak_ptr<SoundSourceSwitch*> weak = self;
    post ([weak, step]
    {
        if (auto alive = weak.lock())
            ((**alive).*step)();
    });
}

// ---- callback registration ---------------------------------------------------------

void SoundSourceSwitch::attachPreviewCallback()
{
    // JUCE tells a newly added callback that the device is about to start when one is current. The
    // flag keeps a repeated call from reaching the manager at all.
    if (! previewCallbackAttached)
        previewDeviceManager.addAudioCallback (&runtime);
    previewCallbackAttached = true;
}

void SoundSourceSwitch::detachPreviewCallback()
{
    if (previewCallbackAttached)
        previewDeviceManager.removeAudioCallback (&runtime);
    previewCallbackAttached = false;
}

void SoundSourceSwitch::attachHardwareCallback()
{
    if (! hardwareCallbackAttached)
        hardwareDeviceManager.addAudioCallback (&runtime);
    hardwareCallbackAttached = true;
}

void SoundSourceSwitch::detachHardwareCallback()
{
    if (hardwareCallbackAttached)
        hardwareDeviceManager.removeAudioCallback (&runtime);
    hardwareCallbackAttached = false;
}

// ---- the preview output ------------------------------------------------------------

bool SoundSourceSwitch::previewOutputNeedsReopening() const
{
    // Nothing to do while it plays, while a run that closed it on purpose is
    // to reopen it, or when nothing opened it yet; an open that failed is
    // tried again.
    auto* device = previewDeviceManager.getCurrentAudioDevice();
    // A device that is open but no longer playing gives true, and so does a missing device after a
    // failed open. A missing device that was never tried gives false, as does anything while a
    // restart is pending.
    return ! previewDeviceRestartPending && ! (device != nullptr && device->isOpen() && device->isPlaying())
           && (device != nullptr || previewOpenFailed);
}

// `attach` says whether the runtime is registered again after a reopening. When the preview
// already matches the editor, the function returns early and the registration stays as it was,
// whatever `attach` says.
void SoundSourceSwitch::syncPreviewAudioOutputWithEditor (bool attach)
{
    if (editorDeviceManager == nullptr)
        return;
    // JUCE switches a manager only to a device type it has made, and it makes
    // them when first asked for them: the preview's are made (and their
    // devices listed) the first time it follows the editor.
    previewDeviceManager.getAvailableDeviceTypes();
    const auto editorType = editorDeviceManager->getCurrentAudioDeviceType();
    const auto editorSetup = editorDeviceManager->getAudioDeviceSetup();
    const bool sameType = editorType == previewDeviceManager.getCurrentAudioDeviceType();
    if (sameType)
    {
        // Rates within 1 Hz count as equal, so 44100 against 44100.5 keeps the device while 44100
        // against 48000 reopens it. An editor rate of 0 states no wish. The buffer size is not
        // compared, so a change of that alone does not reopen the preview.
        const auto previewSetup = previewDeviceManager.getAudioDeviceSetup();
        if (editorSetup.outputDeviceName == previewSetup.outputDeviceName
            && (editorSetup.sampleRate <= 0.0 || std::abs (editorSetup.sampleRate - previewSetup.sampleRate) <= 1.0)
            && ! previewOutputNeedsReopening())
            return;
    }

    detachPreviewCallback();
    if (! sameType)
    {
        previewDeviceManager.setCurrentAudioDeviceType (editorType, true);
        log ("syncPreviewAudioOutputWithEditor: setCurrentAudioDeviceType " + editorType);
    }

    // Read after the type change, because JUCE rewrites the set-up when the device type changes.
    // Values the editor leaves at 0 keep what the manager has here.
    auto setup = previewDeviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = editorSetup.outputDeviceName;
    if (editorSetup.sampleRate > 0.0)
        setup.sampleRate = editorSetup.sampleRate;
    if (editorSetup.bufferSize > 0)
        setup.bufferSize = editorSetup.bufferSize;
    // The preview only plays, so no input device is opened along with the output.
    setup.inputDeviceName = {};
    setup.inputChannels.clear();
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = true;
    applyPreviewSetup (setup, attach, "syncPreviewAudioOutputWithEditor: editorOut=\"" + editorSetup.outputDeviceName + "\" fmt=" + editorType);
}

void SoundSourceSwitch::reopenStoppedPreviewOutput (bool attach)
{
    // A failed open leaves the manager without a device name: the set-up
    // last applied says what to open.
    const auto setup = lastPreviewSetup;
    if (setup.outputDeviceName.isEmpty() || ! previewOutputNeedsReopening())
        return;
    detachPreviewCallback();
    applyPreviewSetup (setup, attach, "reopenStoppedPreviewOutput: out=\"" + setup.outputDeviceName + "\"");
}

void SoundSourceSwitch::applyPreviewSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup, bool attach,
                                           juce::String line)
{
    // JUCE applies the same set-up again only without a device object: one
    // whose stream stopped (its sound server went away) is closed first.
    if (previewDeviceManager.getCurrentAudioDevice() != nullptr && previewOutputNeedsReopening())
        previewDeviceManager.closeAudioDevice();
    // Stored before the attempt, so that a failed open can be retried later by
    // reopenStoppedPreviewOutput.
    lastPreviewSetup = setup;
    const auto error = previewDeviceManager.setAudioDeviceSetup (setup, true);

    if (error.isNotEmpty())
        line << " | " << error;
    log (line);
    // The preview stays closed (no other device is tried) and says why.
    previewOpenFailed = error.isNotEmpty() && previewDeviceManager.getCurrentAudioDevice() == nullptr;
    previewOpenError = previewOpenFailed ? error : juce::String();
    if (previewOpenFailed && showStatus)
        showStatus (previewOutputProblem());

    // In hardware mode the runtime is not registered here even when the caller asked for it.
    if (attach && ! runtime.sourceIsHardwareMode.load())
        attachPreviewCallback();
}

void SoundSourceSwitch::ensurePreviewAudioAttachedForPluginPath()
{
    // The argument is read before the call, so a reopening puts the callback back only where it
    // was registered before. The test below then sees the result, which is false if it was never
    // attached.
    syncPreviewAudioOutputWithEditor (previewCallbackAttached);
    if (previewCallbackAttached)
    {
        if (refreshPluginControls)
            refreshPluginControls();
        return;
    }
    if (previewDeviceRestartPending)
    {
        // Brings back the device a run closed on purpose. The pending flag is cleared only
        // afterwards, and from then on previewOutputNeedsReopening judges the device again.
        previewDeviceManager.restartLastAudioDevice();
        previewDeviceRestartPending = false;
        log ("openAutosampler: device restarted for preview");
    }
    else if (previewDeviceManager.getCurrentAudioDevice() == nullptr && ! previewOpenFailed)
    {
        // After a failed open the last device would be another one.
        previewDeviceManager.restartLastAudioDevice();
    }
    attachPreviewCallback();
    if (refreshPluginControls)
        refreshPluginControls();
    std::weak_ptr<SoundSourceSwitch*> weak = self;
    // Refreshes the controls a second time after 150 ms, unless the switch is gone or the hook is
    // empty by then.
    postAfterDelay (150, [weak]
    {
        if (auto alive = weak.lock())
            if ((**alive).refreshPluginControls)
                (**alive).refreshPluginControls();
    });
}

juce::String SoundSourceSwitch::previewOutputProblem() const
{
    // A run that paused the preview on purpose reopens it before it is used.
    if (editorDeviceManager == nullptr || runtime.sourceIsHardwareMode.load() || previewDeviceRestartPending)
        return {};
    // Reached only with an editor manager, in plug-in mode and with no restart pending; otherwise
    // the answer is an empty text.
    return describePreviewOutputProblem (readPreviewOutputFacts (previewDeviceManager, *editorDeviceManager, previewOpenError,
                                                                 editorOutputProblem ? editorOutputProblem() : juce::String()));
}

// ---- the plug-in source ------------------------------------------------------------

void SoundSourceSwitch::switchToPluginSource()
{
    // The order of the two tests matters: the exchange claims the flag, so it must not run when
    // the plug-in source is already selected, or the flag would stay set with no chain to release
    // it.
    if (! runtime.sourceIsHardwareMode.load() || sourceSwitchInProgress.exchange (true))
        return;
    if (closePluginSearch)
        closePluginSearch();
    if (showStatus)
        showStatus ("Switching to plugin...");

    // A microphone answer carries the number current when it was asked for, so one asked under 4
    // is ignored once this reads 5.
    ++sourceSwitchGeneration;
    // Set before the deferred steps because they depend on it: in hardware mode
    // previewOutputProblem returns nothing, so a preview that fails to open would show no reason.
    runtime.sourceIsHardwareMode = false;
    if (sourceChanged)
        sourceChanged (false);
    runtime.audioThreadId = nullptr;
    runtime.callbackInFlight = false;

    if (hardwareCallbackAttached)
    {
        // The stop notice this removal causes must keep the plug-in prepared.
        ++runtime.ignoredDeviceStops;
        // With a device current, JUCE sends the stop notice from inside this removal, so the
        // counter has to be raised beforehand.
        detachHardwareCallback();
    }
    detachPreviewCallback();
    postStep (&SoundSourceSwitch::completePluginSourceSwitchDeferredSyncPreview);
}

void SoundSourceSwitch::completePluginSourceSwitchDeferredSyncPreview()
{
    // Opens the device without the callback, which goes back on in a step of its own.
    syncPreviewAudioOutputWithEditor (false);
    postStep (&SoundSourceSwitch::completePluginSourceSwitchDeferredAttachPreview);
}

void SoundSourceSwitch::completePluginSourceSwitchDeferredAttachPreview()
{
    attachPreviewCallback();
    postStep (&SoundSourceSwitch::completePluginSourceSwitchDeferredPrepare);
}

// Leaves the device's rate and block size in the runtime and prepares the plug-in for its active
// outputs: two set bits give 2 channels, none gives 1. Without a device the earlier rate and block
// size stay and 2 channels are used. A plug-in may throw here, so callers catch.
void SoundSourceSwitch::prepareLayerForDevice (juce::AudioPluginInstance& plugin, juce::AudioIODevice* device)
{
    int channels = 2;
    if (device != nullptr)
    {
        runtime.preparedSampleRate = realtimePrepareSampleRate (device->getCurrentSampleRate());
        runtime.preparedBlockSize = realtimePrepareBlockSize (device->getCurrentBufferSizeSamples(),
                                                              device->getAvailableBufferSizes());
        channels = std::max (1, device->getActiveOutputChannels().countNumberOfSetBits());
    }
    runtime.preparePluginForRealtime (plugin, channels, true);
}

void SoundSourceSwitch::completePluginSourceSwitchDeferredPrepare()
{
    {
        // Held while both layers are prepared. The MIDI queue's lock is taken inside it, and code
        // that needs both must keep that order to avoid a deadlock.
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        {
            const juce::ScopedLock queue (runtime.midiQueueMutex);
            runtime.pendingPreviewMidi.clear();
        }
        runtime.carryOverClearRequested = true;
        // A plug-in the isolated host runs is never prepared in this process,
        // and its sound path (the host's) stays as it is.
        const bool isolated = runtime.isolatedRequested.load();
        if (! isolated)
        {
            // Cleared first and set again only after layer 1 has been prepared, so without a layer
            // 1 plug-in they stay off.
            runtime.pluginProcessingEnabled = false;
            runtime.preparedForRealtime = false;
            runtime.settleUntilMs = 0;
        }

        auto* device = previewDeviceManager.getCurrentAudioDevice();
        if (runtime.layer1Instance != nullptr && ! isolated)
        {
            try
            {
                prepareLayerForDevice (*runtime.layer1Instance, device);
                runtime.preparedForRealtime = true;
                // An empty history for a runtime without stores, built once on first use.
                static const PluginStabilityStore noHistory ({}, {});
                const auto policy = makePluginLoadPolicy (runtime.findLoadedPluginDescription (0),
                                                          runtime.stores != nullptr ? runtime.stores->stability
                                                                                    : noHistory,
                                                          runtime.nativeUiAllowList);
                // A settle time of 500 ms at clock value 10000 gives 10500, and 0 means no
                // waiting.
                runtime.settleUntilMs = policy.settleMs > 0 ? AutosamplerRuntime::monotonicMs() + policy.settleMs : 0;
                // Enabled only once the preparation is done and the settle deadline is in place.
                runtime.pluginProcessingEnabled = true;
                runtime.firstCbPending = true;
            }
            catch (...)
            {
                // The throw may come from the policy after preparedForRealtime was set, so all
                // three values are put back. The switch still goes on to its next step.
                runtime.preparedForRealtime = false;
                runtime.settleUntilMs = 0;
                runtime.pluginProcessingEnabled = false;
                log ("srcPluginButton: preparePluginForRealtime failed after hardware switch");
            }
        }
        if (runtime.layer2Instance != nullptr)
        {
            try
            {
                prepareLayerForDevice (*runtime.layer2Instance, device);
            }
            catch (...)
            {
                // A layer 2 failure is only logged and leaves layer 1's flags as they are.
                log ("srcPluginButton: preparePluginForRealtime layer2 failed after hardware switch");
            }
        }
    }
    postStep (&SoundSourceSwitch::completePluginSourceSwitchDeferredInterface);
}

void SoundSourceSwitch::completePluginSourceSwitchDeferredInterface()
{
    if (saveHostFlags)
        saveHostFlags();
    if (showPluginSourceControls)
        showPluginSourceControls();
    // Released last, so neither source can be chosen while the hooks above still run.
    sourceSwitchInProgress = false;
}

// ---- the hardware source -----------------------------------------------------------

void SoundSourceSwitch::switchToHardwareSource()
{
    if (runtime.sourceIsHardwareMode.load() || sourceSwitchInProgress.exchange (true))
        return;
    if (closePluginSearch)
        closePluginSearch();
    if (showStatus)
        showStatus ("Switching to hardware...");
    ++sourceSwitchGeneration;
    runtime.sourceIsHardwareMode = true;
    if (sourceChanged)
        sourceChanged (true);
    runtime.audioThreadId = nullptr;
    runtime.callbackInFlight = false;

    detachHardwareCallback();
    detachPreviewCallback();
    // Done after both removals, when neither manager can be inside the runtime's callback.
    runtime.resetMonitorRing();

    // Unlike the plug-in switch, this one saves the flags and shows its controls before the device
    // work, which may have to wait for the microphone answer.
    if (saveHostFlags)
        saveHostFlags();
    if (showHardwareSourceControls)
        showHardwareSourceControls();
    postStep (&SoundSourceSwitch::completeHardwareSourceSwitchDeferredIo);
}

void SoundSourceSwitch::completeHardwareSourceSwitchDeferredIo()
{
    // Any settled status goes on, a refusal included; only an undecided one asks the user.
    if (permission.status() != platform::MicrophonePermissionStatus::undetermined)
    {
        finishHardwareSourceSwitchDeferredIoBody();
        return;
    }
    if (showStatus)
        showStatus (microphoneQuestionText);
    const int generation = sourceSwitchGeneration.load();
    std::weak_ptr<SoundSourceSwitch*> weak = self;
    // Copied because the answer may come on another thread or after this object is gone, when the
    // member could not be used.
    auto poster = post;
    permission.request ([weak, generation, poster]
    {
        // Any thread: the answer continues on the message thread, and only
        // for the switch that asked.
        poster ([weak, generation]
        {
            auto alive = weak.lock();
            if (alive == nullptr)
                return;
            auto& owner = **alive;
            if (owner.sourceSwitchGeneration.load() == generation && owner.runtime.sourceIsHardwareMode.load())
                owner.finishHardwareSourceSwitchDeferredIoBody();
        });
    });
}

void SoundSourceSwitch::finishHardwareSourceSwitchDeferredIoBody()
{
    if (hardwareSwitchBody)
    {
        // The flag is not released on this path, so the hook's work has to clear
        // sourceSwitchInProgress before another switch is accepted.
        hardwareSwitchBody();
        return;
    }
    // Stand-in until the hardware capture's device work exists.
    std::weak_ptr<SoundSourceSwitch*> weak = self;
    post ([weak]
    {
        if (auto alive = weak.lock())
            (**alive).sourceSwitchInProgress = false;
    });
}

// ---- workflow ----------------------------------------------------------------------

void SoundSourceSwitch::selectEasyWorkflow()
{
    // Stored before the hook runs, so a hook that reads the runtime sees the new workflow. The
    // source and its switch flag are not involved.
    runtime.easyWorkflowMode = true;
    if (workflowChanged)
        workflowChanged (true);
}

void SoundSourceSwitch::selectExpertWorkflow()
{
    runtime.easyWorkflowMode = false;
    if (workflowChanged)
        workflowChanged (false);
}
