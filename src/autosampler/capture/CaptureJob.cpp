/*
 * Carries out one capture from its arguments to the finished samples. run() wraps body() and hands
 * exactly one completion to the sink if one is set. body() derives the settings, checks memory,
 * saves the plug-in states, picks a hardware, isolated or in-process renderer and then walks
 * notes, velocities and round-robin passes. Each pass is rendered into one shared buffer, checked,
 * brought to its length and copied into a sample. The completion gathers samples, the silent count
 * and the first abort; the cancel flag is polled along the way.
 */
#include "autosampler/capture/CaptureJob.h"

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/capture/CaptureJobLog.h"
#include "autosampler/plan/CaptureNoteShaping.h"
#include "autosampler/capture/CaptureRunSettings.h"
#include "autosampler/capture/IsolatedNoteRender.h"
#include "autosampler/capture/MessageThreadCalls.h"
#include "autosampler/capture/OfflineNoteRender.h"
#include "autosampler/runtime/RuntimeHostClient.h"
#include "autosampler/plan/CapturePlan.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"
#include "platform/MemoryPrefault.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <new>

namespace
{
// Rounds to the nearest sample: 0.05 s at 44100 Hz gives 2205.
int samplesOf (double sr, double seconds)
{
    return (int)std::llround (sr * seconds);
}

const char* const noSignalText = "No signal captured: check the MIDI channel and the audio input.";
// A hardware note quieter than this throughout is taken for no signal.
constexpr float silentNotePeak = 1.0e-5f;

const char* const isolationRequiredText = "Offline render requires isolated host for this plugin, but helper is not running.";

juce::String boolText (bool value)
{
    return value ? "1" : "0";
}
} // namespace

juce::String CaptureProgress::statusText() const
{
    // The round-robin number appears only when round robin is active, as in "v100 rr2".
    return "Note " + juce::String (passIndex) + " of " + juce::String (passTotal) + " (" + midiNoteName (note, middleCIsC3)
           + ", v" + juce::String (velocity) + (roundRobinActive ? " rr" + juce::String (roundRobinNumber) : juce::String())
           + ")";
}

juce::String CaptureCompletion::statusText() const
{
    switch (outcome)
    {
        case CaptureOutcome::cancelled: return cancelledText;
        case CaptureOutcome::aborted:
            // An abort outside the rendering shows its message alone. One during rendering also
            // tells how many samples were kept, after a full stop that is added only where the
            // message lacks one.
            if (! renderFailed)
                return abortMessage;
            return abortMessage + (abortMessage.endsWithChar ('.') ? "" : ".") + " " + juce::String ((int)results.size())
                   + " sample(s) kept.";
        case CaptureOutcome::completed:
            break;
    }
    if (results.empty())
        return "No samples rendered.";
    // Silent notes are mentioned only when other samples were kept; a run with no samples at all
    // has already returned above.
    if (silentNotes > 0)
        return silentNotesText() + " Starting loop analysis...";
    return "Autosampling complete. Starting loop analysis...";
}

juce::String CaptureCompletion::silentNotesText() const
{
    return "Autosampling complete (" + juce::String (silentNotes)
           + " silent note(s) left out: check the MIDI channel and the audio input).";
}

juce::String CaptureCompletion::reportAfterHandOver() const
{
    // Only an abort or left-out silent notes are worth repeating after the hand-over; a cancelled
    // run and a run without losses give an empty text.
    if (outcome == CaptureOutcome::aborted)
        return statusText();
    if (outcome == CaptureOutcome::completed && silentNotes > 0)
        return silentNotesText();
    return {};
}

// One looping sample is enough, as a split capture can mix looped and one-shot notes. Without
// results the answer is false.
bool CaptureCompletion::loopFlag() const
{
    for (const auto& sample : results)
        if (! sample.oneShot)
            return true;
    return false;
}

// Stands in for the leaving flag when the caller passes none. It is static because the job keeps a
// reference to it, and constant, so such a job never sees its owner leave.
const std::atomic<bool> CaptureJob::staying { false };

CaptureJob::CaptureJob (CaptureJobArguments a, CaptureJobServices s, CaptureJobSinks k, const std::atomic<bool>& c)
    : CaptureJob (std::move (a), std::move (s), std::move (k), c, staying)
{
}

// Both flags are held by reference, since atomics cannot be copied; the caller's flags must
// outlive the job.
CaptureJob::CaptureJob (CaptureJobArguments a, CaptureJobServices s, CaptureJobSinks k, const std::atomic<bool>& c,
                        const std::atomic<bool>& l)
    : args (std::move (a)), services (std::move (s)), sinks (std::move (k)), cancel (c), leaving (l)
{
}

