// Hosting overhead: 60 s of chords at 48 kHz in blocks of 256 through the test
// plug-ins, each host against its baseline: the CLAP plug-in's own process
// called directly for ph and the bridge, JUCE's VST3 hosting for ph's VST3 host.
#include "pluginbridge/BrindlexClapPluginFormat.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"
#include "pluginhost/PluginHost.h"
#include "pluginhost/clap/ClapAbi.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr uint32_t blockFrames = 256;
// 60 * 48,000 / 256 is exactly 11,250, so no part of a block is lost in the conversion to int.
constexpr int blocks = int (60.0 * rate / blockFrames);
// 94 * 256 = 24,064 frames, or 0.501 s. The 11,250 blocks thus start 120 chords, the last one in
// block 11,186.
constexpr int blocksPerChord = 94; // about half a second

// The block's MIDI: every chord releases the previous one and strikes three notes.
std::vector<ph::MidiEvent> chordEvents (int block)
{
    std::vector<ph::MidiEvent> events;
    if (block % blocksPerChord != 0)
        return events;
    const auto root = uint8_t (48 + (block / blocksPerChord) % 12);
    // Adding 11 before the modulo steps one chord back without going negative. Block 94 is chord
    // 1, with root 49 and previous root 48; block 1,128 is chord 12, where the root wraps to 48
    // and the previous one is 59.
    const auto previous = uint8_t (48 + (block / blocksPerChord + 11) % 12);
    // Block 0 has nothing to release. Elsewhere the note-offs at frame 0 go in ahead of the
    // note-ons at frame 8, which keeps the events in time order, as CLAP requires of an input
    // list.
    if (block > 0)
        for (uint8_t step : { 0, 4, 7 })
            events.push_back ({ 0, 0x80, uint8_t (previous + step), 0 });
    for (uint8_t step : { 0, 4, 7 })
        events.push_back ({ 8, 0x90, uint8_t (root + step), 100 });
    return events;
}

// Holds one event list per block, indexed by block number. It is built on the first call and
// shared by all the players, which fetch it before their timed loops so that building it is not
// measured.
const std::vector<std::vector<ph::MidiEvent>>& allEvents()
{
    static const auto events = []
    {
        std::vector<std::vector<ph::MidiEvent>> all;
        for (int b = 0; b < blocks; ++b)
            all.push_back (chordEvents (b));
        return all;
    }();
    return events;
}

// ---- baseline: the CLAP plug-in driven by hand ----------------------------------

struct DirectEvents
{
    // The callbacks below find this object again through the list's ctx pointer. A header pointer
    // handed out by get stays valid only until the records change, so they are refilled between
    // process calls and not during one.
    std::vector<clap_event_midi_t> records;
    static uint32_t size (const clap_input_events_t* list)
    {
        return uint32_t (static_cast<DirectEvents*> (list->ctx)->records.size());
    }
    static const clap_event_header_t* get (const clap_input_events_t* list, uint32_t index)
    {
        return &static_cast<DirectEvents*> (list->ctx)->records[index].header;
    }
};

// Follows the CLAP life cycle by hand: load the library, init the entry, create and init the
// plug-in, activate, start processing, and at the end the same steps undone in reverse. Only the
// block loop is timed.
void BM_ClapProcessDirect (benchmark::State& state)
{
    void* library = dlopen (BRINDLEX_TEST_CLAP, RTLD_NOW | RTLD_LOCAL);
    const auto* entry = static_cast<const clap_plugin_entry_t*> (dlsym (library, "clap_entry"));
    entry->init (BRINDLEX_TEST_CLAP);
    const auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    // The plug-in keeps a pointer to this struct, so it has to outlive the destroy call. Its
    // strings must not be null and its callbacks must be callable, even though they are empty and
    // do nothing here.
    clap_host_t host{};
    host.clap_version = CLAP_VERSION;
    host.name = host.vendor = host.url = host.version = "";
    // A null answer tells the plug-in that the host offers none of the extensions it asks for.
    host.get_extension = [] (const clap_host_t*, const char*) -> const void* { return nullptr; };
    host.request_restart = host.request_process = host.request_callback = [] (const clap_host_t*) {};
    const auto* plugin = factory->create_plugin (factory, &host, factory->get_plugin_descriptor (factory, 0)->id);
    plugin->init (plugin);
    plugin->activate (plugin, rate, 1, blockFrames);
    plugin->start_processing (plugin);

    std::vector<float> left (blockFrames), right (blockFrames);
    float* channels[] = { left.data(), right.data() };
    clap_audio_buffer_t output{ channels, nullptr, 2, 0, 0 };
    DirectEvents events;
    // A block carries at most six events, three releases and three strikes, so the refills in the
    // timed loop never allocate.
    events.records.reserve (16);
    clap_input_events_t in{ &events, DirectEvents::size, DirectEvents::get };
    clap_output_events_t out{ nullptr, [] (const clap_output_events_t*, const clap_event_header_t*) { return true; } };
    // The -1 means that no steady time is available, and the first null that there is no
    // transport. The plug-in gets no audio input and one stereo output.
    clap_process_t process{ -1, blockFrames, nullptr, nullptr, &output, 0, 1, &in, &out };
    const auto& all = allEvents();

    for (auto _ : state)
        for (int b = 0; b < blocks; ++b)
        {
            events.records.clear();
            // The conversion to CLAP records is inside the timed loop, so this baseline includes
            // the cost of building its events.
            for (const auto& e : all[(size_t)b])
                events.records.push_back ({ { sizeof (clap_event_midi_t), e.sampleOffset, 0, CLAP_EVENT_MIDI, 0 },
                                            0,
                                            { e.status, e.data1, e.data2 } });
            plugin->process (plugin, &process);
            benchmark::DoNotOptimize (left[0]);
        }

    // dlclose comes last because the code of every call before it, deinit included, lives in the
    // library.
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    plugin->destroy (plugin);
    entry->deinit();
    dlclose (library);
}
BENCHMARK (BM_ClapProcessDirect)->Unit (benchmark::kMillisecond);

