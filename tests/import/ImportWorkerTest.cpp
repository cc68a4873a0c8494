/*
 * Checks the import worker on tones built in memory: how mode, sample format and existing loops
 * decide which loops come out, in what order, and what the outcome and its status line report.
 * Most tests build a vector of samples, set the options and pass both through a small wrapper
 * whose cancel flag is never raised. Tests about cancelling, progress or exceptions call the
 * worker directly, because they need their own flag or callback. The worker moves the samples out
 * of the vector it is given, so a test that runs it twice on the same input must hand it a copy.
 * Processing order and progress text are checked on their own, without running the worker.
 */
#include "ImportTestSupport.h"
#include "import/ImportFinish.h"
#include "import/ImportWorker.h"

#include <gtest/gtest.h>

using namespace import_test;

namespace
{
// One second of a steady tone: something every loop algorithm can work with.
SampleModel tone (const juce::String& name, int root, double periodFrames = 109.0)
{
    // The path points at no real file, so the worker has to manage with the audio held in memory.
    // It also supplies the fileName that later tests use to recognise a sample. The tone is
    // audible from frame 1, too early to count as a lead-in, so silence removal does not shift
    // loop positions.
    auto s = makeSample (sine (2, 48000, periodFrames, 0.5f), 48000.0, "/nowhere/" + name);
    s.rootNote = root;
    return s;
}

// As the tests below show, mode 0 keeps the loops files bring, mode 1 analyses the samples for new
// ones and mode 2 imports one-shots. Algorithm 0 is the one that moves a reference note to the
// front.
ImportWorkerOptions options (int mode, int algorithm, int threads = 0)
{
    ImportWorkerOptions o;
    o.mode = mode;
    o.algorithm = algorithm;
    o.threadCount = threads;
    return o;
}

// Taking the samples by value protects the caller: the worker empties this copy, and a vector
// passed as an lvalue can be used again for a second run.
ImportOutcome runWorker (std::vector<SampleModel> samples, const ImportWorkerOptions& o)
{
    std::atomic<bool> cancel { false };
    return runImportWorker (samples, o, cancel);
}
} // namespace

// The expected order lists indices into the input. With algorithm 0 one reference sample moves to
// the front and the others keep their relative order. A band is the root divided by 12, so 36, 50
// and 62 lie in bands 3, 4 and 5, and 50 at index 1 leads. Roots such as -1 and 300 are passed
// over, and if no root is usable the order stays as it was.
TEST (ImportWorkerOrder, FluxStartsWithTheReferenceNote)
{
    const struct
    {
        std::vector<int> roots;
        int algorithm;
        std::vector<int> order;
    } rows[] = {
        { { 36, 50, 62 }, 0, { 1, 0, 2 } },
        { { 36, 50, 62 }, 1, { 0, 1, 2 } },
        { { 36, 50, 62 }, 2, { 0, 1, 2 } },
        { { 30, 52, 50 }, 0, { 1, 0, 2 } }, // the first in the band, by index
        { { 5, 125 }, 0, { 1, 0 } },        // band 10 before band 0
        { { -1, 100, 300 }, 0, { 1, 0, 2 } },
        { { -1, -1 }, 0, { 0, 1 } },
        { { 50 }, 0, { 0 } },
        { {}, 0, {} },
    };
    for (const auto& r : rows)
    {
        std::vector<SampleModel> v;
        for (int n : r.roots)
            v.push_back (namedSample ("x.wav", n));
        EXPECT_EQ (importProcessingOrder (v, r.algorithm), r.order);
    }
}

