// Opening the session.json of a 20 MB session: the reader's path (UTF-8 check,
// nesting screen, JSON parse) against the same path without the nesting
// screen, passes interleaved in one process:
//   x_unguarded  the guarded open's median over the unguarded one's
//                (target: at most 1.05)
//   screen_ms    the nesting screen on its own, screen_pct the same as a
//                share of the unguarded open (steadier on a busy machine)
// The document is what a save writes for as many samples, with four loop
// snapshots each, as fill 20 MB.
#include "PassTimes.h"
#include "platform/JsonReader.h"
#include "session/SessionDocument.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr size_t targetBytes = size_t (20) << 20;

const juce::MemoryBlock& sessionJson()
{
    static const juce::MemoryBlock bytes = []
    {
        SampleModel sample;
        sample.fileName = "Grand Piano C4 mf round robin 2.wav";
        sample.exportName = "Grand Piano C4";
        sample.sampleRate = 48000.0;
        sample.numberOfChannels = 2;
        sample.length = 288000;
        sample.loopStart = 72000;
        sample.loopEnd = 287900;
        sample.hasExistingLoop = true;
        LoopSnapshot snapshot;
        snapshot.valid = true;
        snapshot.loopStart = 72000;
        snapshot.loopEnd = 287900;
        sample.loopSnapshots.fill (snapshot);

        const auto one = sessionDocumentText ({ sample }, {}, juce::Time (0)).getNumBytesAsUTF8();
        const auto two = sessionDocumentText ({ sample, sample }, {}, juce::Time (0)).getNumBytesAsUTF8();
        const std::vector<SampleModel> samples ((targetBytes - one) / (two - one) + 1, sample);
        const auto text = sessionDocumentText (samples, {}, juce::Time (0));
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }();
    return bytes;
}

// The reader's path less the nesting screen.
bool parseUnguarded (const juce::MemoryBlock& bytes, juce::var& root)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();
    if (! juce::CharPointer_UTF8::isValidString (data, size))
        return false;
    return juce::JSON::parse (juce::String::fromUTF8 (data, size), root).wasOk() && root.getDynamicObject() != nullptr;
}

void BM_SessionJsonGuardedVsUnguarded (benchmark::State& state)
{
    const auto& bytes = sessionJson();
    std::vector<double> guarded, unguarded, screen;
    bool first = true;
    for (auto _ : state)
    {
        // Alternate which form goes first, so neither always finds warm caches.
        bool ok = true;
        const auto runGuarded = [&]
        {
            guarded.push_back (timed ([&] { juce::var root; ok = parseSessionJson (bytes, root) && ok; }));
        };
        const auto runUnguarded = [&]
        {
            unguarded.push_back (timed ([&] { juce::var root; ok = parseUnguarded (bytes, root) && ok; }));
        };
        if (first)
        {
            runGuarded();
            runUnguarded();
        }
        else
        {
            runUnguarded();
            runGuarded();
        }
        first = ! first;
        screen.push_back (timed ([&] { ok = jsonNestingWithinLimits (static_cast<const char*> (bytes.getData()), bytes.getSize()) && ok; }));
        if (! ok)
            state.SkipWithError ("the session.json did not parse");
    }
    state.counters["mb"] = (double) bytes.getSize() / (1 << 20);
    state.counters["guarded_ms"] = median (guarded) * 1000.0;
    state.counters["unguarded_ms"] = median (unguarded) * 1000.0;
    state.counters["screen_ms"] = median (screen) * 1000.0;
    state.counters["x_unguarded"] = median (guarded) / median (unguarded);
    state.counters["screen_pct"] = 100.0 * median (screen) / median (unguarded);
}
} // namespace

BENCHMARK (BM_SessionJsonGuardedVsUnguarded)->Iterations (21)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
