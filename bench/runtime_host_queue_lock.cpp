// How long the runtime host's worker holds the queue lock of the host's
// device callback while it queues MIDI: the device thread waits at most this
// long for it.
#include "../tests/autosampler/runtime/FakePlugins.h"
#include "LockHolds.h"
#include "pluginscan/RuntimeAudioCallback.h"

struct RuntimeAudioCallbackLockAccess
{
    static juce::CriticalSection& lock (RuntimeAudioCallback& callback) { return callback.lock; }
};

namespace
{
constexpr double rate = 48000.0;

// The worker's commands as the application sends them: chords on and off of
// one to eight notes, the device taking them between chords, and now and then
// a long burst the device does not take until it ends (many notes queued while
// the device is busy or stopped). Each iteration is one chord or burst.
void BM_RuntimeHostQueueLockHold (benchmark::State& state)
{
    runtime_test::FakePlugin plugin (runtime_test::FakePlugin::Kind::sineSynth);
    plugin.prepareToPlay (rate, 256);
    RuntimeAudioCallback callback (plugin, 256);
    auto& lock = RuntimeAudioCallbackLockAccess::lock (callback);
    lock_holds::Probe probe ([&lock] { return lock.tryEnter(); }, [&lock] { lock.exit(); });

    juce::AudioBuffer<float> device (2, 512);
    const juce::AudioIODeviceCallbackContext context {};
    const auto play = [&] {
        callback.audioDeviceIOCallbackWithContext (nullptr, 0, device.getArrayOfWritePointers(), 2, 512, context);
    };

    int iteration = 0;
    for (auto _ : state)
    {
        const int notes = iteration % 500 == 499 ? 1500 : 1 + iteration % 8;
        const int base = 36 + iteration % 48;
        for (int n = 0; n < notes; ++n)
            probe.measured ([&] { callback.queueMidiMessage (juce::MidiMessage::noteOn (1, (base + n) % 128, (juce::uint8) 100)); });
        play();
        for (int n = 0; n < notes; ++n)
            probe.measured ([&] { callback.queueMidiMessage (juce::MidiMessage::noteOff (1, (base + n) % 128)); });
        play();
        ++iteration;
    }
    probe.report (state);
}
BENCHMARK (BM_RuntimeHostQueueLockHold)->Unit (benchmark::kMicrosecond)->Iterations (20000);

} // namespace

BENCHMARK_MAIN();
