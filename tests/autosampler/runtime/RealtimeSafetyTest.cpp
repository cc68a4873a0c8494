// The runtime on paced fake devices for a few seconds, with everything the
// audio thread may meet: two layers and four effects, notes, block-size
// changes, NaN bursts, held locks, a stalled log writer and the hardware
// path on split devices. The audio threads must never allocate, open a file
// or prepare a plug-in, and their callbacks must keep returning.
#include "RuntimeTestSupport.h"
#include "support/CountingAllocator.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>
#include <thread>

using namespace runtime_test;

namespace
{
// A log sink that takes its time, so the queue fills and the audio thread
// would wait if it could.
class StalledSink : public PluginHostLogSink
{
public:
    bool append (const juce::File&, const char*, size_t) override
    {
        // Sleeps on whichever thread writes the log. If the audio thread wrote its own lines, the
        // device would stall for 300 ms, about 28 periods of 512 frames at 48 kHz.
        juce::Thread::sleep (300);
        return true;
    }
    bool replace (const juce::File&, const char*, size_t) override { return true; }
};

// Shared between the device threads, which write it, and the test, which reads it. The markers
// capture its address, so it has to be declared before the devices that call them.
struct AudioThreads
{
    std::atomic<int> started { 0 };
    std::array<std::atomic<juce::Thread::ThreadID>, 2> ids {};

    // The returned function runs on the device's own thread, since both the id and the watch
    // belong to the calling thread. The id is stored before the count goes up, so a reader that
    // sees the count also finds the id.
    std::function<void()> marker (int index)
    {
        return [this, index] {
            ids[(size_t)index] = juce::Thread::getCurrentThreadId();
            watchThisThread (true);
            ++started;
        };
    }
};

// Runs `body` on the test's (message) thread while the paced devices play,
// serving the runtime's notices every 33 ms as the panel's timer would.
void playFor (AutosamplerRuntime& runtime, double seconds, const std::function<void (int tick)>& body)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    for (int tick = 0; juce::Time::getMillisecondCounterHiRes() < end; ++tick)
    {
        body (tick);
        // Runs after the body, so a re-prepare that a size change made necessary is carried out
        // here, on the test's thread and not in the callback.
        runtime.serviceRealtimeNotices();
        std::this_thread::sleep_for (std::chrono::milliseconds (33));
    }
}
} // namespace

TEST (RealtimeSafety, AudioThreadsNeverAllocateOpenFilesOrWait)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    const auto folder = testing_support::makeTempFolder ("safety");
    PluginHostLog log (folder.getChildFile ("d.log"), folder.getChildFile ("t.log"), 64, std::make_unique<StalledSink>());
    AutosamplerRuntime runtime;
    // The log is declared before the runtime and so outlives it; the pointer stays good through
    // the runtime's destructor.
    runtime.log = &log;
    runtime.easyWorkflowMode = false;
    runtime.pluginInstrumentLayerEnabled = true;

    // Borrowed pointers: the runtime owns the plug-ins once they are handed over. They stay usable
    // because nothing below is meant to get a plug-in unloaded.
    std::vector<FakePlugin*> plugins;
    for (int layer = 0; layer < 2; ++layer)
    {
        auto synth = std::make_unique<FakePlugin> (FakePlugin::Kind::sineSynth, FakePlugin::instrumentBuses(),
                                                   "Layer " + juce::String (layer + 1));
        plugins.push_back (synth.get());
        // The description is read through the stored pointer because `synth` may already be moved
        // from when the arguments are evaluated.
        runtime.publishInstrument (layer, std::move (synth), plugins.back()->description(), {});
    }
    for (int slot = 0; slot < 4; ++slot)
    {
        auto fx = std::make_unique<FakePlugin> (FakePlugin::Kind::onePole, FakePlugin::effectBuses(),
                                                "FX " + juce::String (slot));
        plugins.push_back (fx.get());
        // Gives the routes 0, 1, 2, 0, so the three route values all occur and two slots share
        // one.
        runtime.fxSlotLayerRoutes[(size_t)slot] = slot % 3;
        runtime.setFxSlotPlugin (slot, std::move (fx), plugins.back()->description());
    }

    AudioThreads threads;
    auto script = std::make_shared<fake_audio::FakeDeviceScript>();
    script->threadStarted = threads.marker (0);
    script->bufferSize = 512;
    script->availableBufferSizes = { 256, 512, 1024 };
    fake_audio::FakeAudioDevice device ("Fake Output", script, true);
    juce::BigInteger outs;
    outs.setRange (0, 2, true);
    device.open ({}, outs, 48000.0, 512);
    device.start (&runtime);
    // The start opened a settle window that holds notes back; zero ends it, so the first ticks
    // already play.
    runtime.settleUntilMs = 0;

    // Baselines taken after the setup, so that loading and preparing do not count against the
    // audio thread.
    const long allocationsBefore = watchedAllocationCount();
    const long opensBefore = watchedFileOpenCount();
    playFor (runtime, 3.0, [&] (int tick) {
        // Three ticks make one note: tick 3 starts note 51 at sample 3, and tick 5 ends it, since
        // 48 + (5 - 2) % 24 is 51 again.
        if (tick % 3 == 0)
            runtime.queuePreviewMidi (juce::MidiMessage::noteOn (1, 48 + tick % 24, (juce::uint8)100), tick % 700);
        if (tick % 3 == 2)
            runtime.queuePreviewMidi (juce::MidiMessage::noteOff (1, 48 + (tick - 2) % 24), 0);
        // Ticks 5, 25, 45 and 65 hit layers 0, 1, 0 and 1 in turn. Three bad blocks stay under the
        // five in a row that are tolerated, and the clean blocks between bursts restart the count.
        if (tick % 20 == 5)
            plugins[(size_t)(tick / 20 % 2)]->nanBlocks = 3; // bursts shorter than a bypass
        // Tick 10 asks for 256 frames, tick 35 for 1024, and ticks 20 and 45 go back to 512. The
        // smaller size can be rendered as it is; the larger one needs a re-prepare first.
        if (tick % 25 == 10)
            script->bufferSize = tick % 50 == 10 ? 256 : 1024;
        if (tick % 25 == 20)
            script->bufferSize = 512;
        if (tick == 40 || tick == 60)
        {
            // Held locks: the callbacks go on returning silence meanwhile.
            auto& lock = tick == 40 ? runtime.pluginAudioLock : runtime.midiQueueMutex;
            const juce::ScopedLock held (lock);
            const auto before = script->pacedBlocks.load();
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            // Tick 40 falls into the 1024-frame stretch, where a block lasts 21.3 ms and about
            // seven fit into 150 ms. Five leaves room for a slow machine; a callback waiting for
            // the lock would manage one at most.
            EXPECT_GE (script->pacedBlocks.load() - before, 5) << "the callback waited on a lock";
        }
    });
    // Closed before the checks, so the plug-ins' counters are read once the callbacks have
    // stopped.
    device.close();

    // Without a marked thread the zero counts below would prove nothing.
    EXPECT_GE (threads.started, 1);
    EXPECT_EQ (watchedAllocationCount() - allocationsBefore, 0);
    EXPECT_EQ (watchedFileOpenCount() - opensBefore, 0);
    for (auto* plugin : plugins)
    {
        EXPECT_NE (plugin->lastPrepareThread.load(), threads.ids[0].load()) << plugin->getName();
        EXPECT_GT (plugin->blocks, 0) << plugin->getName();
    }
    EXPECT_GT (plugins[0]->eventCount, 20);
    EXPECT_FALSE (runtime.pluginAutoBypassed[0]);
    EXPECT_FALSE (runtime.pluginAutoBypassed[1]);
    EXPECT_GT (log.droppedLineCount(), 0u) << "the stalled writer never filled the queue";
}

