/*
 * Carries a capture run from the button click to the delivery of its samples. A click freezes the
 * settings into job arguments, checks them, silences and detaches the preview audio and starts the
 * worker, whose callbacks then drive the status line, the keyboard marker and the completion. The
 * autosampleRunning flag ties these together: it rises before the worker starts and falls on Stop
 * or completion, and progress arriving while it is down is dropped. What the preparation took
 * apart is noted in callbackDetachedForJob, deviceClosedForEditorTeardown and
 * reopenEditorAfterJob, which the completion path reads to put things back.
 */
#include "autosampler/panel/CaptureControl.h"

#include "autosampler/panel/LegacyCleanup.h"
#include "autosampler/panel/AutosamplerKeyboardComponent.h"
#include "autosampler/panel/AutosamplerPanel.h"
#include "autosampler/panel/AutosamplerSettingsTable.h"
#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/panel/CaptureOptionControls.h"
#include "autosampler/plan/CaptureSummary.h"
#include "autosampler/runtime/NotePreviews.h"
#include "autosampler/panel/PluginEditorWindows.h"
#include "autosampler/pluginknowledge/PluginHostLog.h"
#include "autosampler/runtime/RuntimeHostClient.h"
#include "autosampler/runtime/SoundSourceSwitch.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"

namespace
{
// A click is accepted again once the clock reaches the limit: after a Stop at 1000 ms, a click at
// 1249 is ignored and one at 1250 counts.
constexpr juce::int64 cancelBlockMs = 250, startBlockMs = 700;
} // namespace

// Works in two passes: the settings table copies its single values first, then the plan's derived
// values are written over the result. A field set in both places therefore ends up with the plan's
// value.
CaptureJobArguments makeCaptureJobArguments (const CapturePlanSettings& s, const CaptureStartControls& c)
{
    CaptureJobArguments a;
    // Table entries without a run function have no part in a capture job and are skipped.
    for (const auto& setting : autosamplerSettings())
        if (setting.run)
            setting.run (s, c, a);

    // What the plan builds from several settings.
    const auto plan = buildCapturePlan (s);
    const bool split = isKeyboardSplitInForce (s);
    const bool linked = isRoundRobinLinkedToVelocity (s);
    a.rangeStartNote = plan.low;
    a.rangeEndNote = plan.high;
    a.noteStep = plan.step;
    a.velocities = plan.velocities;
    a.roundRobinTouches = plan.roundRobinTouches;
    a.roundRobinCcSteps = plan.roundRobinCcSteps;
    // Round robin is a dimension of its own only with more than one pass and when velocity does
    // not already carry it. With 3 passes: unlinked gives true, linked with one velocity gives
    // true, linked with 2 velocities gives false.
    a.roundRobinActive = plan.passCount > 1 && (! linked || a.velocities.size() < 2);
    a.roundRobinLinkedToVelocity = linked;
    a.splitActive = split;
    // The boundary note is included exactly when the split is in force, so both fields share one
    // value.
    a.includeSplitBoundaryNote = split;
    a.notes = plan.notes;
    return a;
}

CaptureControl::CaptureControl (AutosamplerPanel& p, AutosamplerRuntime& r, RuntimeHostClient& h, PluginHostLog& l,
                                SoundSourceSwitch& s, NotePreviews& n, PluginEditorWindows& e, CaptureOptionControls& o,
                                AutosamplerKeyboardComponent& k)
    : panel (p), runtime (r), host (h), log (l), sourceSwitch (s), notePreviews (n), editorWindows (e), options (o), keyboard (k)
{
    nowMs = [] { return AutosamplerRuntime::monotonicMs(); };
    autosampleThread.onProgress = [this] (const CaptureProgress& progress) { onProgress (progress); };
    autosampleThread.onNoteReleased = [this] (int note) { onNoteReleased (note); };
    autosampleThread.onCompletion = [this] (CaptureCompletion completion) { onCompletion (std::move (completion)); };
    // Status texts of a stopped run are dropped here, or they would overwrite what the panel shows
    // after Stop.
    autosampleThread.onStatus = [this] (const juce::String& text)
    {
        if (autosampleRunning.load())
            showStatus (text);
    };
    // Each tick has three outcomes: the line now says something else, so the watch ends; the host
    // is free, so the plain cancelled text replaces the long one and the watch ends; or the host
    // is still busy and the timer runs on.
    finishingNoteWatch.tick = [this]
    {
        if (! options.statusLabel.getText().startsWith (cancelledWhileHostFinishesText))
            finishingNoteWatch.stopTimer();
        else if (! host.isBusyWithAbandonedRender())
        {
            finishingNoteWatch.stopTimer();
            showStatus (CaptureCompletion::cancelledText);
        }
    };
}

