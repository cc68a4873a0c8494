/*
 * Writes small WAV files to a temporary folder, runs the plain audio import over them and checks
 * the samples, the last error text and the failure count. The fixture keeps these three from one
 * run to the next within a test, so a second run adds to the first unless the test clears them.
 * The number a run returns is the count of left/right pairs joined to stereo, not the count of
 * samples loaded. The last test goes round the fixture's results and gives each thread count fresh
 * ones, so that the runs can be compared.
 */
#include "ImportTestSupport.h"
#include "import/ImportAudioFunctions.h"
#include "import/PlainAudioImport.h"
#include "platform/AudioFormats.h"

#include <gtest/gtest.h>

using namespace import_test;

namespace
{
// GoogleTest builds a new fixture object for each test, so the lists and counters start empty and
// nothing carries over between tests. The formats are registered in SetUp, before a test body can
// read a file.
struct PlainAudioImport : ::testing::Test
{
    juce::AudioFormatManager formats;
    juce::File folder = testing_support::makeTempFolder ("plain-audio");
    std::vector<SampleModel> collected;
    juce::String errorText;
    ImportFailures failures;

    void SetUp() override { registerBasicAudioFormats (formats); }

    // A loop given here names its last played frame, while SampleModel::loopEnd is one past it. A
    // root of -1 writes no root note.
    juce::File wav (const juce::String& name, int channels = 1, int frames = 4800, double rate = 48000.0,
                    float level = 0.25f, std::optional<WavLoop> loop = std::nullopt, int root = -1)
    {
        const auto file = folder.getChildFile (name);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so
        // cannot stand in a function that returns a file.
        EXPECT_TRUE (writeWav (file, sine (channels, frames, 48.0, level), rate, loop, root)) << name;
        return file;
    }

    int run (const juce::Array<juce::File>& list, bool hasExs = false, const PlainAudioImportProgress& progress = {})
    {
        return importPlainAudioFiles (list, hasExs, formats, collected, errorText, failures, progress);
    }
};
} // namespace

TEST_F (PlainAudioImport, SplitMonoFilesArriveAsOneStereoSample)
{
    // The sides differ by a factor of two on purpose. One common gain after the join would bring
    // the right side to 0.708 but leave the left at about 0.354.
    const auto left = wav ("Piano C3_L.wav", 1, 4800, 48000.0, 0.25f);
    const auto right = wav ("Piano C3_R.wav", 1, 4800, 48000.0, 0.5f);

    EXPECT_EQ (run ({ left, right }), 1);
    ASSERT_EQ (collected.size(), 1u);
    const auto& s = collected[0];
    EXPECT_EQ (s.fileName, "Piano C3.wav");
    EXPECT_EQ (s.numberOfChannels, 2);
    EXPECT_EQ (s.length, 4800);
    // Each side was levelled on its own before the join.
    EXPECT_NEAR (s.audio.getMagnitude (0, 0, 4800), 0.70794576f, 1e-4);
    EXPECT_NEAR (s.audio.getMagnitude (1, 0, 4800), 0.70794576f, 1e-4);
    EXPECT_EQ (failures.count, 0);
    EXPECT_TRUE (errorText.isEmpty());
}

TEST_F (PlainAudioImport, PairsOfDifferentRatesOrLengthsAreHandledAsTheMergeSays)
{
    // Sides with different sample rates are not joined. Both stay in the list as samples of their
    // own, hence 0 pairs and two entries.
    EXPECT_EQ (run ({ wav ("Pad-L.wav", 1, 4800, 44100.0), wav ("Pad-R.wav", 1, 4800, 48000.0) }), 0);
    EXPECT_EQ (collected.size(), 2u);

    collected.clear();
    EXPECT_EQ (run ({ wav ("Str left.wav", 1, 1000), wav ("Str right.wav", 1, 900) }), 1);
    ASSERT_EQ (collected.size(), 1u);
    // Sides of unequal length are joined and the longer one is cut: 1000 and 900 frames give 900.
    EXPECT_EQ (collected[0].length, 900);
}

