// Note previews on the three paths (the in-process plug-in's queue, the
// isolated host's command file, the hardware MIDI output), round-robin
// touches and the external entry points.
#include "PostedSteps.h"
#include "autosampler/runtime/NotePreviews.h"
#include "autosampler/runtime/RuntimeHostClient.h"
#include "autosampler/runtime/RuntimeTestSupport.h"
#include "support/FakeMidiOutputs.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace
{
// A MIDI note message reduced to the fields the tests compare, so that whole sequences can be
// checked with one EXPECT_EQ.
struct Event
{
    int channel, note, velocity;
    bool on;
    bool operator== (const Event& o) const
    {
        return channel == o.channel && note == o.note && velocity == o.velocity && on == o.on;
    }
};

// Lets a failed comparison print readable events, such as "on ch16 n127 v100".
std::ostream& operator<< (std::ostream& out, const Event& e)
{
    return out << (e.on ? "on" : "off") << " ch" << e.channel << " n" << e.note << " v" << e.velocity;
}

Event eventOf (const juce::MidiMessage& m)
{
    // isNoteOn() is false for a note-on of velocity 0, so a preview that let 0 through would show
    // up here as an off.
    return { m.getChannel(), m.getNoteNumber(), (int)m.getVelocity(), m.isNoteOn() };
}

class TestParameter : public juce::HostedAudioProcessorParameter
{
public:
    explicit TestParameter (juce::String parameterId) : id (std::move (parameterId)) {}
    float getValue() const override { return value; }
    void setValue (float v) override { value = v; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return id; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    juce::String getParameterID() const override { return id; }

    // Starts outside the 0..1 range, so a parameter that was never set can be told from one set to
    // 0.
    float value = -1.0f;

private:
    juce::String id;
};

class NotePreviewsTest : public ::testing::Test
{
protected:
    std::vector<Event> queued()
    {
        std::vector<Event> events;
        // The device callback takes notes from this queue, so the lock is held while reading. The
        // events are copies and the queue keeps its content.
        const juce::ScopedLock scoped (rig.runtime.midiQueueMutex);
        for (const auto metadata : rig.runtime.pendingPreviewMidi)
            events.push_back (eventOf (metadata.getMessage()));
        return events;
    }
    void clearQueue()
    {
        const juce::ScopedLock scoped (rig.runtime.midiQueueMutex);
        // Only the queued messages go; the count of held notes stays as it was.
        rig.runtime.pendingPreviewMidi.clear();
    }
    std::vector<Event> sentToHardware()
    {
        std::vector<Event> events;
        for (const auto& sent : outputs.sentMessages())
            events.push_back (eventOf (sent.message));
        return events;
    }

    runtime_test::RuntimeRig rig;
    FakeMidiOutputs outputs;
    // Declared before previews and so destroyed after it: steps that were posted can outlive the
    // object that posted them.
    PostedSteps queue;
    // Held by pointer so that a test can destroy it early, as when the panel closes. The null
    // argument means these previews have no isolated host.
    std::unique_ptr<NotePreviews> previews = std::make_unique<NotePreviews> (rig.runtime, nullptr, outputs,
                                                                             queue.poster());
};

TEST_F (NotePreviewsTest, PluginPathClampsNoteAndVelocityAndCountsHeldNotes)
{
    auto& synth = rig.instrument();
    previews->midiChannelItemId = 20; // beyond the selector: channel 16
    struct Case
    {
        int note, velocity;
        Event expected;
    };
    // Velocity 0 is raised to 1 because a note-on of velocity 0 means note-off in MIDI. The other
    // rows go past each end of 0..127.
    const Case cases[] = {
        { 60, 0, { 16, 60, 1, true } },
        { 60, 200, { 16, 60, 127, true } },
        { 130, 100, { 16, 127, 100, true } },
        { -5, 100, { 16, 0, 100, true } },
    };
    for (const auto& c : cases)
    {
        clearQueue();
        previews->noteOnPreview (c.note, c.velocity);
        ASSERT_EQ (queued(), std::vector<Event> { c.expected }) << c.note << " " << c.velocity;
    }
    // Clearing the queue between rounds did not release anything, so all four notes count as held.
    EXPECT_EQ (rig.runtime.heldPreviewNotes.load(), 4);
    // The device callback hands the queued note to the plug-in.
    rig.block (512);
    // Each round cleared the queue first, so the block carried only the last case's note, -5
    // clamped to 0.
    EXPECT_EQ (synth.countEvents (0x90, 0), 1);

    // The trace shows what the panel asked for, before the clamp.
    EXPECT_TRUE (rig.traceLines().joinIntoString ("\n").contains ("UI noteOnPreview: note=130 vel=100"));

    clearQueue();
    previews->noteOffPreview (130);
    // The note-off is clamped like the note-on, so an off for 130 ends the 127 that was played.
    // This brings the held count from 4 to 3.
    EXPECT_EQ (queued(), (std::vector<Event> { { 16, 127, 0, false } }));
    // Three of these six offs use up the remaining count; the other three find it at 0 already.
    for (int i = 0; i < 6; ++i)
        previews->noteOffPreview (60);
    EXPECT_EQ (rig.runtime.heldPreviewNotes.load(), 0); // never below 0
}

TEST_F (NotePreviewsTest, NothingPlaysDuringACaptureOrWhileTheIsolatedHostIsMissing)
{
    rig.instrument();
    outputs.add ("USB Synth", "usb");
    previews->midiOutputIdentifiers = { "usb" };
    // A valid port is selected, so the silence of the hardware path below comes from the running
    // job and not from a missing output.
    previews->selectedMidiOutputIndex = 0;

    rig.runtime.autosampleJobRunning = true;
    for (bool hardware : { false, true })
    {
        rig.runtime.sourceIsHardwareMode = hardware;
        previews->noteOnPreview (60, 100);
        previews->noteOffPreview (60);
    }
    rig.runtime.autosampleJobRunning = false;
    rig.runtime.sourceIsHardwareMode = false;

    // A plug-in that must run isolated, without a host, and one whose host
    // is still starting: silent too.
    rig.runtime.isolationRequired = true;
    // The note numbers differ from step to step, so an unexpected entry in the queue would show
    // which step let it through.
    previews->noteOnPreview (61, 100);
    rig.runtime.isolationRequired = false;
    rig.runtime.setRuntimeHostPluginKey ("__starting__");
    previews->noteOnPreview (62, 100);

    // Nothing was cleared along the way, so these checks cover every step above. A refused note
    // must not raise the held count either, or it would stay up with no sounding note to release.
    EXPECT_TRUE (queued().empty());
    EXPECT_TRUE (outputs.sentMessages().empty());
    EXPECT_EQ (rig.runtime.heldPreviewNotes.load(), 0);
}

TEST_F (NotePreviewsTest, HardwarePathKeepsItsOutputOpenAndKnowsLoopBackPorts)
{
    outputs.add ("IAC Driver Bus 1", "iac-1");
    outputs.add ("Midi Through Port-0", "14:0");
    outputs.add ("USB Synth", "usb");
    // With an empty name, only the identifier can mark this port as a loop-back.
    outputs.add ("", "IAC-by-identifier");
    previews->midiOutputIdentifiers = { "iac-1", "14:0", "usb", "IAC-by-identifier", "gone" };
    rig.runtime.sourceIsHardwareMode = true;
    previews->midiChannelItemId = 2;

    struct Case
    {
        int selected;
        bool opens, loopBack;
    };
    // The order matters: returning to the USB port after a loop-back port shows that the flag is
    // cleared as well as set. The last row selects "gone", for which no output was added, and
    // expects the previous output to be closed.
    const Case cases[] = { { 2, true, false }, { 0, true, true }, { 2, true, false }, { 1, true, true },
                           { 3, true, true },  { 4, false, false } };
    for (const auto& c : cases)
    {
        previews->selectedMidiOutputIndex = c.selected;
        EXPECT_EQ (previews->ensureHardwareMidiOutOpen(), c.opens) << c.selected;
        EXPECT_EQ (previews->hardwareMidiOutIsIac.load(), c.loopBack) << c.selected;
        // One open port after a switch means that the earlier one was closed, not left beside the
        // new one.
        EXPECT_EQ (outputs.openPorts(), c.opens ? 1 : 0) << c.selected;
    }

    // Open between notes; notes sent at once, clamped, not counted.
    previews->selectedMidiOutputIndex = 2;
    const int opensBefore = outputs.opens;
    previews->noteOnPreview (130, 0);
    previews->noteOffPreview (-5);
    // The last row above left nothing open, so the note-on opens the port and the note-off reuses
    // it: one open for two notes.
    EXPECT_EQ (outputs.opens, opensBefore + 1);
    EXPECT_EQ (sentToHardware(), (std::vector<Event> { { 2, 127, 1, true }, { 2, 0, 0, false } }));
    EXPECT_EQ (rig.runtime.heldPreviewNotes.load(), 0);
    EXPECT_TRUE (queued().empty());

    // No selection leaves the open output open; a refused open leaves none,
    // and the next preview tries again.
    previews->selectedMidiOutputIndex = -1;
    EXPECT_FALSE (previews->ensureHardwareMidiOutOpen());
    EXPECT_EQ (outputs.openPorts(), 1);
    previews->selectedMidiOutputIndex = 0;
    outputs.refusing.insert ("iac-1");
    EXPECT_FALSE (previews->ensureHardwareMidiOutOpen());
    EXPECT_EQ (outputs.openPorts(), 0);
    outputs.refusing.clear();
    // No explicit ensure call comes before this: the preview opens the output by itself.
    previews->noteOnPreview (60, 100);
    EXPECT_EQ (outputs.openPorts(), 1);
    EXPECT_EQ (previews->getHardwareMidiOutIdentifier(), "iac-1");
}

TEST_F (NotePreviewsTest, RoundRobinTouchesStepTheirParametersPerPreview)
{
    auto& synth = rig.instrument();
    // The plug-in takes ownership below; the raw pointers stay so that the test can read the
    // values. "a" gets index 0 and "b" index 1, which the slots refer to.
    auto* first = new TestParameter ("a");
    auto* second = new TestParameter ("b");
    synth.addHostedParameter (std::unique_ptr<TestParameter> (first));
    synth.addHostedParameter (std::unique_ptr<TestParameter> (second));

    std::array<RoundRobinSlot, 2> slots;
    slots[0].parameterIndex = 0;
    slots[0].steps = 3;
    slots[1].parameterIndex = 1;
    slots[1].steps = 5;
    previews->roundRobinEnabled = true;
    // Only the address is handed over, so the changes to slots further down act from the next
    // preview on.
    previews->roundRobinSlots = &slots;

    // Passes 0..4 then 0 again: the first touch cycles 0, 1, 2, 0, 1, 0.
    const float firstValues[] = { 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f };
    const float secondValues[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f };
    for (int i = 0; i < 6; ++i)
    {
        // No block is rendered in this test: the preview call itself has to set the parameters.
        previews->noteOnPreview (60, 100);
        EXPECT_FLOAT_EQ (first->value, firstValues[i]) << i;
        EXPECT_FLOAT_EQ (second->value, secondValues[i]) << i;
    }

    // Two steps from 0 to 127 alternate 0 and 1.
    slots[1] = {};
    slots[0].steps = 2;
    // Six previews over five passes left the counter at 1, so it is reset to begin on the first
    // step.
    previews->rrPreviewPass = 0;
    for (int i = 0; i < 4; ++i)
    {
        previews->noteOnPreview (60, 100);
        EXPECT_FLOAT_EQ (first->value, i % 2 == 0 ? 0.0f : 1.0f) << i;
    }

    // A profile's slot beyond what the controls offer sweeps as a capture run
    // does: at most nine steps, over the range clamped to 0..127.
    slots[0].steps = 1000;
    slots[0].midiFrom = -40;
    slots[0].midiTo = 300;
    previews->rrPreviewPass = 0;
    for (int i = 0; i < 10; ++i)
    {
        previews->noteOnPreview (60, 100);
        // Nine steps over 0..127 move by 1/8: preview 4 gives 0.5, preview 8 gives 1.0, and the
        // tenth starts again at 0.
        EXPECT_FLOAT_EQ (first->value, (float) (i % 9) / 8.0f) << i;
    }
    slots[0].steps = 2;
    slots[0].midiFrom = 0;
    slots[0].midiTo = 127;
    previews->rrPreviewPass = 0;

    // A preview for which touches do not apply starts the passes again; an
    // index beyond the plug-in's parameters is ignored.
    previews->noteOnPreview (60, 100);
    EXPECT_EQ (previews->rrPreviewPass, 1);
    rig.runtime.sourceIsHardwareMode = true;
    previews->noteOnPreview (60, 100);
    EXPECT_EQ (previews->rrPreviewPass, 0);
    rig.runtime.sourceIsHardwareMode = false;
    slots[0].parameterIndex = 9;
    previews->noteOnPreview (60, 100);
    // The pass still advances when the slot's index is out of range: the plug-in has two
    // parameters and the slot asks for number 9.
    EXPECT_EQ (previews->rrPreviewPass, 1);
}

TEST_F (NotePreviewsTest, ExternalNotesPlayOnTheMessageThreadWhileThePanelLives)
{
    rig.instrument();
    // The editor's MIDI thread hands velocities as 0..1.
    std::thread midiThread ([this] {
        // 0.5 * 127 is 63.5, which is expected as 64. A live note-on at 0.0 becomes velocity 1, so
        // it still sounds, and 3.0 is limited to 127.
        previews->handleLiveNote (60, 0.5f, true);
        previews->handleLiveNote (61, 0.0f, true);
        previews->handleLiveNote (62, 1.0f, true);
        previews->handleLiveNote (63, 3.0f, true);
        previews->handleLiveNote (60, 0.0f, false);
        previews->handleExternalMidiNoteOn (64, 110);
    });
    // Joined first, so that all six calls have returned before the queue is checked.
    midiThread.join();
    EXPECT_TRUE (queued().empty()); // nothing until the message thread runs
    // One step for each call, run in the order posted. The channel is 1 because this test leaves
    // the selector at its starting value.
    EXPECT_EQ (queue.runAll(), 6);
    EXPECT_EQ (queued(), (std::vector<Event> { { 1, 60, 64, true },
                                               { 1, 61, 1, true },
                                               { 1, 62, 127, true },
                                               { 1, 63, 127, true },
                                               { 1, 60, 0, false },
                                               { 1, 64, 110, true } }));

    // A note posted just before the panel went away does nothing.
    clearQueue();
    previews->handleLiveNote (65, 0.8f, true);
    previews.reset();
    // The posted step still runs, as the count of 1 shows, but it finds its NotePreviews gone and
    // queues nothing.
    EXPECT_EQ (queue.runAll(), 1);
    EXPECT_TRUE (queued().empty());
}

TEST_F (NotePreviewsTest, IsolatedPathSendsClampedNotesToTheRunningHost)
{
    const auto folder = testing_support::makeTempFolder ("previewhost");
    chmod (folder.getFullPathName().toRawUTF8(), 0700);
    const auto script = folder.getChildFile ("script.txt");
    ASSERT_TRUE (script.replaceWithText ("beat 50"));
    RuntimeHostClientSettings settings;
    settings.program = juce::File (BRINDLEX_FAKE_RUNTIME_HOST);
    settings.folder = folder;
    RuntimeHostClient host (settings);
    juce::PluginDescription d;
    d.name = "Script";
    d.pluginFormatName = "VST3";
    // The fake host takes the place of a real one, and the path of the script stands where the
    // plug-in file would be.
    d.fileOrIdentifier = script.getFullPathName();
    std::optional<bool> running;
    juce::String reason;
    ASSERT_TRUE (host.startRuntimeHost (d, reason, [&] (bool ok, const juce::String&) { running = ok; }));
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return running.has_value(); }, 30.0));
    ASSERT_TRUE (*running);

    // The fixture's own previews have no host, so this test builds a second object on the same
    // runtime, outputs and queue.
    NotePreviews isolated (rig.runtime, &host, outputs, queue.poster());
    rig.runtime.setRuntimeHostPluginKey (host.getRuntimeHostPluginKey());
    isolated.noteOnPreview (130, 200);
    isolated.noteOnPreview (-5, 0);
    isolated.noteOffPreview (130);
    // Two notes on and one off leave 1: notes sent to the isolated host are counted like those of
    // the in-process path.
    EXPECT_EQ (rig.runtime.heldPreviewNotes.load(), 1);

    juce::StringArray records;
    // Other lines in the command file are left out, so the check depends only on the commands,
    // their clamped values and their order.
    for (const auto& line : juce::StringArray::fromLines (host.getCommandFile().loadFileAsString()))
        if (line.startsWith ("cmd=") || line.startsWith ("note=") || line.startsWith ("velocity="))
            records.add (line);
    EXPECT_EQ (records.joinIntoString (" "), "cmd=noteOn note=127 velocity=127 cmd=noteOn note=0 velocity=1 "
                                             "cmd=noteOff note=127 velocity=0");
    // The notes went to the host alone; a copy in this process's queue would mean that they were
    // played on both paths.
    EXPECT_TRUE (queued().empty());
    host.shutdownRuntimeHost();
}
} // namespace