// An explicit note list wins over the range. Otherwise the range is stepped by at least 1, and the
// split boundary note is requested only with an active split. body() and the memory estimate both
// use this, so they count the same notes.
std::vector<int> CaptureJob::captureNotes (const CaptureJobArguments& a)
{
    const auto list = a.notes.isEmpty() ? makeSteppedNoteList (a.rangeStartNote, a.rangeEndNote, std::max (1, a.noteStep),
                                                               a.splitActive && a.includeSplitBoundaryNote, a.splitNote)
                                        : a.notes;
    return std::vector<int> (list.begin(), list.end());
}

// Adds up the audio of all samples the run may keep, by the same rules for passes and lengths as
// body(). At 48000 Hz, a stereo note with 2 s sustain and the long tail has 96000 + 192000
// samples, which is 2304000 bytes. The shared pass buffer is not part of the sum.
juce::int64 CaptureJob::estimateResultBytes (const CaptureJobArguments& a, double sr)
{
    const auto notes = captureNotes (a);
    const auto velocities = std::max<size_t> (1, a.velocities.size());
    // An empty velocity or pass list still means one take, just as body() fills in a single entry.
    const size_t passes = std::max<size_t> (1, a.sourceIsHardware ? a.roundRobinCcSteps.size() : a.roundRobinTouches.size());
    // With linking, each velocity has its own pass, so passes do not multiply the count: 4
    // velocities with 4 passes make 4 takes per note, not 16.
    const bool linked = a.roundRobinLinkedToVelocity && a.velocities.size() >= 2 && passes >= 2;
    const auto effective = (juce::int64)(linked ? 1 : passes);
    juce::int64 total = 0;
    for (const int note : notes)
    {
        const bool upper = a.splitActive && note >= a.splitNote;
        const double sustain = a.splitActive ? (upper ? a.splitSustainSecondsL2 : a.splitSustainSecondsL1) : a.sustainSeconds;
        const double fade = a.splitActive ? (upper ? a.splitFadeSecondsL2 : a.splitFadeSecondsL1) : a.shortTailFadeSeconds;
        const bool mono = a.splitActive ? (upper ? a.splitMonoL2 : a.splitMonoL1) : a.monoCapture;
        const int channels = a.sourceIsHardware ? 2 : 2 - (mono ? 1 : 0);
        const juce::int64 s = std::max (1, samplesOf (sr, sustain));
        // The short tail is exactly the fade. The long one is 4 s, the smaller of the two limits
        // at any usual rate.
        const juce::int64 budget = a.shortTailMode ? std::max (1, samplesOf (sr, fade))
                                                   : std::min (samplesOf (sr, 4.0), std::max (1, samplesOf (sr, 18.0)));
        // The lengths are 64-bit from the start, so the product cannot overflow an int in a large
        // capture.
        total += (s + budget) * channels * (juce::int64)sizeof (float) * (juce::int64)velocities * effective;
    }
    return total;
}

juce::String CaptureJob::describeBytes (juce::int64 bytes)
{
    // Decimal units: 1500000000 bytes read "1.5 GB" and 2304000 read "2 MB". Anything smaller than
    // a megabyte is still shown as 1 MB, never as 0.
    const double gb = (double)bytes / 1.0e9;
    if (gb >= 1.0)
        return juce::String (gb, 1) + " GB";
    return juce::String (std::max<juce::int64> (1, (juce::int64)std::llround ((double)bytes / 1.0e6))) + " MB";
}

// Returns an empty string when the capture fits and the refusal text when it does not.
juce::String CaptureJob::checkMemory (const CaptureJobArguments& a, double sr, juce::int64 limitBytes)
{
    // Without a given limit, half of the machine's memory may be used. The cast comes first so
    // that the multiplication is done in 64 bits.
    if (limitBytes <= 0)
        limitBytes = (juce::int64)juce::SystemStats::getMemorySizeInMegabytes() * 1024 * 1024 / 2;
    const auto needed = estimateResultBytes (a, sr);
    // Needing exactly the limit is still allowed.
    if (needed <= limitBytes)
        return {};
    return "Not enough memory for this capture: it needs about " + describeBytes (needed) + " (at most "
           + describeBytes (limitBytes) + " can be used). Capture fewer notes, velocities or round robins, or shorter notes.";
}

// Joins base, velocity, note and round robin in that order. With base "Pad", separator "_",
// velocity 7, note 60 as a number and round robin 2 the name is "Pad_v007_60_rr02". The zero
// padding makes names sort in numeric order.
juce::String CaptureJob::sampleName (const CaptureJobArguments& a, int note, int velocity, int roundRobinNumber)
{
    auto name = a.namingBase;
    if (a.velocityLayersEnabled)
        name << a.namingSeparator << "v" << juce::String (velocity).paddedLeft ('0', 3);
    name << a.namingSeparator << (a.noteSuffixIsMidiNumber ? juce::String (note) : midiNoteName (note, a.middleCIsC3));
    // Number 0 means that the run has no round robin, so the part is left out.
    if (roundRobinNumber > 0)
        name << a.namingSeparator << "rr" << juce::String (roundRobinNumber).paddedLeft ('0', 2);
    return name;
}

