// The preview note and its octave limits, and the four-second morph sweep:
// its triangle path, audible steps without glide, a glide that never peaks
// above the tables, pitch and missing tables.
#include "wavetable/WavetablePreview.h"

#include "WavetableTestTables.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

using namespace wavetable_test;

namespace
{
// Table t holds the constant t / 100: the sweep's output names the tables it read.
TonverkWavetableBank indexBank (int tables, int frameLength = 64)
{
    // The sample list starts empty and the loop appends one table at a time, so the bank ends with
    // tables * frameLength samples. Each table is flat, so the note's pitch has no effect on which
    // value is read.
    TonverkWavetableBank bank { {}, tables, frameLength };
    for (int t = 0; t < tables; ++t)
        bank.samples.insert (bank.samples.end(), static_cast<std::size_t> (frameLength), static_cast<float> (t) / 100.0f);
    return bank;
}

// The tables a stepped sweep visits, in order, without repeats.
std::vector<int> visitedTables (const std::vector<float>& sweep)
{
    std::vector<int> visited;
    for (const float value : sweep)
    {
        // Rounding is needed because t / 100 is not exact in float: a plain cast could turn table
        // 253's 2.53 into 252.
        const int t = static_cast<int> (std::lround (value * 100.0f));
        // Only neighbouring repeats are dropped, so a table met again on the way down is listed
        // twice: 0, 1, 2, 1, 0.
        if (visited.empty() || visited.back() != t)
            visited.push_back (t);
    }
    return visited;
}
} // namespace

TEST (WavetablePlayNote, StaysWithinTheConventionsRange)
{
    struct Case
    {
        const char* what;
        std::optional<int> root; // nullopt: no source
        // In rows without a source this is not an input but the expected default, since a null
        // pointer is passed.
        bool middleCIsC3;
        int offset;
        // The stored offset is limited to three octaves apart from the note range: 60 + 5 * 12 =
        // 120 would still fit, yet +6 ends at +3 and note 96. An offset counts from the root
        // itself, not its clamped base: root 20 with +1 gives 32, not 24 + 12 = 36.
        int note, storedOffset, low, high;
    };
    for (const auto& c : {
             Case { "root 60, C3, +3", 60, true, 3, 96, 3, 24, 120 },
             Case { "an offset of +6 is stepped to +3", 60, true, 6, 96, 3, 24, 120 },
             Case { "root 110, C4: base clamped to 108", 110, false, 0, 108, 0, 12, 108 },
             Case { "no source: 60 in the C3 convention", std::nullopt, true, 0, 60, 0, 24, 120 },
             Case { "no source, -5: stepped to -3", std::nullopt, true, -5, 24, -3, 24, 120 },
             Case { "root 100, +2 is above C8: +1", 100, true, 2, 112, 1, 24, 120 },
             Case { "root 20 in C3 below the range: base clamped", 20, true, 0, 24, 0, 24, 120 },
             Case { "root 20, +1 fits", 20, true, 1, 32, 1, 24, 120 },
             Case { "root 20, -1 is stepped to 0", 20, true, -1, 24, 0, 24, 120 },
             Case { "no root, C4: base 48", -1, false, -2, 24, -2, 12, 108 },
             Case { "no root, C3: base 60", 200, true, 0, 60, 0, 24, 120 },
         })
    {
        // A fresh model per row keeps one row's root and convention out of the next.
        SampleModel source;
        if (c.root)
        {
            source.rootNote = *c.root;
            source.noteNameMiddleCIs3 = c.middleCIsC3;
        }
        const auto range = wavetablePlayNoteFor (c.root ? &source : nullptr, c.offset);
        EXPECT_EQ (range.note, c.note) << c.what;
        EXPECT_EQ (range.octaveOffset, c.storedOffset) << c.what;
        EXPECT_EQ (range.low, c.low) << c.what;
        EXPECT_EQ (range.high, c.high) << c.what;
        EXPECT_EQ (range.middleCIsC3, c.middleCIsC3) << c.what;
    }
}

TEST (WavetableMorphSweep, WithoutGlideStepsUpToTheLastTableAndBack)
{
    struct Case
    {
        int tables;
        int step;
        int top; // the highest table reached
    };
    for (const auto& c : { Case { 64, 2, 62 }, Case { 256, 11, 253 }, Case { 10, 1, 9 }, Case { 24, 1, 23 }, Case { 25, 1, 24 } })
    {
        SCOPED_TRACE (c.tables);
        const auto sweep = renderWavetableMorphSweep (indexBank (c.tables), 60, false);
        // A wrong length ends the whole test here, so the remaining cases are not run.
        ASSERT_EQ (sweep.size(), static_cast<std::size_t> (wavetableSweepFrames));
        std::vector<int> expected;
        for (int t = 0; t <= c.top; t += c.step)
            expected.push_back (t);
        // The descent starts one step below the top because the top table is held across the turn
        // and listed once. With 256 tables the list is 0, 11, ... 253, 242, ... 0, which is 47
        // entries; tables 254 and 255 are not visited.
        for (int t = c.top - c.step; t >= 0; t -= c.step)
            expected.push_back (t);
        EXPECT_EQ (visitedTables (sweep), expected);
    }
}

