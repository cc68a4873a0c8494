// The autosampler runtime's callback against JUCE's own way of running the
// same plug-ins in series: 60 s of chords at 48 kHz in blocks of 256 through
// the test VST3 synth (its Cost parameter raised, so plug-in work dominates)
// and four test VST3 effects, once through AutosamplerRuntime's device
// callback and once through juce::AudioProcessorGraph under
// juce::AudioProcessorPlayer. The runtime should cost at most 1.1 times the graph.
#include "autosampler/runtime/AutosamplerRuntime.h"

#include <benchmark/benchmark.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockFrames = 256;
// 60 * 48000 / 256 is exactly 11250, so the cast drops nothing.
constexpr int blocks = int (60.0 * rate / blockFrames);
// 94 * 256 / 48000 is 0.501 s, so a minute holds 120 chord starts, the last at block 11186.
constexpr int blocksPerChord = 94; // about half a second
constexpr float costNormalised = 1.0f; // 100 rounds of work per frame

// The block's MIDI: every chord releases the previous one and strikes three notes.
std::vector<juce::MidiMessage> chordEvents (int block)
{
    std::vector<juce::MidiMessage> events;
    if (block % blocksPerChord != 0)
        return events;
    // The root climbs a semitone per chord and wraps after twelve: block 94 gives 49, block 1128
    // gives 48 again.
    const int root = 48 + (block / blocksPerChord) % 12;
    // Adding 11 before the modulo steps back one root without going negative: at block 1128 it is
    // (12 + 11) % 12 = 11, so 59, the root struck at block 1034.
    const int previous = 48 + (block / blocksPerChord + 11) % 12;
    if (block > 0)
        for (int step : { 0, 4, 7 })
            events.push_back (juce::MidiMessage::noteOff (1, previous + step));
    for (int step : { 0, 4, 7 })
        events.push_back (juce::MidiMessage::noteOn (1, root + step, (juce::uint8)100));
    return events;
}

// Loads one synth and four separate instances of one effect. Each benchmark builds its own set and
// moves the instances out, which leaves these pointers null while the descriptions stay usable.
struct TestPlugins
{
    TestPlugins()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, BRINDLEX_TEST_VST3);
        // If the file holds several plug-ins of one kind, the last one found wins.
        for (auto* d : found)
            (d->isInstrument ? synthDescription : effectDescription) = *d;
        juce::String error;
        synth = format.createInstanceFromDescription (synthDescription, rate, blockFrames, error);
        synth->getParameters()[2]->setValue (costNormalised);
        for (int i = 0; i < 4; ++i)
            effects.push_back (format.createInstanceFromDescription (effectDescription, rate, blockFrames, error));
    }

    // Declared before the instances, so it is destroyed after any that were not moved out.
    juce::VST3PluginFormat format;
    juce::PluginDescription synthDescription, effectDescription;
    std::unique_ptr<juce::AudioPluginInstance> synth;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> effects;
};

// A device that is never opened: the callbacks read its format.
class FormatOnlyDevice : public juce::AudioIODevice
{
public:
    FormatOnlyDevice() : juce::AudioIODevice ("Bench", "Bench") {}
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockFrames }; }
    int getDefaultBufferSize() override { return blockFrames; }
    // An empty string is JUCE's sign for success.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockFrames; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask: 3 is binary 11, so channels 0 and 1 are active, matching the two channels
    // playMinute passes.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

// Queue is a callable taking one message, so both benchmarks share this loop and differ only in
// how MIDI reaches the callback. A block's events are queued before its callback runs, and blocks
// follow each other without waiting for real time.
template <typename Queue>
void playMinute (juce::AudioIODeviceCallback& callback, const Queue& queue)
{
    juce::AudioBuffer<float> out (2, blockFrames);
    for (int b = 0; b < blocks; ++b)
    {
        for (const auto& message : chordEvents (b))
            queue (message);
        callback.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, blockFrames, {});
        // Using a rendered sample keeps the optimiser from discarding the output.
        benchmark::DoNotOptimize (out.getReadPointer (0)[blockFrames - 1]);
    }
}

void BM_AutosamplerRuntimeCallback (benchmark::State& state)
{
    // Declared first so that JUCE is shut down only after the plug-ins and the runtime are
    // destroyed.
    const juce::ScopedJuceInitialiser_GUI juce;
    TestPlugins plugins;
    AutosamplerRuntime runtime;
    FormatOnlyDevice device;
    runtime.publishInstrument (0, std::move (plugins.synth), plugins.synthDescription, {});
    for (int slot = 0; slot < 4; ++slot)
        runtime.setFxSlotPlugin (slot, std::move (plugins.effects[(size_t)slot]), plugins.effectDescription);
    // Passes on the rate and block size before the first callback; like the plug-in loading, this
    // stays outside the timed loop.
    runtime.audioDeviceAboutToStart (&device);
    runtime.settleUntilMs = 0;
    for (auto _ : state)
        playMinute (runtime, [&] (const juce::MidiMessage& m) { runtime.queuePreviewMidi (m, 8); });
    runtime.audioDeviceStopped();
}
// One iteration is a full minute of audio, so the reported time is milliseconds per 60 s rendered.
BENCHMARK (BM_AutosamplerRuntimeCallback)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_JuceGraphUnderPlayer (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    TestPlugins plugins;
    juce::AudioProcessorGraph graph;
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    auto midiIn = graph.addNode (std::make_unique<IO> (IO::midiInputNode));
    auto audioOut = graph.addNode (std::make_unique<IO> (IO::audioOutputNode));
    // The graph's nodes take ownership of the plug-ins; chain keeps them in signal order.
    std::vector<juce::AudioProcessorGraph::Node::Ptr> chain { graph.addNode (std::move (plugins.synth)) };
    for (auto& effect : plugins.effects)
        chain.push_back (graph.addNode (std::move (effect)));
    // MIDI goes to the synth alone; the effects receive only audio.
    graph.addConnection ({ { midiIn->nodeID, juce::AudioProcessorGraph::midiChannelIndex },
                           { chain[0]->nodeID, juce::AudioProcessorGraph::midiChannelIndex } });
    // With the output as the last link, the loop below also wires the final effect to it: six
    // nodes, five hops, ten channel connections.
    chain.push_back (audioOut);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            graph.addConnection ({ { chain[i]->nodeID, channel }, { chain[i + 1]->nodeID, channel } });

    juce::AudioProcessorPlayer player;
    // The player does not own the graph. With the graph set first, starting the device also
    // prepares it at the device's rate and block size.
    player.setProcessor (&graph);
    FormatOnlyDevice device;
    player.audioDeviceAboutToStart (&device);
    // The collector places messages by time stamp, in seconds on the high-resolution millisecond
    // counter, so each message is stamped as it is queued. Starting the device has already given
    // the collector its sample rate, which it needs before it takes messages.
    for (auto _ : state)
        playMinute (player, [&] (const juce::MidiMessage& m) { player.getMidiMessageCollector().addMessageToQueue (
                                    juce::MidiMessage (m, juce::Time::getMillisecondCounterHiRes() * 0.001)); });
    player.audioDeviceStopped();
    // Detaches the graph while it is still alive, so the player holds no pointer to it during
    // teardown.
    player.setProcessor (nullptr);
}
BENCHMARK (BM_JuceGraphUnderPlayer)->Unit (benchmark::kMillisecond)->Iterations (3);

} // namespace

BENCHMARK_MAIN();
