// Our own Tonverk maps read back: notes, velocity layers, round robins and
// slice bounds survive writing and reading.
#include "export/writers/ElmultiWriter.h"
#include "formats/ElmultiReader.h"
#include "support/TestEnvironment.h"
#include "export/writers/RegionFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

TEST (ElmultiRoundTrip, WrittenMapsReadBackWithTheirZonesAndSlices)
{
    const auto folder = testing_support::makeTempFolder ("elmulti-roundtrip");
    {
        // A silent pool: the slices keep exactly the bounds written.
        juce::AudioBuffer<float> audio (2, 40000);
        audio.clear();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (folder.getChildFile ("Pool.wav")), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    // note, velocity, round robin (0: none), trim start, trim end
    using Row = std::tuple<int, int, int, int, int>;
    const std::vector<Row> rows = {
        { 48, 127, 0, 0, 3000 },     { 48, 64, 1, 5000, 8000 },  { 48, 64, 2, 10000, 12500 },
        { 60, 127, 0, 15000, 19000 }, { 72, 100, 1, 20000, 21000 }, { 72, 100, 2, 25000, 39000 },
    };
    juce::Array<juce::var> regions;
    for (const auto& [note, velocity, rr, start, end] : rows)
    {
        auto r = region ({ { "midiNote", note }, { "velocity", velocity }, { "fileName", "Pool.wav" },
                           { "trimStartExport", start }, { "trimEndExclusiveExport", end }, { "loopEnabled", false } });
        if (rr > 0)
            r.getDynamicObject()->setProperty ("rrIndex", rr);
        regions.add (r);
    }
    const auto map = folder.getChildFile ("Pool.elmulti");
    ASSERT_TRUE (map.replaceWithText (writeElmultiText (regions, "Round Trip", false, true)));

    juce::String error;
    const auto mapping = readElmultiMapping (map, {}, error);
    ASSERT_TRUE (mapping) << error;
    EXPECT_TRUE (mapping->usesTrims);
    EXPECT_EQ (mapping->name, "Round Trip");
    std::vector<Row> read;
    // The writer spreads layer values by its own rules: their order survives.
    std::map<std::pair<int, int>, int> velocities;
    for (const auto& s : mapping->samples)
    {
        // The slice's start is where its length ends before the next written start.
        const auto match = std::find_if (rows.begin(), rows.end(), [&] (const Row& row) {
            return std::get<0> (row) == s.rootNote && std::get<2> (row) == s.autosampleRoundRobinIndex && std::get<4> (row) - std::get<3> (row) == s.length;
        });
        ASSERT_NE (match, rows.end()) << s.rootNote << " " << s.autosampleVelocity << " rr "
                                      << s.autosampleRoundRobinIndex << " length " << s.length;
        read.push_back (*match);
        velocities[{ s.rootNote, std::get<1> (*match) }] = s.autosampleVelocity;
    }
    std::sort (read.begin(), read.end());
    auto expected = rows;
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (read, expected);
    EXPECT_GT ((velocities[{ 48, 127 }]), (velocities[{ 48, 64 }]));
    for (const auto& [key, velocity] : velocities)
        EXPECT_TRUE (velocity >= 1 && velocity <= 127) << key.first;
    folder.deleteRecursively();
}