// The remaining time is the average time per finished item times the items left: 3 of 12 in 30 s
// is 10 s each, so 9 more take 90 s. With nothing done there is no average, and the text shows 0s.
// A done count above the total is cut to it, and a total of 0 is shown as 1.
TEST (ImportWorkerProgress, TextShowsCountsAndRemainingTime)
{
    const struct
    {
        int done, total;
        double elapsed;
        const char* text;
    } rows[] = {
        { 3, 12, 30.0, "Import/Analysis 3/12  |  ETA 1m 30s" },
        { 3, 12, 10.0, "Import/Analysis 3/12  |  ETA 30s" },
        { 1, 2, 65.0, "Import/Analysis 1/2  |  ETA 1m 05s" },
        { 0, 12, 10.0, "Import/Analysis 0/12  |  ETA 0s" },
        { 15, 12, 10.0, "Import/Analysis 12/12  |  ETA 0s" },
        { 0, 0, 1.0, "Import/Analysis 0/1  |  ETA 0s" },
        { 1, 1000, 1.0, "Import/Analysis 1/1000  |  ETA 16m 39s" },
    };
    for (const auto& r : rows)
        EXPECT_EQ (formatImportProgressText ("Import/Analysis", r.done, r.total, r.elapsed), r.text);

    // The fraction stays within 0 to 1 even for a negative count, and a total of zero must not
    // lead to a division by zero.
    EXPECT_DOUBLE_EQ (importProgressFraction (3, 12), 0.25);
    EXPECT_DOUBLE_EQ (importProgressFraction (-1, 12), 0.0);
    EXPECT_DOUBLE_EQ (importProgressFraction (5, 0), 1.0);
}

TEST (ImportWorker, OneShotDropsEveryLoop)
{
    std::vector<SampleModel> samples { tone ("a.wav", 60), tone ("b.wav", 62) };
    // Both flags are set so that the test covers the strongest case: even a loop marked for
    // preservation is cleared in mode 2.
    samples[0].hasExistingLoop = samples[0].preserveExistingLoop = true;
    samples[0].loopStart = 100;
    samples[0].loopEnd = 2000;
    samples[0].crossfadeSamples = 30;

    const auto outcome = runWorker (std::move (samples), options (2, 2));
    EXPECT_FALSE (outcome.cancelled);
    EXPECT_EQ (outcome.importedCount, 2);
    EXPECT_EQ (outcome.analysedCount, 0);
    ASSERT_EQ (outcome.samples.size(), 2u);
    for (const auto& s : outcome.samples)
    {
        EXPECT_FALSE (s.hasExistingLoop);
        EXPECT_FALSE (s.preserveExistingLoop);
        EXPECT_EQ (s.loopStart, 0);
        EXPECT_EQ (s.loopEnd, 0);
        EXPECT_EQ (s.crossfadeSamples, 0);
    }
    EXPECT_EQ (importFinishStatusText (outcome), "Imported 2 file(s) as One-Shot.");
}

TEST (ImportWorker, KeepExistingLoopKeepsTheFileLoop)
{
    std::vector<SampleModel> samples { tone ("a.wav", 60) };
    samples[0].hasExistingLoop = true;
    // 1090 and 21800 are 10 and 200 whole periods of the 109-frame tone. The worker sets
    // preserveExistingLoop itself; the input carries just hasExistingLoop.
    samples[0].loopStart = 1090;
    samples[0].loopEnd = 21800;

    auto o = options (0, 1);
    o.existingLoopCount = 1;
    const auto outcome = runWorker (std::move (samples), o);
    ASSERT_EQ (outcome.samples.size(), 1u);
    const auto& s = outcome.samples[0];
    EXPECT_TRUE (s.hasExistingLoop);
    EXPECT_TRUE (s.preserveExistingLoop);
    EXPECT_EQ (s.loopStart, 1090);
    EXPECT_EQ (s.loopEnd, 21800);
    EXPECT_EQ (outcome.existingLoopCount, 1);
    EXPECT_EQ (importFinishStatusText (outcome),
               "Imported 1 file(s), 1 with existing loop metadata, 0 auto-looped.");
}

