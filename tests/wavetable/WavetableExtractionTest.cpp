// The source bank cut from generated tones: period found from the root or by
// the free search, even spacing for noise, exact table counts, and tables that
// start on a rising zero crossing, meet at their ends, have no DC and peak at
// -1 dBFS. Also the source choice and the default region.
#include "wavetable/WavetableExtraction.h"

#include "WavetableTestTables.h"

#include <gtest/gtest.h>

using namespace wavetable_test;

namespace
{
// A mono tone of a few harmonics (or white noise when hz is 0).
SampleModel toneSample (double hz, double rate, int frames, int root)
{
    juce::AudioBuffer<float> audio (1, frames);
    juce::Random random (1234);
    for (int i = 0; i < frames; ++i)
    {
        const double x = twoPi * hz * i / rate;
        audio.setSample (0, i, hz > 0.0 ? static_cast<float> (0.6 * std::sin (x) + 0.25 * std::sin (2.0 * x + 0.4) + 0.1 * std::sin (3.0 * x))
                                        : random.nextFloat() * 2.0f - 1.0f);
    }
    SampleModel sample;
    sample.sampleRate = rate;
    sample.numberOfChannels = 1;
    sample.length = frames;
    sample.audio = std::move (audio);
    sample.rootNote = root;
    return sample;
}

SampleModel withRegion (SampleModel sample, juce::int64 start, juce::int64 end)
{
    sample.wavetableRegionStart = start;
    sample.wavetableRegionEnd = end;
    sample.wavetableRegionSet = true;
    return sample;
}

// Every table whole, at -1 dBFS, without DC, its ends meeting.
void expectTidyTables (const TonverkWavetableBank& bank)
{
    const int f = effectiveFrameLength (bank);
    ASSERT_EQ (bank.samples.size(), static_cast<std::size_t> (bank.tableCount) * static_cast<std::size_t> (f));
    for (int t = 0; t < bank.tableCount; ++t)
    {
        const float* table = tableStart (bank, t);
        EXPECT_NEAR (peakOf (table, f), wavetablePeakLevel, 1.0e-6f) << "table " << t;
        EXPECT_NEAR (meanOf (table, f), 0.0, 1.0e-5) << "table " << t;
        EXPECT_NEAR (table[0], table[f - 1], 1.0e-5f) << "table " << t;
    }
}

// How closely a table follows one cycle of the test tone (1 = the same shape
// at some rotation).
double bestCycleMatch (const float* table, int f)
{
    double best = -1.0;
    for (int shift = 0; shift < f; shift += 4)
    {
        double cross = 0.0, a = 0.0, b = 0.0;
        for (int k = 0; k < f; ++k)
        {
            const double x = twoPi * (k + shift) / f;
            const double tone = 0.6 * std::sin (x) + 0.25 * std::sin (2.0 * x + 0.4) + 0.1 * std::sin (3.0 * x);
            cross += tone * table[k];
            a += tone * tone;
            b += static_cast<double> (table[k]) * table[k];
        }
        best = std::max (best, cross / std::sqrt (a * b));
    }
    return best;
}
} // namespace

TEST (WavetableExtraction, AToneAt44kIsCutIntoPeriodsOf109Frames)
{
    // 12017 frames at 44.1 kHz are 13080 at 48 kHz: 120 periods of 109 frames
    // (108 would give 121, 110 would give 118).
    const auto sample = withRegion (toneSample (440.0, 44100.0, 44100, 69), 4000, 4000 + 12017);
    const auto bank = extractWavetableSourceBank (sample, wavetableExportProfileFor (4));
    EXPECT_EQ (bank.tableCount, 120);
    EXPECT_EQ (bank.frameLength, 2048);
    expectTidyTables (bank);
    for (int t = 0; t < bank.tableCount; t += 17)
    {
        EXPECT_GT (bestCycleMatch (tableStart (bank, t), 2048), 0.995) << "table " << t;
        EXPECT_LE (tableStart (bank, t)[0], 0.05f) << "begins near a rising zero crossing";
        EXPECT_GT (tableStart (bank, t)[20], 0.0f);
    }

    // More periods than the profile holds: spread over them, 64 tables.
    const auto sixtyFour = extractWavetableSourceBank (withRegion (sample, 0, 44100), wavetableExportProfileFor (1));
    EXPECT_EQ (sixtyFour.tableCount, 64);
    expectTidyTables (sixtyFour);
}

TEST (WavetableExtraction, WithoutARootThePeriodIsFoundByTheFreeSearch)
{
    // A 400 Hz cycle (120 frames at 48 kHz) whose second harmonic grows: one
    // period apart correlates best. The default region gives n = 28800: 240 periods.
    juce::AudioBuffer<float> audio (1, 48000);
    for (int i = 0; i < 48000; ++i)
    {
        const double x = twoPi * (i % 120) / 120.0;
        audio.setSample (0, i, static_cast<float> (0.5 * std::sin (x) + 0.4 * (i / 48000.0) * std::sin (2.0 * x)));
    }
    SampleModel sample;
    sample.sampleRate = 48000.0;
    sample.length = 48000;
    sample.audio = std::move (audio);
    applyDefaultWavetableRegion (sample);
    const auto bank = extractWavetableSourceBank (sample, wavetableExportProfileFor (4));
    EXPECT_EQ (bank.tableCount, 240);
    expectTidyTables (bank);
}

