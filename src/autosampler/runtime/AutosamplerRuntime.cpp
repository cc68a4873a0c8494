/*
 * Renders up to two instrument plug-ins and four effect slots, or monitors and records a hardware
 * input, from the audio device callback. Preview MIDI goes from a locked queue into the callback,
 * is split between the layers, and the rendered layers are mixed, sent through the effects,
 * limited and copied to the outputs. The callback only tries pluginAudioLock, which the methods
 * that swap or prepare plug-ins hold, so a block that meets such a change is silent. What the
 * callback must not do itself it leaves as atomic flags, which serviceRealtimeNotices collects. In
 * hardware mode a ring carries input to an output-only device, and armCapture and finishCapture
 * bracket a recording.
 */
#include "autosampler/runtime/AutosamplerRuntime.h"

#include "autosampler/plan/CaptureNoteShaping.h"
#include "autosampler/runtime/PluginBusLayout.h"
#include "platform/RealtimeDeviceFormat.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <tuple>

namespace
{
// As gain this is -100 dB; below it a layer gets no new notes.
constexpr float silentLayerLevel = 0.00001f;
constexpr float centredPan = 0.000001f;

// Compares the buffers' raw bytes, event headers included, with the size reserved up front.
// Checking before each add keeps the MIDI buffers from growing, and so allocating, on the audio
// thread.
bool fits (const juce::MidiBuffer& target, const juce::MidiBuffer& added, int capacity)
{
    return target.data.size() + added.data.size() <= capacity;
}

// Runs after every plug-in on every block.
bool allFinite (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    return capture_shaping::allFinite (buffer, numSamples);
}

// Each pointer below numOutputs must be valid; the callback sets its count to 0 when it meets a
// null one.
void clearOutputs (float* const* outputs, int numOutputs, int numSamples)
{
    for (int c = 0; c < numOutputs; ++c)
        juce::FloatVectorOperations::clear (outputs[c], numSamples);
}

// A count of 0 gives index 0, so the result must not be used to index an empty list.
int clampIndex (int value, int count)
{
    return juce::jlimit (0, std::max (0, count - 1), value);
}

// JUCE's VST3 instance skips a prepare whose rate and size equal its play
// configuration while it is active, and that configuration is set just
// before: without the release a running synth kept its old rate, out of tune.
void prepareAtFormat (juce::AudioPluginInstance& plugin, int inputs, int outputs, double rate, int blockSize)
{
    plugin.releaseResources();
    plugin.setPlayConfigDetails (inputs, outputs, rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);
}

// The mask drops the channel, so 0x93 counts as a note-on. A note-on with velocity 0 is a note
// event here too; the splitter later treats it as a note-off.
bool isNoteEvent (const juce::MidiMessage& m)
{
    const auto status = m.getRawData()[0] & 0xf0;
    return m.getRawDataSize() >= 3 && (status == 0x90 || status == 0x80);
}
} // namespace

AutosamplerRuntime::AutosamplerRuntime()
{
    // One block of memory holds both monitor channels, the left half first. The audio buffer only
    // refers to it, so the pages must outlive the buffer's use.
    auto* ring = static_cast<float*> (monitorRingPages.data());
    monitorRingChannels = { ring, ring + monitorRingLength };
    monitorRing.setDataToReferTo (monitorRingChannels.data(), 2, monitorRingLength);
    for (auto* midi : { &pendingPreviewMidi, &midiCarryOver, &incomingMidi, &safeMidi, &layer1Midi, &layer2Midi })
        midi->ensureSize ((size_t)realtimeMidiBytes);
    // A sum holds both layers' events, and an effect's copy may be of a sum.
    sumMidi.ensureSize ((size_t)realtimeMidiBytes * 2);
    // The timer starts last, once the buffers it could lead to are in place. It fires about 30
    // times a second.
    slotMidi.ensureSize ((size_t)realtimeMidiBytes * 2);
    startTimer (33);
}

AutosamplerRuntime::~AutosamplerRuntime()
{
    // The timer goes first so that no notice is served during teardown. Taking the lock then waits
    // out a block that is still rendering, and the realtime pointers are nulled before the
    // instances behind them are released.
    stopTimer();
    const juce::ScopedLock scoped (pluginAudioLock);
    layer1RealtimeProcessor = nullptr;
    layer2RealtimeProcessor = nullptr;
    for (auto* plugin : { layer1Instance.get(), layer2Instance.get() })
        if (plugin != nullptr)
            plugin->releaseResources();
    for (auto& plugin : fxSlotPlugins)
        if (plugin != nullptr)
            plugin->releaseResources();
}

// A steady clock does not jump when the system time is set, so a settle deadline made from it can
// neither expire early nor hang on.
juce::int64 AutosamplerRuntime::monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

void AutosamplerRuntime::diagnostics (const char* format, ...) noexcept
{
    va_list args;
    va_start (args, format);
    writeLogLine (false, format, args);
    va_end (args);
}

void AutosamplerRuntime::trace (const char* format, ...) noexcept
{
    va_list args;
    va_start (args, format);
    writeLogLine (true, format, args);
    va_end (args);
}

// Does nothing without a log. The noexcept matches its use in the callback, where an exception
// must not escape.
void AutosamplerRuntime::writeLogLine (bool liveTrace, const char* format, va_list args) noexcept
{
    if (log == nullptr)
        return;
    // Formatted on the stack: the audio thread writes lines too.
    char line[320];
    // A longer text is cut at 319 characters, as vsnprintf keeps the last byte for the terminator.
    std::vsnprintf (line, sizeof (line), format, args);
    log->appendFromAudioThread (liveTrace ? PluginHostLogTarget::liveTrace : PluginHostLogTarget::diagnostics, line);
}

// ---- render functions ------------------------------------------------------------

void AutosamplerRuntime::copyLayerMidi (const juce::MidiBuffer& events, float level, juce::MidiBuffer& out)
{
    // Only note-ons are held back from a silent layer. Note-offs, controllers and note-ons with
    // velocity 0 still pass, so a note that was sounding when the level went down can end.
    out.clear();
    for (const auto metadata : events)
    {
        if (level < silentLayerLevel)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOn (false))
                continue;
        }
        out.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    }
}

void AutosamplerRuntime::splitMidiForDualLayers (const juce::MidiBuffer& input, juce::MidiBuffer& layer1Out,
                                                 juce::MidiBuffer& layer2Out, float level1, float level2,
                                                 DualLayerNoteRoutes& routes) const
{
    // A split needs a published second layer as well as the mode. Without one of these conditions
    // both outputs receive all events, apart from the note-ons a silent layer drops.
    const bool split = ! sourceIsHardwareMode.load (std::memory_order_relaxed)
                       && ! easyWorkflowMode.load (std::memory_order_relaxed)
                       && pluginInstrumentLayerEnabled.load (std::memory_order_relaxed)
                       && dualLayerPlayMode.load (std::memory_order_relaxed) == 1
                       && layer2RealtimeProcessor.load (std::memory_order_relaxed) != nullptr;
    const int splitNote = dualLayerSplitMidi.load (std::memory_order_relaxed);

    // Each layer's copy drops new notes when the layer is silent, as
    // copyLayerMidi does, in the same pass.
    layer1Out.clear();
    layer2Out.clear();
    for (const auto metadata : input)
    {
        // A bit mask: 1 is layer 1, 2 is layer 2, 3 is both. Anything that is not a note, such as
        // a pedal or pitch bend, keeps 3 and reaches both layers even while the keyboard is split.
        int target = 3;
        const auto message = metadata.getMessage();
        if (isNoteEvent (message))
        {
            const int channel = (message.getRawData()[0] & 0x0f);
            const int note = message.getRawData()[1] & 0x7f;
            auto& route = routes.layers[(size_t)channel][(size_t)note];
            const bool noteOn = message.isNoteOn (false);
            if (split)
            {
                // The split note itself belongs to layer 2: with 60, note 59 goes to layer 1 and
                // note 60 to layer 2. A negative split sends all notes to layer 2, and from 127 up
                // just note 127 goes there.
                const int limit = splitNote > 126 ? 127 : splitNote;
                target = splitNote < 0 || note >= limit ? 2 : 1;
            }
            // A note-off goes where its note-on went, wherever the split is now.
            if (noteOn)
                route = (juce::uint8)target;
            else if (route != 0)
            {
                // Suppose note 62 started on layer 2 with the split at 60, and the split then
                // moves to 64. By the new split its note-off would go to layer 1 and leave the
                // note hanging; the stored 2 sends it right. Route 0 means no note-on was
                // recorded, so the present target stands.
                target = route;
                route = 0;
            }
        }
        // The route is recorded before this test, so a note-on dropped for a silent layer still
        // has its note-off sent to that layer, where it ends nothing.
        if ((target & 1) != 0 && (level1 >= silentLayerLevel || ! message.isNoteOn (false)))
            layer1Out.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
        if ((target & 2) != 0 && (level2 >= silentLayerLevel || ! message.isNoteOn (false)))
            layer2Out.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    }
}

// Hardware input has its own mono switch, so this gives false there. In split mode (play mode 1,
// with layers enabled and the easy workflow off) each layer has its own flag; otherwise one flag
// serves both.
bool AutosamplerRuntime::isMonoCaptureForLayer (int layer) const
{
    if (sourceIsHardwareMode.load (std::memory_order_relaxed))
        return false;
    if (! easyWorkflowMode.load (std::memory_order_relaxed) && pluginInstrumentLayerEnabled.load (std::memory_order_relaxed)
        && dualLayerPlayMode.load (std::memory_order_relaxed) == 1)
        return layer == 2 ? dualLayerSplitMonoL2.load (std::memory_order_relaxed)
                          : dualLayerSplitMonoL1.load (std::memory_order_relaxed);
    return pluginOfflineMono.load (std::memory_order_relaxed);
}