// Loop ends are exclusive, so 48000 is a valid end for 48,000 frames. An end of 8323072 is pulled
// back to it and a start of -50 is raised to 0. A loop that starts at 60000 has no frames left
// inside the audio and cannot be kept.
TEST (ImportWorker, LoopsBeyondTheAudioAreBroughtInsideIt)
{
    struct Case
    {
        const char* name;
        juce::int64 start, end;
        bool kept;
        juce::int64 keptStart, keptEnd;
    };
    // One second of audio: 48,000 frames.
    for (const auto& c : { Case { "end far beyond", 0, 8323072, true, 0, 48000 },
                           Case { "both beyond", 60000, 90000, false, 0, 0 },
                           Case { "negative start", -50, 1000, true, 0, 1000 },
                           Case { "inside", 1090, 21800, true, 1090, 21800 } })
    {
        SCOPED_TRACE (c.name);
        std::vector<SampleModel> samples { tone ("a.wav", 60) };
        samples[0].hasExistingLoop = true;
        samples[0].loopStart = c.start;
        samples[0].loopEnd = c.end;
        auto o = options (0, 1);
        // With silence removal off, any change in the positions comes from the bounds check alone.
        o.removeLeadingSilence = false;
        const auto outcome = runWorker (std::move (samples), o);
        ASSERT_EQ (outcome.samples.size(), 1u);
        const auto& s = outcome.samples[0];
        EXPECT_LE (s.loopEnd, s.length);
        // For the row that is not kept, keptStart and keptEnd are placeholders and are not
        // compared.
        if (c.kept)
        {
            EXPECT_TRUE (s.preserveExistingLoop);
            EXPECT_EQ (s.loopStart, c.keptStart);
            EXPECT_EQ (s.loopEnd, c.keptEnd);
        }
    }
}

// These samples run in mode 2, which strips loops from the WAV tones above, yet SF2 samples keep
// or gain one. Without a loop of its own, a sample loops from 0 to its length minus one, so 3
// frames give 0..2. Two frames are too few and stay unlooped.
TEST (ImportWorker, SoundFontSamplesLoopTheirWholeLengthWhenTheyHaveNoLoop)
{
    std::vector<SampleModel> samples;
    for (const int frames : { 2, 3, 500 })
    {
        auto s = makeSample (sine (1, frames, 8.0), 44100.0, "/nowhere/sf.sf2");
        s.format = "SF2";
        samples.push_back (std::move (s));
    }
    samples[2].hasExistingLoop = true;
    samples[2].loopStart = 100;
    samples[2].loopEnd = 300;
    // A crossfade is set beforehand so that the reset to 0 and "linear" can be seen, while the
    // loop positions stay as they were.
    samples[2].crossfadeSamples = 12;

    const auto outcome = runWorker (std::move (samples), options (2, 2));
    ASSERT_EQ (outcome.samples.size(), 3u);
    EXPECT_FALSE (outcome.samples[0].hasExistingLoop);
    EXPECT_TRUE (outcome.samples[1].hasExistingLoop);
    EXPECT_TRUE (outcome.samples[1].fluxMode);
    EXPECT_EQ (outcome.samples[1].loopStart, 0);
    EXPECT_EQ (outcome.samples[1].loopEnd, 2);
    EXPECT_TRUE (outcome.samples[2].preserveExistingLoop);
    EXPECT_TRUE (outcome.samples[2].fluxMode);
    EXPECT_EQ (outcome.samples[2].crossfadeSamples, 0);
    EXPECT_EQ (outcome.samples[2].crossfadeCurve, "linear");
    EXPECT_EQ (outcome.samples[2].loopStart, 100);
    EXPECT_EQ (outcome.samples[2].loopEnd, 300);
}

