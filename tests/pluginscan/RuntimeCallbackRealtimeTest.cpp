// The runtime host's device callback on a thread of its own while the worker
// queues MIDI: the device thread never allocates, never waits on the worker's
// allocations, and every queued message still reaches the plug-in.
#include "../autosampler/runtime/FakePlugins.h"
#include "pluginscan/RuntimeAudioCallback.h"
#include "support/CountingAllocator.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using runtime_test::FakePlugin;
using Clock = std::chrono::steady_clock;

// Plays the callback as a device would, `pauseMs` between blocks, cycling
// through the block sizes, until stopped. The thread is watched throughout.
class DeviceThread
{
public:
    DeviceThread (RuntimeAudioCallback& callbackToPlay, std::vector<int> blockSizes, int pauseMs)
        : callback (callbackToPlay), sizes (std::move (blockSizes)), pause (pauseMs)
    {
        output.setSize (2, 4096);
        thread = std::thread ([this] { run(); });
        while (calls.load() == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~DeviceThread() { stop(); }

    void stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
    }

    long allocations() const { return allocationCount.load(); }
    double longestCallMs() const { return longestMs.load(); }

private:
    void run()
    {
        watchThisThread (true);
        const auto before = watchedAllocationCount();
        const juce::AudioIODeviceCallbackContext context {};
        for (size_t i = 0; ! done.load(); ++i)
        {
            const auto start = Clock::now();
            callback.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2,
                                                       sizes[i % sizes.size()], context);
            const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            longestMs = std::max (longestMs.load(), ms);
            allocationCount = watchedAllocationCount() - before;
            ++calls;
            if (pause > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (pause));
        }
        watchThisThread (false);
    }

    RuntimeAudioCallback& callback;
    const std::vector<int> sizes;
    const int pause;
    juce::AudioBuffer<float> output;
    std::atomic<bool> done { false };
    std::atomic<int> calls { 0 };
    std::atomic<long> allocationCount { 0 };
    std::atomic<double> longestMs { 0.0 };
    std::thread thread;
};

void queueNotes (RuntimeAudioCallback& callback, int first, int count, bool on)
{
    for (int n = 0; n < count; ++n)
    {
        const auto key = (first + n) % 128;
        callback.queueMidiMessage (on ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100)
                                      : juce::MidiMessage::noteOff (1, key));
    }
}
} // namespace

// Device blocks smaller and larger than the host's, so calls are served from
// the previous block's remainder with MIDI waiting; bursts beyond the
// storage made at construction; a mono and a stereo plug-in.
TEST (RuntimeCallbackRealtime, TheDeviceThreadNeverAllocatesAndEveryMessageArrives)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    for (const auto& layout : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        SCOPED_TRACE (layout.size());
        FakePlugin plugin (FakePlugin::Kind::sineSynth, FakePlugin::Buses().withOutput ("Out", layout, true));
        plugin.prepareToPlay (48000.0, 256);
        RuntimeAudioCallback callback (plugin, 256);
        DeviceThread device (callback, { 64, 100, 256, 700, 1024, 64, 64 }, 1);

        int queued = 0;
        for (const int burst : { 1, 8, 3, 400, 2, 1200, 16, 4 })
        {
            queueNotes (callback, queued, burst, true);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
            queueNotes (callback, queued, burst, false);
            queued += burst;
        }
        EXPECT_TRUE (callback.waitForQueuedMidi (5000));
        device.stop();

        EXPECT_EQ (device.allocations(), 0);
        EXPECT_EQ (plugin.countEvents (0x90), queued);
        EXPECT_EQ (plugin.countEvents (0x80), queued);
        EXPECT_EQ (callback.activeNoteCount(), 0);
    }
}

// Storage that grows while the worker holds the queue lock keeps the device
// waiting for as long as the allocation takes: here each large one takes
// 250 ms, and bursts that outgrow the queue arrive while the device plays.
TEST (RuntimeCallbackRealtime, TheDeviceNeverWaitsOnTheWorkersAllocations)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    FakePlugin plugin (FakePlugin::Kind::sineSynth);
    plugin.prepareToPlay (48000.0, 256);
    RuntimeAudioCallback callback (plugin, 256);
    DeviceThread device (callback, { 256 }, 5);

    stallThisThreadsAllocations (250, 4096);
    double longestQueueMs = 0.0;
    int queued = 0;
    for (const int burst : { 300, 3700 })
    {
        for (int n = 0; n < burst; ++n)
        {
            const auto start = Clock::now();
            callback.queueMidiMessage (juce::MidiMessage::noteOn (1, (queued + n) % 128, (juce::uint8) 90));
            longestQueueMs = std::max (longestQueueMs, std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        }
        queued += burst;
    }
    stallThisThreadsAllocations (0, 0);
    EXPECT_TRUE (callback.waitForQueuedMidi (5000));
    device.stop();

    EXPECT_GE (longestQueueMs, 200.0) << "no burst outgrew the queue's storage";
    EXPECT_LT (device.longestCallMs(), 100.0) << "the device waited on the worker's allocation";
    EXPECT_EQ (plugin.countEvents (0x90), queued);
}