// The last argument of setSize keeps the allocation when it is already large enough. After
// reserveRealtimeStorage a block within the reserved size therefore only changes the buffer's
// shape, without allocating on the audio thread.
void AutosamplerRuntime::ensureLayer2RenderBufferSize (int channels, int samples)
{
    const int c = std::max (1, channels), n = std::max (1, samples);
    if (layer2RenderBuffer.getNumChannels() == c && layer2RenderBuffer.getNumSamples() == n)
        return;
    layer2RenderBuffer.setSize (c, n, false, false, true);
}

// A cleared buffer is left alone: asking for a write pointer would drop JUCE's cleared mark, and
// the later steps that skip silent buffers would then work on zeros.
void AutosamplerRuntime::applyBufferGain (juce::AudioBuffer<float>& buffer, float gain)
{
    if (buffer.getNumChannels() < 1 || buffer.hasBeenCleared())
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), gain, buffer.getNumSamples());
}

void AutosamplerRuntime::applyEqualPowerPan (juce::AudioBuffer<float>& buffer, int numSamples, float pan)
{
    if (std::abs (pan) < centredPan || numSamples < 1 || buffer.getNumChannels() < 2)
        return;
    const double t = pan < -1.0f ? 0.0 : (std::min (pan, 1.0f) + 1.0) * juce::MathConstants<double>::pi / 4.0;
    const int n = std::min (numSamples, buffer.getNumSamples());
    juce::FloatVectorOperations::multiply (buffer.getWritePointer (0), (float)std::cos (t), n);
    juce::FloatVectorOperations::multiply (buffer.getWritePointer (1), (float)std::sin (t), n);
}

// Scales the whole block by one factor taken from its loudest sample in any channel, which keeps
// the balance between channels. A peak of twice the ceiling halves the block; quieter blocks are
// not raised. Each block is judged alone, with no memory of the last one.
void AutosamplerRuntime::applyOutputPeakCeiling (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumSamples() < 1 || buffer.getNumChannels() < 1 || buffer.hasBeenCleared())
        return;
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c), buffer.getNumSamples());
        peak = std::max ({ peak, std::abs (range.getStart()), std::abs (range.getEnd()) });
    }
    if (peak > outputPeakCeiling)
        applyBufferGain (buffer, outputPeakCeiling / peak);
}

// ---- effect chain and mix --------------------------------------------------------

void AutosamplerRuntime::prepareFxChainForRealtime (int outputChannels)
{
    // Called with pluginAudioLock held by the methods here, since it re-prepares plug-ins the
    // callback uses. The fallbacks cover a call before any device has given a usable rate or block
    // size.
    const int blockSize = std::max (1, preparedBlockSize);
    const double rate = preparedSampleRate > 1000.0 ? preparedSampleRate : 44100.0;
    const int channels = std::max (1, outputChannels);
    for (auto& plugin : fxSlotPlugins)
    {
        if (plugin == nullptr)
            continue;
        // An effect that throws while being prepared is passed over, so it cannot keep the slots
        // after it from being prepared. It stays in its slot, and the failure count in
        // processFxChainSafely deals with it if it also fails while running.
        try
        {
            applyEffectBusLayout (*plugin, channels);
            prepareAtFormat (*plugin, std::max (0, plugin->getTotalNumInputChannels()),
                             juce::jlimit (1, 2, plugin->getTotalNumOutputChannels()), rate, blockSize);
        }
        catch (...)
        {
        }
    }
    // A buffer that is already longer than the block is left as it is, as only its capacity
    // matters here.
    if (layer2RenderBuffer.getNumChannels() != 2 || layer2RenderBuffer.getNumSamples() < blockSize)
        layer2RenderBuffer.setSize (2, blockSize, false, false, true);
}

// Runs the occupied slots in slot order on the buffer in place, each one hearing the result of the
// one before. The target names the signal: 0 is layer 1, 1 is layer 2 and 2 is their sum. The
// caller must hold pluginAudioLock, because the slots' owning pointers are read directly.
void AutosamplerRuntime::processFxChainSafely (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int target)
{
    bool anyOccupied = false;
    for (auto& plugin : fxSlotPlugins)
        anyOccupied = anyOccupied || plugin != nullptr;
    if (! anyOccupied)
        return;
    // Routes count only while a second layer is published in the layered mode. Otherwise the
    // target is ignored and all occupied slots run.
    const bool routeFilter = ! easyWorkflowMode.load (std::memory_order_relaxed)
                             && pluginInstrumentLayerEnabled.load (std::memory_order_relaxed)
                             && layer2RealtimeProcessor.load (std::memory_order_relaxed) != nullptr;
    for (int slot = 0; slot < 4; ++slot)
    {
        auto* plugin = fxSlotPlugins[(size_t)slot].get();
        if (plugin == nullptr)
            continue;
        if (routeFilter && juce::jlimit (0, 2, fxSlotLayerRoutes[(size_t)slot].load()) != target)
            continue;
        const auto& description = fxSlotDescriptions[(size_t)slot];
        // Each effect gets a fresh copy of the events, because a plug-in may rewrite its MIDI
        // buffer and the next slot must still see the originals. When the copy would not fit the
        // reserved space, the effect runs without MIDI instead of allocating.
        slotMidi.clear();
        if (description.isInstrument || plugin->acceptsMidi() || plugin->getTotalNumInputChannels() == 0)
            if (fits (slotMidi, midi, realtimeMidiBytes * 2))
                slotMidi.addEvents (midi, 0, -1, 0);
        try
        {
            plugin->processBlock (buffer, slotMidi);
        }
        catch (...)
        {
            // The buffer may be half written after a throw, so it is silenced. The remaining slots
            // are skipped for this block.
            buffer.clear();
            handleFxSlotProcessFailure (slot, "runtime exception");
            return;
        }
        // Checked after each effect and not once at the end, so the slot that produced the bad
        // samples is the one blamed, and NaN does not enter the next effect.
        if (! allFinite (buffer, buffer.getNumSamples()))
        {
            buffer.clear();
            handleFxSlotProcessFailure (slot, "NaN/Inf output");
            return;
        }
        // One good block wipes the count, so isolated failures far apart do not add up to a
        // removal.
        fxSlotFailureCounts[(size_t)slot] = 0;
    }
}

void AutosamplerRuntime::handleFxSlotProcessFailure (int slot, const char* reason)
{
    if (slot < 0 || slot > 3)
        return;
    // fetch_add returns the count before this failure. The first failure gives 0 and is only
    // logged; a second without a good run in between gives 1 and asks for removal. The plug-in is
    // not deleted here, as this runs on the audio thread: the flag leaves that to
    // serviceRealtimeNotices.
    const int previous = fxSlotFailureCounts[(size_t)slot].fetch_add (1);
    diagnostics ("FX slot %d failure #%d: %s", slot + 1, previous + 1, reason);
    if (previous == 0)
        return;
    fxSlotFailureCounts[(size_t)slot] = 0;
    fxSlotRemovalPending[(size_t)slot] = true;
}

// Mixes layer 2 into layer 1, which holds the result. Each layer goes through mono, its own
// effects, level and pan in that order, so an effect on a layer hears it before the level is
// applied. The sum is then scaled for headroom and sent through the effects routed to it.
void AutosamplerRuntime::mixDualLayerBuffers (juce::AudioBuffer<float>& layer1, juce::AudioBuffer<float>& layer2,
                                              const juce::MidiBuffer& midi1, const juce::MidiBuffer& midi2,
                                              int numSamples, float level1, float level2)
{
    const int n1 = std::min (numSamples, layer1.getNumSamples());
    const int n2 = std::min (numSamples, layer2.getNumSamples());
    // Mono means the left channel copied over the right, not an average of the two.
    for (auto [buffer, layer, n] : { std::tuple { &layer1, 1, n1 }, std::tuple { &layer2, 2, n2 } })
        if (isMonoCaptureForLayer (layer) && n >= 1 && buffer->getNumChannels() >= 2 && ! buffer->hasBeenCleared())
            buffer->copyFrom (1, 0, *buffer, 0, 0, n);

    bool anyOccupied = false;
    for (auto& plugin : fxSlotPlugins)
        anyOccupied = anyOccupied || plugin != nullptr;
    if (anyOccupied)
    {
        processFxChainSafely (layer1, midi1, 0);
        processFxChainSafely (layer2, midi2, 1);
    }

    for (auto [buffer, level, n] : { std::tuple { &layer1, level1, n1 }, std::tuple { &layer2, level2, n2 } })
        if (level != 1.0f && ! buffer->hasBeenCleared())
            for (int c = 0; c < buffer->getNumChannels(); ++c)
                juce::FloatVectorOperations::multiply (buffer->getWritePointer (c), level, n);

    applyEqualPowerPan (layer1, n1, layer1Pan.load (std::memory_order_relaxed));
    applyEqualPowerPan (layer2, n2, layer2Pan.load (std::memory_order_relaxed));

    // Only channels that both buffers have are mixed; an extra channel of layer 1 stays as it is.
    const int common = std::min (layer1.getNumChannels(), layer2.getNumChannels());
    const int n = std::min (n1, n2);
    if (! layer2.hasBeenCleared() && n >= 1)
    {
        // A cleared layer 1 holds nothing to add to, so layer 2 is copied over it.
        const bool copy = layer1.hasBeenCleared();
        for (int c = 0; c < common; ++c)
        {
            if (copy)
                layer1.copyFrom (c, 0, layer2, c, 0, n);
            else
                layer1.addFrom (c, 0, layer2, c, 0, n);
        }
    }

    // Levels 1 and 1 sum to 2, so the mix is halved; 0.5 and 0.4 sum to 0.9 and the mix keeps its
    // level. The gain therefore follows the level settings and not the signal, and does not pump
    // with the music.
    const float sum = level1 + level2;
    const float headroom = 1.0f / std::max (1.0f, std::max (0.000001f, sum));
    if (headroom < 0.999999f)
        applyBufferGain (layer1, headroom);

    if (anyOccupied)
    {
        // Effects on the sum hear the events of both layers. The second buffer is cut at the block
        // length; a negative length takes all its events.
        sumMidi.clear();
        sumMidi.addEvents (midi1, 0, -1, 0);
        if (numSamples < 0)
            sumMidi.addEvents (midi2, 0, -1, 0);
        else
            sumMidi.addEvents (midi2, 0, numSamples, 0);
        processFxChainSafely (layer1, sumMidi, 2);
    }
}

