/*
 * Checks the normalisation of a wavetable bank, table by table, then the export profile and
 * mutation name lookups with ids outside their ranges. The tests build small banks of constants,
 * spikes and sines, run normaliseTonverkWavetableBank or tidyWavetableFrame in place and compare
 * peak, mean and single samples with wavetablePeakLevel and hand-worked values. Sines serve as the
 * dense signal that only changes in gain, spikes as the sparse one whose quiet samples are lifted
 * towards the peak.
 */
#include "wavetable/TonverkWavetableBank.h"
#include "wavetable/WavetableExportProfiles.h"
#include "wavetable/WavetableMutationNames.h"

#include "WavetableTestTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
using wavetable_test::meanOf;
using wavetable_test::peakOf;

std::vector<float> sineCycle (int n, float amplitude)
{
    std::vector<float> t (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        t[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (wavetable_test::twoPi * i / n));
    return t;
}
} // namespace

TEST (TonverkWavetableBank, EffectiveFrameLengthTreatsShortLengthsAs2048)
{
    EXPECT_EQ (effectiveFrameLength (0), 2048);
    EXPECT_EQ (effectiveFrameLength (7), 2048);
    EXPECT_EQ (effectiveFrameLength (8), 8);
    EXPECT_EQ (effectiveFrameLength (TonverkWavetableBank {}), 2048);

    TonverkWavetableBank bank;
    bank.frameLength = 4;
    bank.tableCount = 2;
    bank.samples.assign (4096, 0.0f);
    // A frame length of 4 is read as 2048, so 4096 samples hold tables 0 and 1. Index 2 is past
    // both the count and the samples.
    EXPECT_TRUE (isWholeTable (bank, 1));
    EXPECT_FALSE (isWholeTable (bank, 2));
}

TEST (TonverkWavetableBank, UnusableBanksComeBackUnchanged)
{
    struct Case { int tables; size_t samples; };
    // No tables, one sample short of a table, a negative count, and no samples. The 0.3 fill would
    // lose its mean if a table were processed, so an equal vector shows that none was.
    for (const auto c : { Case { 0, 4096 }, Case { 2, 2047 }, Case { -1, 4096 }, Case { 3, 0 } })
    {
        TonverkWavetableBank bank;
        bank.tableCount = c.tables;
        bank.samples.assign (c.samples, 0.3f);
        const auto before = bank.samples;
        normaliseTonverkWavetableBank (bank);
        EXPECT_EQ (bank.samples, before) << c.tables << " tables, " << c.samples << " samples";
    }
}

TEST (TonverkWavetableBank, NormalisationPerTable)
{
    constexpr int n = 2048;
    TonverkWavetableBank bank;
    bank.frameLength = n;
    bank.tableCount = 3;
    // Table 0: constant 0.3; table 1: one spike in silence; table 2: a full-scale sine.
    bank.samples.assign (3 * n, 0.0f);
    std::fill (bank.samples.begin(), bank.samples.begin() + n, 0.3f);
    bank.samples[n + 100] = 0.5f;
    const auto sine = sineCycle (n, 1.0f);
    std::copy (sine.begin(), sine.end(), bank.samples.begin() + 2 * n);

    normaliseTonverkWavetableBank (bank);

    const float* t0 = bank.samples.data();
    const float* t1 = t0 + n;
    const float* t2 = t0 + 2 * n;
    EXPECT_EQ (peakOf (t0, n), 0.0f) << "a constant table loses its mean and is not scaled";
    EXPECT_NEAR (peakOf (t1, n), wavetablePeakLevel, 1.0e-6f) << "the spike is lifted and ends at -1 dBFS";
    EXPECT_NEAR (meanOf (t1, n), 0.0, 1.0e-7) << "no DC after the lift";
    EXPECT_NEAR (peakOf (t2, n), wavetablePeakLevel, 1.0e-6f);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (t2[i], sine[static_cast<size_t> (i)] * wavetablePeakLevel, 2.0e-6f) << "a sine is not saturated";
}

TEST (TonverkWavetableBank, SpikeIsSaturatedWithTheFullDrive)
{
    constexpr int n = 256;
    TonverkWavetableBank bank;
    bank.frameLength = n;
    bank.tableCount = 1;
    bank.samples.assign (n, 0.0f);
    bank.samples[10] = 1.0f;
    normaliseTonverkWavetableBank (bank);

    // The mean-free spike after scaling, then tanh at drive 3.2, then without
    // the mean the saturation gave it, then back to the peak.
    const float mean = 1.0f / n;
    // With n = 256 the mean is 1/256, so the spike drops to 255/256 and the quiet samples to
    // -1/256.
    const float spikeScale = wavetablePeakLevel / (1.0f - mean);
    const float h = std::tanh (3.2f);
    // Relative to the peak a quiet sample goes from -1/255 = -0.0039 to tanh (-0.0125) / tanh
    // (3.2) = -0.0126, about 3.2 times as far from zero, while the spike stays at the peak.
    const float floorValue = std::tanh (-mean * spikeScale / wavetablePeakLevel * 3.2f) / h * wavetablePeakLevel;
    const float top = std::tanh (3.2f) / h * wavetablePeakLevel;
    // The 255 lowered samples outweigh the spike, 1 - 255 * 0.0126 = -2.21 in units of the peak,
    // so there is a new mean to take out and the peak has to be set once more.
    const float liftedMean = (top + (n - 1) * floorValue) / n;
    EXPECT_NEAR (bank.samples[10], wavetablePeakLevel, 1.0e-6f);
    EXPECT_NEAR (bank.samples[0], (floorValue - liftedMean) * wavetablePeakLevel / (top - liftedMean), 1.0e-6f);
    EXPECT_NEAR (meanOf (bank.samples.data(), n), 0.0, 1.0e-7);
}

