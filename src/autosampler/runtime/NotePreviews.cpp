/*
 * Plays single preview notes on one of three routes: the isolated host when a host plug-in key is
 * set, the hardware MIDI output in hardware mode, or otherwise the in-process preview queue.
 * Note-on and note-off test the routes in the same order, and both do nothing while an autosample
 * job runs. Before each note-on the round-robin parameters are moved to the current pass, which
 * then advances. Notes from other threads enter through the external and live handlers, which post
 * to the message thread and end in the same two methods.
 */
#include "autosampler/runtime/NotePreviews.h"

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/plan/RoundRobinPlan.h"
#include "autosampler/runtime/RuntimeHostClient.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"
#include "pluginhost/PluginTypes.h"

#include <algorithm>

PostToMessageThread postWithMessageManager()
{
    return [] (std::function<void()> work) { juce::MessageManager::callAsync (std::move (work)); };
}

bool isRoundRobinTouch (const RoundRobinSlot& slot)
{
    return usableRoundRobinSteps (slot) >= 2 && (slot.parameterIndex >= 0 || slot.clapMapped);
}

double roundRobinTouchValue (const RoundRobinSlot& slot, int pass)
{
    // The same steps and range a capture run uses, so a profile's values
    // beyond 0..127 never reach a plug-in as more than 0..1.
    const double low = std::clamp (slot.midiFrom, 0, 127) / 127.0;
    const double high = std::clamp (slot.midiTo, 0, 127) / 127.0;
    const int steps = usableRoundRobinSteps (slot);
    if (steps <= 1)
        return low;
    // With four usable steps over 0 to 127, passes 0, 1, 2 and 3 give 0, 1/3, 2/3 and 1, and pass
    // 4 wraps to 0. A low end above the high end simply runs downwards.
    return low + (pass % steps) * (high - low) / (steps - 1);
}

RoundRobinPass roundRobinPassFor (const std::array<RoundRobinSlot, 2>& slots, int currentPass)
{
    // The slot with the most steps sets the cycle length, and a shorter slot wraps inside it: with
    // 3 and 2 steps the second slot plays steps 0, 1, 0 and then both restart.
    int largest = 0;
    for (const auto& slot : slots)
        if (isRoundRobinTouch (slot))
            largest = std::max (largest, usableRoundRobinSteps (slot));
    if (largest <= 1)
        return { 0, 0 };
    // Adding `largest` keeps a negative pass in range: -1 with four steps becomes 3, and the next
    // pass is 0.
    const int pass = ((currentPass % largest) + largest) % largest;
    return { pass, (pass + 1) % largest };
}

NotePreviews::NotePreviews (AutosamplerRuntime& r, RuntimeHostClient* h, platform::HardwareMidiOut& outputs,
                            PostToMessageThread p)
    : runtime (r), host (h), midiOutputs (outputs), post (std::move (p)), self (std::make_shared<NotePreviews*> (this))
{
}

NotePreviews::~NotePreviews()
{
    // Dropped first, so work already posted finds the weak pointer expired and does not reach the
    // destroyed object.
    self.reset();
    closeHardwareMidiOut();
}

int NotePreviews::channelIndex() const
{
    // Item ids 1 to 16 map to 0 to 15, and ids outside that range go to the nearest end; callers
    // add 1 again because JUCE counts MIDI channels from 1.
    return juce::jlimit (0, 15, midiChannelItemId - 1);
}

void NotePreviews::releaseHeldNote()
{
    auto& held = runtime.heldPreviewNotes;
    // A failed exchange reloads `count`, so the loop retries with the current value and stops at
    // zero. A note-off without a counted note-on therefore cannot push the count below zero, as a
    // plain decrement could.
    int count = held.load();
    while (count > 0 && ! held.compare_exchange_weak (count, count - 1))
    {
    }
}