void AutosamplerRuntime::clearFxSlot (int slot)
{
    if (slot < 0 || slot > 3)
        return;
    // The plug-in leaves its slot under the lock, but is released and destroyed after it. A slow
    // destructor then costs no audio blocks, and no callback can reach the plug-in any more.
    std::unique_ptr<juce::AudioPluginInstance> detached;
    {
        const juce::ScopedLock scoped (pluginAudioLock);
        detached = std::move (fxSlotPlugins[(size_t)slot]);
        fxSlotDescriptions[(size_t)slot] = {};
    }
    if (detached != nullptr)
        detached->releaseResources();
    detached.reset();
    // Told outside the lock, so a listener that takes its time or calls back into this class does
    // not hold up the audio.
    if (fxSlotChanged)
        fxSlotChanged (slot);
}

// The plug-ins are not prepared again: they only change places and keep the format they have.
// Route, failure count and search text travel with them, so that a failure is not charged to the
// wrong effect.
void AutosamplerRuntime::swapFxSlots (int a, int b)
{
    if (a < 0 || a > 3 || b < 0 || b > 3 || a == b)
        return;
    {
        const juce::ScopedLock scoped (pluginAudioLock);
        std::swap (fxSlotPlugins[(size_t)a], fxSlotPlugins[(size_t)b]);
        std::swap (fxSlotDescriptions[(size_t)a], fxSlotDescriptions[(size_t)b]);
        std::swap (fxSlotChooserSearchTexts[(size_t)a], fxSlotChooserSearchTexts[(size_t)b]);
        // The exchange puts a's value into b and returns b's old one for a: routes 1 and 2 become
        // 2 and 1.
        fxSlotLayerRoutes[(size_t)a] = fxSlotLayerRoutes[(size_t)b].exchange (fxSlotLayerRoutes[(size_t)a].load());
        fxSlotFailureCounts[(size_t)a] = fxSlotFailureCounts[(size_t)b].exchange (fxSlotFailureCounts[(size_t)a].load());
    }
    if (fxSlotChanged)
        for (int slot = 0; slot < 4; ++slot)
            fxSlotChanged (slot);
}

// Takes ownership of the instance. An out-of-range slot returns at once, and the instance is
// destroyed with the argument.
void AutosamplerRuntime::setFxSlotPlugin (int slot, std::unique_ptr<juce::AudioPluginInstance> instance,
                                          const juce::PluginDescription& description)
{
    if (slot < 0 || slot > 3)
        return;
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::ScopedLock scoped (pluginAudioLock);
        old = std::move (fxSlotPlugins[(size_t)slot]);
        fxSlotPlugins[(size_t)slot] = std::move (instance);
        fxSlotDescriptions[(size_t)slot] = description;
        fxSlotFailureCounts[(size_t)slot] = 0;
        // This prepares all four slots again, not just the new one, and does so before the lock is
        // let go, so the callback cannot run an unprepared effect.
        prepareFxChainForRealtime (deviceOutputChannels);
    }
    if (old != nullptr)
        old->releaseResources();
    if (fxSlotChanged)
        fxSlotChanged (slot);
}

// ---- instruments -----------------------------------------------------------------

void AutosamplerRuntime::preparePluginForRealtime (juce::AudioPluginInstance& plugin, int channelCount, bool applyLayout)
{
    // Callers hold pluginAudioLock. The bus layout is applied before the channel counts are read,
    // since it may change them. With applyLayout false the plug-in keeps its buses and only its
    // rate and block size change. The output count is limited to 1 or 2; exceptions go to the
    // caller.
    const int c = std::max (1, channelCount);
    if (applyLayout)
        applyPluginBusLayout (plugin, c);
    prepareAtFormat (plugin, std::max (0, plugin.getTotalNumInputChannels()),
                     juce::jlimit (1, 2, plugin.getTotalNumOutputChannels()), preparedSampleRate, preparedBlockSize);
}

// Sizes the render buffers ahead of time so that the callback need not allocate. It must run after
// layer 1 is published and prepared, because the input count of the published instance decides the
// width: an instrument with 4 inputs reserves 4 channels, one with none reserves 2.
void AutosamplerRuntime::reserveRealtimeStorage (int blockSize)
{
    const int b = std::max (1, blockSize);
    int channels = 2;
    if (auto* l1 = layer1RealtimeProcessor.load())
        channels = std::max (channels, l1->getTotalNumInputChannels());
    processBuffer.setSize (channels, b, false, false, true);
    layer2RenderBuffer.setSize (channels, b, false, false, true);
    // Shrinking to 2 channels keeps the memory just reserved for the wider shape, so the callback
    // can widen the buffer again without allocating.
    layer2RenderBuffer.setSize (2, b, false, false, true);
    reservedChannels = channels;
    reservedBlockSize = b;
}

// Replaces a layer's instrument and has it ready to play when the lock is released. The old one is
// taken out under the lock and released after it. Layer 0 also decides whether processing is on,
// while layer 1 merely joins it. A null instance changes nothing; emptying a layer is done by
// unloadPlugin.
void AutosamplerRuntime::publishInstrument (int layer, std::unique_ptr<juce::AudioPluginInstance> instance,
                                            const juce::PluginDescription& description, const PluginLoadPolicy& policy)
{
    if (layer < 0 || layer > 1 || instance == nullptr)
        return;
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::ScopedLock scoped (pluginAudioLock);
        auto& published = layer == 0 ? layer1RealtimeProcessor : layer2RealtimeProcessor;
        // The realtime pointer stays null while the owner changes hands and is set once the new
        // instance is prepared. If preparing throws, the layer is left empty and unpublished
        // instead of pointing at a dead object.
        published = nullptr;
        old = std::move (instanceOf (layer));
        preparePluginForRealtime (*instance, deviceOutputChannels, true);
        instanceOf (layer) = std::move (instance);
        layerDescriptions[(size_t)layer] = description;
        consecutiveNonFiniteBlocks[(size_t)layer] = 0;
        consecutiveExceptionBlocks[(size_t)layer] = 0;
        pluginAutoBypassed[(size_t)layer] = false;
        published = instanceOf (layer).get();
        if (layer == 0)
        {
            watchLayer1State();
            loadedPluginIdentifier = description.createIdentifierString();
            strictBlockSizeMatch = policy.strictBlockSizeMatch;
            // A settle time of 0 stores 0, which the callback reads as no waiting. Otherwise
            // preview MIDI is held back until the deadline and played after it.
            settleUntilMs = policy.settleMs >= 1 ? monotonicMs() + policy.settleMs : 0;
            // Gives up the pinned rendering thread, so the next thread to call back may claim the
            // role.
            audioThreadId = nullptr;
            preparedForRealtime = true;
            pluginProcessingEnabled = true;
            firstCbPending = true;
        }
        else
        {
            loadedLayer2PluginIdentifier = description.createIdentifierString();
        }
        // Routes recorded for the old instrument say nothing about the new one's notes.
        noteRoutes.clear();
        reserveRealtimeStorage (preparedBlockSize);
        prepareFxChainForRealtime (deviceOutputChannels);
    }
    if (old != nullptr)
        old->releaseResources();
}

// Listens to the instance for state changes and raises the flag at once, so a newly placed
// instance, or an emptied layer, counts as a change without waiting for the plug-in to report one.
void AutosamplerRuntime::watchLayer1State()
{
    if (layer1Instance != nullptr)
        layer1Instance->addListener (&layer1StateWatch);
    layer1StateChanged = true;
}

// Emptying layer 0 turns processing off, so layer 1 falls silent with it. Emptying layer 1 leaves
// layer 0 playing through the single-layer path.
void AutosamplerRuntime::unloadPlugin (int layer)
{
    if (layer < 0 || layer > 1)
        return;
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::ScopedLock scoped (pluginAudioLock);
        (layer == 0 ? layer1RealtimeProcessor : layer2RealtimeProcessor) = nullptr;
        old = std::move (instanceOf (layer));
        layerDescriptions[(size_t)layer] = {};
        consecutiveNonFiniteBlocks[(size_t)layer] = 0;
        consecutiveExceptionBlocks[(size_t)layer] = 0;
        pluginAutoBypassed[(size_t)layer] = false;
        if (layer == 0)
        {
            loadedPluginIdentifier = {};
            pluginProcessingEnabled = false;
            preparedForRealtime = false;
            settleUntilMs = 0;
        }
        else
        {
            loadedLayer2PluginIdentifier = {};
        }
    }
    if (old != nullptr)
        old->releaseResources();
}

