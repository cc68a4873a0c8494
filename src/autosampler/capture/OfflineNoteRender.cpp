/*
 * Renders instrument notes without an audio device by calling processBlock on the calling thread,
 * one note per pass, into a buffer the caller supplies. prepare and reserve come before the first
 * pass, restoreRealtime after the last. Within a pass, events are queued in midi, renderBlock
 * plays them through the layers into block and empties midi, and append copies block into the
 * note. The passes share these buffers, the play head and the run-start flag, and each holds
 * pluginAudioLock throughout so that the instances cannot change under it.
 */
#include "autosampler/capture/OfflineNoteRender.h"

#include "autosampler/capture/CaptureJobLog.h"
#include "autosampler/plan/CaptureNoteShaping.h"
#include "autosampler/runtime/PluginBusLayout.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
// Reserved for each MIDI buffer in advance. The kill block's 128 note-offs, three message bytes
// each, fit many times over.
constexpr size_t midiBytes = 16 * 1024;

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Detaches the play head however the pass ends.
struct PlayHeadAttachment
{
    // Either pointer may be null; layer2 is null when the run uses a single layer.
    juce::AudioProcessor* layer1;
    juce::AudioProcessor* layer2;
    ~PlayHeadAttachment()
    {
        for (auto* p : { layer1, layer2 })
            if (p != nullptr)
                p->setPlayHead (nullptr);
    }
};
} // namespace

// Reports a transport that runs at a fixed 120 BPM, so a quarter note lasts half a second. At
// 48000 Hz, sample 48000 is second 1.0 and quarter position 2.0. timeInSamples is set by
// renderPass and moved on by renderBlock.
juce::Optional<juce::AudioPlayHead::PositionInfo> AutosamplerOfflinePlayHead::getPosition() const
{
    PositionInfo info;
    const double seconds = (double)timeInSamples / sampleRate;
    info.setIsPlaying (true);
    info.setBpm (120.0);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (seconds * 2.0);
    info.setPpqPositionOfLastBarStart (0.0);
    info.setBarCount (0);
    return info;
}

OfflineNoteRender::OfflineNoteRender (AutosamplerRuntime& r, CaptureRunSettings& s, CaptureJobLog& l,
                                      const std::atomic<bool>& c, std::function<void (int)> released,
                                      MessageThreadCall messageThread, MessageThreadCall afterStop)
    : runtime (r), settings (s), log (l), cancel (c), noteReleased (std::move (released)),
      onMessageThread (std::move (messageThread)), afterStopOnMessageThread (std::move (afterStop))
{
    // getPosition divides by this rate, so a zero, negative or non-finite one is replaced.
    playHead.sampleRate = settings.sr > 0.0 && std::isfinite (settings.sr) ? settings.sr : 44100.0;
}

// The answer holds only for the moment of the call, as the lock is released on return; renderPass
// therefore looks for the instance again under its own lock.
bool OfflineNoteRender::hasInstrument() const
{
    const juce::ScopedLock scoped (runtime.pluginAudioLock);
    return runtime.layer1Instance != nullptr;
}

bool OfflineNoteRender::isClapBridge() const
{
    const juce::ScopedLock scoped (runtime.pluginAudioLock);
    // The cast of a null instance gives null, so an empty layer counts as no bridge.
    return dynamic_cast<BrindlexPhClapAudioPluginInstance*> (runtime.layer1Instance.get()) != nullptr;
}

void OfflineNoteRender::diagnostics (const juce::String& text) const
{
    log.appendDiagnostics (text);
}