TEST (TonverkWavetableBank, ShortVectorIsReadOnlyInBounds)
{
    constexpr int n = 64;
    TonverkWavetableBank bank;
    bank.frameLength = n;
    bank.tableCount = 3;
    // The vector ends up with 2 * 64 + 1 samples for a claimed 3 tables, so the third has a single
    // sample and no full table to measure.
    bank.samples = sineCycle (n, 0.2f);
    const auto second = sineCycle (n, 0.4f);
    bank.samples.insert (bank.samples.end(), second.begin(), second.end());
    bank.samples.push_back (0.7f); // a partial third table stays as it is

    normaliseTonverkWavetableBank (bank);

    ASSERT_EQ (bank.samples.size(), static_cast<size_t> (2 * n + 1));
    EXPECT_NEAR (peakOf (bank.samples.data(), n), wavetablePeakLevel, 1.0e-6f);
    EXPECT_NEAR (peakOf (bank.samples.data() + n, n), wavetablePeakLevel, 1.0e-6f);
    EXPECT_EQ (bank.samples.back(), 0.7f);
}

TEST (TonverkWavetableBank, NormalisingADenseTableTwiceChangesNothing)
{
    constexpr int n = 512;
    TonverkWavetableBank bank;
    bank.frameLength = n;
    bank.tableCount = 1;
    bank.samples = sineCycle (n, 0.5f);
    normaliseTonverkWavetableBank (bank);
    const auto once = bank.samples;
    // The second pass finds no mean and a peak already at the level, so its gain is 1. This needs
    // a table that is not saturated.
    normaliseTonverkWavetableBank (bank);
    for (size_t i = 0; i < once.size(); ++i)
        ASSERT_NEAR (bank.samples[i], once[i], 1.0e-6f);
}

TEST (TonverkWavetableBank, TidyRemovesDcAndScalesWithoutLift)
{
    std::vector<float> table { 0.1f, 0.1f, 0.1f, 0.5f };
    tidyWavetableFrame (table.data(), 4);
    EXPECT_NEAR (meanOf (table.data(), 4), 0.0, 1.0e-7);
    EXPECT_NEAR (peakOf (table.data(), 4), wavetablePeakLevel, 1.0e-6f);
    // Taking out the mean of 0.2 leaves -0.1 three times and 0.3 once. The gain is the peak level
    // over 0.3, and the ratio of -1 to 3 stays, which a saturation would change.
    EXPECT_NEAR (table[0], -0.1f / 0.3f * wavetablePeakLevel, 1.0e-6f);

    std::vector<float> quiet (8, 0.25f);
    tidyWavetableFrame (quiet.data(), 8);
    EXPECT_EQ (peakOf (quiet.data(), 8), 0.0f);
}

TEST (WavetableExportProfiles, IdsNamesAndFallback)
{
    for (int id = 1; id <= 12; ++id)
        EXPECT_EQ (wavetableExportProfileFor (id).id, id);
    // Ids run from 1 to 12; both neighbours of the range fall back to profile 1.
    EXPECT_EQ (wavetableExportProfileFor (0).id, 1);
    EXPECT_EQ (wavetableExportProfileFor (13).id, 1);
    EXPECT_STREQ (wavetableExportProfileFor (2).name, "Serum  256 frames, 44.1 kHz");
    const auto exact = std::count_if (wavetableExportProfiles.begin(), wavetableExportProfiles.end(),
                                      [] (const auto& p) { return p.exactTableCount; });
    EXPECT_EQ (exact, 4);
    EXPECT_TRUE (wavetableExportProfileFor (3).writesClmChunk);
    EXPECT_EQ (wavetableExportProfileFor (11).frameLength, 128);
}

TEST (WavetableMutationNames, IdsAreClampedToTheGrid)
{
    EXPECT_STREQ (wavetableMutationName (1), "mutation off");
    EXPECT_STREQ (wavetableMutationName (0), "mutation off");
    EXPECT_STREQ (wavetableMutationName (-5), "mutation off");
    EXPECT_STREQ (wavetableMutationName (8), "FM");
    EXPECT_STREQ (wavetableMutationName (16), "Mirror");
    // Unlike a profile id, a mutation id that is too high goes to the nearest end, 16, and not
    // back to 1.
    EXPECT_STREQ (wavetableMutationName (40), "Mirror");
    EXPECT_STREQ (wavetableMutationTooltip (13), "Blur tables: smear neighbouring frames.");
}