// Takes no lock itself: the caller must hold pluginAudioLock. Unlike publishInstrument it neither
// prepares the instance nor touches the processing switches, so these remain the caller's task.
// With publish false the layer owns the instance but the callback does not see it.
void AutosamplerRuntime::adoptInstrumentLocked (int layer, std::unique_ptr<juce::AudioPluginInstance> instance,
                                                const juce::PluginDescription& description, bool publish)
{
    if (layer < 0 || layer > 1)
        return;
    auto& published = layer == 0 ? layer1RealtimeProcessor : layer2RealtimeProcessor;
    published = nullptr;
    auto old = std::move (instanceOf (layer));
    instanceOf (layer) = std::move (instance);
    layerDescriptions[(size_t)layer] = description;
    consecutiveNonFiniteBlocks[(size_t)layer] = 0;
    consecutiveExceptionBlocks[(size_t)layer] = 0;
    pluginAutoBypassed[(size_t)layer] = false;
    (layer == 0 ? loadedPluginIdentifier : loadedLayer2PluginIdentifier) = description.createIdentifierString();
    if (layer == 0)
        watchLayer1State();
    noteRoutes.clear();
    if (publish)
    {
        published = instanceOf (layer).get();
        reserveRealtimeStorage (preparedBlockSize);
    }
    // The old instance is released and destroyed here, while the caller still holds the lock, so a
    // slow plug-in keeps the audio silent for as long as it takes.
    if (old != nullptr)
        old->releaseResources();
}

// Also runs under the caller's lock. The layer is unpublished first, then the instance is
// released, given pauseMs to wind down its own work, and destroyed. The pause is spent with the
// lock held, so it belongs on no realtime thread.
void AutosamplerRuntime::destroyInstrumentLocked (int layer, int pauseMs)
{
    if (layer < 0 || layer > 1)
        return;
    (layer == 0 ? layer1RealtimeProcessor : layer2RealtimeProcessor) = nullptr;
    if (auto& instance = instanceOf (layer); instance != nullptr)
    {
        instance->releaseResources();
        if (pauseMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
        instance.reset();
    }
    layerDescriptions[(size_t)layer] = {};
    consecutiveNonFiniteBlocks[(size_t)layer] = 0;
    consecutiveExceptionBlocks[(size_t)layer] = 0;
    pluginAutoBypassed[(size_t)layer] = false;
    (layer == 0 ? loadedPluginIdentifier : loadedLayer2PluginIdentifier) = {};
}

// An index outside 0..1 is clamped to the nearer layer. The reference points at the live entry,
// which changes when the layer does: copy it before unloading.
const juce::PluginDescription& AutosamplerRuntime::findLoadedPluginDescription (int layer) const
{
    return layerDescriptions[(size_t)juce::jlimit (0, 1, layer)];
}

// A non-empty key makes the callback output silence and drop preview MIDI; an empty key hands
// playing back to the instruments here.
void AutosamplerRuntime::setRuntimeHostPluginKey (const juce::String& key)
{
    runtimeHostPluginKey = key;
    runtimeHostActive = key.isNotEmpty();
}

// ---- preview MIDI ----------------------------------------------------------------

bool AutosamplerRuntime::queuePreviewMidi (const juce::MidiMessage& message, int position)
{
    // JUCE stores 6 bytes of position and length with each event, so they count towards the limit.
    // Holding the queue to half the realtime size leaves the other half for events carried over
    // from earlier blocks. False means the event was not queued.
    const juce::ScopedLock scoped (midiQueueMutex);
    if (pendingPreviewMidi.data.size() + message.getRawDataSize() + 6 > realtimeMidiBytes / 2)
        return false;
    pendingPreviewMidi.addEvent (message, std::max (0, position));
    return true;
}

int AutosamplerRuntime::pendingPreviewEventCount()
{
    const juce::ScopedLock scoped (midiQueueMutex);
    // Carried-over events that are already marked for clearing are not counted, though the
    // rendering thread has yet to remove them.
    return pendingPreviewMidi.getNumEvents() + (carryOverClearRequested ? 0 : carryOverEventCount.load());
}

void AutosamplerRuntime::requeuePreviewMidi (const juce::MidiBuffer& events)
{
    if (events.isEmpty())
        return;
    // The callback keeps what it puts back itself and hands it in first with
    // the next block: no lock, so a busy queue can neither stall the block
    // nor lose a note-off. Only when the carry-over is full does it try the queue.
    if (fits (midiCarryOver, events, realtimeMidiBytes))
        midiCarryOver.addEvents (events, 0, -1, 0);
    else
    {
        const juce::ScopedTryLock scoped (midiQueueMutex);
        if (scoped.isLocked() && fits (pendingPreviewMidi, events, realtimeMidiBytes))
            pendingPreviewMidi.addEvents (events, 0, -1, 0);
        else
            droppedPreviewEvents += events.getNumEvents();
    }
    // Other threads must not read the carry-over buffer itself; this atomic count is what they
    // see.
    carryOverEventCount = midiCarryOver.getNumEvents();
}

void AutosamplerRuntime::dropPreviewMidi()
{
    // Any device thread may get here; the carry-over belongs to the pinned
    // rendering thread, which empties it at its next block.
    carryOverClearRequested = true;
    const juce::ScopedTryLock scoped (midiQueueMutex);
    if (scoped.isLocked())
        pendingPreviewMidi.clear();
}

// Collects the block's events into incomingMidi, the carried-over ones first so that, at equal
// positions, older events stay ahead of newer ones. False means the queue was busy; the
// carried-over events are in incomingMidi even then.
bool AutosamplerRuntime::takePreviewMidi()
{
    incomingMidi.clear();
    // Swapping exchanges the two reserved blocks, so nothing is copied or allocated and the
    // carry-over is left empty but with its capacity.
    incomingMidi.swapWith (midiCarryOver);
    carryOverEventCount = 0;
    const juce::ScopedTryLock scoped (midiQueueMutex);
    if (! scoped.isLocked())
        return false;
    // When both do not fit, the queue is left untouched for a later block instead of being cut.
    if (fits (incomingMidi, pendingPreviewMidi, realtimeMidiBytes))
    {
        incomingMidi.addEvents (pendingPreviewMidi, 0, -1, 0);
        pendingPreviewMidi.clear();
    }
    return true;
}

// ---- the device callback ---------------------------------------------------------

void AutosamplerRuntime::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                           float* const* outputs, int numOutputs, int numSamples,
                                                           const juce::AudioIODeviceCallbackContext&)
{
    // The gates below run in a fixed order: the hardware path, then isolation, thread, overlap,
    // plug-in lock, switches, block size and readiness. Those that end for a lasting reason drop
    // the preview MIDI; those that will pass soon leave it queued or put it back.
    const int n = numSamples;
    if (n < 1)
        return;
    int outs = numOutputs >= 1 && outputs != nullptr ? numOutputs : 0;
    for (int c = 0; c < outs; ++c)
        if (outputs[c] == nullptr)
        {
            // Once per device start: this would otherwise fill the log every block.
            if (! nullOutputLogged.exchange (true))
                diagnostics ("[AudioCallback] nullptr output channel pointer at ch=%d - skipping processBlock.", c);
            outs = 0;
            break;
        }
    // Silence is written before any gate, so an early return does not leave old samples in the
    // usable outputs.
    clearOutputs (outputs, outs, n);

    const bool captureOwnsPlugin = autosampleJobRunning.load (std::memory_order_relaxed)
                                   || velocityCalibrationRunning.load (std::memory_order_relaxed);
    // The monitor keeps a factor of 0.92 whatever the slider says: a source at 0.5 gives 0.46, and
    // one at 10 is clamped to 4 and gives 3.68.
    float monitorGain = 0.92f, previewGain = 1.0f;
    if (auto* source = hardwareLivePreviewGainSource.load (std::memory_order_acquire))
        monitorGain = juce::jlimit (0.0f, 4.0f, source->load (std::memory_order_relaxed)) * 0.92f;
    if (auto* source = editorPreviewGainSource.load (std::memory_order_acquire))
        previewGain = juce::jlimit (0.0f, 4.0f, source->load (std::memory_order_relaxed));

    // Comes before the check for outputs, because an input-only device has none and must still
    // feed the monitor ring and the capture.
    if (sourceIsHardwareMode.load (std::memory_order_relaxed))
    {
        processHardwareInput (inputs, numInputs, outputs, outs, n, monitorGain);
        dropPreviewMidi();
        return;
    }
    if (outs == 0)
        return;
    if (isolationRequired.load (std::memory_order_relaxed) || runtimeHostActive.load (std::memory_order_relaxed)
        || isolatedRequested.load (std::memory_order_relaxed))
    {
        dropPreviewMidi();
        return;
    }

    // The first thread to get here claims the rendering role by swapping its id for null. Another
    // device's thread fails the comparison and stays silent. The id is given up on a device start
    // or stop and when layer 1 is published.
    const auto self = juce::Thread::getCurrentThreadId();
    juce::Thread::ThreadID expected = nullptr;
    audioThreadId.compare_exchange_strong (expected, self);
    if (audioThreadId.load() != self)
    {
        dropPreviewMidi();
        return;
    }

    const bool f0 = firstCbPending.load();
    // This count only decides what is traced. A busy queue simply leaves its events out of it.
    int queued = carryOverEventCount.load();
    {
        const juce::ScopedTryLock scoped (midiQueueMutex);
        if (scoped.isLocked())
            queued += pendingPreviewMidi.getNumEvents();
    }
    // A true result means another callback is still inside. The guard object below is made only
    // after this test, so the rejected callback does not lower a flag the other one raised.
    if (callbackInFlight.exchange (true))
    {
        if (queued > 0 || f0)
            trace ("[RT] reentry-guard: dropped overlapping callback ns=%d", n);
        dropPreviewMidi();
        return;
    }
    struct InFlight
    {
        std::atomic<bool>& flag;
        ~InFlight() { flag = false; }
    } inFlight { callbackInFlight };
    // The request may come from any thread, but the buffer is emptied here, where no other thread
    // is using it.
    if (carryOverClearRequested.exchange (false))
    {
        midiCarryOver.clear();
        carryOverEventCount = 0;
    }

    const bool preLine = queued > 0 || f0;
    if (preLine)
        trace ("[RT] pre tryLock ns=%d queuedMidi=%d firstCbPending=%d", n, queued, f0 ? 1 : 0);
    // Waiting could stall the device for as long as a plug-in takes to load or prepare. On failure
    // the block is silent, and since the MIDI has not been taken yet, it is still there for the
    // next one.
    const juce::ScopedTryLock pluginLock (pluginAudioLock);
    if (! pluginLock.isLocked())
    {
        if (preLine)
            trace ("[RT] tryLock FAILED (pluginAudioLock busy)");
        return;
    }
    if (preLine)
        trace ("[RT] tryLock OK");

    // Also ahead of taking the MIDI, so events queued while an editor opens or a capture runs stay
    // queued.
    if (captureOwnsPlugin || ! pluginProcessingEnabled.load() || layer1RealtimeProcessor.load() == nullptr
        || editorOpening.load())
        return;

    takePreviewMidi();
    // Taken only after the gates above, so a block they turned away does not use up the
    // first-block treatment.
    const bool f1 = firstCbPending.exchange (false);
    const int p = preparedBlockSize;
    int channelsWanted = 0;
    if (auto* l1 = layer1RealtimeProcessor.load())
        channelsWanted = l1->getTotalNumInputChannels();
    // A block longer than prepared (or wider than reserved) is never prepared
    // here: the plug-in would allocate and may touch files on this thread.
    const bool needsRePrepare = (n != p && (n > p || strictBlockSizeMatch.load() || f1))
                                || n > reservedBlockSize || channelsWanted > reservedChannels;
    const bool traced = ! incomingMidi.isEmpty() || queued > 0 || f0 || f1 || needsRePrepare;
    if (traced)
        trace ("[RT] postSwap midiIn=%d needsRePrepare=%d firstRTcb=%d sizeMismatch=%d ns=%d",
               incomingMidi.getNumEvents(), needsRePrepare ? 1 : 0, f1 ? 1 : 0, n != p ? 1 : 0, n);

    if (f1 && n == p && preparedForRealtime.load())
        diagnostics ("[AudioCallback] first-callback: block %d matches prepare - skipping redundant realtime prepareToPlay", n);

    // With 512 prepared, a block of 1024 is deferred, while one of 256 is rendered as it is unless
    // it is the first block or the plug-in wants exact sizes. Equal sizes are deferred only when
    // the reserved storage is too small.
    if (needsRePrepare)
    {
        if (traced)
            trace ("[RT] re-prepare -> defer to message thread (was %d now %d)", p, n);
        rePrepareInProgress = true;
        preparedForRealtime = false;
        requeuePreviewMidi (incomingMidi);
        // The flag stays up until the message thread has finished, so the blocks that arrive
        // meanwhile ask only once.
        if (! deferredReprepareQueued.exchange (true))
        {
            diagnostics ("[AudioCallback] block-size change: prepare %d -> %d deferred to message thread", p, n);
            // Size and channel count are stored before the request is raised, so whoever sees the
            // request also sees its values.
            deferredReprepareBlockSize = n;
            deferredReprepareChannels = std::max (1, outs);
            deferredReprepareRequested = true;
        }
        return;
    }

    safeMidi.clear();
    // A position from the queue or from a longer earlier block may lie outside this one: 700 in a
    // block of 512 becomes 511. Plug-ins expect positions within the block.
    for (const auto metadata : incomingMidi)
        safeMidi.addEvent (metadata.data, metadata.numBytes, juce::jlimit (0, n - 1, metadata.samplePosition));
    if (traced)
        trace ("[RT] safeMidi events=%d", safeMidi.getNumEvents());

    if (! preparedForRealtime.load())
    {
        if (traced)
            trace ("[RT] return: plugin not prepared for realtime (re-queue MIDI)");
        // The events go to the carry-over, so a note-off that arrives during a re-prepare is
        // delayed and not lost.
        requeuePreviewMidi (incomingMidi);
        return;
    }
    if (pluginAutoBypassed[0].load())
    {
        if (traced)
            trace ("[RT] return: plugin auto-bypassed for safety");
        requeuePreviewMidi (incomingMidi);
        return;
    }
    // The plug-in is not called at all until the deadline; its events wait with positions already
    // clamped to this block.
    const auto settle = settleUntilMs.load();
    if (settle > 0 && monotonicMs() < settle)
    {
        if (traced)
            trace ("[RT] return: arm settle window (re-queue safeMidi) armAtMs=%lld", (long long)settle);
        requeuePreviewMidi (safeMidi);
        return;
    }

    renderPluginBlock (outputs, outs, n, traced, previewGain);
}