TEST_F (PlainAudioImport, LoopAndRootComeFromTheFileAndTheLevelIsMinus3Db)
{
    // The upper-case extension has to be accepted as well.
    const auto file = wav ("Flute.WAV", 2, 4800, 48000.0, 0.1f, WavLoop { 100, 999 }, 62);
    EXPECT_EQ (run ({ file }), 0);
    ASSERT_EQ (collected.size(), 1u);
    const auto& s = collected[0];
    EXPECT_TRUE (s.hasExistingLoop);
    EXPECT_EQ (s.loopStart, 100);
    // The file's loop ends on frame 999, the last one played, and the model stores the frame after
    // it.
    EXPECT_EQ (s.loopEnd, 1000);
    EXPECT_EQ (s.rootNote, 62);
    // -3 dB is 10^(-3/20), about 0.708, so the quiet 0.1 tone is raised roughly sevenfold.
    EXPECT_NEAR (s.audio.getMagnitude (0, 4800), 0.70794576f, 1e-4);
    EXPECT_EQ (s.audioFile, file);
}

TEST_F (PlainAudioImport, UnreadableFilesAreCountedAndTheLastErrorKept)
{
    const auto good = wav ("good.wav");
    const auto bad1 = folder.getChildFile ("bad1.wav");
    const auto bad2 = folder.getChildFile ("bad2.flac");
    bad1.replaceWithText ("not audio");
    bad2.replaceWithText ("not audio either");

    // The folder itself is in the list and is passed over without counting as a failure. The good
    // file between the two bad ones shows that a failure does not end the run, and that
    // firstReason stays with bad1 while errorText moves on to bad2.
    run ({ bad1, good, bad2, folder });
    ASSERT_EQ (collected.size(), 1u);
    EXPECT_EQ (failures.count, 2);
    EXPECT_TRUE (failures.firstReason.contains ("bad1.wav")) << failures.firstReason;
    EXPECT_TRUE (errorText.startsWith ("Unsupported or unreadable file: ")) << errorText;
    EXPECT_TRUE (errorText.contains ("bad2.flac")) << errorText;

    // A listed file that is gone by the time it is read counts too.
    const auto missing = folder.getChildFile ("missing.wav");
    // The counter goes on from the 2 of the first run, so this one failure makes 3.
    run ({ missing });
    EXPECT_EQ (failures.count, 3);
    EXPECT_EQ (errorText, "File not found: " + missing.getFullPathName());
}

TEST_F (PlainAudioImport, WithExsFilesNoAudioFileIsReadTwice)
{
    const auto sliced = wav ("sliced.wav");
    const auto other = wav ("other.wav");
    const auto sfz = folder.getChildFile ("kit.sfz");
    sfz.replaceWithText ("<region> sample=other.wav");

    auto fromRoute = makeSample (sine (1, 10, 5.0), 48000.0, sliced.getFullPathName().toUpperCase());
    fromRoute.audioFile = sliced; // an existing file the EXS route sliced
    collected.push_back (std::move (fromRoute));

    const auto bad = folder.getChildFile ("bad.wav");
    bad.replaceWithText ("not audio");

    // With the flag set, sliced is skipped because a collected sample already has it as its audio
    // file. Then bad fails, other is loaded once and skipped the second time, the SFZ adds neither
    // a sample nor a failure, and bad fails again. That leaves two samples and two failures.
    run ({ sliced, bad, other, other, sfz, bad }, true);
    ASSERT_EQ (collected.size(), 2u);
    EXPECT_EQ (collected[1].audioFile, other);
    // A file that failed is tried again when it comes up again.
    EXPECT_EQ (failures.count, 2);

    // Without EXS files nothing is checked: both entries are read again.
    collected.clear();
    run ({ sliced, other, other }, false);
    EXPECT_EQ (collected.size(), 3u);
}

