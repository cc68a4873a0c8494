#include "loop/HelixSearch.h"
#include "loop/LoopMath.h"
#include "loop/SeamScoring.h"
#include "LoopTestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

using namespace loop_test;

namespace
{
std::vector<float> monoOf (const juce::AudioBuffer<float>& b)
{
    return std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
}

std::vector<float> sine (double period, int n, double amplitude = 0.5)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * M_PI * i / period));
    return x;
}

std::vector<float> noise (int n, unsigned seed)
{
    std::vector<float> x ((size_t) n);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

TEST (SeamMeasures, PairsAtTheEdgeAreNotJudgeable)
{
    const auto x = sine (100.0, 4000);
    EXPECT_EQ (seamCost (x, 1, 500, 100.0f), FLT_MAX);
    EXPECT_EQ (seamWindowError (x, 1, 500, 100.0f).total, FLT_MAX);
    const auto m = measureSeam (x, 1, 500, 100.0f);
    EXPECT_FALSE (m.passes());
    EXPECT_EQ (m.levelJump, 1.0f);
    EXPECT_EQ (m.waveMismatch, 1.0f);
    EXPECT_EQ (seamCost (x, 1000, 3998, 100.0f), FLT_MAX); // e must stay below n - 2
    // A whole-period pair of a sine is judged, passes and costs less than one
    // half a period off.
    EXPECT_TRUE (measureSeam (x, 1000, 3000, 100.0f).passes());
    EXPECT_FALSE (measureSeam (x, 1000, 3050, 100.0f).passes());
    EXPECT_LT (seamCost (x, 1000, 3000, 100.0f), seamCost (x, 1000, 3050, 100.0f));
}

// On silence every term but the period fit is the same for both lengths, so the
// difference is the period fit alone: 0 for 300 frames, 0.518 x 0.14 for 350.
TEST (SeamMeasures, PeriodFitOfSeamCost)
{
    const std::vector<float> silence (5000, 0.0f);
    const float at300 = seamCost (silence, 1000, 1300, 100.0f);
    const float at350 = seamCost (silence, 1000, 1350, 100.0f);
    EXPECT_NEAR (at350 - at300, 0.14f * ((0.5f - 0.06f) / 0.85f), 1e-5f);
}

TEST (EstimatePeriod, FindsPitchAndRefusesNoiseAndShortInput)
{
    const auto x = sine (100.0, 44100);
    const auto p = estimatePeriodByAutocorrelation (x, 0, 44100, 44100.0);
    ASSERT_TRUE (p.has_value());
    EXPECT_FLOAT_EQ (*p, 100.0f);

    EXPECT_FALSE (estimatePeriodByAutocorrelation (noise (44100, 7), 0, 44100, 44100.0).has_value());
    EXPECT_FALSE (estimatePeriodByAutocorrelation (x, 0, 44100, 999.0).has_value());
    EXPECT_FALSE (estimatePeriodByAutocorrelation (sine (100.0, 1023), 0, 1023, 44100.0).has_value());
    // At 44.1 kHz the lags run from 31 to 1260: a period of 1300 frames is out of reach.
    const auto low = estimatePeriodByAutocorrelation (sine (1300.0, 44100), 0, 44100, 44100.0);
    EXPECT_TRUE (! low.has_value() || *low <= 1260.0f);
}

// The FFT lag search must pick exactly what the direct sums pick.
TEST (LagSearch, FastEqualsDirect)
{
    std::vector<std::vector<float>> signals;
    signals.push_back (monoOf (makeNote (Wave::saw, noteFrequency (57), 48000.0, 0.5)));
    signals.push_back (monoOf (makeNote (Wave::pad, noteFrequency (62), 44100.0, 0.5)));
    signals.push_back (monoOf (makeNote (Wave::sine, noteFrequency (40), 96000.0, 0.3)));
    signals.push_back (noise (24000, 3));
    signals.push_back (sine (123.4, 24000, 1e-6)); // very quiet
    std::vector<float> burst (24000, 0.0f); // silence with a short burst: parts below the energy floor
    for (int i = 2000; i < 2600; ++i)
        burst[(size_t) i] = std::sin (i * 0.3f);
    signals.push_back (burst);
    for (const auto& x : signals)
        for (const auto& [length, minLag, maxLag] : { std::tuple { 4800, 34, 1371 }, std::tuple { 5760, 40, 1066 }, std::tuple { 4410, 31, 1260 } })
            for (int offset : { 0, 1001, 12000 })
            {
                const auto fast = seamdetail::bestAutocorrelationLag (x.data() + offset, length, minLag, maxLag);
                const auto direct = seamdetail::bestAutocorrelationLagDirect (x.data() + offset, length, minLag, maxLag);
                EXPECT_EQ (fast.lag, direct.lag) << length << " " << offset;
                EXPECT_EQ (fast.score, direct.score) << length << " " << offset;
            }
}

// The same on a keyboard of notes, with the window and lag range the period
// estimate uses at each rate, at positions through attack, sustain and release,
// from several threads at once (each keeps its own transform scratch) and with
// window sizes that change the transform size between calls.
TEST (LagSearch, FastEqualsDirectOnATableOfNotes)
{
    struct Note
    {
        Wave wave;
        int root;
        double rate;
    };
    const Note notes[] = { { Wave::saw, 21, 48000.0 }, { Wave::saw, 45, 44100.0 }, { Wave::pad, 57, 48000.0 }, { Wave::sine, 69, 48000.0 },
                           { Wave::saw, 84, 44100.0 }, { Wave::pad, 96, 48000.0 }, { Wave::saw, 108, 96000.0 } };
    std::vector<std::thread> threads;
    std::atomic<int> mismatches { 0 }, compared { 0 };
    for (const auto& note : notes)
        threads.emplace_back ([&mismatches, &compared, note]
        {
            const auto x = monoOf (makeNote (note.wave, noteFrequency (note.root), note.rate, 1.5, 1, 0.8));
            const int window = std::min (std::max ((int) std::lround (0.1 * note.rate), 1024), 12000);
            const int minLag = std::max ((int) std::floor (note.rate / 1400.0), 12);
            const int maxLag = std::min ((int) std::floor (note.rate / 35.0), (int) std::floor (0.55 * window));
            for (const int length : { window, 12000, 4096 })
                for (int offset = 0; offset + length <= (int) x.size(); offset += (int) x.size() / 9)
                {
                    const auto fast = seamdetail::bestAutocorrelationLag (x.data() + offset, length, minLag, std::min (maxLag, length / 2));
                    const auto direct = seamdetail::bestAutocorrelationLagDirect (x.data() + offset, length, minLag, std::min (maxLag, length / 2));
                    compared.fetch_add (1);
                    if (fast.lag != direct.lag || fast.score != direct.score)
                        mismatches.fetch_add (1);
                }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_GT (compared.load(), 100);
    EXPECT_EQ (mismatches.load(), 0);
}

TEST (ProbeLoopEnd, StaysBetweenItsLimits)
{
    const auto x = monoOf (makeNote (Wave::saw, noteFrequency (57), 48000.0, 1.0));
    struct Case
    {
        int s, c, r, minLen, endLimit, maxLen;
    };
    for (const auto& k : { Case { 5000, 9000, 50, 2000, 40000, 30000 }, Case { 5000, 100, 40, 2000, 40000, 30000 },
                           Case { 5000, 47000, 400, 100, 40000, 30000 }, Case { 5000, 9000, 50, 100, 40000, 1000 } })
    {
        const int lo = std::max (k.s + k.minLen, k.s + 2);
        const int hi = std::max (std::min (k.s + k.maxLen, k.endLimit), lo);
        const auto probe = probeLoopEnd (x, 218.2f, k.s, k.c, k.r, k.minLen, k.endLimit, k.maxLen);
        EXPECT_GE (probe.position, lo);
        EXPECT_LE (probe.position, hi);
    }
}

// settleLoopEnd ranks ends by measureSeam's pass state and seam score; the fast
// form computes only those, so check it against the plain reading.
int settleByMeasureSeam (const std::vector<float>& x, int s, int t, int r, int lo, int hi)
{
    const int e0 = std::max (std::min (t, hi), lo);
    auto best = measureSeam (x, s, e0, std::nullopt);
    int bestEnd = e0, bestDistance = 0;
    for (int i = 0; i <= 2 * r; ++i)
    {
        const int e = std::clamp (e0 - r + i, lo, hi);
        const auto m = measureSeam (x, s, e, std::nullopt);
        const int d = std::abs (e - e0);
        const bool better = (m.passes() && ! best.passes())
                            || (m.passes() == best.passes()
                                && (m.seamScore() < best.seamScore() - 1e-6f || (std::abs (m.seamScore() - best.seamScore()) < 1e-6f && d < bestDistance)));
        if (better)
        {
            best = m;
            bestEnd = e;
            bestDistance = d;
        }
    }
    return bestEnd;
}

TEST (SettleLoopEnd, MatchesMeasureSeamRanking)
{
    const auto saw = monoOf (makeNote (Wave::saw, noteFrequency (50), 44100.0, 2.0));
    const auto hiss = noise (60000, 11);
    for (const auto* x : { &saw, &hiss })
        for (const auto& [s, t, r] : { std::tuple { 10000, 40000, 7500 }, std::tuple { 10000, 12000, 500 }, std::tuple { 3, 59990, 300 } })
            EXPECT_EQ (settleLoopEnd (*x, std::nullopt, s, t, r, s + 1000, (int) x->size() - 1),
                       settleByMeasureSeam (*x, s, t, r, s + 1000, (int) x->size() - 1));
}

TEST (RefineLoopPair, SettlesOnWholePeriodsWithinLimits)
{
    const double period = 48000.0 / noteFrequency (57);
    const auto x = monoOf (makeNote (Wave::saw, noteFrequency (57), 48000.0, 2.0, 1, 1e9));
    const auto [s, e] = refineLoopPair (x, 20000, 70123, 15000, 80000, 30000, 60000, 40, 60, (float) period);
    EXPECT_GE (s, 15000);
    EXPECT_LE (e, 80000);
    EXPECT_GE (e - s, 30000);
    const double periods = std::round ((e - s) / period);
    EXPECT_LE (std::abs ((e - s) - periods * period), 1.0);

    // When the minimum length does not fit, the end comes back past the limit.
    const auto [s2, e2] = refineLoopPair (x, 70000, 75000, 70000, 80000, 30000, 60000, 10, 10, (float) period);
    EXPECT_EQ (e2, s2 + 30000);
}

TEST (SnapToZeroCrossing, PlainAndPhaseAwareSnaps)
{
    const auto x = sine (100.0, 5000); // rising crossings at multiples of 100 (the sample there is 0)
    const int plain = snapToZeroCrossing (x, 0.0, 0.0, 1234, 0, 50, 0, 4999);
    EXPECT_LE (x[(size_t) plain - 1], 0.0f);
    EXPECT_GT (x[(size_t) plain], 0.0f);
    EXPECT_LE (std::abs (plain - 1234), 50);

    // With the anchor's phase a quarter period in, the crossing nearest that
    // phase wins over the nearest crossing.
    const auto shifted = [] {
        std::vector<float> v ((size_t) 5000);
        for (int i = 0; i < 5000; ++i)
            v[(size_t) i] = (float) std::sin (2.0 * M_PI * (i + 0.5) / 100.0);
        return v;
    }();
    const int phased = snapToZeroCrossing (shifted, 100.0, 100.0, 2000, 0, 150, 0, 4999);
    EXPECT_EQ (phased % 100, 0);
    EXPECT_EQ (snapToZeroCrossing (x, 100.0, 100.0, 10, 0, 5, 4000, 3000), 4000); // empty limits
}

// The fine alignment and the Helix end search keep the results of their
// straightforward forms.
TEST (HelixSearches, FastFormsEqualStraightforwardForms)
{
    const auto pad = monoOf (makeNote (Wave::pad, noteFrequency (55), 48000.0, 3.0, 2));
    const auto saw = monoOf (makeNote (Wave::saw, noteFrequency (45), 48000.0, 3.0));
    const auto hiss = noise (144000, 5);
    for (const auto* x : { &pad, &saw, &hiss })
    {
        for (const auto& [s1, e1, V, H] : { std::tuple { 30000, 90000, 150, 60 }, std::tuple { 20000, 100000, 100, 25 }, std::tuple { 40000, 41500, 120, 30 } })
        {
            const auto fast = helixdetail::fineAlign (*x, s1, e1, 10000, 1200, V, H, 218.0f, false);
            const auto slow = helixdetail::fineAlign (*x, s1, e1, 10000, 1200, V, H, 218.0f, true);
            EXPECT_EQ (fast.start, slow.start);
            EXPECT_EQ (fast.end, slow.end);
        }
        for (const auto& [E1, radius] : { std::pair { 100000, 9000 }, std::pair { 90000, 2000 }, std::pair { 120000, 30000 } })
        {
            const auto fast = refineHelixLoopEnd (*x, 30000, E1, 60000, 140000, 40, 218.0f, radius);
            const auto slow = helixdetail::refineHelixLoopEndDirect (*x, 30000, E1, 60000, 140000, 40, 218.0f, radius);
            EXPECT_EQ (fast.end, slow.end);
            EXPECT_EQ (fast.cost, slow.cost);
            EXPECT_GE (fast.end, 60000);
            EXPECT_LE (fast.end, 140000);
        }
    }
}

// The wide end searches the editor runs (assist up to 100 %, radii of
// thousands of samples, ends held at a limit, exact ties) choose what the
// straightforward form chooses, cost for cost.
TEST (HelixSearches, WideEndSearchesEqualStraightforwardForm)
{
    const auto pad = monoOf (makeNote (Wave::pad, noteFrequency (57), 48000.0, 4.0, 2));
    const auto saw = monoOf (makeNote (Wave::saw, noteFrequency (57), 48000.0, 4.0));
    const auto decaying = monoOf (makeNote (Wave::sine, noteFrequency (40), 48000.0, 4.0, 1, 0.8));
    const auto repeating = sine (160.0, 192000); // whole periods: equal costs every 160 samples
    auto offset = monoOf (makeNote (Wave::pad, noteFrequency (62), 48000.0, 4.0, 2));
    for (auto& v : offset)
        v += 0.3f; // a DC offset: block sums carry it
    const auto hiss = noise (192000, 11);
    const std::vector<float> silence (192000, 0.0f);

    struct Case { int loopStart, end, lowest, highest, assist, radius; };
    const std::vector<Case> cases {
        { 40000, 150000, 90000, 185000, 100, 18000 }, // coarse steps of 8 and a fine pass
        { 40000, 150000, 90000, 185000, 40, 6000 },   // steps of 4
        { 60000, 120000, 100000, 125000, 100, 30000 }, // ends held at both limits
        { 30000, 100003, 70000, 150000, 70, 2500 },   // steps of 1, start between periods
    };
    for (const auto* x : std::initializer_list<const std::vector<float>*> { &pad, &saw, &decaying, &repeating, &offset, &hiss, &silence })
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const auto& c = cases[i];
            const auto fast = refineHelixLoopEnd (*x, c.loopStart, c.end, c.lowest, c.highest, c.assist, 218.0f, c.radius);
            const auto slow = helixdetail::refineHelixLoopEndDirect (*x, c.loopStart, c.end, c.lowest, c.highest, c.assist, 218.0f, c.radius);
            EXPECT_EQ (fast.end, slow.end) << i;
            EXPECT_EQ (fast.cost, slow.cost) << i;
        }
}

// The seam profiles (ramp from a table, samples read unchecked inside the
// signal) are the straightforward ones field for field, on a table of notes,
// with windows that change length between calls and run past either end.
TEST (HelixSearches, SeamFeaturesEqualStraightforwardForm)
{
    const auto same = [] (const HelixSeamFeature& a, const HelixSeamFeature& b)
    {
        return a.position == b.position && a.level == b.level && a.crest == b.crest && a.zeroCrossingRate == b.zeroCrossingRate
               && a.positiveChange == b.positiveChange && a.tilt == b.tilt && a.maxStep == b.maxStep && a.absoluteChange == b.absoluteChange
               && a.period == b.period && a.periodValid == b.periodValid && a.roughness == b.roughness;
    };
    struct Note
    {
        Wave wave;
        int root;
        double rate;
    };
    for (const auto& note : { Note { Wave::saw, 33, 48000.0 }, Note { Wave::pad, 60, 44100.0 }, Note { Wave::sine, 84, 48000.0 } })
    {
        const auto x = monoOf (makeNote (note.wave, noteFrequency (note.root), note.rate, 2.0, 1, 0.7));
        const int n = (int) x.size();
        struct Range
        {
            int first, last, step, W, rs, re;
        };
        for (const auto& r : { Range { 30000, 60000, 700, 8192, 0, n }, Range { 20000, 40000, 333, 512, 10000, 50000 },
                               Range { 2000, 10000, 64, 3000, -5000, n + 4000 }, Range { n - 2000, n + 3000, 500, 2048, -1, n + 5000 } })
        {
            const auto fast = collectHelixSeamFeatures (r.first, r.last, r.step, r.W, r.rs, r.re, x, note.rate);
            const auto direct = helixdetail::collectHelixSeamFeaturesDirect (r.first, r.last, r.step, r.W, r.rs, r.re, x, note.rate);
            ASSERT_EQ (fast.size(), direct.size()) << note.root << " " << r.W;
            EXPECT_FALSE (fast.empty()) << note.root << " " << r.W;
            for (size_t i = 0; i < fast.size(); ++i)
                EXPECT_TRUE (same (fast[i], direct[i])) << note.root << " " << r.W << " " << i;
        }
    }
}

// The fine alignment's bounds (level steps, wave sums stepped from start to
// start, every fourth match term) choose the pair the straightforward form
// chooses: notes of several pitches and rates, with and without a period,
// loops either side of the lengths where the level and wave bounds apply, a
// silent stretch under the starts and ends at the signal's last frames.
TEST (HelixSearches, FineAlignmentEqualsStraightforwardForm)
{
    struct Note
    {
        const char* name;
        Wave wave;
        int root;
        double rate;
    };
    struct Range
    {
        double start, end; // of the signal's length
        int length, V;     // shortest loop, starts tried
    };
    const std::vector<Range> ranges {
        { 0.3, 0.8, 0, 512 },  // the shortest loop Helix asks for (0.28 s): every bound applies
        { 0.3, 0.36, 1200, 150 }, // shorter than the wave sums' 2048
        { 0.3, 0.31, 700, 120 },  // shorter than the level's 768
        { 0.5, 1.0, 0, 40 },      // ends up to the last frames
    };
    for (const auto& note : { Note { "saw", Wave::saw, 33, 44100.0 }, Note { "pad", Wave::pad, 57, 48000.0 },
                              Note { "sine", Wave::sine, 84, 96000.0 }, Note { "silent start", Wave::saw, 64, 48000.0 },
                              Note { "whole periods", Wave::sine, 0, 48000.0 } })
    {
        const std::string name = note.name;
        // Whole periods of 100 samples: pairs a period apart tie to the last bits.
        auto x = name == "whole periods" ? sine (100.0, 144000) : monoOf (makeNote (note.wave, noteFrequency (note.root), note.rate, 3.0, 1, 1.5));
        const int n = (int) x.size();
        if (name == "silent start")
            std::fill (x.begin(), x.begin() + (int) (0.35 * n), 0.0f);
        const float period = name == "whole periods" ? 100.0f : (float) (note.rate / noteFrequency (note.root));
        for (const auto hint : { PeriodHint (period), PeriodHint() })
            for (size_t r = 0; r < ranges.size(); ++r)
            {
                const auto& range = ranges[r];
                const int s1 = (int) (range.start * n), e1 = std::min ((int) (range.end * n), n - 1);
                const int M = range.length > 0 ? range.length : loopmath::roundToInt (0.28 * note.rate);
                const int H = hint ? loopmath::limit (loopmath::roundToInt (2.0 * (double) *hint), 24, 120) / 2 : 25;
                const auto fast = helixdetail::fineAlign (x, s1, e1, s1 - 2 * range.V, M, range.V, H, hint, false);
                const auto direct = helixdetail::fineAlignDirect (x, s1, e1, s1 - 2 * range.V, M, range.V, H, hint, false);
                const auto where = name + (hint ? " with period, range " : " without period, range ") + std::to_string (r);
                EXPECT_EQ (fast.start, direct.start) << where;
                EXPECT_EQ (fast.end, direct.end) << where;
                if (range.V <= 40)
                {
                    const auto exhaustive = helixdetail::fineAlignDirect (x, s1, e1, s1 - 2 * range.V, M, range.V, H, hint, true);
                    EXPECT_EQ (fast.start, exhaustive.start) << where;
                    EXPECT_EQ (fast.end, exhaustive.end) << where;
                }
            }
    }
}

// Joining start and end profiles with periods measured only where they can
// decide gives the pair the direct form gives from fully measured profiles:
// notes of several pitches and rates, hiss (where some windows show a period
// and most do not, so the periods decide), gaps that rule out some pairs or all.
TEST (HelixSearches, JoinedProfilesEqualStraightforwardForm)
{
    struct Note
    {
        Wave wave;
        int root;
        double rate;
        unsigned hiss; // seed of a hiss in place of the note; 0 for none
    };
    for (const auto& note : { Note { Wave::saw, 33, 44100.0, 0 }, Note { Wave::pad, 57, 48000.0, 0 }, Note { Wave::sine, 84, 96000.0, 0 },
                              Note { Wave::saw, 70, 48000.0, 0 }, Note { Wave::sine, 0, 48000.0, 3 }, Note { Wave::sine, 0, 44100.0, 8 } })
    {
        const auto x = note.hiss != 0 ? noise ((int) (4.0 * note.rate), note.hiss)
                                      : monoOf (makeNote (note.wave, noteFrequency (note.root), note.rate, 4.0, 1, 2.0));
        const int n = (int) x.size(), D = n - 20000, W = loopmath::limit (D / 10, 512, 8192), step = loopmath::limit (D / 170, 16, 512);
        const auto starts = collectHelixSeamFeatures (10000 + (int) (0.3 * D), 10000 + (int) (0.6 * D), step, W, 10000, n - 10000, x, note.rate);
        const auto ends = collectHelixSeamFeatures (10000 + (int) (0.6 * D), 10000 + (int) (0.9 * D), step, W, 10000, n - 10000, x, note.rate);
        ASSERT_FALSE (starts.empty());
        for (const int M : { loopmath::roundToInt (0.28 * note.rate), (int) (0.45 * D), n })
        {
            const auto direct = helixdetail::joinSeamFeaturesDirect (starts, ends, x, W, M);
            auto startsToMeasure = starts, endsToMeasure = ends;
            for (auto* list : { &startsToMeasure, &endsToMeasure })
                for (auto& f : *list)
                {
                    f.period = 0.0f;
                    f.periodValid = false;
                }
            int measured = 0;
            const auto joined = helixdetail::joinSeamFeatures (startsToMeasure, endsToMeasure, x, W, M, [&] (HelixSeamFeature& f)
            {
                ++measured;
                for (const auto* list : { &starts, &ends })
                    for (const auto& g : *list)
                        if (g.position == f.position)
                        {
                            f.period = g.period;
                            f.periodValid = g.periodValid;
                        }
            });
            EXPECT_EQ (joined.start, direct.start) << note.root << " " << M;
            EXPECT_EQ (joined.end, direct.end) << note.root << " " << M;
            EXPECT_LE (measured, (int) (starts.size() + ends.size()));
            if (M == n)
            {
                EXPECT_EQ (direct.start, -1);
            }
        }
    }
}

// A pair up to 0.03 behind on everything but the periods wins when its
// periods agree and the leader's cannot be measured: the leader's lead alone
// must not rule it out.
TEST (HelixSearches, JoiningWeighsPeriodsOfCloseRunnersUp)
{
    const auto x = sine (100.0, 100000); // whole periods between all positions: equal correlations
    const auto profile = [] (int position, float roughness)
    {
        HelixSeamFeature f;
        f.position = position;
        f.roughness = roughness;
        return f;
    };
    const std::vector<HelixSeamFeature> startsWithout { profile (20000, 0.0f), profile (21000, 0.01f / 0.24f) };
    const std::vector<HelixSeamFeature> endsWithout { profile (60000, 0.0f), profile (61000, 0.0f) };
    const auto measure = [] (HelixSeamFeature& f)
    {
        f.periodValid = f.position == 21000 || f.position == 61000; // the others show no period
        f.period = f.periodValid ? 100.0f : 0.0f;
    };
    auto starts = startsWithout, ends = endsWithout;
    for (auto* list : { &starts, &ends })
        for (auto& f : *list)
            measure (f);
    const auto direct = helixdetail::joinSeamFeaturesDirect (starts, ends, x, 1024, 10000);
    EXPECT_EQ (direct.start, 1);
    EXPECT_EQ (direct.end, 1);
    auto startsToMeasure = startsWithout, endsToMeasure = endsWithout;
    const auto joined = helixdetail::joinSeamFeatures (startsToMeasure, endsToMeasure, x, 1024, 10000, measure);
    EXPECT_EQ (joined.start, 1);
    EXPECT_EQ (joined.end, 1);
}

TEST (HelixSearches, BlendPreviewNeedsAssistAndRoom)
{
    const auto x = sine (100.0, 50000);
    EXPECT_EQ (previewHelixSeamBlend (x, 10000, 30000, 0).length, 0);
    EXPECT_EQ (previewHelixSeamBlend (x, 10000, 30000, 0).maxDifference, 3.4028235e38);
    EXPECT_EQ (previewHelixSeamBlend (x, 1, 30000, 40).length, 0);
    EXPECT_EQ (previewHelixSeamBlend (x, 10000, 50000, 40).length, 0); // end must be inside
    const auto p = previewHelixSeamBlend (x, 10000, 30000, 40);
    EXPECT_EQ (p.length, 5600);
    EXPECT_LT (p.maxDifference, 1e-4); // whole periods apart
    EXPECT_TRUE (collectHelixSeamFeatures (100, 50, 16, 512, 0, 50000, x, 48000.0).empty());
    EXPECT_LE (collectHelixSeamFeatures (1000, 2000, 16, 512, 0, 50000, x, 48000.0).size(), 28u);
}
} // namespace

// The packed every-other-frame sums must round as the four scalar lanes do,
// and must not read past the last frame a window covers.
TEST (Correlate, PackedSumsEqualScalarLanesToTheBit)
{
    std::vector<float> x (4099);
    juce::Random random (7);
    for (auto& v : x)
        v = random.nextFloat() * 2.0f - 1.0f;

    const auto scalar = [&x] (int a, int b, int count, int step) {
        const int terms = (count + step - 1) / step;
        double ab[4] = {}, aa[4] = {}, bb[4] = {};
        for (int i = 0; i < terms; ++i)
        {
            const double va = loopmath::at (x, a + i * step), vb = loopmath::at (x, b + i * step);
            ab[i & 3] += va * vb;
            aa[i & 3] += va * va;
            bb[i & 3] += vb * vb;
        }
        const double sab = (ab[0] + ab[1]) + (ab[2] + ab[3]);
        return sab / (std::sqrt (((aa[0] + aa[1]) + (aa[2] + aa[3])) * ((bb[0] + bb[1]) + (bb[2] + bb[3]))) + 1e-12);
    };

    const int n = (int) x.size();
    // Counts not a multiple of eight, windows ending on the last frame, overlaps.
    const int cases[][3] = { { 0, 1000, 1024 }, { 3, 2051, 1025 }, { 17, n - 1023, 1023 }, { n - 1031, 5, 1031 },
                             { 100, 101, 7 }, { 2, 9, 8 }, { 0, n - 9, 9 } };
    for (const auto& c : cases)
        for (int step : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << c[0] << " " << c[1] << " " << c[2] << " step " << step);
            const double packed = loopmath::correlate (x, c[0], c[1], c[2], step);
            const double reference = scalar (c[0], c[1], c[2], step);
            EXPECT_EQ (std::memcmp (&packed, &reference, sizeof (double)), 0) << packed << " vs " << reference;
        }

    // A window ending exactly at the signal's end, on a buffer with nothing after it.
    std::vector<float> tight (x.begin(), x.begin() + 1031);
    const double atEnd = loopmath::correlate (tight, 0, 0, (int) tight.size(), 2);
    EXPECT_NEAR (atEnd, 1.0, 1e-12);
}