// fetch_add returns the count before this block, so the third exception in a row bypasses the
// layer. The exchange lets only the first crossing raise the notice. A block of the other failure
// kind resets this count, so the two kinds do not add up.
void AutosamplerRuntime::countLayerException (int layer)
{
    consecutiveNonFiniteBlocks[(size_t)layer] = 0;
    if (consecutiveExceptionBlocks[(size_t)layer].fetch_add (1) >= 2 && ! pluginAutoBypassed[(size_t)layer].exchange (true))
        exceptionNoticePending[(size_t)layer] = true;
}

// Bypasses on the sixth non-finite block in a row: counts 0 to 4 pass and 5 trips it. It allows
// more blocks than an exception does before giving up on the plug-in.
void AutosamplerRuntime::countLayerNonFinite (int layer)
{
    consecutiveExceptionBlocks[(size_t)layer] = 0;
    if (consecutiveNonFiniteBlocks[(size_t)layer].fetch_add (1) >= 5 && ! pluginAutoBypassed[(size_t)layer].exchange (true))
        nonFiniteNoticePending[(size_t)layer] = true;
}

// Renders one block with safeMidi already filled. The caller holds pluginAudioLock and has checked
// that layer 1 is published and n is within the reserved size. An exception that reaches the outer
// handler is charged to layer 1.
void AutosamplerRuntime::renderPluginBlock (float* const* outputs, int outs, int n, bool traced, float previewGain)
{
    auto* l1 = layer1RealtimeProcessor.load();
    // A bypassed second layer stays silent until its notice unloads it.
    auto* l2 = pluginAutoBypassed[1].load() ? nullptr : layer2RealtimeProcessor.load();
    if (traced)
        trace ("[RT] processBlock path: try { } entered");

    // Outputs are held to 2 channels, but the buffer must also be as wide as layer 1's inputs, as
    // JUCE passes both through one buffer: 1 output, 2 device channels and 4 inputs make 4.
    int channels = std::max (1, l1->getTotalNumOutputChannels());
    if (l2 != nullptr)
        channels = std::max (channels, std::max (1, l2->getTotalNumOutputChannels()));
    channels = std::min (2, std::max (channels, outs));
    channels = std::max (channels, l1->getTotalNumInputChannels());
    // Within the reserved size this only reshapes the buffer. It is cleared because the
    // instrument's inputs share it and would otherwise hear the last block.
    processBuffer.setSize (channels, n, false, false, true);
    processBuffer.clear();
    if (traced)
        trace ("[RT] processBuffer alloc ok ch=%d", channels);

    try
    {
        const bool twoLayers = l2 != nullptr;
        // The instrument may write into its MIDI buffer: it gets a copy, and
        // safeMidi stays for the effects and for queueing again.
        float level1 = layer1Level.load (std::memory_order_relaxed);
        float level2 = layer2Level.load (std::memory_order_relaxed);
        if (twoLayers)
        {
            splitMidiForDualLayers (safeMidi, layer1Midi, layer2Midi, level1, level2, noteRoutes);
            if (traced)
                trace ("[RT] VST dual L1 processBlock begin midi=%d", layer1Midi.getNumEvents());
        }
        else
        {
            layer1Midi.clear();
            layer1Midi.addEvents (safeMidi, 0, -1, 0);
            if (traced)
                trace ("[RT] VST single processBlock begin midi=%d", safeMidi.getNumEvents());
        }

        try
        {
            l1->processBlock (processBuffer, layer1Midi);
        }
        catch (...)
        {
            // Putting the events back keeps note-offs from vanishing with the failed block. The
            // return also skips layer 2, so the whole block is silent.
            clearOutputs (outputs, outs, n);
            requeuePreviewMidi (safeMidi);
            countLayerException (0);
            return;
        }
        // Each instrument is judged on its own output, before any effect or
        // the other layer could be blamed for it.
        if (! allFinite (processBuffer, n))
        {
            processBuffer.clear();
            clearOutputs (outputs, outs, n);
            countLayerNonFinite (0);
            return;
        }

        if (twoLayers)
        {
            // Layer 2 renders into its own buffer, so its failure mutes only itself: clearing
            // marks the buffer silent, the mix then skips it, and layer 1 plays on.
            ensureLayer2RenderBufferSize (channels, n);
            layer2RenderBuffer.clear();
            bool layer2Clean = true;
            try
            {
                l2->processBlock (layer2RenderBuffer, layer2Midi);
            }
            catch (...)
            {
                layer2Clean = false;
                layer2RenderBuffer.clear();
                countLayerException (1);
            }
            if (layer2Clean && ! allFinite (layer2RenderBuffer, n))
            {
                layer2Clean = false;
                layer2RenderBuffer.clear();
                countLayerNonFinite (1);
            }
            if (layer2Clean)
            {
                consecutiveNonFiniteBlocks[1] = 0;
                consecutiveExceptionBlocks[1] = 0;
            }
            if (traced)
                trace ("[RT] VST dual L2 processBlock end; mix/headroom/fx-both");
            mixDualLayerBuffers (processBuffer, layer2RenderBuffer, layer1Midi, layer2Midi, n, level1, level2);
        }
        else
        {
            if (traced)
                trace ("[RT] VST single processBlock end");
            if (level1 != 1.0f)
                applyBufferGain (processBuffer, level1);
            applyEqualPowerPan (processBuffer, n, layer1Pan.load (std::memory_order_relaxed));
            if (isMonoCaptureForLayer (1) && processBuffer.getNumChannels() >= 2 && ! processBuffer.hasBeenCleared())
                processBuffer.copyFrom (1, 0, processBuffer, 0, 0, n);
        }

        bool anyEffect = false;
        for (auto& plugin : fxSlotPlugins)
            anyEffect = anyEffect || plugin != nullptr;
        // With routes in force the mix has already run the chain on the layers and the sum;
        // another pass here would apply the effects twice.
        const bool mixRanEffects = twoLayers && ! easyWorkflowMode.load (std::memory_order_relaxed)
                                   && pluginInstrumentLayerEnabled.load (std::memory_order_relaxed) && anyEffect;
        if (! mixRanEffects)
            processFxChainSafely (processBuffer, safeMidi, 0);
        // Comes after the effects, since they can raise the level as well.
        applyOutputPeakCeiling (processBuffer);
        if (traced)
            trace ("[RT] render path finished");

        // Reached only when the whole path came through, so an exception in the mix or the limiter
        // does not get its count wiped.
        consecutiveNonFiniteBlocks[0] = 0;
        consecutiveExceptionBlocks[0] = 0;
        const int c = processBuffer.getNumChannels();
        for (int out = 0; out < outs; ++out)
        {
            // Outputs beyond the rendered channels repeat the last one: with 2 channels and 4
            // outputs, outputs 2 and 3 carry channel 1.
            if (processBuffer.hasBeenCleared())
                juce::FloatVectorOperations::clear (outputs[out], n);
            else
                juce::FloatVectorOperations::copy (outputs[out], processBuffer.getReadPointer (std::min (out, c - 1)), n);
        }
        // Applied to the device outputs after the ceiling, so it changes what is heard and not the
        // rendered buffer; a gain above 1 can go past the ceiling.
        if (previewGain >= 0.0f && std::abs (previewGain - 1.0f) > 0.000001f && ! processBuffer.hasBeenCleared())
            for (int out = 0; out < outs; ++out)
                juce::FloatVectorOperations::multiply (outputs[out], previewGain, n);
    }
    catch (...)
    {
        clearOutputs (outputs, outs, n);
        requeuePreviewMidi (safeMidi);
        countLayerException (0);
    }
}

