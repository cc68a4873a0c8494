/*
 * Checks the blend of two mutated versions of one bank: the label text, the number of output
 * tables and the tables themselves. The table comparisons build their expected tables separately,
 * by picking or mixing tables of a mutated or plain bank, and then look at the largest difference
 * from the blend. Since the blend's tables come out normalised, expected tables go through
 * normalisedTable too, and a common gain drops out.
 */
#include "wavetable/WavetableBlend.h"
#include "wavetable/WavetableExportProfiles.h"
#include "wavetable/WavetableMutations.h"

#include "WavetableTestTables.h"

#include <gtest/gtest.h>

using namespace wavetable_test;

namespace
{
std::vector<float> normalisedTable (const std::vector<float>& table)
{
    // Wraps the table as a bank of one, so that expected values pass through the bank normaliser
    // itself and not a copy of its arithmetic.
    auto bank = makeBank (1, static_cast<int> (table.size()), [&table] (int) { return table; });
    normaliseTonverkWavetableBank (bank);
    return bank.samples;
}

std::vector<float> equalMix (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> mix (a.size());
    // A plain sum will do: equal weights differ from it by a common factor, which normalising
    // removes.
    for (size_t i = 0; i < a.size(); ++i)
        mix[i] = a[i] + b[i];
    return normalisedTable (mix);
}
} // namespace

// 64 tables: choice one alone up to table h, choice two alone from h + G - 1,
// an equal-power mix between, and the label names the 1-based fade tables.
TEST (WavetableBlend, FadeSplitsTheTablesBetweenTheChoices)
{
    constexpr int n = 256;
    const auto analysed = morphingBank (64, n);
    constexpr int fold = 4, reverse = 15;
    constexpr float amount = 0.8f;
    const auto one = mutateTonverkWavetable (analysed, fold, amount);
    const auto two = mutateTonverkWavetable (analysed, reverse, amount);

    struct Case { double fade; int h; int lastMix; const char* text; };
    // With 64 tables and a fade of 13, h is (64 - 13) / 2 rounded down, 25. Choice two starts
    // alone at 25 + 12 = 37, which makes 36 the last mixed table and 26-38 the label. A fade of 32
    // gives 16, 47 and 17-48.
    for (const auto c : { Case { 13.0, 25, 36, "1 Fold  \xc2\xb7  2 Reverse  \xc2\xb7  fade 26-38" },
                          Case { 32.0, 16, 46, "1 Fold  \xc2\xb7  2 Reverse  \xc2\xb7  fade 17-48" } })
    {
        SCOPED_TRACE ("fade " + std::to_string (c.fade));
        const auto blended = blendTonverkWavetableBanks (analysed, fold, reverse, amount, c.fade, 64);
        ASSERT_EQ (blended.tableCount, 64);
        ASSERT_EQ (blended.samples.size(), 64u * n);
        for (int i = 0; i < 64; ++i)
        {
            const auto table = tableOf (blended, i);
            const double fromOne = largestDifference (table, normalisedTable (tableOf (one, i)));
            const double fromTwo = largestDifference (table, normalisedTable (tableOf (two, i)));
            if (i <= c.h)
                EXPECT_LT (fromOne, 1.0e-5) << "table " << i << " is choice one";
            else if (i > c.lastMix)
                EXPECT_LT (fromTwo, 1.0e-5) << "table " << i << " is choice two";
            else
                EXPECT_TRUE (fromOne > 1.0e-2 && fromTwo > 1.0e-2) << "table " << i << " mixes both";
        }
        // Half way through a fade of 13 both choices weigh the same.
        const int middle = c.h + 6;
        if (c.fade == 13.0)
        {
            EXPECT_LT (largestDifference (tableOf (blended, middle), equalMix (tableOf (one, middle), tableOf (two, middle))), 1.0e-5);
        }
        EXPECT_EQ (wavetableBlendLabelText (fold, reverse, 64, c.fade), juce::String::fromUTF8 (c.text));
    }
}

TEST (WavetableBlend, LabelText)
{
    struct Case { int one; int two; int tables; double fade; const char* text; };
    // A fade below 2 counts as 2, and 12.5 as 13; 300 is cut to the 64 tables, and a single table
    // is treated as two. Ids 0 and 40 take the names of ids 1 and 16.
    for (const auto c : { Case { 2, 8, 64, 2.0, "1 Bright  \xc2\xb7  2 FM  \xc2\xb7  fade 32-33" },
                          Case { 2, 8, 64, 1.0, "1 Bright  \xc2\xb7  2 FM  \xc2\xb7  fade 32-33" },
                          Case { 2, 8, 64, 12.5, "1 Bright  \xc2\xb7  2 FM  \xc2\xb7  fade 26-38" },
                          Case { 1, 16, 64, 300.0, "1 mutation off  \xc2\xb7  2 Mirror  \xc2\xb7  fade 1-64" },
                          Case { 0, 40, 1, 8.0, "1 mutation off  \xc2\xb7  2 Mirror  \xc2\xb7  fade 1-2" },
                          Case { 13, 14, 256, 255.0, "1 Blur  \xc2\xb7  2 Sharp  \xc2\xb7  fade 1-255" } })
        EXPECT_EQ (wavetableBlendLabelText (c.one, c.two, c.tables, c.fade), juce::String::fromUTF8 (c.text))
            << c.tables << " tables, fade " << c.fade;

    // The separator is the middle dot U+00B7, two spaces either side.
    const auto text = wavetableBlendLabelText (2, 8, 64, 2.0);
    // "1 Bright" has 8 characters and two spaces follow, which puts the dot at index 10.
    EXPECT_EQ (text.indexOfChar (0x00b7), 10);
    EXPECT_EQ (text.substring (8, 13), juce::String::fromUTF8 ("  \xc2\xb7  "));
}