void NotePreviews::applyRoundRobinTouches()
{
    auto* layer1 = runtime.layer1RealtimeProcessor.load();
    const bool applies = roundRobinEnabled && ! runtime.sourceIsHardwareMode.load()
                         && runtime.runtimeHostPluginKey.isEmpty() && layer1 != nullptr;
    if (! applies)
    {
        // Whenever the touches do not apply, the sequence is rewound, so it starts from the first
        // step once they apply again.
        rrPreviewPass = 0;
        return;
    }
    if (roundRobinSlots == nullptr)
        return;
    const auto& slots = *roundRobinSlots;
    if (! isRoundRobinTouch (slots[0]) && ! isRoundRobinTouch (slots[1]))
        return;
    const auto pass = roundRobinPassFor (slots, rrPreviewPass);
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        for (const auto& slot : slots)
        {
            if (! isRoundRobinTouch (slot))
                continue;
            const double value = roundRobinTouchValue (slot, pass.pass);
            if (slot.clapMapped)
            {
                // CLAP parameters take plain values, so the 0..1 value is scaled to the slot's
                // range: 0.5 between -12 and 12 sets 0. These slots go to layer 1 whatever their
                // targetLayer says.
                if (auto* clap = dynamic_cast<BrindlexPhClapAudioPluginInstance*> (layer1))
                    if (auto* plugin = clap->getPlugin())
                        plugin->set_parameter (slot.clapParamId,
                                               slot.clapPlainMin + value * (slot.clapPlainMax - slot.clapPlainMin));
                continue;
            }
            // A slot aimed at layer 2 moves layer 1's parameter while the second layer is switched
            // off; with the layer on but no processor there, the slot is skipped.
            const bool layer2 = slot.targetLayer == 2 && runtime.pluginInstrumentLayerEnabled.load();
            auto* target = layer2 ? runtime.layer2RealtimeProcessor.load() : layer1;
            if (target == nullptr)
                continue;
            const auto& parameters = target->getParameters();
            if (slot.parameterIndex < parameters.size())
                parameters[slot.parameterIndex]->setValue ((float)value);
        }
    }
    rrPreviewPass = pass.next;
}

void NotePreviews::noteOnPreview (int note, int velocity)
{
    if (runtime.autosampleJobRunning.load())
        return;
    applyRoundRobinTouches();
    const int v = juce::jlimit (1, 127, velocity);
    // Both paths play the note the panel shows: the host masked an
    // out-of-range note to another key (130 played 2).
    const int n = juce::jlimit (0, 127, note);

    if (runtime.runtimeHostPluginKey.isNotEmpty())
    {
        // In any other host state the note is dropped and not counted; it does not fall back to
        // this process.
        if (host != nullptr && host->getRuntimeHostState() == 2)
        {
            // Runs before the command is appended, so whatever the hook sends to the host is
            // queued ahead of the note.
            if (beforeHostNoteOn)
                beforeHostNoteOn();
            host->appendRuntimeHostCommand ("noteOn", n, v);
            ++runtime.heldPreviewNotes;
        }
        return;
    }
    if (runtime.isolationRequired.load())
        return;

    const auto message = juce::MidiMessage::noteOn (channelIndex() + 1, n, (juce::uint8)v);
    if (runtime.sourceIsHardwareMode.load())
    {
        // Hardware notes are not counted in heldPreviewNotes, so the matching branch in
        // noteOffPreview releases nothing either.
        if (ensureHardwareMidiOutOpen())
            sendToHardware (message);
        return;
    }
    if (! runtime.queuePreviewMidi (message, 0))
        return;
    if (runtime.log != nullptr)
        runtime.log->appendPluginHostLiveTrace ("UI noteOnPreview: note=" + juce::String (note) + " vel="
                                                + juce::String (velocity));
    ++runtime.heldPreviewNotes;
}

void NotePreviews::noteOffPreview (int note)
{
    if (runtime.autosampleJobRunning.load())
        return;
    const int n = juce::jlimit (0, 127, note);
    if (runtime.runtimeHostPluginKey.isNotEmpty())
    {
        if (host != nullptr && host->getRuntimeHostState() == 2)
        {
            host->appendRuntimeHostCommand ("noteOff", n, 0);
            releaseHeldNote();
        }
        return;
    }
    if (runtime.isolationRequired.load())
        return;

    const auto message = juce::MidiMessage::noteOff (channelIndex() + 1, n, (juce::uint8)0);
    if (runtime.sourceIsHardwareMode.load())
    {
        if (ensureHardwareMidiOutOpen())
            sendToHardware (message);
        return;
    }
    // A note-off that finds the queue full still ends the count: the note it
    // would end may never have been queued either.
    runtime.queuePreviewMidi (message, 0);
    releaseHeldNote();
}