// ---- device start, stop, re-prepare ----------------------------------------------

void AutosamplerRuntime::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;
    const int inputs = device->getActiveInputChannels().countNumberOfSetBits();
    const int outputs = device->getActiveOutputChannels().countNumberOfSetBits();
    const double rate = device->getCurrentSampleRate();
    // Input and output may be separate devices that each start on their own. Keeping both rates
    // lets the monitor ring convert between them; a device with outputs sets only the output rate,
    // even when it has inputs too.
    if (std::isfinite (rate) && rate > 0.0)
    {
        if (inputs > 0 && outputs == 0)
            inputDeviceSampleRate = rate;
        else if (outputs > 0)
            outputDeviceSampleRate = rate;
    }
    deferredReprepareQueued = false;
    deferredReprepareRequested = false;
    nullOutputLogged = false;
    // An input-only callback writes the monitor ring from its first block.
    if (inputs > 0 && ! monitorRingBacked.exchange (true))
        monitorRingPages.backForWriting();

    // The plug-in lock is taken before the queue's lock, as in audioDeviceStopped and the
    // callback. Taking them the other way round elsewhere could deadlock.
    const juce::ScopedLock scoped (pluginAudioLock);
    {
        const juce::ScopedLock queue (midiQueueMutex);
        pendingPreviewMidi.clear();
    }
    carryOverClearRequested = true;
    // Processing is switched off while the plug-ins are being prepared, and the old value is kept
    // for the isolated host, which this device does not control.
    const bool hostPlayed = pluginProcessingEnabled.exchange (false);
    callbackInFlight = false;
    audioThreadId = nullptr;
    pluginControlsRefreshPending = true;
    // A device with inputs only feeds the monitor ring: the plug-ins stay as
    // the output device prepared them.
    if (outputs < 1)
    {
        if (isolatedRequested.load())
            pluginProcessingEnabled = hostPlayed;
        return;
    }
    preparedSampleRate = realtimePrepareSampleRate (rate);
    preparedBlockSize = realtimePrepareBlockSize (device->getCurrentBufferSizeSamples(),
                                                  device->getAvailableBufferSizes());
    deviceOutputChannels = outputs;
    // Reserves once with the present layer widths; this is also the only reservation when layer 1
    // is empty or runs isolated.
    reserveRealtimeStorage (preparedBlockSize);
    noteRoutes.clear();

    // The isolated host runs layer 1: its instance here stays unprepared,
    // and the switch keeps saying whether the host plays.
    if (isolatedRequested.load())
        pluginProcessingEnabled = hostPlayed;
    // A plug-in whose editor is open keeps its layout: changing buses under
    // an open editor makes some editors fail or crash.
    const bool applyLayout = ! (isPluginEditorWindowOpen && isPluginEditorWindowOpen());
    // Layer 2 and the effects are prepared only along with layer 1, because without it the
    // callback renders nothing.
    if (auto* l1 = isolatedRequested.load() ? nullptr : layer1RealtimeProcessor.load())
    {
        try
        {
            preparePluginForRealtime (*l1, outputs, applyLayout);
            preparedForRealtime = true;
            // Stands in when no stores are attached, so the policy can be worked out without any
            // recorded history.
            static const PluginStabilityStore noHistory ({}, {});
            const auto policy = makePluginLoadPolicy (layerDescriptions[0],
                                                      stores != nullptr ? stores->stability : noHistory,
                                                      nativeUiAllowList);
            settleUntilMs = policy.settleMs >= 1 ? monotonicMs() + policy.settleMs : 0;
            pluginProcessingEnabled = true;
            firstCbPending = true;
        }
        catch (...)
        {
            // A layer 1 that cannot be prepared leaves processing off, so the callback stays
            // silent instead of calling it.
            preparedForRealtime = false;
            settleUntilMs = 0;
            pluginProcessingEnabled = false;
            diagnostics ("audioDeviceAboutToStart: exception in preparePluginForRealtime");
        }
        if (auto* l2 = layer2RealtimeProcessor.load())
        {
            try
            {
                preparePluginForRealtime (*l2, outputs, applyLayout);
            }
            catch (...)
            {
                // A failure in layer 2 is only logged; layer 1 has already been made ready and can
                // play.
                diagnostics ("audioDeviceAboutToStart: exception preparing layer2 plugin");
            }
        }
        prepareFxChainForRealtime (outputs);
        // Repeated because preparing may have changed the bus layout, and with it the number of
        // inputs to reserve for.
        reserveRealtimeStorage (preparedBlockSize);
    }
}

void AutosamplerRuntime::audioDeviceStopped()
{
    bool keepPrepared = false;
    if (! sourceIsHardwareMode.load())
    {
        // Uses up one announced stop without going below 0. A failed exchange reloads the value
        // and tries again. The variable ends with the count from before the decrement, so 1
        // becomes 0 and still keeps this stop, while 0 lets the plug-ins be unprepared.
        int ignored = ignoredDeviceStops.load();
        while (ignored > 0 && ! ignoredDeviceStops.compare_exchange_weak (ignored, ignored - 1))
        {
        }
        keepPrepared = ignored > 0;
    }
    if (! keepPrepared)
    {
        // Waits for a block still rendering before the state is reset. The plug-ins are not
        // released here, only marked as unprepared, and the next device start prepares them again.
        const juce::ScopedLock scoped (pluginAudioLock);
        {
            const juce::ScopedLock queue (midiQueueMutex);
            pendingPreviewMidi.clear();
        }
        carryOverClearRequested = true;
        preparedForRealtime = false;
        // The isolated host plays on its own device, whatever this one does.
        if (! isolatedRequested.load())
            pluginProcessingEnabled = false;
        firstCbPending = false;
        rePrepareInProgress = false;
        deferredReprepareQueued = false;
        deferredReprepareRequested = false;
        strictBlockSizeMatch = false;
        callbackInFlight = false;
        settleUntilMs = 0;
        audioThreadId = nullptr;
        noteRoutes.clear();
    }
    // Runs even for an ignored stop: the ring's contents and channel choice belong to the stream
    // that just ended.
    resetMonitorRing();
}

