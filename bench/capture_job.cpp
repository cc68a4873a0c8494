// A capture run in this process against the bare plug-in work it stands on:
// 61 notes x 2 velocities of 2 s at 48 kHz in blocks of 512 from the test VST3
// synth, once through CaptureJob (pre-flush, sustain, tail, kill and flush,
// shaping, naming, the job log) and once as the same blocks with the same
// MIDI handed to the synth's processBlock directly, timed in alternation in
// the same run. `x_direct` is the job's median over the direct one's (target:
// at most 1.1); `x_direct_kept` compares with the direct blocks that also keep
// each note's samples in memory of their own, as the job must: on a virtual
// machine the first touch of that fresh memory costs as much as the plug-in's
// work. `allocs_per_pass` is the most the job's thread allocated in one
// pass after the first (log lines and the kept sample), against
// `blocks_per_pass`; `allocs_per_pass_4s` is the same for notes of 4 s, twice
// the blocks: nothing is allocated per block.
#include "PassTimes.h"
#include "support/CountingAllocator.h"
#include "support/Sanitizers.h"

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/capture/CaptureJob.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockFrames = 512;
constexpr double sustainSeconds = 2.0;

struct Rig
{
    Rig()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, BRINDLEX_TEST_VST3);
        for (auto* d : found)
            if (d->isInstrument)
                description = *d;
        juce::String error;
        auto synth = format.createInstanceFromDescription (description, rate, blockFrames, error);
        direct = format.createInstanceFromDescription (description, rate, blockFrames, error);
        runtime.publishInstrument (0, std::move (synth), description, {});
        for (int note = 36; note <= 96; ++note)
            args.notes.add (note);
        args.velocities = { 64, 127 };
        args.sustainSeconds = sustainSeconds;
        args.shortTailMode = true;
        args.shortTailFadeSeconds = 0.5;
        services.runtime = &runtime;
        services.sampleRate = rate;
        services.blockSize = blockFrames;
        services.oneTimeCleanup = [] {};
        services.memoryLimitBytes = (juce::int64)8 << 30;
        const auto logFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench-capture-job.log");
        setenv ("BRINDLEX_OFFLINE_LOG", logFile.getFullPathName().toRawUTF8(), 1);
        log = logFile;
    }

    // The whole run; returns the number of kept samples.
    size_t runJob()
    {
        std::atomic<bool> cancel { false };
        size_t kept = 0;
        passAllocations.clear();
        CaptureJobSinks sinks;
        sinks.progress = [this] (const CaptureProgress&) { passAllocations.push_back (watchedAllocationCount()); };
        sinks.completion = [&kept] (CaptureCompletion c) { kept = c.results.size(); };
        CaptureJob job (args, services, std::move (sinks), cancel);
        watchThisThread (true);
        job.run();
        watchThisThread (false);
        return kept;
    }

    // The blocks the job gave each pass, from its log.
    int tailBlocks() const
    {
        for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
            if (line.contains ("afterTail"))
                return line.fromFirstOccurrenceOf ("tailBlocks=", false, false).getIntValue();
        return 0;
    }

    void block (int n)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        view.clear();
        direct->processBlock (view, midi);
        midi.clear();
        if (written + n <= noteBuffer.getNumSamples())
            for (int c = 0; c < 2; ++c)
                noteBuffer.copyFrom (c, written, view, c, 0, n);
        written += n;
    }

    // The same blocks and MIDI straight into a second instance of the synth;
    // with `keep`, each note's first `kept` samples are also copied into a
    // buffer of their own that lives to the end of the run, as the job's
    // samples do (the memory a run hands over costs the same either way).
    void runDirect (int tail, bool keep, int kept)
    {
        std::vector<juce::AudioBuffer<float>> notes;
        if (keep)
            notes.reserve ((size_t)(args.notes.size() * (int)args.velocities.size()));
        const int sustain = (int)(rate * sustainSeconds);
        const int silence = 2 * blockFrames + (int)std::llround (rate * 0.12);
        for (const int note : args.notes)
            for (const int velocity : args.velocities)
            {
                for (int b = 0; b < 2; ++b)
                    block (blockFrames);
                written = 0;
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)velocity), 0);
                for (int done = 0; done < sustain; done += blockFrames)
                    block (std::min (blockFrames, sustain - done));
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)0), 0);
                for (int b = 0; b < tail; ++b)
                    block (blockFrames);
                if (keep)
                {
                    auto& note = notes.emplace_back (2, kept);
                    for (int c = 0; c < 2; ++c)
                        note.copyFrom (c, 0, noteBuffer, c, 0, kept);
                }
                for (int b = 0; b < 4; ++b)
                    block (blockFrames);
                for (int done = 0; done < silence; done += blockFrames)
                    block (std::min (blockFrames, silence - done));
            }
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    AutosamplerRuntime runtime;
    std::unique_ptr<juce::AudioPluginInstance> direct;
    CaptureJobArguments args;
    CaptureJobServices services;
    juce::File log;
    juce::AudioBuffer<float> buffer { 2, blockFrames };
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> noteBuffer { 2, (int)(rate * 24.0) };
    int written = 0;
    std::vector<long> passAllocations;
};