void NotePreviews::closeHardwareMidiOut()
{
    hardwareMidiOut.reset();
    hardwareMidiOutIdentifier.clear();
}

void sendHardwareAllNotesOff (SharedMidiOutput& output, int channel)
{
    const int c = juce::jlimit (1, 16, channel);
    // Each key gets its own note-off, so a device that ignores controllers 123 (all notes off) and
    // 120 (all sound off) still receives a release for every note on this channel.
    for (int note = 0; note < 128; ++note)
        output.send (juce::MidiMessage::noteOff (c, note, (juce::uint8)0));
    output.send (juce::MidiMessage::controllerEvent (c, 123, 0));
    output.send (juce::MidiMessage::controllerEvent (c, 120, 0));
}

bool NotePreviews::ensureHardwareMidiOutOpen()
{
    const bool choiceValid = selectedMidiOutputIndex >= 0 && selectedMidiOutputIndex < midiOutputIdentifiers.size();
    // A job sending on the open output keeps it: notes must not move to
    // another synthesizer, or stop reaching one, in the middle of a run.
    if (hardwareMidiOut != nullptr && runtime.hardwareWorkRunning())
        return choiceValid && midiOutputIdentifiers[selectedMidiOutputIndex] == hardwareMidiOutIdentifier;
    if (! choiceValid)
        return false;
    const auto& wanted = midiOutputIdentifiers[selectedMidiOutputIndex];
    for (const auto& device : midiOutputs.availableOutputs())
    {
        if (device.identifier != wanted)
            continue;
        // Tested inside the device scan, so an open port is reused only while its device is still
        // listed; one that has disappeared falls through to the close below the loop.
        if (hardwareMidiOut != nullptr && hardwareMidiOutIdentifier == wanted)
            return true;
        // The old port is released before the new one opens, so a failed open leaves no output
        // instead of the previous synthesizer.
        closeHardwareMidiOut();
        hardwareMidiOutIsIac = platform::isLoopBackMidiPortName (device.name.isNotEmpty() ? device.name
                                                                                         : device.identifier);
        if (auto port = midiOutputs.openOutput (wanted))
        {
            hardwareMidiOut = std::make_shared<SharedMidiOutput> (std::move (port));
            hardwareMidiOutIdentifier = wanted;
        }
        return hardwareMidiOut != nullptr;
    }
    closeHardwareMidiOut();
    hardwareMidiOutIsIac = false;
    return false;
}

void NotePreviews::sendToHardware (const juce::MidiMessage& message)
{
    if (hardwareMidiOut != nullptr)
        hardwareMidiOut->send (message);
}

void NotePreviews::postToSelf (std::function<void (NotePreviews&)> work)
{
    // Locking keeps only the pointer's holder alive, not the NotePreviews itself, so the object
    // must be destroyed on the thread that runs the posted work.
    std::weak_ptr<NotePreviews*> weak = self;
    post ([weak, work = std::move (work)]
    {
        if (auto alive = weak.lock())
            work (**alive);
    });
}

void NotePreviews::handleExternalMidiNoteOn (int note, int velocity)
{
    postToSelf ([note, velocity] (NotePreviews& previews) { previews.noteOnPreview (note, velocity); });
}

void NotePreviews::handleExternalMidiNoteOff (int note)
{
    postToSelf ([note] (NotePreviews& previews) { previews.noteOffPreview (note); });
}

int NotePreviews::midiVelocityFromLive (float velocity)
{
    // NaN and infinity cannot be rounded to a meaningful integer, so they become the softest
    // velocity. Finite values scale and clamp: 0.25 gives 32, and 0 gives 1, because a MIDI
    // note-on with velocity 0 means note-off.
    if (! std::isfinite (velocity))
        return 1;
    return juce::jlimit (1, 127, juce::roundToInt (velocity * 127.0f));
}

void NotePreviews::handleLiveNote (int note, float velocity, bool noteOn)
{
    if (noteOn)
        handleExternalMidiNoteOn (note, midiVelocityFromLive (velocity));
    else
        handleExternalMidiNoteOff (note);
}