// The loop is read from the source file and moved into the slice's own frames. The smpl chunk
// stores an inclusive end, so 60000..79999 becomes 60000..80000, and subtracting the slice start
// of 50000 gives 10000..30000.
TEST (ImportWorker, ExsSlicesTakeTheLoopOfTheirSourceFile)
{
    const auto folder = testing_support::makeTempFolder ("exs-slices");
    const auto source = folder.getChildFile ("source.wav");
    const auto consolidated = folder.getChildFile ("Strings Consolidated.wav");
    ASSERT_TRUE (writeWav (source, sine (1, 96000, 109.0), 48000.0, WavLoop { 60000, 79999 }, 60));
    // Same audio and same loop as the first file, so the name is what makes the worker treat it
    // differently.
    ASSERT_TRUE (writeWav (consolidated, sine (1, 96000, 109.0), 48000.0, WavLoop { 60000, 79999 }, 60));

    std::vector<SampleModel> samples;
    for (const auto& file : { source, consolidated })
    {
        auto slice = tone ("slice.wav", 60);
        slice.audioFile = file;
        slice.importExsSource = true;
        slice.importExsSliceStartInSource = 50000;
        slice.hasExistingLoop = true;
        // The slice's own loop differs from the one in the file, which shows which of the two was
        // used.
        slice.loopStart = 1000;
        slice.loopEnd = 5000;
        samples.push_back (std::move (slice));
    }

    const auto outcome = runWorker (std::move (samples), options (0, 2));
    ASSERT_EQ (outcome.samples.size(), 2u);
    EXPECT_EQ (outcome.samples[0].loopStart, 10000);
    EXPECT_EQ (outcome.samples[0].loopEnd, 30000);
    EXPECT_EQ (outcome.samples[1].loopStart, 1000); // a consolidated file's loop is not the slice's
    EXPECT_EQ (outcome.samples[1].loopEnd, 5000);
}

TEST (ImportWorker, LeadInIsRemovedWhenChosen)
{
    std::vector<SampleModel> samples;
    samples.push_back (makeSample (soundFrom (3000, 48000, 2), 48000.0, "/nowhere/a.wav"));
    auto o = options (2, 2);
    o.removeLeadingSilence = true;
    const auto outcome = runWorker (samples, o);
    ASSERT_EQ (outcome.samples.size(), 1u);
    // The whole lead-in of 3000 frames goes, as it is below the 1.2 s limit on a cut: 48000 - 3000
    // = 45000.
    EXPECT_EQ (outcome.samples[0].length, 45000);

    o.removeLeadingSilence = false;
    EXPECT_EQ (runWorker (samples, o).samples[0].length, 48000);
}

TEST (ImportWorker, ParallelRunsGiveTheSameLoopsInTheSameOrder)
{
    // Algorithm 0 reorders the samples and algorithm 2 does not, so both paths are compared
    // between one thread and four. Each tone has its own period, which helps to expose results
    // stored under the wrong sample.
    for (const int algorithm : { 0, 2 })
    {
        std::vector<SampleModel> samples;
        const int roots[] = { 40, 62, 55, 71, 48, 66 };
        for (int i = 0; i < 6; ++i)
            samples.push_back (tone ("n" + juce::String (i) + ".wav", roots[i], 80.0 + 7.0 * i));

        const auto one = runWorker (samples, options (1, algorithm, 1));
        const auto many = runWorker (samples, options (1, algorithm, 4));
        ASSERT_EQ (one.samples.size(), 6u);
        ASSERT_EQ (many.samples.size(), 6u);
        EXPECT_EQ (one.analysedCount, 6);
        EXPECT_EQ (many.analysedCount, 6);
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ (many.samples[i].fileName, one.samples[i].fileName);
            EXPECT_EQ (many.samples[i].loopStart, one.samples[i].loopStart) << algorithm << " " << i;
            EXPECT_EQ (many.samples[i].loopEnd, one.samples[i].loopEnd) << algorithm << " " << i;
            EXPECT_TRUE (many.samples[i].hasExistingLoop);
        }
        // Flux puts the reference note (55, band 4) first.
        if (algorithm == 0)
        {
            // Roots 55 and 48 both lie in band 4 (48 to 59); 55 has the lower index, so n2 leads.
            EXPECT_EQ (one.samples[0].fileName, "n2.wav");
        }
    }
}