CaptureControl::~CaptureControl()
{
    // Runs even when the owner has already called cancelAndJoin, so that method has to stay
    // callable twice.
    cancelAndJoin();
}

void CaptureControl::cancelAndJoin()
{
    autosampleThread.cancelAndJoinLeaving();
    autosampleRunning = false;
}

// Runs an optional sink; calling an empty std::function directly would throw.
void CaptureControl::call (const std::function<void()>& sink) const
{
    if (sink)
        sink();
}

void CaptureControl::showStatus (const juce::String& text)
{
    options.statusLabel.setText (text, juce::dontSendNotification);
}

// Compares first, so setting the text that is already shown causes no repaint.
void CaptureControl::setButtonText (const juce::String& text)
{
    auto& button = options.startAutosamplingButton;
    if (button.getButtonText() != text)
    {
        button.setButtonText (text);
        button.repaint();
    }
}

void CaptureControl::clearCaptureMarker()
{
    // A note of -1 means no marker. The keyboard is repainted only if there was a marker or style
    // to clear.
    if (keyboard.activeCaptureNote >= 0 || keyboard.captureNoteAltStyle)
    {
        keyboard.activeCaptureNote = -1;
        keyboard.captureNoteAltStyle = false;
        keyboard.repaint();
    }
}

// ---- the click ---------------------------------------------------------------------

void CaptureControl::startAutosampling()
{
    // The order of the tests matters: the debounce comes first, so a double click cannot start a
    // run and stop it at once, and the running test comes before the measurement test, so a run
    // can be stopped in any case.
    const auto now = nowMs();
    if (now < startClickBlockedUntilMs.load())
        return;
    if (autosampleRunning.load())
    {
        stop (now);
        return;
    }
    if (measurementRunning && measurementRunning())
    {
        // The click is swallowed without a status text, and the block keeps rapid repeats from
        // getting through just as the measurement ends.
        startClickBlockedUntilMs = now + startBlockMs;
        return;
    }

    // Unset readers fall back to default settings, so the start still goes through checkStart.
    const auto settings = readSettings ? readSettings() : CapturePlanSettings();
    auto arguments = makeCaptureJobArguments (settings, readStartControls ? readStartControls() : CaptureStartControls());
    if (const auto refusal = checkStart (settings, arguments); refusal.isNotEmpty())
        showStatus (refusal);
    else
        prepareAndStart (settings, std::move (arguments));
    // The clock is read afresh because the preparation can take long, for example while joining an
    // old worker. With a click at 1000 ms and 900 ms of work the block lasts until 2600; counted
    // from the click it would end at 1700, already past. A refused start is blocked in the same
    // way.
    startClickBlockedUntilMs = nowMs() + startBlockMs;
}

void CaptureControl::stop (juce::int64 now)
{
    // The worker is not waited for: it stops at its next check and ends
    // through its completion.
    autosampleThread.requestCancel();
    // Clearing the flag here, before the worker has ended, is what silences its remaining
    // progress, note and status messages. From now on isRunning is false while isRunActive may
    // still be true.
    autosampleRunning = false;
    startClickBlockedUntilMs = now + cancelBlockMs;
    setButtonText (startText);
    clearCaptureMarker();
}

// Returns the first refusal found, or an empty string when the run may start. It changes nothing
// in the runtime, so a refused start leaves the preview audio as it was.
juce::String CaptureControl::checkStart (const CapturePlanSettings& settings, const CaptureJobArguments& arguments)
{
    if (settings.sourceIsHardwareMode)
    {
        if (const auto refusal = checkHardwareSource ? checkHardwareSource() : juce::String (hardwareNotAvailableText);
            refusal.isNotEmpty())
            return refusal;
    }
    else
    {
        // Easy workflow mode ignores the second layer, even if its switch is still on in the
        // runtime.
        const bool secondLayerOn = ! settings.easyWorkflowMode && runtime.pluginInstrumentLayerEnabled.load();
        bool layer1 = false, layer2 = false, clap = false;
        {
            // The instances are examined under the audio lock and reduced to three flags, so the
            // lock is already released when the texts are built and the host is asked.
            const juce::ScopedLock scoped (runtime.pluginAudioLock);
            layer1 = runtime.layer1Instance != nullptr;
            layer2 = runtime.layer2Instance != nullptr;
            // The cast of a null pointer gives null, so clap is false when no plug-in is loaded.
            clap = dynamic_cast<BrindlexPhClapAudioPluginInstance*> (runtime.layer1Instance.get()) != nullptr;
        }
        if (! layer1)
            return "Load an instrument plugin first.";
        if (secondLayerOn && ! layer2)
        {
            const juce::String text ("Cannot start: Second Layer is on, but no Layer 2 instrument is loaded. Load a plugin "
                                     "in Layer 2, or turn Second Layer off.");
            // This refusal appears in two places: here in the scan status, and through the
            // returned text in the status line.
            if (showScanStatus)
                showScanStatus (text);
            return text;
        }
        if (secondLayerOn && (clap || host.getRuntimeHostPluginKey().isNotEmpty() || runtime.isolatedRequested.load()))
            return "Second layer: in-process VST3/AU only (not CLAP, isolated host, or AVAudioEngine).";
    }
    if (settings.customNoteSelectionActive && settings.customSelectedMidiNotes.isEmpty())
        return "Custom Notes: select at least one note (Shift+click on the keyboard).";
    // A plan whose samples cannot fit is refused before anything is touched
    // (the job would refuse it too, after the preview audio was detached).
    return CaptureJob::checkMemory (arguments, runtime.preparedSampleRate, serviceDefaults.memoryLimitBytes);
}