TEST (RealtimeSafety, SplitHardwareDevicesNeverAllocate)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    AutosamplerRuntime runtime;
    runtime.sourceIsHardwareMode = true;
    AudioThreads threads;

    auto inputScript = std::make_shared<fake_audio::FakeDeviceScript>();
    inputScript->threadStarted = threads.marker (0);
    inputScript->bufferSize = 256;
    // The phase follows the running frame number, so the sine, about 382 Hz at 48 kHz, goes on
    // smoothly from block to block. The channel number shifts the phase and tells the channels
    // apart.
    inputScript->inputSource = [] (int channel, juce::int64 frame, int frames, float* samples) {
        for (int i = 0; i < frames; ++i)
            samples[i] = 0.5f * (float)std::sin (0.05 * (double)(frame + i) + channel);
    };
    auto outputScript = std::make_shared<fake_audio::FakeDeviceScript>();
    outputScript->threadStarted = threads.marker (1);
    outputScript->bufferSize = 512;
    // Written by the output thread alone, so a separate load and store are enough to keep the
    // maximum.
    std::atomic<float> peak { 0.0f };
    outputScript->blockPlayed = [&peak] (const float* const* outputs, int channels, int frames) {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                if (std::abs (outputs[c][i]) > peak.load())
                    peak = std::abs (outputs[c][i]);
    };

    // The block sizes differ on purpose: two input blocks of 256 have to arrive for each output
    // block of 512.
    fake_audio::FakeAudioDevice input ("Fake Input", inputScript, true), output ("Fake Output", outputScript, true);
    juce::BigInteger ins, outs;
    ins.setRange (0, 4, true);
    outs.setRange (0, 2, true);
    input.open (ins, {}, 48000.0, 256);
    output.open ({}, outs, 48000.0, 512);
    input.start (&runtime);
    output.start (&runtime);

    const long allocationsBefore = watchedAllocationCount();
    playFor (runtime, 2.0, [&] (int tick) {
        if (tick == 10)
            runtime.armCapture (48000);
        if (tick == 40)
        {
            const auto captured = runtime.finishCapture();
            // Ticks 10 to 40 span about one second, some 47500 frames at 48 kHz, so the bound
            // allows for a slow start.
            EXPECT_GT (captured.getNumSamples(), 10000);
            EXPECT_GT (captured.getMagnitude (0, 0, captured.getNumSamples()), 0.4f);
        }
    });
    output.close();
    input.close();

    EXPECT_EQ (threads.started, 2);
    // Covers both device threads, as the two markers put both under watch.
    EXPECT_EQ (watchedAllocationCount() - allocationsBefore, 0);
    EXPECT_GT (peak.load(), 0.3f) << "the ring never played the input";
    EXPECT_GT (runtime.inputPeakLevel.load(), 0.4f);
}