TEST (WavetableMorphSweep, GlideCrossfadesLinearly)
{
    // Two tables, 1 and 0: the weights add up to one along the path.
    TonverkWavetableBank pair { std::vector<float> (128, 0.0f), 2, 64 };
    // Only the first table becomes 1, so each output sample is directly the weight of table 0.
    std::fill_n (pair.samples.begin(), 64, 1.0f);
    const auto sweep = renderWavetableMorphSweep (pair, 60, true);
    for (const int i : { 0, 24000, 48000, 72000, 96000, 120000, 191999 })
    {
        // Dividing by the frame count minus one puts the last frame exactly at 1, so the path ends
        // back on table 0.
        const double o = static_cast<double> (i) / (wavetableSweepFrames - 1);
        const double u = 2.0 * (o < 0.5 ? o : 1.0 - o);
        EXPECT_NEAR (sweep[static_cast<std::size_t> (i)], 1.0 - u, 1.0e-5) << i;
    }

    // 64 tables with glide move continuously: no jump bigger than a small step.
    const auto glided = renderWavetableMorphSweep (indexBank (64), 60, true);
    // The path climbs 0.63 in half the sweep, a few millionths per frame, while a hard switch
    // between neighbouring tables would jump by at least 0.01.
    float largestJump = 0.0f;
    for (std::size_t i = 1; i < glided.size(); ++i)
        largestJump = std::max (largestJump, std::abs (glided[i] - glided[i - 1]));
    EXPECT_LT (largestJump, 0.001f);
    // A stepped sweep of this bank would give only 32 distinct values.
    EXPECT_GT (std::set<float> (glided.begin(), glided.end()).size(), 1000u);
}

// Neighbouring tables are alike: the preview must never play louder than the
// tables themselves (an equal-power fade swelled to +2 dBFS between them).
TEST (WavetableMorphSweep, GlideNeverPeaksAboveTheTables)
{
    const struct
    {
        const char* what;
        TonverkWavetableBank bank;
    } cases[] = {
        { "alike tables", makeBank (8, 2048, [] (int t) { return harmonicCycle (2048, { 0.8912509, 0.01 * t }); }) },
        { "morphing tables", morphingBank (64, 2048) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        float tablePeak = 0.0f;
        for (const float v : c.bank.samples)
            tablePeak = std::max (tablePeak, std::abs (v));
        float sweepPeak = 0.0f;
        for (const float v : renderWavetableMorphSweep (c.bank, 48, true))
            sweepPeak = std::max (sweepPeak, std::abs (v));
        // Linear weights that add up to one cannot exceed the larger input; the margin covers
        // float rounding. Equal-power weights of 0.707 each would lift two like peaks of 0.89 to
        // about 1.26.
        EXPECT_LE (sweepPeak, tablePeak + 1.0e-5f);
        // The lower bound keeps a silent or far too quiet sweep from passing.
        EXPECT_GT (sweepPeak, 0.9f * tablePeak);
    }
}

TEST (WavetableMorphSweep, PlaysTheTableAtTheNotesPitch)
{
    struct Case
    {
        int frameLength;
        int note;
        double hz;
    };
    // Twelve notes double the frequency, so 69, 81 and 45 give 440, 880 and 110 Hz. The differing
    // frame lengths check that pitch does not depend on table size.
    for (const auto& c : { Case { 2048, 69, 440.0 }, Case { 256, 81, 880.0 }, Case { 2048, 45, 110.0 } })
    {
        SCOPED_TRACE (c.frameLength);
        TonverkWavetableBank sine { std::vector<float> (static_cast<std::size_t> (c.frameLength)), 1, c.frameLength };
        for (int k = 0; k < c.frameLength; ++k)
            sine.samples[static_cast<std::size_t> (k)] = static_cast<float> (std::sin (twoPi * k / c.frameLength));
        for (const bool glide : { false, true })
        {
            // A single table sounds for the whole four seconds.
            const auto sweep = renderWavetableMorphSweep (sine, c.note, glide);
            double worst = 0.0;
            // Comparing against one sine from phase zero over the full sweep also catches slow
            // drift: at 440 Hz the phase reaches about 11,000 radians, so even a tiny pitch error
            // would exceed the limit by the end.
            for (std::size_t i = 0; i < sweep.size(); ++i)
                worst = std::max (worst, std::abs (sweep[i] - std::sin (twoPi * c.hz * static_cast<double> (i) / wavetableSweepRate)));
            EXPECT_LT (worst, 0.002);
        }
    }
}

TEST (WavetableMorphSweep, MissingTablesAndEmptyBanksAreSilent)
{
    // Four tables announced, two present: the upper half of the path is silent.
    auto partial = indexBank (2);
    // Table 0 of this bank holds 0, which could not be told from silence, so both tables are set
    // to 1.
    std::fill (partial.samples.begin(), partial.samples.end(), 1.0f);
    partial.tableCount = 4;
    const auto sweep = renderWavetableMorphSweep (partial, 60, false);
    EXPECT_EQ (sweep.front(), 1.0f);
    // The middle of the sweep is the top of the path, where the announced tables have no samples;
    // both ends read table 0.
    EXPECT_EQ (sweep[wavetableSweepFrames / 2], 0.0f);
    EXPECT_EQ (sweep.back(), 1.0f);

    const auto silent = renderWavetableMorphSweep (TonverkWavetableBank {}, 60, true);
    // An empty bank still yields a buffer of full length, so callers get silence rather than an
    // empty result.
    EXPECT_EQ (silent.size(), static_cast<std::size_t> (wavetableSweepFrames));
    EXPECT_EQ (std::count (silent.begin(), silent.end(), 0.0f), wavetableSweepFrames);
}