void CaptureControl::prepareAndStart (const CapturePlanSettings& settings, CaptureJobArguments arguments)
{
    log.resetPluginLiveTrace();
    log.appendPluginHostLiveTrace ("startOfflineAutosampling: trace reset (worker will start)");

    // A stopped worker still finishing is waited for before anything changes
    // under it; its late messages then belong to an old run and do nothing.
    autosampleThread.requestCancel();
    // Blocks the message thread until the old worker has ended. Only then may the flag rise again,
    // or the old run's messages would pass as the new run's.
    autosampleThread.join();
    autosampleRunning = true;

    // The flag is already up here, so a listener that asks isRunning gets true.
    if (panel.onAutosamplingStarted)
        panel.onAutosamplingStarted();
    options.captureProgress = 0.0;
    panel.repaint();
    setButtonText (stopText);
    call (updateCalibrationAndNoiseFloorButtons);
    showStatus ("Preparing offline multisampling...");

    {
        // The audio lock is taken first and the MIDI queue lock inside it, as in resetInstruments.
        // Taking them in the opposite order anywhere could deadlock.
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        {
            const juce::ScopedLock queue (runtime.midiQueueMutex);
            runtime.pendingPreviewMidi.clear();
        }
        // Set under the audio lock, together with the emptied queue, so code holding that lock
        // sees these changes as one step.
        runtime.carryOverClearRequested = true;
        runtime.audioThreadId = nullptr;
        runtime.callbackInFlight = false;
        runtime.firstCbPending = true;
    }

    // With the hardware source the preview callback, the instruments and the editor windows are
    // left alone.
    if (! settings.sourceIsHardwareMode)
    {
        if (sourceSwitch.previewCallbackAttached)
        {
            sourceSwitch.detachPreviewCallback();
            // Set only if this run did the detaching; restorePreviewAudioAfterJob attaches nothing
            // without it.
            callbackDetachedForJob = true;
        }
        flushPluginStateAfterCalibrationSilence();
        if (editorWindows.pluginEditorWindow != nullptr || editorWindows.clapEditorWindow != nullptr)
        {
            const auto description = editorWindows.findLoadedPluginDescription ? editorWindows.findLoadedPluginDescription()
                                                                                : juce::PluginDescription();
            const auto policy = editorWindows.makePolicy ? editorWindows.makePolicy (description) : PluginLoadPolicy();
            // Where the policy asks for it, the device is closed before the editor window is
            // deleted. The flags set here make the restore step restart the device before it
            // attaches the callback again.
            if (policy.pauseDeviceOnUiClose && editorWindows.previewDeviceManager != nullptr)
            {
                log.appendPluginHostDiagnostics ("startAutosampling: pausing device for safe AU editor teardown");
                editorWindows.previewDeviceManager->closeAudioDevice();
                deviceClosedForEditorTeardown = true;
                sourceSwitch.previewDeviceRestartPending = true;
            }
            editorWindows.deletePluginEditorWindow();
            reopenEditorAfterJob = true;
        }
    }

    // Reads the arguments before the next statement moves them into the worker.
    showStatus ("Preparing offline multisampling... (" + arguments.loopAlgorithm.toUpperCase() + ")");
    autosampleThread.start (std::move (arguments), makeServices());
}