TEST (ImportWorker, CancelledOutcomesAreMarkedAndEmpty)
{
    std::vector<SampleModel> samples;
    for (int i = 0; i < 8; ++i)
        samples.push_back (tone ("c" + juce::String (i) + ".wav", 60));

    std::atomic<bool> raised { true };
    // The worker may empty the vector it gets, so samples itself is kept whole for the second run.
    auto copy = samples;
    const auto before = runImportWorker (copy, options (1, 2), raised);
    EXPECT_TRUE (before.cancelled);
    EXPECT_TRUE (before.samples.empty());
    EXPECT_EQ (before.importedCount, 0);

    // Raised while the worker runs: the outcome is still marked.
    std::atomic<bool> cancel { false };
    int calls = 0;
    copy = samples;
    const auto during = runImportWorker (copy, options (1, 2, 2), cancel, [&] (double, const juce::String&)
                                         {
                                             // Progress is reported once per sample, so the flag
                                             // goes up with most of the eight still to do. Samples
                                             // already finished are discarded too, as the empty
                                             // outcome shows.
                                             if (++calls == 1)
                                                 cancel = true;
                                         });
    EXPECT_TRUE (during.cancelled);
    EXPECT_TRUE (during.samples.empty());
}

TEST (ImportWorker, ProgressAndFailuresReachTheOutcome)
{
    std::vector<SampleModel> samples { tone ("a.wav", 60), tone ("b.wav", 60), tone ("c.wav", 60) };
    auto o = options (2, 2, 3);
    // Both failures are counted, but the status line quotes the first one alone.
    o.readFailures.add ("Unsupported or unreadable file: /x/bad.wav");
    o.readFailures.add ("Unsupported or unreadable file: /x/worse.wav");
    o.generation = 42;

    std::atomic<bool> cancel { false };
    std::vector<double> fractions;
    const auto outcome = runImportWorker (samples, o, cancel, [&] (double f, const juce::String& text)
                                          {
                                              fractions.push_back (f);
                                              EXPECT_TRUE (text.startsWith ("Import/Analysis ")) << text;
                                          });
    EXPECT_EQ (fractions.size(), 3u);
    // Three threads can report in any order, so the fractions are sorted before the largest is
    // compared with 1.0.
    std::sort (fractions.begin(), fractions.end());
    EXPECT_DOUBLE_EQ (fractions.back(), 1.0);
    EXPECT_EQ (outcome.generation, 42u);
    EXPECT_EQ (outcome.failures.count, 2);
    EXPECT_EQ (importFinishStatusText (outcome),
               "Imported 3 file(s) as One-Shot. (2 files failed: Unsupported or unreadable file: /x/bad.wav)");

    // The shared vector is left moved-from.
    for (const auto& s : samples)
        EXPECT_EQ (s.audio.getNumSamples(), 0);
}

TEST (ImportWorker, AThrowingTaskNeverLeavesTheWorkerWaiting)
{
    // Out of memory while reporting progress: the worker must still return.
    std::vector<SampleModel> samples { tone ("a.wav", 60), tone ("b.wav", 62), tone ("c.wav", 64), tone ("d.wav", 65) };
    std::atomic<bool> cancel { false };
    const auto outcome = runImportWorker (samples, options (2, 2, 3), cancel,
                                          [] (double, const juce::String&) { throw std::bad_alloc(); });
    // An exception from the callback does not count as cancelling. How many samples survive is
    // left open; what matters is that the call returns at all, since a lost task would leave the
    // test hanging here.
    EXPECT_FALSE (outcome.cancelled);
    EXPECT_LE (outcome.samples.size(), 4u);
}