void CaptureJobAgainstDirectProcessBlock (benchmark::State& state)
{
    if (BRINDLEX_ASAN)
    {
        state.SkipWithError (BRINDLEX_ALLOCATION_COUNTS_OFF_REASON);
        return;
    }
    Rig rig;
    if (rig.direct == nullptr || rig.runtime.layer1Instance == nullptr)
    {
        state.SkipWithError ("the test VST3 synth did not load");
        return;
    }
    rig.direct->setNonRealtime (true);
    rig.direct->prepareToPlay (rate, blockFrames);
    rig.midi.ensureSize (4096);
    if (rig.runJob() != 122)
    {
        state.SkipWithError ("the run did not keep 122 samples");
        return;
    }
    const int tail = rig.tailBlocks();
    const auto mostAllocationsPerPass = [&rig]
    {
        long most = 0;
        for (size_t i = 2; i < rig.passAllocations.size(); ++i)
            most = std::max (most, rig.passAllocations[i] - rig.passAllocations[i - 1]);
        return most;
    };
    // Notes twice as long take as many allocations: none of them is per block.
    const auto fullArgs = rig.args;
    rig.args.notes = juce::Array<int> { 60, 61, 62, 63 };
    rig.args.sustainSeconds = 2.0 * sustainSeconds;
    rig.runJob();
    state.counters["allocs_per_pass_4s"] = (double)mostAllocationsPerPass();
    rig.args = fullArgs;
    // The job keeps sustain + the 0.5 s short tail of every note.
    const int kept = (int)(rate * sustainSeconds) + (int)(rate * 0.5);
    std::vector<double> job, direct, directKept;
    long mostPerPass = 0;
    for (auto _ : state)
    {
        job.push_back (timed ([&] { rig.runJob(); }));
        direct.push_back (timed ([&] { rig.runDirect (tail, false, kept); }));
        directKept.push_back (timed ([&] { rig.runDirect (tail, true, kept); }));
        mostPerPass = std::max (mostPerPass, mostAllocationsPerPass());
    }
    state.counters["job_s"] = median (job);
    state.counters["direct_s"] = median (direct);
    state.counters["x_direct"] = median (job) / median (direct);
    state.counters["x_direct_kept"] = median (job) / median (directKept);
    state.counters["allocs_per_pass"] = (double)mostPerPass;
    state.counters["blocks_per_pass"] = 2 + (int)std::ceil (rate * sustainSeconds / blockFrames) + tail + 4 + (int)std::ceil ((2.0 * blockFrames + rate * 0.12) / blockFrames);
}
} // namespace

BENCHMARK (CaptureJobAgainstDirectProcessBlock)->Iterations (5)->Unit (benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