// The caller holds pluginAudioLock. True means layer 1 is ready at the new size; false means it
// was skipped for the isolated host, or failed and processing is off. The new block size is stored
// in all cases.
bool AutosamplerRuntime::rePrepare (int blockSize, int channelCount, bool verbose)
{
    preparedBlockSize = blockSize;
    try
    {
        auto* l1 = layer1RealtimeProcessor.load();
        if (l1 != nullptr && isolatedRequested.load())
        {
            // The isolated host runs it; this instance is never prepared.
            rePrepareInProgress = false;
            diagnostics ("[AudioCallback] re-prepare skipped: the isolated host runs layer 1.");
            return false;
        }
        // Caught by the handler below, so a missing plug-in ends in the same state as one that
        // failed to prepare.
        if (l1 == nullptr)
            throw std::runtime_error ("reprepare_no_plugin");
        const int c = std::max (1, channelCount);
        if (verbose)
            trace ("[rePrepare] VST layer1 preparePluginForRealtime begin");
        preparePluginForRealtime (*l1, c, true);
        if (verbose)
            trace ("[rePrepare] VST layer1 preparePluginForRealtime end");
        if (auto* l2 = layer2RealtimeProcessor.load())
        {
            try
            {
                // An exception from layer 2 is swallowed, so it cannot make the re-prepare of
                // layer 1 count as failed.
                if (verbose)
                    trace ("[rePrepare] VST layer2 preparePluginForRealtime begin");
                preparePluginForRealtime (*l2, c, true);
                if (verbose)
                    trace ("[rePrepare] VST layer2 preparePluginForRealtime end");
            }
            catch (...)
            {
            }
        }
        prepareFxChainForRealtime (c);
        reserveRealtimeStorage (blockSize);
        preparedForRealtime = true;
        // No settle window follows a re-prepare: the carried-over events play with the next block.
        settleUntilMs = 0;
        rePrepareInProgress = false;
        diagnostics ("[AudioCallback] re-prepare complete.");
        return true;
    }
    catch (...)
    {
        if (verbose)
            trace ("[rePrepare] THREW - disabling plugin");
        preparedForRealtime = false;
        pluginProcessingEnabled = false;
        rePrepareInProgress = false;
        diagnostics ("[AudioCallback] re-prepare failed. Plugin processing disabled.");
        return false;
    }
}

void AutosamplerRuntime::runDeferredReprepare (int blockSize, int channelCount)
{
    diagnostics ("[DeferredReprepare] message-thread prepare to %d samples", blockSize);
    bool ok = false;
    {
        const juce::ScopedLock scoped (pluginAudioLock);
        ok = rePrepare (blockSize, channelCount, true);
    }
    // Lowered only once the work is done and the lock released. From here on the callback may ask
    // again, for instance when the block size has changed once more.
    deferredReprepareQueued = false;
    if (! ok)
        diagnostics ("[DeferredReprepare] prepare failed (see prior re-prepare log).");
}

void AutosamplerRuntime::showBypassNotice (int layer, bool nonFinite)
{
    // Both are copies made before the unload, which empties the originals.
    const auto description = findLoadedPluginDescription (layer);
    const auto identifier = layer == 0 ? loadedPluginIdentifier : loadedLayer2PluginIdentifier;
    if (stores != nullptr)
    {
        stores->stability.addPluginStabilityReasonTag (description, "history-crash");
        if (identifier.isNotEmpty())
            stores->isolatedHosts.addToIsolatedHostList (identifier);
    }
    // The hook, when set, is expected to unload the layer itself; without one the layer is emptied
    // here.
    if (unloadInstrument)
        unloadInstrument (layer);
    else
        unloadPlugin (layer);
    if (showStatus)
        showStatus (nonFinite ? "Plugin output became unstable (NaN/Inf). Plugin was bypassed for safety."
                              : "Plugin runtime exceptions detected repeatedly. Plugin was bypassed for safety.");
}

// Each flag is taken with an exchange, so a notice is handled once, and one raised during the
// handling waits for the next round. The re-prepare comes first, ahead of notices that may unload
// the layers. Nothing here runs on the audio thread, so plug-ins may be destroyed.
void AutosamplerRuntime::serviceRealtimeNotices()
{
    if (deferredReprepareRequested.exchange (false))
        runDeferredReprepare (deferredReprepareBlockSize.load(), deferredReprepareChannels.load());
    for (int layer = 0; layer < 2; ++layer)
    {
        if (nonFiniteNoticePending[(size_t)layer].exchange (false))
            showBypassNotice (layer, true);
        if (exceptionNoticePending[(size_t)layer].exchange (false))
            showBypassNotice (layer, false);
    }
    for (int slot = 0; slot < 4; ++slot)
        if (fxSlotRemovalPending[(size_t)slot].exchange (false))
        {
            clearFxSlot (slot);
            if (showProgress)
                showProgress ("FX " + juce::String (slot + 1)
                              + " was removed after repeated instability. Try another effect or slot.");
        }
    if (pluginControlsRefreshPending.exchange (false) && refreshPluginControls)
        refreshPluginControls();
}

// ---- hardware input --------------------------------------------------------------

void AutosamplerRuntime::resetMonitorRing()
{
    const juce::ScopedLock scoped (monitorRingLock);
    // A ring that was not written since the last reset is still silent, so its memory is not
    // touched. Writing a block lowers the mark again.
    if (! monitorRingSilent.exchange (true))
        for (auto* channel : monitorRingChannels)
            juce::FloatVectorOperations::clear (channel, monitorRing.getNumSamples());
    monitorRingWriteCount = 0;
    monitorRingReadIndex = 0;
    monitorRingReadPosition = 0.0;
    monitorRateCorrection = 1.0;
    // -1 means undecided: the next monitored block picks the channels again.
    selectedInputChannelLeft = -1;
    selectedInputChannelRight = -1;
}