TEST (WavetableExtraction, ASteadyToneIsCutIntoSingleCyclesNotMultiples)
{
    // A steady tone correlates all but equally one, two or twenty periods
    // apart; each table must still hold one cycle. The default region of one
    // second at 48 kHz is n = 28800 frames; profile 4 keeps up to 256 tables.
    struct Case
    {
        const char* what;
        double hz;
        int root;
        int periods; // whole periods in the region
    };
    const Case cases[] {
        { "no root, a whole number of frames per period", 400.0, -1, 240 },
        { "no root, a fractional period", 220.0, -1, 132 },
        { "a root an octave off the tone", 261.63, 72, 157 },
    };
    for (const auto& c : cases)
    {
        auto sample = toneSample (c.hz, 48000.0, 48000, c.root);
        applyDefaultWavetableRegion (sample);
        const auto bank = extractWavetableSourceBank (sample, wavetableExportProfileFor (4));
        EXPECT_NEAR (bank.tableCount, c.periods, 1) << c.what;
    }
}

// A file named a few semitones to more than an octave below the note it plays
// (E2 for an E3, a C3 / C4 mix-up): the root's window holds two or three of
// the tone's periods, yet every table must hold one cycle.
TEST (WavetableExtraction, ARootBelowThePitchStillGivesSingleCycles)
{
    const double hz = 164.81; // E3: 291.25 frames at 48 kHz, 98 of them in the default region
    for (const int below : { 0, 8, 12, 17 })
    {
        SCOPED_TRACE (below);
        auto sample = toneSample (hz, 48000.0, 48000, 52 - below);
        applyDefaultWavetableRegion (sample);
        const auto bank = extractWavetableSourceBank (sample, wavetableExportProfileFor (4));
        EXPECT_NEAR (bank.tableCount, 98, 1);
        for (int t = 0; t < bank.tableCount; t += 13)
            EXPECT_GT (bestCycleMatch (tableStart (bank, t), effectiveFrameLength (bank)), 0.99) << "table " << t;
    }
}

TEST (WavetableExtraction, NoiseWithoutARootIsCutAtEvenSpacing)
{
    // One second at 48 kHz; the default region is 9600..38400, n = 28800.
    struct Case
    {
        int profile;
        int tables; // n / 512, n / 64 capped at 64, n / 32 capped at 64
        int frameLength;
    };
    auto noise = toneSample (0.0, 48000.0, 48000, -1);
    applyDefaultWavetableRegion (noise);
    for (const auto& c : { Case { 1, 56, 2048 }, Case { 8, 64, 256 }, Case { 11, 64, 128 } })
    {
        SCOPED_TRACE (c.profile);
        const auto bank = extractWavetableSourceBank (noise, wavetableExportProfileFor (c.profile));
        EXPECT_EQ (bank.tableCount, c.tables);
        EXPECT_EQ (bank.frameLength, c.frameLength);
        expectTidyTables (bank);
        for (int t = 1; t < bank.tableCount; ++t)
            EXPECT_FALSE (std::equal (tableStart (bank, t), tableStart (bank, t) + c.frameLength, tableStart (bank, t - 1)));
    }
}

TEST (WavetableExtraction, ExactCountProfilesGetExactlyTheirTableCount)
{
    // 4006 frames at 44.1 kHz are 4360 at 48 kHz: 40 periods of the A.
    const auto forty = withRegion (toneSample (440.0, 44100.0, 20000, 69), 1000, 1000 + 4006);
    ASSERT_EQ (extractWavetableSourceBank (forty, wavetableExportProfileFor (4)).tableCount, 40);
    struct Case
    {
        int profile;
        int tables;
        int frameLength;
    };
    for (const auto& c : { Case { 6, 256, 2048 }, Case { 10, 256, 2048 }, Case { 12, 64, 1024 }, Case { 11, 64, 128 } })
    {
        SCOPED_TRACE (c.profile);
        const auto bank = extractWavetableSourceBank (forty, wavetableExportProfileFor (c.profile));
        EXPECT_EQ (bank.tableCount, c.tables);
        EXPECT_EQ (bank.frameLength, c.frameLength);
        expectTidyTables (bank);
    }
}