// Sets up the layers for the run's rate and block size, on the message thread when a route to it
// was given. An exception is logged and goes no further, so the caller gets no sign of a failed
// setup from here.
void OfflineNoteRender::prepare()
{
    auto work = [this]
    {
        try
        {
            const juce::ScopedLock scoped (runtime.pluginAudioLock);
            auto* layer1 = runtime.layer1Instance.get();
            if (layer1 == nullptr)
                return;
            const auto description = layer1->getPluginDescription();
            if (settings.uheListed)
            {
                layer1->setNonRealtime (false);
                // Remembered so that restoreRealtime resets the mode only where this run switched
                // it.
                nonRealtimeApplied = false;
                diagnostics (description.name.containsIgnoreCase ("Zebralette")
                                 ? juce::String ("runOfflineAutosampleJob: Zebralette - omit setNonRealtime(true), using realtime hint")
                                 : "runOfflineAutosampleJob: u-he " + description.pluginFormatName
                                       + " - omit setNonRealtime(true), using realtime hint");
            }
            else
            {
                layer1->setNonRealtime (true);
                nonRealtimeApplied = true;
                if (settings.throttledMode)
                    diagnostics ("runOfflineAutosampleJob: streaming sample player - keep setNonRealtime(true) (fast "
                                 "realtime processBlock yields near-silent sustain)");
            }
            const bool roland = description.manufacturerName.contains ("Roland");
            // The order matters: the plugin is released before its bus layout changes, the channel
            // counts are read back from the layout that resulted, and prepareToPlay comes last so
            // that it sees the final configuration. Outputs are held to one or two channels.
            auto prepareLayer = [&] (juce::AudioPluginInstance& plugin, int channels)
            {
                plugin.reset();
                plugin.releaseResources();
                if (roland)
                    std::this_thread::sleep_for (std::chrono::milliseconds (150));
                applyPluginBusLayout (plugin, channels);
                plugin.setPlayConfigDetails (std::max (0, plugin.getTotalNumInputChannels()),
                                             juce::jlimit (1, 2, plugin.getTotalNumOutputChannels()), settings.sr, settings.bs);
                plugin.prepareToPlay (settings.sr, settings.bs);
            };
            prepareLayer (*layer1, settings.layer1Channels);
            if (settings.dualLayer && runtime.layer2Instance != nullptr)
            {
                // Layer 2 follows the mode chosen for layer 1, so both render under the same hint.
                runtime.layer2Instance->setNonRealtime (layer1->isNonRealtime());
                prepareLayer (*runtime.layer2Instance, settings.layer2Channels);
            }
            {
                // Drops preview events queued before the run. The queue lock is taken inside
                // pluginAudioLock, here and in renderPass; code that nests them the other way
                // round could deadlock.
                const juce::ScopedLock queue (runtime.midiQueueMutex);
                runtime.pendingPreviewMidi.clear();
                runtime.carryOverClearRequested = true;
            }
            const double tail = layer1->getTailLengthSeconds();
            // Lengthens the minimum tail in renderPass. A reported 0.5 s at 48000 Hz gives 24000
            // samples; an infinite, NaN or negative tail counts as 0, because it could not be
            // converted to a usable sample count.
            settings.pluginTailSamples = std::isfinite (tail) && tail > 0.0 ? (int)std::ceil (tail * settings.sr) : 0;
        }
        catch (...)
        {
            diagnostics ("runOfflineAutosampleJob: initial preparePluginForRealtime failed");
        }
    };
    // A VST3 instance locks the message thread for its setup (and a quit
    // joins this thread from there), a CLAP one wants its activation there.
    if (onMessageThread)
        onMessageThread (work);
    else
        work();
}

// Undoes prepare's mode switch on whichever layers exist. Exceptions are logged and swallowed, as
// in prepare.
void OfflineNoteRender::restoreRealtime()
{
    // Asked before the work is built, because the answer also decides which thread the work runs
    // on.
    const bool clap = isClapBridge();
    auto work = [this, clap]
    {
        try
        {
            const juce::ScopedLock scoped (runtime.pluginAudioLock);
            if (nonRealtimeApplied)
                for (auto* plugin : { runtime.layer1Instance.get(), runtime.layer2Instance.get() })
                    if (plugin != nullptr)
                        plugin->setNonRealtime (false);
            // Processing began on the job's thread: the device's thread must
            // start it afresh, which a new activation allows.
            if (clap && runtime.layer1Instance != nullptr)
                runtime.preparePluginForRealtime (*runtime.layer1Instance, settings.layer1Channels, false);
        }
        catch (...)
        {
            diagnostics ("runOfflineAutosampleJob: realtime restore failed");
        }
    };
    // Only a CLAP instance takes this route, since only it is activated again; for others,
    // resetting the mode is done on the calling thread.
    if (clap && afterStopOnMessageThread)
        afterStopOnMessageThread (work);
    else
        work();
}

