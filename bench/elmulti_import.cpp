// Reading a Tonverk map of 120 slices of one 10-minute stereo 48 kHz 24-bit
// recording (a decaying note every 5 s, each slice trimmed while its note still
// sounds, so every tail runs on into the quiet), through the import route,
// against decoding that recording once with libsndfile into one buffer
// (target: at most 1.5x).
//
// ElmultiSlicesVsDecodeOnce runs the two in turn, pass after pass in one
// process, so both see the same machine: `map_ms` and `decode_ms` are their
// median passes and `x_decode` the map's median over the decode's.
//
// ElmultiWholeFilesAheadVsOneByOne reads a map of the benchmarks' full
// keyboard (88 whole files of 6 s) as the route does, decoding ahead on the
// pool, and with every file decoded in turn on the calling thread;
// `x_one_by_one` is the route's median over the one-by-one read's.
#include "KeyboardWavs.h"
#include "PassTimes.h"
#include "formats/ElmultiReader.h"
#include "import/TonverkImportRoute.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr int sliceCount = 120;
constexpr int sliceFrames = 5 * sampleRate; // 120 x 5 s = 10 minutes
constexpr int trimmedFrames = 3 * sampleRate / 2;

struct Recording
{
    juce::File wav, map;
};

// The recording and its map, written once inside the benchmark's private home
// (a fresh temporary folder removed when the run ends).
const Recording& recording()
{
    static const Recording made = []
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elmulti-bench");
        folder.createDirectory();
        Recording result { folder.getChildFile ("Take.wav"), folder.getChildFile ("Take.elmulti") };

        std::unique_ptr<juce::OutputStream> stream (result.wav.createOutputStream());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            stream != nullptr ? wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0) : nullptr);
        if (writer == nullptr)
            std::abort();
        stream.release();

        juce::AudioBuffer<float> slice (2, sliceFrames);
        juce::Random random (120);
        for (int s = 0; s < sliceCount; ++s)
        {
            // A note with a 5 ms attack that decays below the tail's threshold
            // about 2.6 s in (1.1 s after its trim-end), then faint noise.
            const double f = 440.0 * std::pow (2.0, (36 + s % 40 - 69) / 12.0);
            for (int i = 0; i < sliceFrames; ++i)
            {
                const double t = i / (double) sampleRate;
                const double env = std::min (1.0, t / 0.005) * std::exp (-t / 0.9);
                const double v = env * (0.5 * std::sin (2 * M_PI * f * t) + 0.2 * std::sin (4 * M_PI * f * t));
                slice.setSample (0, i, (float) v + 0.0002f * (random.nextFloat() - 0.5f));
                slice.setSample (1, i, (float) (0.9 * v) + 0.0002f * (random.nextFloat() - 0.5f));
            }
            if (! writer->writeFromAudioSampleBuffer (slice, 0, sliceFrames))
                std::abort();
        }
        writer.reset();

        // 40 notes of three round robins, in time order.
        juce::String text = "name = 'Take'\n";
        for (int note = 0; note < sliceCount / 3; ++note)
        {
            text << "[[key-zones]]\npitch = " << (36 + note) << "\n[[key-zones.velocity-layers]]\nvelocity = 1.0\n"
                 << "strategy = 'Round Robin'\n";
            for (int take = 0; take < 3; ++take)
            {
                const auto start = (juce::int64) (take * (sliceCount / 3) + note) * sliceFrames;
                text << "[[key-zones.velocity-layers.sample-slots]]\nsample = 'Take.wav'\ntrim-start = " << start
                     << "\ntrim-end = " << (start + trimmedFrames) << "\n";
            }
        }
        if (! result.map.replaceWithText (text, false, false, "\n"))
            std::abort();
        return result;
    }();
    return made;
}

bool decodeWithLibsndfile (const juce::File& file)
{
    SF_INFO info {};
    SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        return false;
    // Left unset before the read, as the reader's buffers are.
    std::unique_ptr<float[]> audio (new float[(size_t) (info.frames * info.channels)]);
    const auto read = sf_readf_float (handle, audio.get(), info.frames);
    sf_close (handle);
    benchmark::DoNotOptimize (audio.get());
    return read == info.frames;
}

bool readMap (const juce::File& map)
{
    juce::String error;
    const auto prepared = prepareTonverkImport (map, {}, error);
    // Every slice was cut while its note sounded: its tail must have run on.
    return prepared && prepared->samples.size() == (size_t) sliceCount
           && std::all_of (prepared->samples.begin(), prepared->samples.end(),
                           [] (const SampleModel& s) { return s.length > trimmedFrames && s.length < sliceFrames; });
}

struct Pass
{
    const char* name;
    std::function<bool()> run; // false: the pass failed
};

// The baseline and the measured pass in turn, once per iteration; reports
// their median times (<name>_ms) and the measured median over the baseline's.
void runInTurn (benchmark::State& state, const Pass& baseline, const Pass& measured, const char* ratioName)
{
    std::vector<double> baselinePasses, measuredPasses;
    for (auto _ : state)
    {
        bool ok = true;
        baselinePasses.push_back (1000.0 * timed ([&] { ok = baseline.run() && ok; }));
        measuredPasses.push_back (1000.0 * timed ([&] { ok = measured.run() && ok; }));
        if (! ok)
        {
            state.SkipWithError ("a pass could not read its files");
            return;
        }
    }
    state.counters[juce::String (baseline.name).toStdString() + "_ms"] = median (baselinePasses);
    state.counters[juce::String (measured.name).toStdString() + "_ms"] = median (measuredPasses);
    if (const double base = median (baselinePasses); base > 0.0)
        state.counters[ratioName] = median (measuredPasses) / base;
}

void ElmultiSlicesVsDecodeOnce (benchmark::State& state)
{
    const auto& take = recording();
    runInTurn (state, { "decode", [&] { return decodeWithLibsndfile (take.wav); } },
               { "map", [&] { return readMap (take.map); } }, "x_decode");
}

const juce::File& keyboardMap()
{
    static const juce::File made = []
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elmulti-keys");
        juce::String text = "name = 'Keys'\n";
        int pitch = 21;
        for (const auto& wav : writeKeyboardWavs (folder))
            text << "[[key-zones]]\npitch = " << pitch++ << "\n[[key-zones.velocity-layers]]\nvelocity = 1.0\n"
                 << "[[key-zones.velocity-layers.sample-slots]]\nsample = '" << wav.getFileName() << "'\n";
        const auto map = folder.getChildFile ("Keys.elmulti");
        if (! map.replaceWithText (text, false, false, "\n"))
            std::abort();
        return map;
    }();
    return made;
}

void ElmultiWholeFilesAheadVsOneByOne (benchmark::State& state)
{
    const auto& map = keyboardMap();
    const auto oneByOne = [&]
    {
        juce::String error;
        const auto mapping = readElmultiMapping (map, {}, error);
        return mapping && mapping->samples.size() == 88;
    };
    const auto route = [&]
    {
        juce::String error;
        const auto prepared = prepareTonverkImport (map, {}, error);
        return prepared && prepared->samples.size() == 88;
    };
    runInTurn (state, { "one_by_one", oneByOne }, { "route", route }, "x_one_by_one");
}
} // namespace

BENCHMARK (ElmultiWholeFilesAheadVsOneByOne)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (7);
BENCHMARK (ElmultiSlicesVsDecodeOnce)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (7);