// Builds the services in layers: a copy of serviceDefaults, then the runtime's present values, and
// readControlServices last, so that sink can override anything set before it.
CaptureJobServices CaptureControl::makeServices()
{
    auto services = serviceDefaults;
    if (! services.oneTimeCleanup)
        services.oneTimeCleanup = [] { runLegacyDesktopCleanupOnce(); };
    services.runtime = &runtime;
    services.hostClient = &host;
    services.log = &log;
    // The same rate that checkStart used for its memory check.
    services.sampleRate = runtime.preparedSampleRate;
    services.blockSize = runtime.preparedBlockSize;
    services.isolatedRequested = runtime.isolatedRequested.load();
    if (readControlServices)
        readControlServices (services);
    return services;
}

// ---- the run's messages ----------------------------------------------------------------

void CaptureControl::onProgress (const CaptureProgress& progress)
{
    // A stopped run's last passes no longer show: Stop already cleared the marker.
    if (! autosampleRunning.load())
        return;
    showStatus (progress.statusText());
    options.captureProgress = progress.fraction();
    // Keeps the marker on a valid MIDI key: a note of 130 would be shown as 127.
    const int note = juce::jlimit (0, 127, progress.note);
    // The keyboard is repainted only when the note or its style changes; the panel, which shows
    // the moving progress, is repainted each time.
    if (keyboard.activeCaptureNote != note || keyboard.captureNoteAltStyle)
    {
        keyboard.activeCaptureNote = note;
        keyboard.captureNoteAltStyle = false;
        keyboard.repaint();
    }
    panel.repaint();
}

void CaptureControl::onNoteReleased (int note)
{
    if (! autosampleRunning.load())
        return;
    // The released note keeps its marker but switches to the alternative style, until the next
    // progress message or a clearing changes it.
    const int m = juce::jlimit (0, 127, note);
    if (keyboard.activeCaptureNote != m || ! keyboard.captureNoteAltStyle)
    {
        keyboard.activeCaptureNote = m;
        keyboard.captureNoteAltStyle = true;
        keyboard.repaint();
    }
}

void CaptureControl::onCompletion (CaptureCompletion completion)
{
    // The marker, flag and button are reset before the outcome is looked at, so each outcome
    // leaves the button ready for a new start. After a Stop this merely repeats what stop has
    // done.
    clearCaptureMarker();
    autosampleRunning.exchange (false);
    setButtonText (startText);
    call (updateCalibrationAndNoiseFloorButtons);
    auto text = completion.statusText();
    // A cancelled run may leave the isolated host rendering its last note. The longer text is then
    // shown, and the watch checks every 100 ms whether the host is free.
    if (completion.outcome == CaptureOutcome::cancelled && host.isBusyWithAbandonedRender())
    {
        text = cancelledWhileHostFinishesText;
        finishingNoteWatch.startTimer (100);
    }
    showStatus (text);
    // Only an aborted run leaves a failure text behind; any other outcome clears the one from an
    // earlier run.
    runFailureText = completion.outcome == CaptureOutcome::aborted ? text : juce::String();

    switch (completion.outcome)
    {
        case CaptureOutcome::cancelled:
            restorePreviewAudioAfterJob();
            break;
        case CaptureOutcome::aborted:
            // What was finished before the failure is kept.
            if (! completion.results.empty() && panel.onAutosamplingComplete)
                handOver (completion);
            else
                restorePreviewAudioAfterJob();
            break;
        case CaptureOutcome::completed:
            options.captureProgress = 1.0;
            // A run can complete without a single sample; there is nothing to hand over then, so
            // the preview audio is put back here.
            if (completion.results.empty())
            {
                restorePreviewAudioAfterJob();
                break;
            }
            panel.repaint();
            if (panel.onAutosamplingComplete)
                handOver (completion);
            else
                restorePreviewAudioAfterJob();
            // The window comes back only if this run closed it, a plug-in is still loaded and the
            // source has not been switched to hardware meanwhile.
            if (reopenEditorAfterJob && runtime.layer1Instance != nullptr && ! runtime.sourceIsHardwareMode.load())
                editorWindows.showPluginWindow();
            reopenEditorAfterJob = false;
            break;
    }
    call (refreshPluginControls);
}

juce::String CaptureControl::shownRunFailure() const
{
    // A prefix test, so the failure still counts as shown when another sentence has been added
    // behind it, and no longer once a different text has replaced it.
    return runFailureText.isNotEmpty() && options.statusLabel.getText().startsWith (runFailureText) ? runFailureText
                                                                                                     : juce::String();
}