// Plays the same blocks through a plug-in loaded by ph, for both CLAP and VST3. The events go in
// as they are stored, so any conversion the host makes counts as its overhead.
void playThroughLibrary (benchmark::State& state, const std::shared_ptr<ph::IPlugin>& plugin)
{
    plugin->activate (rate, blockFrames);
    std::vector<float> left (blockFrames), right (blockFrames);
    float* channels[] = { left.data(), right.data() };
    ph::AudioBuffer buffer{ channels, 2, blockFrames };
    const auto& all = allEvents();
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b)
        {
            plugin->process (buffer, all[(size_t)b]);
            benchmark::DoNotOptimize (left[0]);
        }
}

void BM_ClapThroughLibrary (benchmark::State& state)
{
    ph::PluginHost host;
    playThroughLibrary (state, host.load (BRINDLEX_TEST_CLAP, 0));
}
BENCHMARK (BM_ClapThroughLibrary)->Unit (benchmark::kMillisecond);

// Plays the same blocks through a JUCE instance, for both the bridge and JUCE's own VST3 hosting,
// so the two differ only in the format that created the instance.
void playThroughJuce (benchmark::State& state, juce::AudioPluginInstance& instance)
{
    instance.setPlayConfigDetails (0, 2, rate, (int)blockFrames);
    instance.prepareToPlay (rate, (int)blockFrames);
    juce::AudioBuffer<float> buffer (2, (int)blockFrames);
    std::vector<juce::MidiBuffer> midi ((size_t)blocks);
    const auto& all = allEvents();
    for (auto _ : state)
    {
        // Filling the MIDI buffers is kept out of the measured time. There is one buffer per
        // block, so the timed loop below only has to pass them on.
        state.PauseTiming();
        for (int b = 0; b < blocks; ++b)
            for (const auto& e : all[(size_t)b])
                midi[(size_t)b].addEvent (juce::MidiMessage (e.status, e.data1, e.data2), (int)e.sampleOffset);
        state.ResumeTiming();
        for (int b = 0; b < blocks; ++b)
        {
            instance.processBlock (buffer, midi[(size_t)b]);
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
        }
    }
    instance.releaseResources();
}

// Returns null if the file holds no type at that index or if the creation fails. The error text is
// dropped.
std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormat& format, const juce::String& path,
                                                           int index)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);
    juce::String error;
    return found.size() > index ? format.createInstanceFromDescription (*found[index], rate, (int)blockFrames, error)
                                : nullptr;
}

void BM_ClapThroughBridge (benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the instance and the format, which both
    // need JUCE running.
    const juce::ScopedJuceInitialiser_GUI juce;
    BrindlexClapPluginFormat format;
    auto instance = createInstance (format, BRINDLEX_TEST_CLAP, 0);
    playThroughJuce (state, *instance);
}
BENCHMARK (BM_ClapThroughBridge)->Unit (benchmark::kMillisecond);

// Measured against BM_Vst3ThroughJuce, which loads the same test plug-in. The CLAP runs compare
// with BM_ClapProcessDirect instead.
void BM_Vst3ThroughLibrary (benchmark::State& state)
{
    ph::PluginHost host;
    playThroughLibrary (state, host.load (BRINDLEX_TEST_VST3, 0));
}
BENCHMARK (BM_Vst3ThroughLibrary)->Unit (benchmark::kMillisecond);

void BM_Vst3ThroughJuce (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    auto instance = createInstance (format, BRINDLEX_TEST_VST3, 0);
    playThroughJuce (state, *instance);
}
BENCHMARK (BM_Vst3ThroughJuce)->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