// Allocates what renderBlock writes to. It must run before the first pass, because renderBlock
// only lays views over these arrays and asks for no more memory itself.
void OfflineNoteRender::reserve()
{
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        // processBlock takes inputs and outputs in one buffer, so it needs the larger of the two
        // counts. An instrument with 0 inputs and 2 outputs gets 2 channels even when the run
        // renders 1.
        if (auto* layer1 = runtime.layer1Instance.get())
            blockChannels = std::max ({ layer1->getTotalNumInputChannels(), layer1->getTotalNumOutputChannels(),
                                        settings.renderChannels });
        else
            blockChannels = settings.renderChannels;
    }
    blockChannels = std::max (1, blockChannels);
    block.setSize (blockChannels, settings.bs, false, true, true);
    layer2Block.setSize (blockChannels, settings.bs, false, true, true);
    for (auto* buffer : { &midi, &layer1Midi, &layer2Midi })
        buffer->ensureSize (midiBytes);
}

// Plays one block of n samples, at most settings.bs, and leaves it in block. The caller holds
// pluginAudioLock and has checked that layer 1 exists.
void OfflineNoteRender::renderBlock (int n)
{
    // The view shares block's memory. Taking the write pointers also marks block as not cleared;
    // otherwise copyFrom in append would treat it as silence, as it cannot notice what is written
    // through the view.
    juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), blockChannels, n);
    view.clear();
    auto* layer1 = runtime.layer1Instance.get();
    auto* layer2 = runtime.layer2Instance.get();
    const float level1 = runtime.layer1Level.load (std::memory_order_relaxed);
    const float level2 = runtime.layer2Level.load (std::memory_order_relaxed);
    if (settings.dualLayer && layer2 != nullptr)
    {
        runtime.splitMidiForDualLayers (midi, layer1Midi, layer2Midi, level1, level2, routes);
        layer1->processBlock (view, layer1Midi);
        juce::AudioBuffer<float> second (layer2Block.getArrayOfWritePointers(), blockChannels, n);
        second.clear();
        layer2->processBlock (second, layer2Midi);
        // append reads block alone, so the mix has to end up in view, which is block's memory.
        runtime.mixDualLayerBuffers (view, second, layer1Midi, layer2Midi, n, level1, level2);
    }
    else
    {
        layer1->processBlock (view, midi);
        if (level1 != 1.0f)
            AutosamplerRuntime::applyBufferGain (view, level1);
        if (view.getNumChannels() >= 2)
            AutosamplerRuntime::applyEqualPowerPan (view, n, runtime.layer1Pan.load (std::memory_order_relaxed));
        runtime.processFxChainSafely (view, midi, 0);
    }
    // No ceiling here: a capture scales each note once, after its gain.
    playHead.timeInSamples += n;
    // Queued events play once. This also discards any MIDI a plugin wrote into the buffer, which
    // would otherwise be fed to the next block.
    midi.clear();
}

// Copies the channels both sides have and silences the note's remaining ones, so no earlier
// content stays in them. The note buffer needs room for writePos + n samples.
void OfflineNoteRender::append (juce::AudioBuffer<float>& noteBuffer, int writePos, int n, int noteChannels) const
{
    const int shared = std::min (blockChannels, noteChannels);
    for (int c = 0; c < shared; ++c)
        noteBuffer.copyFrom (c, writePos, block, c, 0, n);
    for (int c = shared; c < noteChannels; ++c)
        noteBuffer.clear (c, writePos, n);
}

// Only queues the events at the start of the next block; a renderBlock call has to follow for them
// to take effect. Controller 123 releases the held notes, which may still ring out, and 120
// silences what still sounds.
void OfflineNoteRender::addAllNotesAndSoundOff()
{
    const int channel = settings.midiChannel;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, 120, 0), 0);
}

// Runs layer 1 for about 0.2 s and throws the audio away, so that changed parameters can settle
// before a note is recorded. The play head does not move.
void OfflineNoteRender::settleAfterTouches()
{
    const juce::ScopedLock scoped (runtime.pluginAudioLock);
    auto* layer1 = runtime.layer1Instance.get();
    if (layer1 == nullptr)
        return;
    // Rounded up to whole blocks: 44100 Hz gives 8820 samples, which is 18 blocks of 512.
    const int blocks = (int)std::ceil ((double)std::llround (settings.sr * 0.2) / (double)settings.bs);
    midi.clear();
    for (int b = 0; b < blocks && ! cancel.load(); ++b)
    {
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), blockChannels, settings.bs);
        view.clear();
        layer1->processBlock (view, midi);
        midi.clear();
    }
}