// Only builds the text; the caller shows it. With the failure "A." on the line, "B." gives "A.
// B.", and a later "C." gives "A. C.", because only the failure is kept and additions do not pile
// up.
juce::String CaptureControl::followingShownRunFailure (const juce::String& text) const
{
    const auto failure = shownRunFailure();
    return failure.isEmpty() ? text : failure + " " + text;
}

// Needs panel.onAutosamplingComplete to be set, which both callers test first. The results are
// moved out, so the completion holds no usable samples afterwards.
void CaptureControl::handOver (CaptureCompletion& completion)
{
    // The loop flag is read before the results are moved away.
    const bool loop = completion.loopFlag();
    // What the run says beyond its samples (a refused note, silent notes)
    // goes with them, or the editor's loop analysis would hide it.
    if (panel.onAutosamplingRunReport)
        panel.onAutosamplingRunReport (completion.reportAfterHandOver());
    // The editor restores the preview audio when it opens the panel again.
    panel.onAutosamplingComplete (std::move (completion.results), loop, completion.algorithm);
    // Gives up this run's claim on the preview audio, so a later restorePreviewAudioAfterJob does
    // not attach the callback.
    callbackDetachedForJob = false;
}

// Attaches the callback only if this run detached it, the source is still a plug-in and nobody has
// attached it since.
void CaptureControl::restorePreviewAudioAfterJob()
{
    if (callbackDetachedForJob && ! runtime.sourceIsHardwareMode.load() && ! sourceSwitch.previewCallbackAttached)
    {
        if (deviceClosedForEditorTeardown)
        {
            // The device is restarted before the callback is attached, reversing the order of the
            // preparation.
            if (editorWindows.previewDeviceManager != nullptr)
                editorWindows.previewDeviceManager->restartLastAudioDevice();
            deviceClosedForEditorTeardown = false;
            sourceSwitch.previewDeviceRestartPending = false;
            log.appendPluginHostDiagnostics ("startAutosampling: device restarted after offline render");
        }
        sourceSwitch.attachPreviewCallback();
    }
    // Falls even when nothing was attached, so a second call does nothing.
    callbackDetachedForJob = false;
}

// ---- silencing ----------------------------------------------------------------------

void CaptureControl::releaseKeyboardNote()
{
    if (keyboard.pressedNote >= 0)
    {
        // onNoteUp runs while pressedNote still holds the key; only then is it set to -1, meaning
        // no key is held.
        const int note = keyboard.pressedNote;
        if (keyboard.onNoteUp)
            keyboard.onNoteUp (note);
        keyboard.pressedNote = -1;
        keyboard.repaint();
    }
    clearCaptureMarker();
}

// Drops waiting MIDI and resets the loaded instruments while the audio lock is held throughout.
// Only the import path also zeroes the held preview notes.
void CaptureControl::resetInstruments (bool zeroHeldPreviewNotes)
{
    const juce::ScopedLock scoped (runtime.pluginAudioLock);
    {
        const juce::ScopedLock queue (runtime.midiQueueMutex);
        runtime.pendingPreviewMidi.clear();
    }
    runtime.carryOverClearRequested = true;
    runtime.firstCbPending = true;
    if (zeroHeldPreviewNotes)
        runtime.heldPreviewNotes = 0;
    // An exception from a plug-in's reset is logged and goes no further, so the caller's
    // preparation or import carries on.
    try
    {
        // An instrument the isolated host runs was never prepared here.
        if (runtime.layer1Instance != nullptr && ! runtime.isolatedRequested.load())
            runtime.layer1Instance->reset();
        if (runtime.layer2Instance != nullptr)
            runtime.layer2Instance->reset();
    }
    catch (...)
    {
        log.appendPluginHostDiagnostics ("flushPluginStateAfterCalibrationSilence: reset threw");
    }
}

void CaptureControl::flushPluginStateAfterCalibrationSilence()
{
    releaseKeyboardNote();
    // The isolated host is told separately, because resetInstruments skips the first layer's
    // instance when isolation is requested.
    host.appendRuntimeHostCommand ("allNotesOff", -1, -1);
    resetInstruments (false);
}

void CaptureControl::silenceForAutosampleImport()
{
    releaseKeyboardNote();
    host.appendRuntimeHostCommand ("allNotesOff", -1, -1);
    // Hardware keeps sounding whatever is reset in this process, so it needs its own
    // all-notes-off. No output open means nothing is sent.
    if (runtime.sourceIsHardwareMode.load())
        if (const auto output = notePreviews.sharedHardwareMidiOut())
            sendHardwareAllNotesOff (*output, notePreviews.midiChannelItemId);
    resetInstruments (true);
    // Comes last, after the notes have been released and the instruments reset.
    sourceSwitch.detachPreviewCallback();
}