void AutosamplerRuntime::processHardwareInput (const float* const* inputs, int numInputs, float* const* outputs,
                                               int outs, int n, float g)
{
    // Measures the inputs, then feeds the monitor ring, plays the monitor and writes the capture.
    // A device with inputs and outputs is monitored directly; an output-only device reads what the
    // input device wrote to the ring. The capture comes last because it uses the levels and
    // channels found above.
    const bool haveInputs = numInputs >= 1 && inputs != nullptr;
    if (haveInputs)
    {
        float peak = 0.0f;
        double sum = 0.0;
        int measured = 0;
        int loudest = 0, second = numInputs >= 2 ? 1 : 0;
        // Starting at -1 lets even silent channels rank, so silence on two inputs still gives
        // channels 0 and 1. Peaks of 0.1, 0.8 and 0.3 give channel 1 as loudest and channel 2 as
        // second.
        float loudestPeak = -1.0f, secondPeak = -1.0f;
        for (int c = 0; c < numInputs; ++c)
        {
            if (inputs[c] == nullptr)
                continue;
            const auto range = juce::FloatVectorOperations::findMinAndMax (inputs[c], n);
            const float channelPeak = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
            for (int i = 0; i < n; ++i)
                sum += (double)inputs[c][i] * (double)inputs[c][i];
            ++measured;
            peak = std::max (peak, channelPeak);
            if (channelPeak > loudestPeak)
            {
                second = loudest;
                secondPeak = loudestPeak;
                loudest = c;
                loudestPeak = channelPeak;
            }
            else if (channelPeak > secondPeak)
            {
                second = c;
                secondPeak = channelPeak;
            }
        }
        inputPeakLevel = peak;
        // The mean is taken over all samples of the channels that were present: two channels at a
        // steady 0.5 give 0.5, and null channels do not pull it down.
        inputRmsLevel = measured > 0 ? (float)std::sqrt (sum / ((double)measured * n)) : 0.0f;
        inputChannelCount = numInputs;
        loudestInputChannel = loudest;
        secondLoudestInputChannel = second;
    }

    const int ringLength = monitorRing.getNumSamples();
    const bool monitoring = monitorEnabled.load (std::memory_order_relaxed);
    const bool mono = hardwareMonoInput.load (std::memory_order_relaxed);
    // A chosen channel wins when this device has it; otherwise the loudest is left and the second
    // loudest right. The unsigned comparison turns -1 into a huge number, so one test catches both
    // undecided and too large. In mono both sides take the left channel.
    auto resolvePair = [&] (int& left, int& right)
    {
        left = selectedInputChannelLeft.load();
        if ((unsigned)left >= (unsigned)numInputs)
            left = loudestInputChannel.load();
        if (mono)
            right = left;
        else
        {
            right = selectedInputChannelRight.load();
            if ((unsigned)right >= (unsigned)numInputs)
                right = secondLoudestInputChannel.load();
        }
        left = clampIndex (left, numInputs);
        right = clampIndex (right, numInputs);
    };

    if (haveInputs && monitoring && ringLength > 0)
    {
        int left = 0, right = 0;
        resolvePair (left, right);
        // Writing the choice back holds it for later blocks. Otherwise the monitor would hop
        // between channels whenever another one became louder.
        if (selectedInputChannelLeft.load() != left)
            selectedInputChannelLeft = left;
        if (selectedInputChannelRight.load() != right)
            selectedInputChannelRight = right;
        // A null channel borrows the other side's signal; if both are null, zeros go into the ring
        // so that its timing goes on.
        const float* l = inputs[left] != nullptr ? inputs[left] : inputs[right];
        const float* r = inputs[right] != nullptr ? inputs[right] : inputs[left];
        monitorRingSilent = false;
        const auto written = monitorRingWriteCount.load();
        // The reader has fallen a whole ring behind, and its next samples are about to be
        // overwritten. It is moved to just under half a ring behind the writer: for a length of 8
        // and 20 frames written, (8 - 1) / 2 is 3 and reading goes on at 17.
        if (written - monitorRingReadIndex.load() >= ringLength)
        {
            const auto moved = written - (ringLength - 1) / 2;
            monitorRingReadIndex = moved;
            monitorRingReadPosition = (double)moved;
        }
        for (int k = 0; k < n; ++k)
        {
            // The counters keep growing and only the index wraps: with a length of 8 and 6 frames
            // written, the fourth new frame lands at index 1.
            const auto index = (size_t)((written + k) % ringLength);
            monitorRingChannels[0][index] = l != nullptr ? l[k] : 0.0f;
            monitorRingChannels[1][index] = r != nullptr ? r[k] : 0.0f;
        }
        // Raised after the samples are stored, so the reader does not count frames that are not
        // there yet.
        monitorRingWriteCount = written + n;
    }

    if (outs > 0 && monitoring)
    {
        // Outputs beyond the first two carry the mean of left and right.
        auto writeFrame = [&] (int k, float l, float r)
        {
            for (int c = 0; c < outs; ++c)
                if (outputs[c] != nullptr)
                    outputs[c][k] = c == 0 ? l : c == 1 ? r : (l + r) * 0.5f;
        };
        if (haveInputs)
        {
            int left = 0, right = 0;
            resolvePair (left, right);
            const float* l = inputs[left] != nullptr ? inputs[left] : inputs[right];
            const float* r = inputs[right] != nullptr ? inputs[right] : inputs[left];
            if (l != nullptr && r != nullptr)
                for (int k = 0; k < n; ++k)
                    writeFrame (k, l[k] * g, r[k] * g);
        }
        else if (numInputs == 0 && ringLength > 0)
        {
            // The ratio is input frames per output frame: 48000 into 44100 reads about 1.088
            // frames for each one played. An unknown rate gives 1.
            const double inRate = inputDeviceSampleRate.load(), outRate = outputDeviceSampleRate.load();
            const double ratio = inRate > 0.0 && outRate > 0.0 ? inRate / outRate : 1.0;
            const auto index = monitorRingReadIndex.load();
            double position = monitorRingReadPosition.load();
            // The whole index and the exact position normally agree to within a frame. An index
            // ahead of the position means the writer moved it after an overrun, and one far behind
            // means the position is stale; both take the index.
            if ((double)index > position + 0.5 || (double)index < position - 1000000.0)
                position = (double)index;
            const double available = (double)monitorRingWriteCount.load() - position;
            // Aims for three blocks in reserve but at least 1024 frames: a block of 512 aims for
            // 1536, one of 256 for 1024.
            const double target = std::max (1024.0, 3.0 * n);
            const double error = (available - target) / std::max (target, 64.0);
            // Two devices do not share a clock, so the reading speed is trimmed by up to 0.2
            // percent to hold the reserve. At n = 512, 3072 frames waiting give an error of 1 and
            // a factor of 1.002; an empty ring gives 0.998. Each block moves only 2.5 percent of
            // the way there, so the pitch does not wobble audibly from block to block.
            const double correction = error < -1.0 ? 0.998 : 1.0 + 0.002 * std::min (error, 1.0);
            const double smoothed = monitorRateCorrection.load() + (correction - monitorRateCorrection.load()) * 0.025;
            monitorRateCorrection = smoothed;
            const double step = smoothed * ratio;
            // The 2 spare frames cover the neighbour that interpolation reads past the last
            // position. With too little waiting, the block stays silent and the position stands
            // still while the ring fills.
            if (available >= n * step + 2.0)
            {
                for (int k = 0; k < n; ++k)
                {
                    const double whole = std::floor (position);
                    // Linear interpolation between two neighbours: position 10.25 takes three
                    // quarters of frame 10 and one quarter of frame 11. The neighbour's index
                    // wraps separately, for the last frame of the ring.
                    const auto i0 = (size_t)((juce::int64)whole % ringLength);
                    const auto i1 = (i0 + 1) % (size_t)ringLength;
                    const float f = (float)(position - whole);
                    const float l = (monitorRingChannels[0][i0] + (monitorRingChannels[0][i1] - monitorRingChannels[0][i0]) * f) * g;
                    const float r = (monitorRingChannels[1][i0] + (monitorRingChannels[1][i1] - monitorRingChannels[1][i0]) * f) * g;
                    writeFrame (k, l, r);
                    position += step;
                }
                monitorRingReadPosition = position;
                monitorRingReadIndex = (juce::int64)std::floor (position);
            }
        }
    }

    if (haveInputs)
        writeCapture (inputs, numInputs, n);
}

void AutosamplerRuntime::writeCapture (const float* const* inputs, int numInputs, int n)
{
    // The capture job only takes the buffer back after it disarmed and saw
    // this flag down, so no lock is needed and no block is skipped.
    captureWriterBusy = true;
    if (captureActive.load())
    {
        const int position = captureWritePosition.load();
        const int remaining = captureBuffer.getNumSamples() - position;
        // With 1000 frames in the buffer and 900 written, a block of 256 stores 100 and marks the
        // overflow.
        const int count = std::max (0, std::min (remaining, n));
        const bool mono = hardwareMonoInput.load (std::memory_order_relaxed);
        const int selectedLeft = selectedInputChannelLeft.load(), selectedRight = selectedInputChannelRight.load();
        // Channels are decided once per capture, so a recording does not switch inputs midway. A
        // monitored choice counts at once; without one, the loudest channels are taken at the
        // first block whose peak is above 0.0001, and not from silence.
        if (selectedLeft >= 0 && selectedLeft < numInputs && captureChannelLeft.load() == -1)
            captureChannelLeft = selectedLeft;
        if (selectedRight >= 0 && selectedRight < numInputs && captureChannelRight.load() == -1)
            captureChannelRight = selectedRight;
        if (remaining > 0 && inputPeakLevel.load() > 0.0001f)
        {
            if (captureChannelLeft.load() == -1)
                captureChannelLeft = loudestInputChannel.load();
            if (! mono && captureChannelRight.load() == -1)
                captureChannelRight = secondLoudestInputChannel.load();
            if (mono)
                captureChannelRight = captureChannelLeft.load();
        }
        // Until a decision is made, this block's loudest channels are used without being kept.
        const int decidedLeft = captureChannelLeft.load(), decidedRight = captureChannelRight.load();
        const int left = clampIndex (decidedLeft >= 0 ? decidedLeft : loudestInputChannel.load(), numInputs);
        const int right = clampIndex (mono ? left
                                           : decidedRight >= 0 ? decidedRight : secondLoudestInputChannel.load(),
                                      numInputs);
        // A null input writes nothing, which leaves the zeros from arming. The position below
        // advances all the same, so later sound keeps its place in time.
        if (captureBuffer.getNumChannels() >= 1 && remaining > 0 && inputs[left] != nullptr)
        {
            captureBuffer.copyFrom (0, position, inputs[left], count);
            if (captureBuffer.getNumChannels() >= 2 && inputs[right] != nullptr)
                captureBuffer.copyFrom (1, position, inputs[right], count);
        }
        captureWritePosition = position + count;
        if (remaining < n)
            captureOverflowed = true;
    }
    captureWriterBusy = false;
}

void AutosamplerRuntime::armCapture (int lengthSamples)
{
    const juce::ScopedLock scoped (captureLock);
    // The writer raises its busy flag and then looks at captureActive; this side lowers
    // captureActive and then looks at the busy flag. Whichever comes first, at least one sees the
    // other, so the buffer is not resized under a running copy. Arming must stay the last step.
    captureActive = false;
    while (captureWriterBusy.load())
        std::this_thread::yield();
    captureBuffer.setSize (2, std::max (0, lengthSamples));
    captureBuffer.clear();
    captureWritePosition = 0;
    captureOverflowed = false;
    const int left = selectedInputChannelLeft.load(), right = selectedInputChannelRight.load();
    // With no left choice both sides stay at -1 and are decided by the signal. Left 2 without a
    // right choice, or in mono, records channel 2 on both sides.
    captureChannelLeft = left < 0 ? -1 : left;
    captureChannelRight = left < 0 ? -1 : (hardwareMonoInput.load() || right < 0) ? left : right;
    captureActive = true;
}

// Swaps the capture buffer for zeroed pages, the left half first and then the right. It neither
// disarms nor waits for the writer, so no capture may be running when it is called.
void AutosamplerRuntime::useRestingCaptureBuffer (int samples)
{
    const juce::ScopedLock scoped (captureLock);
    const auto length = (size_t)std::max (0, samples);
    auto pages = std::make_unique<ZeroedPages> (2 * sizeof (float) * length);
    auto* zeros = static_cast<float*> (pages->data());
    float* channels[] = { zeros, zeros + length };
    captureBuffer.setDataToReferTo (channels, 2, (int)length);
    // The old pages are freed here, after the buffer has been pointed at the new ones; the other
    // order would leave it referring to freed memory for a moment.
    restingCapturePages = std::move (pages);
}

// Ends the capture and returns a copy of what was written, without the unfilled rest. Disarming
// and waiting come first, so the position is final when it is read. With nothing recorded the
// result has no samples.
juce::AudioBuffer<float> AutosamplerRuntime::finishCapture()
{
    const juce::ScopedLock scoped (captureLock);
    captureActive = false;
    while (captureWriterBusy.load())
        std::this_thread::yield();
    juce::AudioBuffer<float> captured (captureBuffer.getNumChannels(), captureWritePosition.load());
    for (int c = 0; c < captured.getNumChannels(); ++c)
        captured.copyFrom (c, 0, captureBuffer, c, 0, captured.getNumSamples());
    return captured;
}