TEST_F (PlainAudioImport, ProgressCountsEveryListEntry)
{
    juce::Array<juce::File> list;
    for (int i = 0; i < 10; ++i)
        list.add (folder.getChildFile ("entry" + juce::String (i) + ".wav"));
    // Just entries 2 and 9 exist on disk; the other eight paths lead to no file.
    list.set (2, wav ("third.wav"));
    list.set (9, wav ("last.wav"));

    std::vector<std::pair<double, juce::String>> before;
    int after = 0;
    PlainAudioImportProgress progress;
    progress.beforeFile = [&] (double p, const juce::String& name) { before.emplace_back (p, name); };
    progress.afterFile = [&] { ++after; };

    run (list, false, progress);
    ASSERT_EQ (before.size(), 2u);
    // Progress follows 0.05 + 0.9 * index / list size. Entry 2 of 10 gives 0.05 + 0.18 = 0.23 and
    // entry 9 gives 0.05 + 0.81 = 0.86. Missing files take up their place in the list but trigger
    // neither callback.
    EXPECT_NEAR (before[0].first, 0.23, 1e-12);
    EXPECT_EQ (before[0].second, "third.wav");
    EXPECT_NEAR (before[1].first, 0.86, 1e-12);
    EXPECT_EQ (after, 2);
}

// One decoding thread or many: the same samples in list order, the same
// audio, the same failures.
TEST_F (PlainAudioImport, AnyThreadCountGivesTheSameSamplesInListOrder)
{
    juce::Array<juce::File> list;
    for (int i = 0; i < 12; ++i)
    {
        const auto broken = folder.getChildFile ("broken" + juce::String (i) + ".wav");
        // This holds for i = 3 and i = 8, which leaves ten good files out of twelve.
        if (i % 5 == 3)
            broken.replaceWithText ("not audio");
        // The lengths fall from 12747 frames for the first file to 2000 for the last, so with
        // several threads a later file can well be done before an earlier one. Samples stored in
        // order of completion would then show up as out of order. Mono and stereo alternate and
        // the levels differ, so a mix-up also shows in the audio.
        list.add (i % 5 == 3 ? broken
                             : wav ("note" + juce::String (i) + ".wav", 1 + i % 2, 2000 + 977 * (11 - i), 48000.0,
                                    0.05f + 0.05f * (float) i));
    }

    struct Run
    {
        std::vector<SampleModel> samples;
        int failureCount;
    };
    std::vector<Run> runs;
    for (const int threads : { 1, 3, 0 })
    {
        SCOPED_TRACE (threads);
        std::vector<SampleModel> samples;
        juce::String error;
        // Fresh results for each pass; with a shared counter the failures would add up from run to
        // run.
        ImportFailures runFailures;
        importPlainAudioFiles (list, false, formats, samples, error, runFailures, {}, threads);
        runs.push_back ({ std::move (samples), runFailures.count });
    }

    // The reference points into runs, so nothing may be added to the vector from here on. The loop
    // below also compares this run with itself.
    const auto& first = runs.front();
    ASSERT_EQ (first.samples.size(), 10u);
    EXPECT_EQ (first.failureCount, 2);
    EXPECT_EQ (first.samples.front().fileName, "note0.wav");
    EXPECT_EQ (first.samples.back().fileName, "note11.wav");
    for (const auto& other : runs)
    {
        EXPECT_EQ (other.failureCount, first.failureCount);
        ASSERT_EQ (other.samples.size(), first.samples.size());
        for (size_t i = 0; i < first.samples.size(); ++i)
        {
            const auto& a = first.samples[i].audio;
            const auto& b = other.samples[i].audio;
            EXPECT_EQ (other.samples[i].fileName, first.samples[i].fileName);
            // Channel count and length have to match before the memcmp, which would otherwise read
            // past the end of the shorter buffer.
            ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
            ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
            // Compared byte for byte without tolerance: decoding and levelling must not depend on
            // which thread did the work.
            for (int ch = 0; ch < a.getNumChannels(); ++ch)
                EXPECT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()), 0);
        }
    }
}
