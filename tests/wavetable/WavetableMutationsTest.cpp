/*
 * Checks the wavetable mutations at three depths: a whole bank through mutateTonverkWavetable, a
 * single frame through mutateWavetableFrame, and the spectral passes called directly. Single
 * frames expose what one step does, while whole-bank runs add the final normalisation on top.
 * Expected values come from code independent of the steps under test, such as a plain DFT, the C
 * library's jrand48 or a direct window sum. Because tidying and normalising rescale a table,
 * spectra are compared as ratios between harmonics of one table, and time-domain results against a
 * source that went through the same tidying.
 */
#include "wavetable/WavetableMutations.h"

#include "WavetableTestTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <numeric>
#include <set>
#include <thread>

using namespace wavetable_test;

namespace
{
// Largest absolute sample, or 0 for an empty table. A NaN is passed over, because std::max keeps
// its first argument when the comparison is false, so a check that must notice one has to test
// std::isfinite separately.
float peakOfInWavetableMutations (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (const auto v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

// Runs one mutation on one frame, without the bank's final normalisation. The output starts as
// NaN, so a sample the mutation fails to write breaks the equality and near comparisons made on
// the result.
std::vector<float> frameMutated (const std::vector<float>& source, int id, float amount, int tableIndex = 0)
{
    std::vector<float> result (source.size(), std::numeric_limits<float>::quiet_NaN());
    mutateWavetableFrame (source.data(), result.data(), static_cast<int> (source.size()), id, amount, tableIndex);
    return result;
}

// Works on its own copy, since tidyWavetableFrame changes the frame in place and the tests go on
// using their source.
std::vector<float> tidied (std::vector<float> x)
{
    tidyWavetableFrame (x.data(), static_cast<int> (x.size()));
    return x;
}

// Linear read at a wrapped position, as a resampling step must do it.
float wrappedRead (const std::vector<float>& p, double pos)
{
    const auto n = static_cast<int> (p.size());
    // Expects a position of zero or more: fmod keeps the sign, so a negative one would give a
    // negative index.
    pos = std::fmod (pos, n);
    const int i0 = static_cast<int> (pos) % n;
    const float frac = static_cast<float> (pos - std::floor (pos));
    // The right-hand neighbour wraps too. With 100 samples, position 99.75 lies three quarters of
    // the way from sample 99 to sample 0.
    return p[static_cast<size_t> (i0)] + (p[static_cast<size_t> ((i0 + 1) % n)] - p[static_cast<size_t> (i0)]) * frac;
}
} // namespace

// Covers ids on both sides of the mutating range 2 to 16, the neutral id 1 at two amounts, and
// amounts that are negative or nearly zero for ids that would otherwise change the table.
TEST (WavetableMutations, OffIdsAndTinyAmountsGiveTheNormalisedSource)
{
    const auto source = morphingBank (4, 256);
    const auto expected = normalised (source);
    struct Case { int id; float amount; };
    for (const auto c : { Case { 1, 1.0f }, Case { 1, 0.45f }, Case { 0, 0.7f }, Case { -3, 0.7f }, Case { 17, 0.7f },
                          Case { 4, 0.0005f }, Case { 13, 0.0005f }, Case { 11, 0.0008f }, Case { 9, -0.5f } })
    {
        const auto result = mutateTonverkWavetable (source, c.id, c.amount);
        // Exact equality is intended: these calls must give the very samples that normalisation
        // alone gives, not merely close ones.
        EXPECT_EQ (result.samples, expected.samples) << "id " << c.id << " amount " << c.amount;
        EXPECT_EQ (result.tableCount, source.tableCount);
        EXPECT_EQ (result.frameLength, source.frameLength);
    }
}

TEST (WavetableMutations, AmountsAboveOneRunAsOne)
{
    const auto source = morphingBank (6, 256);
    for (const int id : { 2, 4, 7, 11, 13, 14 })
        EXPECT_EQ (mutateTonverkWavetable (source, id, 1.7f).samples, mutateTonverkWavetable (source, id, 1.0f).samples) << "id " << id;
}

// Every id reshapes each table and hands back a normalised bank of the same size:
// peak at -1 dBFS and no DC, also where the quiet-table lift saturated a
// lopsided cycle (Phase, Reverse and Mirror kept up to 5 % DC that way).
TEST (WavetableMutations, EveryIdGivesANormalisedBankOfTheSameSize)
{
    const auto source = morphingBank (8, 2048);
    // Kept to show at the end that mutating leaves the caller's bank untouched.
    const auto before = source.samples;
    // The yardstick for "changed nothing" is the normalised source, because normalisation alone
    // can already move samples away from the raw bank.
    const auto plain = normalised (source);
    for (int id = 2; id <= 16; ++id)
    {
        SCOPED_TRACE ("id " + std::to_string (id));
        const auto result = mutateTonverkWavetable (source, id, 0.7f);
        ASSERT_EQ (result.samples.size(), source.samples.size());
        EXPECT_EQ (result.tableCount, 8);
        EXPECT_EQ (result.frameLength, 2048);
        for (int t = 0; t < 8; ++t)
        {
            const auto table = tableOf (result, t);
            // Has to come before the peak check, which would pass over a NaN.
            ASSERT_TRUE (std::all_of (table.begin(), table.end(), [] (float v) { return std::isfinite (v); })) << "table " << t;
            EXPECT_NEAR (peakOfInWavetableMutations (table), wavetablePeakLevel, 1.0e-6f) << "table " << t;
            EXPECT_NEAR (meanOf (table.data(), 2048), 0.0, 1.0e-5) << "table " << t;
        }
        EXPECT_GT (largestDifference (result.samples, plain.samples), 1.0e-3) << "the mutation changed nothing";
    }
    EXPECT_EQ (source.samples, before);
}

TEST (WavetableMutations, SettingsTheAmountGives)
{
    // Before any move the ratio follows 1.15 + 2.55 · amount: 0.3 gives 1.915, 0.72 gives 2.986
    // and 0.74 gives 3.037. These lie close to a whole number and are set a quarter away on the
    // side they came from, while 2.425 is far enough from 2 to stay.
    EXPECT_NEAR (wavetableSyncRatio (0.3f), 1.75, 1.0e-6) << "1.915 is moved a quarter below 2";
    EXPECT_NEAR (wavetableSyncRatio (0.5f), 2.425, 1.0e-6);
    EXPECT_NEAR (wavetableSyncRatio (0.0f), 1.15, 1.0e-6) << "ratios below 2 are never moved";
    EXPECT_NEAR (wavetableSyncRatio (0.72f), 2.75, 1.0e-6) << "2.986 is moved a quarter below 3";
    EXPECT_NEAR (wavetableSyncRatio (0.74f), 3.25, 1.0e-6) << "3.037 is moved a quarter above 3";

    // The two ends of the crush range: full amount gives the longest hold with the coarsest steps,
    // and an amount near zero gives a hold of one sample, which repeats nothing, with 64 levels.
    EXPECT_EQ (wavetableCrushHoldLength (1.0f), 57);
    EXPECT_EQ (wavetableCrushLevels (1.0f), 2);
    EXPECT_EQ (wavetableCrushHoldLength (0.0009f), 1);
    EXPECT_EQ (wavetableCrushLevels (0.0009f), 64);

    EXPECT_EQ (wavetableFormantShift (0.02f), 1) << "round (0.4) = 0 is raised to 1";
    EXPECT_EQ (wavetableFormantShift (0.5f), 10);

    // The radius is amount · (tables - 1), rounded and at least 1. For 64 tables at full amount
    // that is 63; a single table would give 0 and is raised to 1, as is a tiny amount.
    EXPECT_EQ (wavetableBlurRadius (1.0f, 64), 63);
    EXPECT_EQ (wavetableBlurRadius (1.0f, 1), 1);
    EXPECT_EQ (wavetableBlurRadius (0.01f, 64), 1);
}

TEST (WavetableMutations, SyncReadsTheCycleAtTheMovedRatio)
{
    // A frame length of 100 has no FFT: Sync is its resampling alone.
    const auto source = harmonicCycle (100, { 0.6, 0.0, 0.3 });
    // Amount 0.3 means a ratio of 1.75, so the output runs through the source almost twice. Sample
    // 57 reads at 99.75, across the seam between the last sample and the first.
    const auto result = frameMutated (source, 7, 0.3f);
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR (result[static_cast<size_t> (i)], wrappedRead (source, i * 1.75), 1.0e-6f) << i;
}

TEST (WavetableMutations, CrushAtFullAmountHoldsFiftySevenSamplesOnTwoLevels)
{
    const auto source = harmonicCycle (2048, { 0.9 });
    const auto result = frameMutated (source, 6, 1.0f);
    std::set<float> values (result.begin(), result.end());
    // Two levels per unit allow -1, -0.5, 0, 0.5 and 1. The distinct values are counted, not
    // compared with those numbers, because the frame can come back rescaled to the peak level.
    EXPECT_LE (values.size(), 5u) << "steps of one half from -1 to 1";
    int changes = 0;
    for (size_t i = 1; i < result.size(); ++i)
        if (result[i] != result[i - 1])
        {
            EXPECT_EQ (i % 57, 0u) << "the value changes only where a hold starts";
            ++changes;
        }
    // Without a lower limit a constant frame would pass, as it has few values and no change in the
    // wrong place.
    EXPECT_GE (changes, 4);
}

TEST (WavetableMutations, SpectralStepsLeaveFramesWithoutAPowerOfTwoAlone)
{
    const auto source = harmonicCycle (100, { 0.5, 0.2, 0.1 });
    // The frame must come back bit for bit, so not even the tidy step may run when the length
    // rules out an FFT.
    for (const int id : { 3, 9, 10, 11 })
        EXPECT_EQ (frameMutated (source, id, 0.8f), source) << "id " << id;

    // Bright keeps its waveshaper only: no tilt, limiter or tidy step.
    const auto bright = frameMutated (source, 2, 0.8f);
    // At amount 0.8 a sample of 0.5 becomes 0.5 + 1 · 0.22 · 0.8 = 0.676. The result is compared
    // unscaled, which is how a stray tidy step would show.
    for (size_t i = 0; i < source.size(); ++i)
        ASSERT_NEAR (bright[i], source[i] + std::sin (3.14159265f * source[i]) * 0.22f * 0.8f, 1.0e-6f) << i;

    // These ids need no FFT, so they still reshape 100 samples and then tidy them. Comparing with
    // the tidied source makes sure that rescaling alone does not count as a change.
    for (const int id : { 4, 5, 6, 12 })
    {
        const auto shaped = frameMutated (source, id, 0.8f);
        EXPECT_GT (largestDifference (shaped, tidied (source)), 1.0e-2) << "id " << id;
        EXPECT_NEAR (peakOfInWavetableMutations (shaped), wavetablePeakLevel, 1.0e-6f) << "id " << id;
    }

    // Through the whole bank the final normalisation still runs.
    const auto bank = makeBank (2, 100, [] (int t) { return harmonicCycle (100, { 0.5, 0.2 * t, 0.1 }); });
    EXPECT_EQ (mutateTonverkWavetable (bank, 10, 0.8f).samples, normalised (bank).samples);
}

TEST (WavetableMutations, ReverseAndMirrorAtFullAmount)
{
    // The differing phases make the cycle lopsided, so an unchanged copy would not pass as its own
    // reverse or mirror image.
    const auto source = harmonicCycle (256, { 0.5, 0.4, 0.3 }, { 0.0, 1.0, 2.0 });
    const auto forward = tidied (source);
    const auto reversed = frameMutated (source, 15, 1.0f);
    const auto mirrored = frameMutated (source, 16, 1.0f);
    for (size_t i = 0; i < 256; ++i)
    {
        ASSERT_NEAR (reversed[i], forward[255 - i], 1.0e-6f) << i;
        // Equality is exact, as both halves of a mirrored table must hold the same values and not
        // two separately computed ones.
        ASSERT_EQ (mirrored[i], mirrored[255 - i]) << i;
    }
}

// Hollow at full amount on a sawtooth: the even harmonics go, the odd ones
// keep their proportions. Checked by a plain DFT.
TEST (WavetableMutations, HollowLeavesOnlyOddHarmonicsOfASawtooth)
{
    constexpr int n = 2048;
    const auto saw = sawCycle (n);
    const auto hollow = frameMutated (saw, 3, 1.0f);
    // The gain the mutation applied, read off the fundamental, which Hollow leaves in proportion
    // to the other odd harmonics. Every other bin is judged after allowing for this factor.
    const double scale = std::abs (dftBin (hollow, 1)) / std::abs (dftBin (saw, 1));
    for (int k = 1; k < n / 2; ++k)
    {
        // A plain DFT costs a full pass over the table per bin, so only some high bins are
        // measured. Taking each multiple of 97 together with the next bin gives one even and one
        // odd harmonic per pair, such as 97 and 98 or 194 and 195.
        if (k > 40 && k % 97 != 0 && k % 97 != 1)
            continue; // the low harmonics and a spread of high ones
        const double source = std::abs (dftBin (saw, k));
        const double result = std::abs (dftBin (hollow, k));
        if (k % 2 == 0)
            EXPECT_LT (result, 1.0e-4 * source * scale) << "harmonic " << k;
        else
            EXPECT_NEAR (result / (source * scale), 1.0, 1.0e-4) << "harmonic " << k;
    }

    // The whole bank: the final normalisation keeps the half-wave symmetry.
    const auto bank = mutateTonverkWavetable (makeBank (1, n, [&saw] (int) { return saw; }), 3, 1.0f);
    const auto table = tableOf (bank, 0);
    const double fundamental = std::abs (dftBin (table, 1));
    // Half-wave symmetry means the second half is the first with its sign flipped, which excludes
    // even harmonics. A gain keeps that, but clipping one side more than the other would bring
    // them back.
    for (const int k : { 2, 4, 6, 8, 10, 100, 512 })
        EXPECT_LT (std::abs (dftBin (table, k)), 1.0e-4 * fundamental) << "harmonic " << k;
    // A sawtooth's third harmonic is a third of its fundamental, so 0.2 leaves room while ruling
    // out a table reduced to a sine.
    EXPECT_GT (std::abs (dftBin (table, 3)), 0.2 * fundamental);
}

TEST (WavetableMutations, HollowAtHalfAmountHalvesTheEvenHarmonics)
{
    const auto source = harmonicCycle (512, { 1.0, 0.6, 0.4, 0.3 });
    const auto result = frameMutated (source, 3, 0.5f);
    const double r1 = std::abs (dftBin (result, 1));
    // Even harmonics are scaled by 1 - amount: 0.6 falls to 0.3 and 0.3 to 0.15, while the third
    // stays at 0.4. Dividing by the fundamental cancels the tidy step's gain.
    EXPECT_NEAR (std::abs (dftBin (result, 2)) / r1, 0.3, 1.0e-4);
    EXPECT_NEAR (std::abs (dftBin (result, 3)) / r1, 0.4, 1.0e-4);
    EXPECT_NEAR (std::abs (dftBin (result, 4)) / r1, 0.15, 1.0e-4);
}

// Stretch 2.85 puts bin 1 at 0.35 of the source spectrum: the magnitude is
// extrapolated from bins 1 and 2, and silenced where that goes below zero.
TEST (WavetableMutations, MetalExtrapolatesBinOneAndClampsItAtZero)
{
    // Output bin k takes its magnitude from source position k / 2.85, so bin 1 reads at about
    // 0.351 and bin 3 at about 1.053.
    const float x1 = 1.0f / 2.85f;
    const float x3 = 3.0f / 2.85f;
    struct Case { double second; };
    for (const auto c : { Case { 1.5 }, Case { 4.0 } })
    {
        const auto result = frameMutated (harmonicCycle (1024, { 0.2, 0.2 * c.second }), 10, 1.0f);
        // Magnitudes are relative to source harmonic 1, on the line through bins 1 and 2. A second
        // harmonic of 1.5 gives about 0.675 for bin 1; one of 4 gives about -0.95, which must
        // become silence, not a positive magnitude with flipped phase. That silent fundamental
        // also shows that the limiter does not run after Metal.
        const double bin1 = 1.0 + (c.second - 1.0) * (x1 - 1.0);
        const double bin3 = 1.0 + (c.second - 1.0) * (x3 - 1.0);
        const double measured = std::abs (dftBin (result, 1)) / std::abs (dftBin (result, 3));
        EXPECT_NEAR (measured, std::max (bin1, 0.0) / bin3, 1.0e-4) << "second harmonic " << c.second;
    }
}

// After the limiter no harmonic 2..8 is above 82 % of the fundamental, the
// fundamental is at least 125 % of the strongest of them as they were, and
// harmonics from 9 on are at most four times the fundamental.
TEST (WavetableMutations, LimiterAnchorsTheFundamental)
{
    constexpr int n = 1024;
    struct Case
    {
        const char* what;
        std::vector<double> amplitudes;
        std::vector<double> expectedRatios; // harmonic k over harmonic 1, k = 1 ..
    };
    // Index 0 is harmonic 1, so this sets harmonics 1, 3, 12 and 20. The fundamental rises from
    // 0.05 to 1.25 · 0.2 = 0.25, making harmonic 3 a ratio of 0.8 and harmonic 12 a ratio of 1.2.
    // Harmonic 20 is cut from 2.0 to 4 · 0.25 = 1.0. The cap must use the raised fundamental; with
    // the old 0.05 harmonic 20 would end at 0.2.
    std::vector<double> high (20, 0.0);
    high[0] = 0.05;
    high[2] = 0.2;
    high[11] = 0.3;
    high[19] = 2.0;
    const std::vector<Case> cases {
        { "a plain sine stays", { 0.5 }, { 1.0, 0.0 } },
        { "harmonics within the limits stay", { 1.0, 0.5, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0 }, { 1.0, 0.5, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0 } },
        { "the fundamental is raised to 125 % of the strongest low harmonic",
          { 0.1, 0.0, 1.0, 0.0, 0.5 }, { 1.0, 0.0, 0.8, 0.0, 0.4 } },
        { "a high harmonic is held at four times the fundamental",
          high, { 1.0, 0.0, 0.8, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 4.0 } },
    };
    for (const auto& c : cases)
    {
        auto table = harmonicCycle (n, c.amplitudes);
        transformWavetableFrame (table.data(), n);
        const double fundamental = std::abs (dftBin (table, 1));
        for (size_t k = 1; k <= c.expectedRatios.size(); ++k)
            EXPECT_NEAR (std::abs (dftBin (table, static_cast<int> (k))) / fundamental, c.expectedRatios[k - 1], 1.0e-4)
                << c.what << ", harmonic " << k;
        // Runs over the whole low range even where a case lists fewer expected ratios, as the
        // plain sine does.
        for (int k = 2; k <= 8; ++k)
            EXPECT_LE (std::abs (dftBin (table, k)) / fundamental, 0.82 + 1.0e-5) << c.what << ", harmonic " << k;
        EXPECT_NEAR (peakOfInWavetableMutations (table), wavetablePeakLevel, 1.0e-6f) << c.what;
    }

    // A silent fundamental is set as a cosine; a present one keeps its phase.
    auto noFundamental = harmonicCycle (n, { 0.0, 0.6 });
    transformWavetableFrame (noFundamental.data(), n);
    // In the DFT a cosine has phase 0 and a sine a quarter turn, so this tells which one was
    // inserted. Its level is 1.25 · 0.6 = 0.75, hence the ratio of 0.8 for harmonic 2.
    EXPECT_NEAR (std::arg (dftBin (noFundamental, 1)), 0.0, 1.0e-3);
    EXPECT_NEAR (std::abs (dftBin (noFundamental, 2)) / std::abs (dftBin (noFundamental, 1)), 0.8, 1.0e-4);

    auto shifted = harmonicCycle (n, { 0.1, 0.6 }, { 0.7 });
    const double phaseBefore = std::arg (dftBin (shifted, 1));
    transformWavetableFrame (shifted.data(), n);
    EXPECT_NEAR (std::arg (dftBin (shifted, 1)), phaseBefore, 1.0e-3);
}

TEST (WavetableMutations, SpectralPassesRefuseOddSizes)
{
    // 16 is a power of two but too short; the others are not powers of two. All must be refused
    // before anything is written.
    for (const int n : { 16, 31, 48, 100, 1000 })
    {
        auto table = harmonicCycle (n, { 0.3, 0.1 });
        const auto before = table;
        transformWavetableFrame (table.data(), n);
        // The callback would silence the table, so an unchanged table proves it had no effect.
        analyseWavetableHarmonics (table.data(), n, [] (int, float& m, float&) { m = 0.0f; });
        EXPECT_EQ (table, before) << n;
    }
    // 64 is a length the analysis accepts, so the null pointer itself must make these calls return
    // early. Nothing is asserted: returning is the test.
    analyseWavetableHarmonics (nullptr, 64, {});
    transformWavetableFrame (nullptr, 64);
}

TEST (WavetableMutations, AnalysisVisitsEveryHarmonicBinOnce)
{
    constexpr int n = 64;
    auto table = harmonicCycle (n, { 0.5, 0.0, 0.25 }, { 0.3 });
    std::vector<int> visited;
    std::vector<float> magnitudes (n / 2, 0.0f);
    analyseWavetableHarmonics (table.data(), n, [&] (int k, float& m, float&)
    {
        visited.push_back (k);
        magnitudes[static_cast<size_t> (k)] = m;
    });
    // Bins 1 to 31 in ascending order; DC at 0 and the Nyquist bin at 32 are left out. The order
    // matters beyond this test, because the phase scatter draws one random number per visited bin.
    std::vector<int> expected (n / 2 - 1);
    std::iota (expected.begin(), expected.end(), 1);
    EXPECT_EQ (visited, expected);
    // Only the ratio 0.25 / 0.5 is checked, which leaves the scale of the magnitudes open.
    EXPECT_NEAR (magnitudes[3] / magnitudes[1], 0.5, 1.0e-5);
    EXPECT_NEAR (peakOfInWavetableMutations (table), wavetablePeakLevel, 1.0e-6f) << "the tidy step ran";
}

// The scatter of each table comes from the drand48 family's generator seeded
// with 97·t + 10007; glibc's jrand48 is the reference for its values.
TEST (WavetableMutations, PhaseScatterIsSeededPerTable)
{
    constexpr int n = 512;
    constexpr float amount = 0.6f;
    const auto source = morphingBank (64, n);
    const auto result = mutateTonverkWavetable (source, 11, amount);

    for (const int t : { 0, 1, 2, 63 })
    {
        const auto seed = static_cast<std::uint64_t> (97 * t + 10007);
        // The seed fills the 48-bit state directly, lowest 16 bits first, without the fixed low
        // word that srand48 would put in. Table 63 gives 97 · 63 + 10007 = 16118, so the two upper
        // words are zero for all tables tested.
        unsigned short state[3] { static_cast<unsigned short> (seed & 0xffff), static_cast<unsigned short> ((seed >> 16) & 0xffff),
                                  static_cast<unsigned short> (seed >> 32) };
        auto expected = makeBank (1, n, [&] (int) { return tableOf (source, t); });
        analyseWavetableHarmonics (expected.samples.data(), n, [&] (int, float&, float& phase)
        {
            // jrand48 advances the state in place and returns a signed value; the cast makes it
            // run from 0 to 2^32 - 1.
            const auto bits = static_cast<std::uint32_t> (jrand48 (state));
            // The largest values round up to 1.0 as a float, so the minimum keeps u below 1. The
            // offset is then spread around zero: u = 0 gives -0.6 · pi, and u = 0.5 gives none.
            const float u = std::min (static_cast<float> (bits * 0x1.0p-32), 0.99999988f);
            phase += (2.0f * u - 1.0f) * amount * 3.14159265f;
        });
        // The analysis tidies the frame, but the bank call normalises after that, so the reference
        // has to do both in the same order.
        normaliseTonverkWavetableBank (expected);
        EXPECT_LT (largestDifference (tableOf (result, t), expected.samples), 2.0e-6) << "table " << t;
    }
    EXPECT_EQ (mutateTonverkWavetable (source, 11, amount).samples, result.samples) << "the same result on every run";
}

TEST (WavetableMutations, FormantMovesTheSpectralEnvelopeUp)
{
    // Harmonics 1..60 under a bump around harmonic 12.
    std::vector<double> amplitudes (60);
    // The 0.02 floor keeps every harmonic present, and the bump adds 1 at harmonic 12, falling to
    // about 0.37 three harmonics to either side.
    for (size_t k = 1; k <= amplitudes.size(); ++k)
        amplitudes[k - 1] = 0.02 + std::exp (-std::pow ((static_cast<double> (k) - 12.0) / 3.0, 2.0));
    const auto source = harmonicCycle (2048, amplitudes);
    // Mean harmonic number weighted by magnitude, from harmonic 9 up. An overall gain divides out,
    // so only a shift of the envelope moves it.
    const auto centroid = [] (const std::vector<float>& x)
    {
        double weighted = 0.0, total = 0.0;
        for (int k = 9; k <= 60; ++k)
        {
            const double m = std::abs (dftBin (x, k));
            weighted += k * m;
            total += m;
        }
        return weighted / total;
    };
    const double before = centroid (source);
    // The tolerance is wide because the bump's lower tail lies below harmonic 9 at first and
    // enters the measured range once shifted, so the mean does not move by exactly the shift.
    EXPECT_NEAR (centroid (frameMutated (source, 9, 0.5f)) - before, 10.0, 2.0) << "shift 10 at amount 0.5";
    EXPECT_NEAR (centroid (frameMutated (source, 9, 0.02f)) - before, 1.0, 0.5) << "shift 1 at amount 0.02";
}

// Two threads mutating at once (the bank worker and the message thread) get
// the same tables as one thread alone.
TEST (WavetableMutations, ThreadsMutateIndependently)
{
    const auto source = morphingBank (16, 1024);
    const auto formant = mutateTonverkWavetable (source, 9, 0.4f);
    const auto bright = mutateTonverkWavetable (source, 2, 0.9f);
    // Each flag is written by one thread only and read after the join, so the test itself has no
    // data race. Different ids run side by side so that working memory shared between calls would
    // mix their results.
    bool formantSame = true, brightSame = true;
    std::thread other ([&]
    {
        for (int i = 0; i < 4; ++i)
            formantSame = formantSame && mutateTonverkWavetable (source, 9, 0.4f).samples == formant.samples;
    });
    for (int i = 0; i < 4; ++i)
        brightSame = brightSame && mutateTonverkWavetable (source, 2, 0.9f).samples == bright.samples;
    other.join();
    EXPECT_TRUE (formantSame);
    EXPECT_TRUE (brightSame);
}

namespace
{
// Blur and Sharp in their straightforward form: every one of the 2R + 1
// neighbours read and weighted, in double, the bank held at its first and last
// whole table beyond its ends.
TonverkWavetableBank acrossTablesReference (const TonverkWavetableBank& source, int id, float amount, int radius, int wholeTables)
{
    // Neighbours are read from source and written to this copy; blurring in place would feed
    // finished tables into the following ones.
    auto result = source;
    const int f = effectiveFrameLength (source);
    for (int t = 0; t < wholeTables; ++t)
    {
        for (int x = 0; x < f; ++x)
        {
            double sum = 0.0;
            for (int d = -radius; d <= radius; ++d)
            {
                // With radius 2, table 0 reads tables 0, 0, 0, 1 and 2 with weights 1, 2, 3, 2 and
                // 1, so the first table counts for 6 of 9.
                const int neighbour = std::clamp (t + d, 0, wholeTables - 1);
                sum += (radius + 1 - std::abs (d)) * static_cast<double> (source.samples[static_cast<size_t> (neighbour * f + x)]);
            }
            // The triangular weights add up to (radius + 1) squared, 9 for radius 2, so equal
            // tables come out unchanged.
            const auto blurred = static_cast<float> (sum / ((radius + 1.0) * (radius + 1.0)));
            const float orig = source.samples[static_cast<size_t> (t * f + x)];
            // Sharp pushes each sample away from its blurred value: at amount 0.7 the difference
            // is added 3.4 · 0.7 = 2.38 times.
            result.samples[static_cast<size_t> (t * f + x)] = id == 13 ? blurred : orig + (orig - blurred) * (3.4f * amount);
        }
        tidyWavetableFrame (result.samples.data() + t * f, f);
    }
    normaliseTonverkWavetableBank (result);
    return result;
}
} // namespace

// The running sums equal the straightforward window, for radii from 1 to
// T - 1; a bank whose vector ends inside its tables is read only within its
// whole tables (the bytes past them hold NaN, which would show in the result).
TEST (WavetableMutations, BlurAndSharpEqualTheStraightforwardWindow)
{
    // tables is the count the bank claims, wholeTables the number its samples really hold. The
    // radius follows from the claimed count, while the window is clamped to the whole tables: 6
    // claimed and 4 held give radius 5 over tables 0 to 3. For id 14 the radius is 1 in every
    // case.
    struct Case { int id; int tables; float amount; int radius; int frameLength; int wholeTables; };
    const Case cases[] {
        { 13, 1, 1.0f, 1, 64, 1 },   { 13, 2, 1.0f, 1, 100, 2 },  { 13, 3, 1.0f, 2, 64, 3 },
        { 13, 5, 0.5f, 2, 100, 5 },  { 13, 7, 0.6f, 4, 64, 7 },   { 13, 40, 0.3f, 12, 100, 40 },
        { 13, 64, 1.0f, 63, 64, 64 }, { 13, 256, 1.0f, 255, 40, 256 }, { 13, 6, 1.0f, 5, 100, 4 },
        { 13, 9, 0.5f, 4, 64, 1 },   { 14, 1, 1.0f, 1, 64, 1 },   { 14, 5, 0.7f, 1, 100, 5 },
        { 14, 6, 0.7f, 1, 64, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("id " + std::to_string (c.id) + ", " + std::to_string (c.tables) + " tables, "
                      + std::to_string (c.wholeTables) + " whole, radius " + std::to_string (c.radius));
        if (c.id == 13)
        {
            ASSERT_EQ (wavetableBlurRadius (c.amount, c.tables), c.radius);
        }

        auto source = morphingBank (c.wholeTables, c.frameLength);
        source.tableCount = c.tables;
        const auto wholeSamples = source.samples.size();
        if (c.wholeTables < c.tables)
        {
            // Growing with NaN and then shrinking leaves half a table of NaN inside the vector and
            // more behind its end, as shrinking a vector does not reallocate. With 4 whole tables
            // of 100 samples it grows from 400 to 900 and ends at 450.
            source.samples.resize (wholeSamples + static_cast<size_t> (5 * c.frameLength), std::numeric_limits<float>::quiet_NaN());
            source.samples.resize (wholeSamples + static_cast<size_t> (c.frameLength / 2));
        }

        const auto result = mutateTonverkWavetable (source, c.id, c.amount);
        const auto expected = acrossTablesReference (source, c.id, c.amount, c.radius, c.wholeTables);
        ASSERT_EQ (result.samples.size(), source.samples.size());
        // Only whole tables are compared, since the partial one at the end of the source is filled
        // with NaN.
        const std::vector<float> wholeResult (result.samples.begin(), result.samples.begin() + static_cast<long> (wholeSamples));
        const std::vector<float> wholeExpected (expected.samples.begin(), expected.samples.begin() + static_cast<long> (wholeSamples));
        EXPECT_TRUE (std::all_of (wholeResult.begin(), wholeResult.end(), [] (float v) { return std::isfinite (v); }));
        EXPECT_LT (largestDifference (wholeResult, wholeExpected), 1.0e-6);
    }
}

// With one table all three neighbours of radius 1 are that table, weighted 1, 2 and 1 and divided
// by 4, so blurring returns it unchanged and only tidying and normalising remain.
TEST (WavetableMutations, BlurOfOneTableIsThatTableNormalised)
{
    const auto source = morphingBank (1, 256);
    auto expected = source;
    tidyWavetableFrame (expected.samples.data(), 256);
    normaliseTonverkWavetableBank (expected);
    EXPECT_LT (largestDifference (mutateTonverkWavetable (source, 13, 1.0f).samples, expected.samples), 1.0e-6);
}