TEST (WavetableExtraction, EdgeCasesOfTheSource)
{
    // Below 1000 Hz or under 8 frames: an empty bank of the profile's frame length.
    auto slow = toneSample (10.0, 800.0, 4000, 60);
    applyDefaultWavetableRegion (slow);
    const auto none = extractWavetableSourceBank (slow, wavetableExportProfileFor (8));
    EXPECT_EQ (none.tableCount, 0);
    EXPECT_TRUE (none.samples.empty());
    EXPECT_EQ (none.frameLength, 256);
    auto tiny = toneSample (440.0, 48000.0, 7, 69);
    applyDefaultWavetableRegion (tiny);
    EXPECT_EQ (extractWavetableSourceBank (tiny, wavetableExportProfileFor (1)).tableCount, 0);

    // 40 frames: the region is computed for 64 (12..51) and clipped to the audio.
    auto short40 = toneSample (1200.0, 48000.0, 40, 69);
    applyDefaultWavetableRegion (short40);
    EXPECT_EQ (short40.wavetableRegionStart, 12);
    EXPECT_EQ (short40.wavetableRegionEnd, 51);
    const auto one = extractWavetableSourceBank (short40, wavetableExportProfileFor (1));
    EXPECT_EQ (one.tableCount, 1);
    expectTidyTables (one);

    // No audio but a rendered loop: the loop is the source. A stereo tone is
    // the mean of its channels (here one channel is silent).
    auto rendered = toneSample (440.0, 44100.0, 12017, 69);
    juce::AudioBuffer<float> stereo (2, 12017);
    stereo.copyFrom (0, 0, rendered.audio.read(), 0, 0, 12017);
    stereo.clear (1, 0, 12017);
    rendered.renderedLoop = std::move (stereo);
    rendered.audio = juce::AudioBuffer<float>();
    const auto fromLoop = extractWavetableSourceBank (withRegion (rendered, 0, 12017), wavetableExportProfileFor (4));
    EXPECT_EQ (fromLoop.tableCount, 120);
    expectTidyTables (fromLoop);
}

TEST (WavetableSourceChoice, ScoresRootNearC1LoopAndLength)
{
    const auto sample = [] (int root, juce::int64 frames, bool loop, bool included = true)
    {
        auto s = toneSample (100.0, 48000.0, static_cast<int> (frames), root);
        s.includeInExport = included;
        if (loop)
        {
            s.hasExistingLoop = true;
            s.loopStart = 100;
            s.loopEnd = frames - 100;
        }
        return s;
    };
    struct Case
    {
        const char* what;
        std::vector<SampleModel> samples;
        int chosen;
    };
    const std::vector<Case> cases {
        { "root 24 with a long loop beats root 60", { sample (60, 48000, false), sample (24, 48000, true) }, 1 },
        { "root 24 beats root 60 even without the loop", { sample (60, 48000, true), sample (24, 48000, false) }, 1 },
        { "a loop of 64 frames or less earns nothing", { sample (30, 48000, false), sample (30, 264, true) }, 0 },
        { "no root counts as 48", { sample (-1, 48000, false), sample (47, 48000, false) }, 1 },
        { "length adds up to 200", { sample (29, 800000, false), sample (28, 48000, false) }, 0 },
        { "length stops adding at 200", { sample (30, 800000, false), sample (24, 48000, false) }, 1 },
        { "equal scores: the earlier one", { sample (30, 48000, false), sample (18, 48000, false) }, 0 },
        { "excluded and shorter than 32 frames are passed over",
          { sample (24, 48000, true, false), sample (24, 31, false), sample (90, 48000, false) }, 2 },
        { "no candidate: the first", { sample (24, 20, false), sample (24, 48000, false, false) }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chooseWavetableSourceIndex (c.samples), c.chosen) << c.what;
    EXPECT_EQ (chooseWavetableSourceIndex ({}), 0);
}

TEST (WavetableSourceChoice, DefaultRegionIsTheLoopOrTheMiddleThreeFifths)
{
    struct Case
    {
        const char* what;
        int frames;
        bool loop;
        juce::int64 loopStart, loopEnd;
        bool regionSet;
        juce::int64 regionStart, regionEnd;
        juce::int64 expectedStart, expectedEnd;
    };
    for (const auto& c : {
             Case { "no loop", 10000, false, 0, 0, false, 0, 0, 2000, 8000 },
             Case { "loop", 10000, true, 1000, 5000, false, 0, 0, 1000, 5000 },
             Case { "loop end past the audio", 10000, true, 1000, 20000, false, 0, 0, 1000, 9999 },
             Case { "loop of 32 frames or less is no loop", 10000, true, 1000, 1032, false, 0, 0, 2000, 8000 },
             Case { "a set region of more than 32 frames stays", 10000, true, 1000, 5000, true, 300, 333, 300, 333 },
             Case { "a set region of 32 frames is replaced", 10000, false, 0, 0, true, 300, 332, 2000, 8000 },
             Case { "40 frames: computed for 64", 40, false, 0, 0, false, 0, 0, 12, 51 },
         })
    {
        auto sample = toneSample (100.0, 48000.0, c.frames, 60);
        sample.hasExistingLoop = c.loop;
        sample.loopStart = c.loopStart;
        sample.loopEnd = c.loopEnd;
        sample.wavetableRegionSet = c.regionSet;
        sample.wavetableRegionStart = c.regionStart;
        sample.wavetableRegionEnd = c.regionEnd;
        applyDefaultWavetableRegion (sample);
        EXPECT_TRUE (sample.wavetableRegionSet) << c.what;
        EXPECT_EQ (sample.wavetableRegionStart, c.expectedStart) << c.what;
        EXPECT_EQ (sample.wavetableRegionEnd, c.expectedEnd) << c.what;
    }
}