// No exception from body() gets past this method, and the completion is delivered after each kind
// of end. Samples gathered before an exception stay in it.
void CaptureJob::run()
{
    CaptureCompletion completion;
    completion.algorithm = args.loopAlgorithm;
    try
    {
        body (completion);
    }
    catch (const std::bad_alloc&)
    {
        completion.outcome = CaptureOutcome::aborted;
        completion.abortMessage = "Not enough memory to go on capturing.";
        // Marks the abort as one during rendering, so the status text also names the samples that
        // were kept.
        completion.renderFailed = true;
    }
    catch (...)
    {
        completion.outcome = CaptureOutcome::aborted;
        completion.abortMessage = "Autosampling stopped by an unexpected error.";
        completion.renderFailed = true;
    }
    // Read only after body() has ended, so a Stop overrides a completed or aborted outcome and
    // discards the samples, even if it came during the last note.
    if (cancel.load())
    {
        completion.outcome = CaptureOutcome::cancelled;
        completion.results.clear();
    }
    if (sinks.completion)
        sinks.completion (std::move (completion));
}

void CaptureJob::body (CaptureCompletion& completion)
{
    // The first abort wins: a later call changes neither message nor flag, so the status names the
    // failure that began the trouble. The second argument decides whether the status also counts
    // the kept samples.
    const auto abortWith = [&] (const juce::String& message, bool duringRender)
    {
        if (completion.outcome == CaptureOutcome::aborted)
            return;
        completion.outcome = CaptureOutcome::aborted;
        completion.abortMessage = message;
        completion.renderFailed = duringRender;
    };

    if (services.oneTimeCleanup)
        services.oneTimeCleanup();

    CaptureJobLog log (services.log);
    log.writeRunHeader();

    auto* runtime = services.runtime;
    juce::PluginDescription layer1;
    if (runtime != nullptr)
    {
        // The lock is held only while the description is copied. Without a runtime or instrument
        // the settings are derived from an empty description.
        const juce::ScopedLock scoped (runtime->pluginAudioLock);
        if (runtime->layer1Instance != nullptr)
            layer1 = runtime->layer1Instance->getPluginDescription();
    }
    auto settings = deriveCaptureRunSettings (args, layer1, services.sampleRate, services.blockSize, services.midiChannel,
                                              services.legacy095Only, services.calibrationGain);
    const double sr = settings.sr;

    const auto notes = captureNotes (args);
    auto touches = args.roundRobinTouches;
    auto ccSteps = args.roundRobinCcSteps;
    // A single empty pass stands for a run without round robin, so the loops and the indexing
    // below need no special case.
    if (touches.empty())
        touches.emplace_back();
    if (ccSteps.empty())
        ccSteps.emplace_back();
    // Hardware is driven by controller steps and plug-ins by touches, so each counts its own list.
    const int passCount = (int)(args.sourceIsHardware ? ccSteps.size() : touches.size());
    // Linking needs at least two velocities and two passes, otherwise passes are counted as usual.
    // With 10 notes, 3 velocities and 3 passes it makes 30 takes instead of 90.
    const bool linked = args.roundRobinLinkedToVelocity && args.velocities.size() >= 2 && passCount >= 2;
    const int effectivePasses = linked ? 1 : passCount;
    const int velocityCount = std::max (1, (int)args.velocities.size());
    const int passTotal = velocityCount * (int)notes.size() * effectivePasses;

    // Checked before a state is saved, a renderer is made or a buffer is allocated, so a refusal
    // leaves the instruments as they were.
    if (const auto refusal = checkMemory (args, sr, services.memoryLimitBytes); refusal.isNotEmpty())
    {
        abortWith (refusal, false);
        return;
    }

    // Render path and layers.
    auto* client = services.hostClient;
    const bool hardware = args.sourceIsHardware;
    // True only if the host is already running. A run that asks for isolation without one goes to
    // the in-process branch and is turned away there.
    const bool isolated = ! hardware && client != nullptr && client->isRuntimeHostRunning();
    const bool layer2Loaded = runtime != nullptr && runtime->layer2Instance != nullptr;
    const bool clapLayer1 = runtime != nullptr
                            && dynamic_cast<BrindlexPhClapAudioPluginInstance*> (runtime->layer1Instance.get()) != nullptr;
    // Both layers sound together only in process, outside the easy workflow, with the layer
    // switched on, both instruments loaded and no CLAP instrument in layer 1.
    settings.dualLayer = ! hardware && ! isolated && runtime != nullptr && ! runtime->easyWorkflowMode.load()
                         && runtime->pluginInstrumentLayerEnabled.load() && runtime->layer1Instance != nullptr
                         && layer2Loaded && ! clapLayer1;
    settings.keyboardSplit = settings.dualLayer && runtime->dualLayerPlayMode.load() == 1;
    // The requested split counts only when the layers really play split. Otherwise the common
    // sustain, loop and fade values apply to every note.
    const bool effectiveSplit = args.splitActive && settings.keyboardSplit;

    // The instruments' calls on the message thread (a VST3 instance locks it
    // for its state, and a quit joins this thread from there): those that
    // serve the notes give up on a Stop, the restores after the run only
    // when the owner leaves.
    MessageThreadCalls ownCalls;
    // Uses the owner's way of reaching the message thread if there is one, else the local
    // ownCalls. That object is captured by reference, which holds because it is declared before
    // the renderers that keep these functions and so outlives them.
    const auto onMessageThread = [this, &ownCalls] (std::function<void()> work, const std::atomic<bool>& giveUp)
    {
        return services.onMessageThread ? services.onMessageThread (std::move (work), giveUp)
                                        : ownCalls.run (std::move (work), giveUp);
    };
    const std::function<bool (std::function<void()>)> messageThread = [this, onMessageThread] (std::function<void()> work)
    { return onMessageThread (std::move (work), cancel); };
    const std::function<bool (std::function<void()>)> messageThreadAfterStop =
        [this, onMessageThread] (std::function<void()> work) { return onMessageThread (std::move (work), leaving); };

    // Round-robin passes change parameters: the states go back at the end.
    // A save given up on a Stop changed nothing yet.
    std::optional<juce::MemoryBlock> savedState1, savedState2;
    // Needed only where several passes would leave an instrument with changed parameters; external
    // hardware has no state to fetch here.
    if (passCount >= 2 && runtime != nullptr && ! hardware)
    {
        bool saveFailed = false;
        messageThread ([&]
        {
            const juce::ScopedLock scoped (runtime->pluginAudioLock);
            try
            {
                // emplace() creates the block before the instrument fills it. If the instrument
                // throws, an empty block can remain, which is why the restore below checks the
                // size.
                if (runtime->layer1Instance != nullptr)
                    runtime->layer1Instance->getStateInformation (savedState1.emplace());
                if (runtime->layer2Instance != nullptr)
                    runtime->layer2Instance->getStateInformation (savedState2.emplace());
            }
            catch (...)
            {
                saveFailed = true;
            }
        });
        // A failed save is logged and the capture goes on.
        if (saveFailed)
            log.appendDiagnostics ("runOfflineAutosampleJob: saving the plug-in state failed");
    }

    log.appendDiagnostics (juce::String ("runOfflineAutosampleJob: render-path=")
                           + (hardware ? "hardware-capture" : isolated ? "isolated-offline" : "inprocess-offline"));

    const auto noteReleased = [this] (int note)
    {
        if (sinks.noteReleased)
            sinks.noteReleased (note);
    };
    // At most one of the three is created, and the loop below chooses the path by asking which one
    // is set.
    std::unique_ptr<OfflineNoteRender> inProcess;
    std::unique_ptr<IsolatedNoteRender> throughHost;
    std::unique_ptr<HardwareNotePass> fromHardware;
    // Runs at the very end however the run ends, the early end included.
    struct RealtimeRestore
    {
        // Declared after inProcess and therefore destroyed before it, so the pointer is still
        // valid in the destructor. Keep this order.
        OfflineNoteRender* render = nullptr;
        ~RealtimeRestore()
        {
            if (render != nullptr)
                render->restoreRealtime();
        }
    } realtimeRestore;

    if (hardware)
    {
        if (runtime != nullptr)
            fromHardware = std::make_unique<HardwareNotePass> (*runtime, settings, services.hardware, cancel, noteReleased);
        log.appendOfflineRenderLogLine ("offlineRender: jobStart path=hardware sr=" + juce::String (juce::roundToInt (sr))
                                        + " sustainSec=" + juce::String (args.sustainSeconds, 3) + " sustainSamples="
                                        + juce::String (settings.sustainSamples) + " offlineThrottle="
                                        + boolText (args.extendedGap) + " interNotePauseSec="
                                        + juce::String (settings.interNotePauseSeconds, 3));
    }
    else if (isolated)
    {
        IsolatedNoteRender::deleteLeftoverRenderFiles (client->getFolder());
        throughHost = std::make_unique<IsolatedNoteRender> (*client, runtime, settings, log, cancel, noteReleased);
        throughHost->renderTimeoutMs = services.isolatedRenderTimeoutMs;
        throughHost->pauseAfterNoteMs = services.isolatedPauseMs;
        throughHost->onMessageThread = messageThread;
        throughHost->onWaiting = [this] (const juce::String& text)
        {
            if (sinks.status)
                sinks.status (text);
        };
        const auto line = "offlineRender: jobStart path=isolated id=" + client->getRuntimeHostPluginKey() + " sr="
                          + juce::String (juce::roundToInt (sr)) + " sustainSec=" + juce::String (args.sustainSeconds, 3)
                          + " sustainSamples=" + juce::String (settings.sustainSamples) + " offlineThrottle="
                          + boolText (args.extendedGap) + " interNotePauseSec=" + juce::String (settings.interNotePauseSeconds, 3);
        log.appendOfflineRenderLogLine (line);
    }
    else
    {
        log.appendDiagnostics ("runOfflineAutosampleJob: offlineMidi ch=" + juce::String (settings.midiChannel)
                               + " uheListed=" + boolText (settings.uheListed) + " dexedListed="
                               + boolText (settings.dexedListed) + " legacy095Only=" + boolText (settings.legacy095Only)
                               + " noteEndVel0Policy=" + boolText (settings.noteEndVelocityZero)
                               + " fmt=" + layer1.pluginFormatName);
        // An instrument that must run isolated is never prepared here: that
        // is what could crash the program.
        if (services.isolatedRequested)
        {
            log.appendDiagnostics ("runOfflineAutosampleJob: isolated-host-required plugin without running host; aborting "
                                   "offline render to avoid crash");
            abortWith (isolationRequiredText, false);
            return;
        }
        if (runtime != nullptr)
        {
            inProcess = std::make_unique<OfflineNoteRender> (*runtime, settings, log, cancel, noteReleased, messageThread,
                                                             messageThreadAfterStop);
            // Set before prepare(), so that real-time mode is restored even if preparing throws.
            realtimeRestore.render = inProcess.get();
            inProcess->prepare();
        }
        if (inProcess == nullptr || ! inProcess->hasInstrument())
        {
            log.appendOfflineRenderLogLine ("offlineRender: jobStart path=inprocess (no plugin instance)");
            inProcess.reset();
            // Cleared together with the renderer it points to; otherwise the guard would call into
            // a deleted object.
            realtimeRestore.render = nullptr;
        }
        else
        {
            inProcess->reserve();
            log.appendOfflineRenderLogLine (
                "offlineRender: jobStart path=inprocess plugin=" + layer1.name + " format=" + layer1.pluginFormatName
                + " sr=" + juce::String (juce::roundToInt (sr)) + " blockSize=" + juce::String (settings.bs) + " sustainSec="
                + juce::String (args.sustainSeconds, 3) + " sustainSamples=" + juce::String (settings.sustainSamples)
                + " maxTailSamples=" + juce::String (settings.maxTailSamples) + " shortTailMode="
                + boolText (settings.shortTailMode) + " nrt=" + boolText (inProcess->nonRealtimeApplied)
                + " silenceTailShortcutOff=" + boolText (settings.slowPlayerMode) + " extraMinTailSamples="
                + juce::String (settings.pluginTailSamples) + " offlineThrottle=" + boolText (args.extendedGap)
                + " streamingPlayer=" + boolText (settings.slowPlayerMode) + " streamingAuto="
                + boolText (settings.streamingPlayerDetected) + " extendedGap=" + boolText (args.extendedGap)
                + " streamingMidi=" + boolText (settings.streamingMidi) + " interNotePauseSec="
                + juce::String (settings.interNotePauseSeconds, 3));
        }
    }
    if (settings.noteEndVelocityZero)
        settings.streamingMidi = true;

    // One pass buffer for the whole run, sized for its longest note.
    double longestSustain = args.sustainSeconds;
    if (args.splitActive)
        longestSustain = std::max (args.splitSustainSecondsL1, args.splitSustainSecondsL2);
    // Longest sustain, the largest tail, two blocks and 4 s of room. At 48000 Hz with 2 s sustain,
    // a tail of 192000 and blocks of 512 this is 96000 + 192000 + 1024 + 192000 = 481024 samples.
    const int capacity = std::max (1, samplesOf (sr, longestSustain)) + settings.maxTailSamples + 2 * settings.bs
                         + samplesOf (sr, 4.0);
    juce::AudioBuffer<float> passBuffer (std::max (1, settings.renderChannels), capacity);

    // Each pass adds at most one sample, so the vector never has to grow and move its samples
    // during the run.
    completion.results.reserve ((size_t)passTotal);
    int passCounter = 0;
    // A failed host ends the run after the current note; a failing
    // instrument (or memory) ends it at once.
    bool leaveAfterNote = false, stopNow = false;
    for (size_t noteIndex = 0; noteIndex < notes.size() && ! leaveAfterNote && ! stopNow; ++noteIndex)
    {
        const int note = notes[noteIndex];
        // The split note itself belongs to the upper side: with a split at 60, note 59 takes the
        // layer 1 values and note 60 those of layer 2.
        const bool upper = note >= settings.splitNote;
        const double sustain = effectiveSplit ? (upper ? args.splitSustainSecondsL2 : args.splitSustainSecondsL1) : args.sustainSeconds;
        const bool loop = effectiveSplit ? (upper ? args.splitLoopModeL2 : args.splitLoopModeL1) : args.loopMode;
        const double fade = effectiveSplit ? (upper ? args.splitFadeSecondsL2 : args.splitFadeSecondsL1) : args.shortTailFadeSeconds;
        // Hardware is recorded in stereo whatever the mono setting; a split takes each layer's own
        // count, and everything else follows the mono switch.
        const int channels = hardware ? 2
                             : effectiveSplit ? (upper ? settings.layer2Channels : settings.layer1Channels)
                                              : 2 - (args.monoCapture ? 1 : 0);
        CapturePass pass;
        pass.note = note;
        pass.sustainSamples = std::max (1, samplesOf (sr, sustain));
        pass.fadeSamples = std::max (1, samplesOf (sr, fade));
        // The tail must last at least as long as the fade that is to be laid over it.
        pass.minTailSamples = std::max (settings.minTailFloorSamples, pass.fadeSamples);
        // Limited to the buffer's channels, because the view made below uses that many of its
        // channel pointers.
        pass.channels = std::min (channels, passBuffer.getNumChannels());
        pass.nextNoteExists = noteIndex + 1 < notes.size();
        // -1 marks the last note and goes with nextNoteExists being false.
        pass.nextNote = pass.nextNoteExists ? notes[noteIndex + 1] : -1;
        const int route = note >= settings.splitNote ? 2 : 1;

        for (int v = 0; v < velocityCount && ! stopNow; ++v)
        {
            // Without a velocity list one take at 100 is made.
            const int velocity = args.velocities.empty() ? 100 : args.velocities[(size_t)v];
            for (int p = 0; p < effectivePasses; ++p)
            {
                // A Stop leaves only this loop, but each further turn of the outer loops ends here
                // at once, before anything is rendered.
                if (cancel.load() || stopNow)
                    break;
                // When linked, the velocity picks the pass, and surplus velocities share the last
                // one: 5 velocities with 3 passes use 0, 1, 2, 2, 2.
                const int passIndex = linked ? std::min (v, passCount - 1) : p;
                // The index is clamped because on hardware the passes are counted from the
                // controller steps, and the touches may be a shorter list.
                const auto& passTouches = touches[(size_t)std::min (passIndex, (int)touches.size() - 1)];
                pass.velocity = velocity;
                pass.touches = &passTouches;
                // Counts from 1 for the user; 0 is kept for runs without round robin.
                const int roundRobinNumber = args.roundRobinActive ? passIndex + 1 : 0;
                const auto failedNote = [&]
                { return midiNoteName (note, args.middleCIsC3) + " (v" + juce::String (velocity) + ")"; };

                CapturePassResult result;
                try
                {
                    // Parameters are set here only for an in-process instrument. The isolated
                    // renderer gets the same touches through pass.touches.
                    if (inProcess != nullptr && ! passTouches.empty())
                    {
                        {
                            // The inner block gives the lock back before settleAfterTouches()
                            // runs.
                            const juce::ScopedLock scoped (runtime->pluginAudioLock);
                            for (const auto& touch : passTouches)
                            {
                                // Controller changes are no parameters; they stay in pass.touches
                                // for the renderer.
                                if (touch.isMidiCc)
                                    continue;
                                auto* target = touch.layer == 2 ? runtime->layer2Instance.get() : runtime->layer1Instance.get();
                                if (touch.isClap)
                                {
                                    // The CLAP parameter gets a value in its own range: 0.25
                                    // between -12 and 12 becomes -6. Other plug-in parameters take
                                    // the normalised value as it is, after a check of the index.
                                    if (auto* bridge = dynamic_cast<BrindlexPhClapAudioPluginInstance*> (runtime->layer1Instance.get()))
                                        if (auto* plugin = bridge->getPlugin())
                                            plugin->set_parameter (touch.clapParamId,
                                                                   touch.clapPlainMin + touch.normalizedValue * (touch.clapPlainMax - touch.clapPlainMin));
                                }
                                else if (target != nullptr && touch.parameterIndex >= 0
                                         && touch.parameterIndex < target->getParameters().size())
                                    target->getParameters()[touch.parameterIndex]->setValue (touch.normalizedValue);
                            }
                        }
                        inProcess->settleAfterTouches();
                    }

                    if (throughHost != nullptr)
                    {
                        throughHost->waitForCancelledRender();
                        // Stopped while waiting: the run ends here, before
                        // anything reaches the host.
                        if (cancel.load())
                            break;
                    }
                    // Counts every pass that is begun, kept or not, and is reported before
                    // rendering so that the display names the note in progress.
                    ++passCounter;
                    if (sinks.progress)
                        sinks.progress ({ passCounter, passTotal, note, velocity, args.middleCIsC3, roundRobinNumber,
                                          args.roundRobinActive });

                    // The controller steps are clamped like the touches, since the list has at
                    // least one entry.
                    if (fromHardware != nullptr)
                        result = fromHardware->renderPass (pass, ccSteps[(size_t)std::min (passIndex, (int)ccSteps.size() - 1)],
                                                           passBuffer);
                    else if (throughHost != nullptr)
                        result = throughHost->renderPass (pass, passBuffer);
                    else if (inProcess != nullptr)
                        result = inProcess->renderPass (pass, passBuffer);
                    if (result.failure.isNotEmpty())
                    {
                        // The host failed: this note's other velocities are still tried.
                        abortWith (result.failure, true);
                        // The break leaves only the pass loop. The velocity loop does not look at
                        // this flag, so the remaining velocities still run, and then the note loop
                        // ends.
                        leaveAfterNote = true;
                        break;
                    }
                    // A pass without output leaves no sample, and neither does one during which a
                    // Stop arrived, as its audio may be cut short.
                    if (! result.produced || cancel.load())
                        continue;

                    // The view owns no memory: it covers this pass's channels in the shared
                    // buffer, so all shaping below works in place, and the result must be copied
                    // before the next pass overwrites it.
                    juce::AudioBuffer<float> view (passBuffer.getArrayOfWritePointers(), pass.channels, passBuffer.getNumSamples());
                    // Checked before any shaping, because one NaN or infinity would spread through
                    // the gain and fades. It ends the run at once, while samples already finished
                    // stay.
                    if (! capture_shaping::allFinite (view, result.length))
                    {
                        abortWith ("Instrument failed at " + failedNote(), true);
                        stopNow = true;
                        break;
                    }
                    // Only hardware is tested, as silence there points to a missing connection; a
                    // silent plug-in note is kept. The limit of 0.00001 is -100 dB relative to
                    // full scale.
                    if (hardware && capture_shaping::peak (view, 0, result.length) < silentNotePeak)
                    {
                        // Silence is never kept as a sample: the run says how
                        // many notes did not come back.
                        ++completion.silentNotes;
                        log.appendDiagnostics ("runOfflineAutosampleJob: silent hardware note midi=" + juce::String (note)
                                               + " vel=" + juce::String (velocity));
                        continue;
                    }
                    int length = result.length;
                    // Brings the sustain end into 0 to length, since every step below uses it as a
                    // position in the buffer.
                    int s = std::max (0, std::min (result.sustainIndex, length));
                    capture_shaping::correctReleaseBump (view, length, s, sr);
                    // How much may follow the sustain: the fade in short-tail mode, otherwise up
                    // to 4 s but no more than the largest tail that was rendered.
                    const int budget = settings.shortTailMode ? pass.fadeSamples
                                                              : std::min (samplesOf (sr, 4.0), settings.maxTailSamples);
                    // The common length of all takes with the same sustain end. With a sustain end
                    // at 96000 and a budget of 192000 it is 288000; at least one sample always
                    // follows the sustain end.
                    const int total = std::max (s + budget, s + 1);
                    // Has to run before the length changes, so that the audio has faded by the
                    // point of the cut instead of stopping with a step. The fade lasts 0.05 s,
                    // which is 2400 samples at 48000 Hz.
                    if (! settings.shortTailMode)
                        capture_shaping::fadeBeforeCut (view, std::min (length, total), s, std::max (2, samplesOf (sr, 0.05)));
                    if (length != total)
                    {
                        const int before = length;
                        // From here on the returned length counts, not the one asked for.
                        length = capture_shaping::setCanonicalLength (view, length, total);
                        log.appendJobLogOnly ("offlineRender: canonicalTotal midi=" + juce::String (note) + " before="
                                              + juce::String (before) + " after=" + juce::String (length)
                                              + " sustainSamples=" + juce::String (settings.sustainSamples)
                                              + " tailBudget=" + juce::String (budget)
                                              + " shortTailMode=" + boolText (settings.shortTailMode));
                        log.appendDiagnostics ("runOfflineAutosampleJob: canonicalTotal midi=" + juce::String (note) + " "
                                               + juce::String (before) + " -> " + juce::String (length) + " samples");
                    }
                    // Applied to the final length only, and before the copy, so the sample already
                    // holds calibrated audio.
                    capture_shaping::applyGainWithCeiling (view, length, settings.calibrationGain);

                    const auto name = sampleName (args, note, velocity, roundRobinNumber);
                    // The note's own memory, faulted in with one call per channel
                    // rather than one fault per page during the copy.
                    juce::AudioBuffer<float> audio (pass.channels, length);
                    for (int c = 0; c < pass.channels; ++c)
                        prefaultForWriting (audio.getWritePointer (c), sizeof (float) * (size_t)length);
                    for (int c = 0; c < pass.channels; ++c)
                        audio.copyFrom (c, 0, view, c, 0, length);
                    SampleModel sample;
                    sample.fileName = name + ".wav";
                    sample.format = "WAV";
                    sample.sampleRate = sr;
                    sample.numberOfChannels = pass.channels;
                    sample.length = length;
                    sample.audio = std::move (audio);
                    sample.rootNote = note;
                    sample.noteNameMiddleCIs3 = args.middleCIsC3;
                    sample.exportName = name;
                    // Has to be a valid index into the sample: a sustain end equal to the length
                    // becomes the last index, and an empty take gives 0.
                    sample.autosampleSustainSamples = std::min (std::max (1, length) - 1, s);
                    sample.autosampleLockedOutputSamples = length;
                    sample.autosampleVelocity = velocity;
                    sample.autosampleUsedVelocityLayers = args.velocityLayersEnabled;
                    sample.autosampleRoundRobinIndex = roundRobinNumber;
                    // The import fields are filled only for real round-robin numbers and otherwise
                    // keep their defaults.
                    if (roundRobinNumber > 0)
                    {
                        sample.importRoundRobinIndex = roundRobinNumber;
                        sample.importUsedRoundRobinLayers = true;
                    }
                    sample.alreadyNormalizedToMinus3Db = false;
                    // The inverse of the loop choice for this note; CaptureCompletion::loopFlag()
                    // reads it back.
                    sample.oneShot = ! loop;
                    // Split note and layer are recorded only when the layers really play split.
                    if (settings.keyboardSplit)
                    {
                        sample.autosampleDualLayerSplitMidi = settings.splitNote;
                        sample.autosampleDualLayerRoute = route;
                    }
                    // Added last and by moving, so the audio is not copied again, and an exception
                    // further up leaves no half-filled sample in the results.
                    completion.results.push_back (std::move (sample));
                }
                catch (const std::bad_alloc&)
                {
                    abortWith ("Not enough memory at " + failedNote(), true);
                    // More notes would meet the same shortage, so the run ends here, with the
                    // samples made so far kept.
                    stopNow = true;
                }
                catch (...)
                {
                    // Takes whatever an instrument throws, so that its failure is reported with
                    // the note and the states are still restored below.
                    abortWith ("Instrument failed at " + failedNote(), true);
                    stopNow = true;
                }
            }
        }
    }

    // Only a run in which no note came back becomes an abort; with some samples kept it completes
    // and the status counts the silent ones. The message stands alone, since there are no kept
    // samples to count.
    if (hardware && completion.results.empty() && completion.silentNotes > 0 && ! cancel.load())
        abortWith (noSignalText, false);

    // After a Stop too: the message thread is free then. A quit gives it up.
    if (runtime != nullptr && (savedState1.has_value() || savedState2.has_value()))
    {
        bool restoreFailed = false;
        const bool restored = messageThreadAfterStop ([&]
        {
            const juce::ScopedLock scoped (runtime->pluginAudioLock);
            try
            {
                // Blocks that stayed empty are skipped, so an instrument is never handed a state
                // of size zero. Both layers share one try, so if the first throws, the second is
                // not restored.
                if (savedState1.has_value() && runtime->layer1Instance != nullptr && savedState1->getSize() > 0)
                    runtime->layer1Instance->setStateInformation (savedState1->getData(), (int)savedState1->getSize());
                if (savedState2.has_value() && runtime->layer2Instance != nullptr && savedState2->getSize() > 0)
                    runtime->layer2Instance->setStateInformation (savedState2->getData(), (int)savedState2->getSize());
            }
            catch (...)
            {
                restoreFailed = true;
            }
        });
        // An instrument that threw and a call that was given up are logged apart. Neither changes
        // the outcome, as the samples are already finished.
        if (restoreFailed)
            log.appendDiagnostics ("runOfflineAutosampleJob: restoring the plug-in state failed");
        else if (! restored)
            log.appendDiagnostics ("runOfflineAutosampleJob: restoring the plug-in state was given up");
    }
}
