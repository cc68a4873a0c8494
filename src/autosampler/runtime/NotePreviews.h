#pragma once

#include "autosampler/plan/RoundRobinSlot.h"
#include "platform/HardwareMidiOut.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class AutosamplerRuntime;
class RuntimeHostClient;

// Runs a function on the message thread later; JUCE's callAsync in the
// program, a queue the test drains in tests.
using PostToMessageThread = std::function<void (std::function<void()>)>;
PostToMessageThread postWithMessageManager();

// A round-robin slot steps a preview when it has two or more steps and names
// a parameter; its normalised value (0..1) at a preview pass.
bool isRoundRobinTouch (const RoundRobinSlot& slot);
double roundRobinTouchValue (const RoundRobinSlot& slot, int pass);

// The round-robin pass of one preview: the pass used and the next one, from
// the slots that touch; pass 0 and next 0 when none does.
struct RoundRobinPass
{
    int pass = 0, next = 0;
};
RoundRobinPass roundRobinPassFor (const std::array<RoundRobinSlot, 2>& slots, int currentPass);

// An open hardware MIDI output that several threads send on: sends are
// serialised, and whoever holds it keeps it open, so a worker keeps sending on
// its port while the selector moves on.
class SharedMidiOutput
{
public:
    explicit SharedMidiOutput (std::unique_ptr<platform::MidiOutputPort> p) : port (std::move (p)) {}
    void send (const juce::MidiMessage& message)
    {
        const std::lock_guard lock (mutex);
        port->send (message);
    }

private:
    std::mutex mutex;
    std::unique_ptr<platform::MidiOutputPort> port;
};

// Note-off for every note, then controllers 123 and 120, on `channel`
// (clamped to 1..16): nothing keeps sounding on the synthesizer.
void sendHardwareAllNotesOff (SharedMidiOutput& output, int channel);

// Auditioning the sound source from the panel's keyboard and the editor's
// keyboard and MIDI input: a preview note goes to the isolated runtime host
// as a command, to the hardware synthesizer's MIDI output, or into the
// runtime's preview MIDI queue for the in-process plug-in. Keeps the hardware
// MIDI output open between notes.
//
// Message thread, except handleExternalMidiNoteOn/Off and handleLiveNote,
// which any thread may call: they post to the message thread and do nothing
// there once this object is gone.
class NotePreviews
{
public:
    NotePreviews (AutosamplerRuntime& runtime, RuntimeHostClient* host, platform::HardwareMidiOut& midiOutputs,
                  PostToMessageThread post = postWithMessageManager());
    ~NotePreviews();

    void noteOnPreview (int note, int velocity);
    void noteOffPreview (int note);

    // Opens the output chosen in the MIDI output selector; true when it is open.
    // While a hardware job runs (AutosamplerRuntime::hardwareWorkRunning) an
    // open output is neither closed nor replaced: the answer is then whether
    // the chosen one is the open one.
    bool ensureHardwareMidiOutOpen();
    // The open output for a worker to hold; null when none is open.
    std::shared_ptr<SharedMidiOutput> sharedHardwareMidiOut() const { return hardwareMidiOut; }

    // Any thread: the note plays on the message thread.
    void handleExternalMidiNoteOn (int note, int velocity);
    void handleExternalMidiNoteOff (int note);
    // The editor's live-play entry: its velocity is 0..1 (MIDI velocity / 127).
    void handleLiveNote (int note, float velocity, bool noteOn);
    static int midiVelocityFromLive (float velocity);

    // ---- the panel's settings (message thread) ----
    // The MIDI channel selector's item id (1..16).
    int midiChannelItemId = 1;
    // The MIDI output selector: its device identifiers in item order, and the
    // selected item's index (-1 for none).
    juce::StringArray midiOutputIdentifiers;
    int selectedMidiOutputIndex = -1;
    // The round-robin option and its two slots (the loader's; none: no touches).
    bool roundRobinEnabled = false;
    const std::array<RoundRobinSlot, 2>* roundRobinSlots = nullptr;

    // Before a note-on goes to the isolated host (the owner hands the host
    // the instrument's edited state there); unset: nothing.
    std::function<void()> beforeHostNoteOn;

    // ---- state (the held-note count is the runtime's heldPreviewNotes) ----
    int rrPreviewPass = 0;
    const juce::String& getHardwareMidiOutIdentifier() const { return hardwareMidiOutIdentifier; }
    // Read by the editor's MIDI thread: the open output loops back into an input.
    std::atomic<bool> hardwareMidiOutIsIac { false };
    bool isHardwareMidiOutOpen() const { return hardwareMidiOut != nullptr; }
    void closeHardwareMidiOut();

private:
    int channelIndex() const;
    void applyRoundRobinTouches();
    void sendToHardware (const juce::MidiMessage& message);
    void postToSelf (std::function<void (NotePreviews&)> work);
    void releaseHeldNote();

    AutosamplerRuntime& runtime;
    RuntimeHostClient* host;
    platform::HardwareMidiOut& midiOutputs;
    PostToMessageThread post;
    std::shared_ptr<SharedMidiOutput> hardwareMidiOut;
    juce::String hardwareMidiOutIdentifier;
    // Posted work holds a weak copy: once this object is gone it runs nothing.
    std::shared_ptr<NotePreviews*> self;

    JUCE_DECLARE_NON_COPYABLE (NotePreviews)
};