TEST (WavetableBlend, TableCountComesFromTheProfile)
{
    const auto analysed = morphingBank (40, 128);
    const int profileTables = wavetableExportProfileFor (2).tableCount;
    ASSERT_EQ (profileTables, 256);
    const auto blended = blendTonverkWavetableBanks (analysed, 4, 5, 0.5f, 13.0, profileTables);
    EXPECT_EQ (blended.tableCount, 256);
    EXPECT_EQ (blended.frameLength, 128);
    EXPECT_EQ (blended.samples.size(), 256u * 128u);

    // Requested counts are held to the range 2 to 256: 1 becomes 2 and 900 becomes 256.
    for (const auto& c : { std::pair { 1, 2 }, std::pair { 900, 256 } })
        EXPECT_EQ (blendTonverkWavetableBanks (analysed, 4, 5, 0.5f, 13.0, c.first).tableCount, c.second) << c.first;
}

// Mix 0 makes both choices the normalised analysed bank: the blend is that
// bank read at the output tables' positions, the seam's gain normalised away.
TEST (WavetableBlend, MixZeroInterpolatesTheAnalysedBank)
{
    constexpr int n = 64;
    const auto analysed = makeBank (3, n, [] (int t) { return harmonicCycle (n, { 0.5, 0.3 * t, 0.1 }, { 0.0, 0.5 * t }); });
    const auto plain = normalised (analysed);
    const auto blended = blendTonverkWavetableBanks (analysed, 1, 8, 0.0f, 3.0, 5);
    ASSERT_EQ (blended.tableCount, 5);
    const auto half = [&] (int a, int b)
    {
        auto x = tableOf (plain, a);
        const auto y = tableOf (plain, b);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * (x[i] + y[i]);
        return normalisedTable (x);
    };
    // Three tables spread over five outputs are read at 0, 0.5, 1, 1.5 and 2, since output i sits
    // at i * 2 / 4. The half positions are even mixes of two neighbours.
    const std::vector<std::vector<float>> expected { normalisedTable (tableOf (plain, 0)), half (0, 1), normalisedTable (tableOf (plain, 1)),
                                                     half (1, 2), normalisedTable (tableOf (plain, 2)) };
    for (int i = 0; i < 5; ++i)
        EXPECT_LT (largestDifference (tableOf (blended, i), expected[static_cast<size_t> (i)]), 1.0e-5) << "table " << i;
}

TEST (WavetableBlend, EmptyAndShortBanks)
{
    // The second bank's generator gives 30 samples where a table needs 64, so it too has no whole
    // table, and both come back as an empty bank with a frame length of 2048.
    for (const auto& empty : { TonverkWavetableBank {}, makeBank (2, 64, [] (int) { return std::vector<float> (30, 0.1f); }) })
    {
        const auto blended = blendTonverkWavetableBanks (empty, 2, 3, 0.5f, 8.0, 64);
        EXPECT_EQ (blended.tableCount, 0);
        EXPECT_EQ (blended.frameLength, 2048);
        EXPECT_TRUE (blended.samples.empty());
    }

    // Four tables claimed, two held: the missing ones read as silence.
    auto shortBank = morphingBank (2, 64);
    shortBank.tableCount = 4;
    const auto one = mutateTonverkWavetable (shortBank, 4, 0.5f);
    // Both choices are mutation 4, so the fade from one to the other does not alter a table, and
    // the expected tables can come from one mutated bank.
    const auto blended = blendTonverkWavetableBanks (shortBank, 4, 4, 0.5f, 2.0, 4);
    ASSERT_EQ (blended.samples.size(), 4u * 64u);
    EXPECT_LT (largestDifference (tableOf (blended, 0), normalisedTable (tableOf (one, 0))), 1.0e-5);
    EXPECT_LT (largestDifference (tableOf (blended, 1), normalisedTable (tableOf (one, 1))), 1.0e-5);
    // Compared exactly: a silent table has no peak to scale by and must stay at 0.
    EXPECT_EQ (tableOf (blended, 2), std::vector<float> (64, 0.0f));
    EXPECT_EQ (tableOf (blended, 3), std::vector<float> (64, 0.0f));
}