// Renders one note from flush to silence. The note buffer must hold sustainSamples plus
// settings.maxTailSamples. Everything after the tail loop's last append is rendered only to quiet
// the instrument and does not reach the note. The lock is held to the end, pauses included, so any
// thread that wants it waits for the whole pass.
CapturePassResult OfflineNoteRender::renderPass (const CapturePass& pass, juce::AudioBuffer<float>& noteBuffer)
{
    CapturePassResult result;
    const juce::ScopedLock scoped (runtime.pluginAudioLock);
    auto* layer1 = runtime.layer1Instance.get();
    if (layer1 == nullptr)
        return result;
    auto* layer2 = settings.dualLayer ? runtime.layer2Instance.get() : nullptr;
    const auto started = std::chrono::steady_clock::now();
    const int bs = settings.bs;
    const int channel = settings.midiChannel;
    const int noteChannels = std::min (pass.channels, noteBuffer.getNumChannels());
    const int note = juce::jlimit (0, 127, pass.note);

    // Pre-flush: whatever an earlier note left behind. The run's first pass
    // always sends the controllers, whatever the note-end policy: a note cut
    // by an earlier run or a preview must not sound into this one.
    playHead.timeInSamples = 0;
    midi.clear();
    // From the second pass on, the slow player mode and the velocity-zero note end both leave the
    // controllers out.
    if ((! settings.slowPlayerMode && ! settings.noteEndVelocityZero) || ! runStartFlushed)
        addAllNotesAndSoundOff();
    runStartFlushed = true;
    for (int b = 0; b < settings.preFlushBlocks && ! cancel.load(); ++b)
        renderBlock (bs);
    midi.clear();

    // The flush blocks moved the position on; the note itself has to start at time zero.
    playHead.timeInSamples = 0;
    layer1->setPlayHead (&playHead);
    if (layer2 != nullptr)
        layer2->setPlayHead (&playHead);
    // Declared after the lock, so it is destroyed first and detaches the play head while the
    // instances are still held.
    const PlayHeadAttachment attachment { layer1, layer2 };

    // Queued before the note-on. Events at the same sample keep the order they were added in, so
    // the controllers are in effect when the note starts.
    if (pass.touches != nullptr)
        for (const auto& touch : *pass.touches)
            if (touch.isMidiCc && touch.midiCc >= 0 && touch.midiCc <= 127)
                midi.addEvent (juce::MidiMessage::controllerEvent (channel, touch.midiCc, juce::jlimit (0, 127, touch.midiCcValue)), 0);
    // Velocity is at least 1, because a note-on with velocity 0 means note-off.
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8)juce::jlimit (1, 127, pass.velocity)), 0);

    // Sustain.
    int writePos = 0, sustainBlocks = 0;
    float sustainPeak = 0.0f;
    while (writePos < pass.sustainSamples && ! cancel.load())
    {
        // The last block is cut to fit, so the sustain ends on the exact sample: 1000 samples in
        // blocks of 512 render as 512 and 488.
        const int n = std::min (bs, pass.sustainSamples - writePos);
        renderBlock (n);
        append (noteBuffer, writePos, n, noteChannels);
        sustainPeak = std::max (sustainPeak, capture_shaping::peak (block, 0, n));
        writePos += n;
        ++sustainBlocks;
    }
    log.appendOfflineRenderLogLine ("offlineRender: inprocess afterSustain midi=" + juce::String (pass.note) + " vel="
                                    + juce::String (pass.velocity) + " writePos=" + juce::String (writePos)
                                    + " expectSustainSamples=" + juce::String (pass.sustainSamples) + " sustainBlocks="
                                    + juce::String (sustainBlocks) + " sustainPeak=" + juce::String (sustainPeak, 6)
                                    + " wallMs=" + juce::String (msSince (started), 2));

    // Tail, until it has been quiet long enough or reaches its limit.
    const int quietNeeded = settings.shortTailMode ? 8 : 24;
    const float threshold = settings.shortTailMode ? 0.00008f : 0.000028f;
    // Protects sounds that pause or swell after the release from an early end. The floor of 1.8 s
    // is 86400 samples at 48000 Hz, with the plugin's own tail added. If the sum exceeds maxTail,
    // the quiet test cannot succeed and the tail runs to its limit.
    const int minTail = (settings.shortTailMode ? pass.minTailSamples
                                                : std::max (settings.minTailFloorSamples, (int)std::llround (settings.sr * 1.8)))
                        + settings.pluginTailSamples;
    const int maxTail = settings.maxTailSamples;
    juce::String tailExit = "none";
    int tailWritten = 0, tailBlocks = 0, quietBlocks = 0;
    bool noteEndSent = false;
    while (tailWritten < maxTail)
    {
        if (cancel.load())
        {
            tailExit = "cancelled";
            break;
        }
        // The note end goes out with the first tail block, which puts the release exactly at
        // sustainSamples. If a cancel or a maxTail of 0 prevents that, the kill block below sends
        // it.
        if (! noteEndSent)
        {
            midi.addEvent (settings.noteEndVelocityZero ? juce::MidiMessage::noteOn (channel, note, (juce::uint8)0)
                                                        : juce::MidiMessage::noteOff (channel, note, (juce::uint8)0),
                           0);
            noteEndSent = true;
            if (noteReleased)
                noteReleased (pass.note);
        }
        const int n = std::min (maxTail - tailWritten, bs);
        renderBlock (n);
        append (noteBuffer, writePos, n, noteChannels);
        const float blockPeak = block.hasBeenCleared() ? 0.0f : capture_shaping::peak (block, 0, n);
        writePos += n;
        tailWritten += n;
        ++tailBlocks;
        // One block at or above the threshold starts the count again.
        quietBlocks = blockPeak < threshold ? quietBlocks + 1 : 0;
        // In throttled mode the tail is always rendered to maxTail unless cancelled, however quiet
        // it gets.
        if (! settings.throttledMode && tailWritten >= minTail && quietBlocks >= quietNeeded)
        {
            tailExit = "quietTailShortcut";
            break;
        }
    }
    if (tailWritten >= maxTail && tailExit == "none")
        tailExit = "maxTailSamples";
    const double tailMs = msSince (started);
    const double audioSec = writePos / settings.sr;
    log.appendOfflineRenderLogLine (
        "offlineRender: inprocess afterTail midi=" + juce::String (pass.note) + " vel=" + juce::String (pass.velocity)
        + " writePos=" + juce::String (writePos) + " tailSamples=" + juce::String (std::max (0, writePos - pass.sustainSamples))
        + " tailBlocks=" + juce::String (tailBlocks) + " tailExit=" + tailExit + " wallMs=" + juce::String (tailMs, 2)
        + " audioSec=" + juce::String (audioSec, 4) + " wallPerAudioSec="
        + juce::String (audioSec > 0.000000001 ? tailMs * 0.001 / audioSec : 0.0, 4));

    int length = writePos;
    // After a cancel during the sustain, the index is the end of what was written.
    int sustainIndex = std::min (pass.sustainSamples, length);

    // FX latency: an effect that delays the note leaves leading silence.
    bool anyFx = false;
    for (auto& slot : runtime.fxSlotPlugins)
        anyFx = anyFx || slot != nullptr;
    if (anyFx && length >= 33)
    {
        int first = length;
        for (int c = 0; c < noteChannels; ++c)
        {
            const auto* samples = noteBuffer.getReadPointer (c);
            // Each channel is searched only up to the earliest hit so far, so first can only
            // shrink. With nothing but zeros it stays at length, and the test below then skips the
            // trim.
            for (int i = 0; i < first; ++i)
                if (samples[i] != 0.0f)
                {
                    first = i;
                    break;
                }
        }
        // At least 32 samples must remain after the trim.
        if (first > 0 && length - first >= 32)
        {
            for (int c = 0; c < noteChannels; ++c)
            {
                auto* samples = noteBuffer.getWritePointer (c);
                // All channels move by the same amount, which keeps them aligned; memmove is
                // needed because source and target overlap.
                std::memmove (samples, samples + first, sizeof (float) * (size_t)(length - first));
            }
            length -= first;
            // The release point moves with the audio: a trim of 200 samples turns a sustain of
            // 48000 into 47800.
            sustainIndex = std::max (1, pass.sustainSamples - first);
            log.appendOfflineRenderLogLine ("offlineRender: fxLeadingTrim midi=" + juce::String (pass.note) + " vel="
                                            + juce::String (pass.velocity) + " trimSamples=" + juce::String (first)
                                            + " sustainIdxAfter=" + juce::String (sustainIndex));
        }
    }

    // Comes after the trim, because the fade is placed relative to the shifted sustain index.
    if (settings.shortTailMode && length > sustainIndex + 1)
    {
        const int before = length;
        length = capture_shaping::applyFixedShortTail (noteBuffer, length, sustainIndex, pass.fadeSamples, fadeCurve);
        log.appendOfflineRenderLogLine ("offlineRender: applyFixedShortTail midi=" + juce::String (pass.note) + " vel="
                                        + juce::String (pass.velocity) + " before=" + juce::String (before)
                                        + " after=" + juce::String (length));
    }

    // Kill and flush: the first block always goes, so a cancelled note still
    // ends. A note cut by a cancel (or never given its end) gets its note-off
    // and the all-notes-off and all-sound-off controllers in that block, even
    // with streaming MIDI: left to a sample player's own release it would
    // sound on into every later capture.
    const bool cutShort = cancel.load() || ! noteEndSent;
    for (int b = 0; b < settings.killFlushBlocks && (b == 0 || ! cancel.load()); ++b)
    {
        if (b == 0 && cutShort)
        {
            midi.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8)0), 0);
            if (! noteEndSent && noteReleased)
                noteReleased (pass.note);
            noteEndSent = true;
        }
        if (! settings.streamingMidi)
        {
            // Releases every key once, in the first block, while the two controllers go out with
            // each block. With streaming MIDI both are left out unless the note was cut short.
            if (b == 0)
                for (int k = 0; k < 128; ++k)
                    midi.addEvent (juce::MidiMessage::noteOff (channel, k, (juce::uint8)0), 0);
            addAllNotesAndSoundOff();
        }
        else if (b == 0 && cutShort)
        {
            addAllNotesAndSoundOff();
        }
        renderBlock (bs);
    }
    midi.clear();
    // Blocks of 512 and a pause of 4800 give 5824 samples, rendered as 11 full blocks and one of
    // 192.
    const int silence = 2 * bs + settings.interNotePauseSamples;
    for (int done = 0; done < silence && ! cancel.load(); done += bs)
        renderBlock (std::min (bs, silence - done));
    {
        const juce::ScopedLock queue (runtime.midiQueueMutex);
        // Preview events that arrived during the pass are dropped, so they do not sound once the
        // lock is released.
        runtime.pendingPreviewMidi.clear();
    }

    // A streaming player gets extra time before the next note, both as rendered audio (72000
    // samples at 48000 Hz) and as a real pause, since its loading runs by the clock and not by
    // rendered samples.
    if (settings.throttledMode && pass.nextNoteExists)
    {
        const int preRoll = std::max (1, (int)std::llround (settings.sr * 1.5));
        for (int done = 0; done < preRoll && ! cancel.load(); done += bs)
            renderBlock (std::min (bs, preRoll - done));
        std::this_thread::sleep_for (std::chrono::milliseconds (350));
        log.appendOfflineRenderLogLine ("offlineRender: streaming interNotePreRoll after midi=" + juce::String (pass.note)
                                        + " nextMidi=" + juce::String (pass.nextNote) + " preRollSamples=" + juce::String (preRoll) + " wallSleepSec=0.350");
    }

    const double totalMs = msSince (started);
    log.appendOfflineRenderLogLine ("offlineRender: inprocess afterKillFlush midi=" + juce::String (pass.note) + " vel="
                                    + juce::String (pass.velocity) + " writePos=" + juce::String (length) + " sustainPeak="
                                    + juce::String (sustainPeak, 6) + " audioSec=" + juce::String (length / settings.sr, 4)
                                    + " wallMsTotal=" + juce::String (totalMs, 2) + " wallPerAudioSec="
                                    + juce::String (length > 0 ? totalMs * 0.001 / (length / settings.sr) : 0.0, 4));
    // Still true for a note cancelled partway, so this alone does not show that the note is
    // complete. length and sustainIndex are the values after trim and fade.
    result.produced = writePos > 0;
    result.length = length;
    result.sustainIndex = sustainIndex;
    return result;
}
