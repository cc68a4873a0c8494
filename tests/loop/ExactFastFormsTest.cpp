// The fast forms of the seam cost, the correlation and the autocorrelation lag
// search return what their straightforward forms return, value for value, on a
// table of generated signals.

#include "loop/LoopMath.h"
#include "loop/SeamScoring.h"
#include "LoopTestSignals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

using namespace loop_test;

namespace
{
struct Signal
{
    std::string name;
    std::vector<float> x;
};

std::vector<float> firstChannel (const juce::AudioBuffer<float>& b)
{
    return std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
}

// Notes at several roots and rates, noise, silence, a very quiet tone, a DC
// offset, and notes with one NaN or one infinite sample in the middle.
const std::vector<Signal>& signals()
{
    static const std::vector<Signal> table = [] {
        std::vector<Signal> t;
        t.push_back ({ "saw 21 @ 44.1k", firstChannel (makeNote (Wave::saw, noteFrequency (21), 44100.0, 1.0)) });
        t.push_back ({ "saw 45 @ 44.1k", firstChannel (makeNote (Wave::saw, noteFrequency (45), 44100.0, 1.0, 1, 0.5)) });
        t.push_back ({ "pad 60 @ 48k", firstChannel (makeNote (Wave::pad, noteFrequency (60), 48000.0, 1.0)) });
        t.push_back ({ "sine 84 @ 48k", firstChannel (makeNote (Wave::sine, noteFrequency (84), 48000.0, 1.0)) });
        t.push_back ({ "saw 96 @ 96k", firstChannel (makeNote (Wave::saw, noteFrequency (96), 96000.0, 0.6)) });
        t.push_back ({ "noise", firstChannel (makeNoise (44100.0, 1.0, 1, 9)) });
        t.push_back ({ "silence", std::vector<float> (40000, 0.0f) });
        auto quiet = firstChannel (makeNote (Wave::sine, noteFrequency (57), 48000.0, 1.0));
        for (auto& v : quiet)
            v *= 1e-6f;
        t.push_back ({ "quiet", quiet });
        auto offset = firstChannel (makeNote (Wave::pad, noteFrequency (62), 44100.0, 1.0));
        for (auto& v : offset)
            v += 0.3f;
        t.push_back ({ "dc offset", offset });
        auto withNaN = firstChannel (makeNote (Wave::saw, noteFrequency (50), 48000.0, 1.0));
        withNaN[withNaN.size() / 2] = std::numeric_limits<float>::quiet_NaN();
        t.push_back ({ "one NaN", withNaN });
        auto withInf = firstChannel (makeNote (Wave::saw, noteFrequency (50), 48000.0, 1.0));
        withInf[withInf.size() / 2 + 1] = std::numeric_limits<float>::infinity();
        t.push_back ({ "one inf", withInf });
        return t;
    }();
    return table;
}

// Equal bits, or both NaN (a NaN's payload is not part of the result).
template <typename T>
bool sameValue (T a, T b)
{
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (T)) == 0;
}

TEST (ExactFastForms, CorrelateEqualsDirect)
{
    struct Window
    {
        int a, b, count;
    };
    for (const auto& signal : signals())
    {
        const auto& x = signal.x;
        const int n = (int) x.size();
        // Windows at both ends (one ending on the last frame), overlapping,
        // counts that leave partial groups, and windows partly outside.
        const Window windows[] = { { 0, 1000, 1024 }, { 3, 2051, 1025 }, { 17, n - 1023, 1023 }, { n - 1031, 5, 1031 }, { 100, 101, 7 },
                                   { 2, 9, 8 },       { 0, n - 9, 9 },   { n / 2 - 300, n / 2 + 5, 611 }, { n - 1, 0, 1 },
                                   { -40, 500, 300 }, { n - 200, 900, 256 }, { 10, 20, 0 } };
        for (const auto& w : windows)
            for (const int step : { 1, 2, 3, 4, 5 })
            {
                SCOPED_TRACE (testing::Message() << signal.name << ": " << w.a << " " << w.b << " " << w.count << " step " << step);
                const double direct = loopmath::detail::correlateDirect (x, w.a, w.b, w.count, step);
                EXPECT_TRUE (sameValue (loopmath::correlate (x, w.a, w.b, w.count, step), direct));

                if (w.count <= 0 || w.a < 0 || w.b < 0 || w.a + w.count > n || w.b + w.count > n)
                    continue;
                // Each vector form on its own, whichever the processor would pick.
                const int terms = (w.count + step - 1) / step;
                loopmath::detail::LaneSums ab, aa, bb;
                loopmath::detail::sumProductLanesSse2 (x.data() + w.a, x.data() + w.b, terms, step, ab, aa, bb);
                EXPECT_TRUE (sameValue (loopmath::detail::normalisedFromLanes (ab, aa, bb), direct)) << "SSE2";
                if (loopmath::detail::haveAvx2())
                {
                    loopmath::detail::sumProductLanesAvx2 (x.data() + w.a, x.data() + w.b, terms, step, ab, aa, bb);
                    EXPECT_TRUE (sameValue (loopmath::detail::normalisedFromLanes (ab, aa, bb), direct)) << "AVX2";
                }
            }
    }
}

// Sums run side by side (two or three jobs of different lengths and steps,
// one of them empty) come out as each job's sums on its own.
TEST (ExactFastForms, SideBySideSumsEqualSingleSums)
{
    const auto& x = signals()[1].x;
    const float* X = x.data();
    struct Job
    {
        int a, b, terms, step;
    };
    const std::vector<std::vector<Job>> batches { { { 100, 5000, 256, 1 }, { 100, 4000, 512, 2 } },
                                                  { { 100, 5000, 256, 1 }, { 100, 4000, 512, 2 }, { 100, 4488, 256, 2 } },
                                                  { { 7, 9001, 63, 1 }, { 3, 8000, 130, 1 }, { 50, 700, 201, 3 } },
                                                  { { 0, 1, 5, 2 }, { 0, 2, 0, 2 }, { 1, 2, 4, 1 } },
                                                  { { 10, 20, 100, 4 }, { 30, 40, 99, 5 } } };
    using loopmath::detail::LaneJob;
    const auto same = [] (const LaneJob& a, const LaneJob& b) { return std::memcmp (a.ab, b.ab, sizeof a.ab) == 0 && std::memcmp (a.aa, b.aa, sizeof a.aa) == 0 && std::memcmp (a.bb, b.bb, sizeof a.bb) == 0; };
    for (size_t i = 0; i < batches.size(); ++i)
    {
        std::vector<LaneJob> single, together;
        for (const auto& j : batches[i])
        {
            LaneJob job { X + j.a, X + j.b, j.terms, j.step, {}, {}, {} };
            loopmath::detail::sumProductLanesSse2 (job.a, job.b, job.terms, job.step, job.ab, job.aa, job.bb);
            single.push_back (job);
            together.push_back (job);
        }
        const int count = (int) together.size();
        std::vector<std::pair<const char*, void (*) (LaneJob*, int) noexcept>> forms { { "SSE2", loopmath::detail::sumProductLaneJobsSse2 },
                                                                                       { "chosen", loopmath::detail::sumProductLaneJobs } };
        if (loopmath::detail::haveAvx2())
            forms.push_back ({ "AVX2", loopmath::detail::sumProductLaneJobsAvx2 });
        for (const auto& [name, form] : forms)
        {
            for (auto& job : together) // a form that leaves a sum unwritten must not pass
                for (auto* sums : { &job.ab, &job.aa, &job.bb })
                    std::fill (std::begin (*sums), std::end (*sums), -1.0);
            form (together.data(), count);
            for (int j = 0; j < count; ++j)
                EXPECT_TRUE (same (together[(size_t) j], single[(size_t) j])) << name << " batch " << i << " job " << j;
        }
    }
}

// Every cutoff, including the cheap-terms-only call (-1) and the full cost;
// lengths on both sides of the window-size limits, windows past the signal's
// ends; periods too short to use,
// usable, long and infinite. The pairs run twice in opposite orders and with
// the period changing between calls of the same length, which is what the
// fast form's remembered period fits must survive.
TEST (ExactFastForms, SeamCostBelowEqualsDirect)
{
    const float cutoffs[] = { -1.0f, 0.0f, 0.05f, 0.2f, 0.5f, 1.0f, FLT_MAX };
    const PeriodHint periods[] = { std::nullopt, 8.0f, 8.5f, 100.0f, 218.2f, 300.0f, 1e30f, std::numeric_limits<float>::infinity() };
    int compared = 0;
    for (const auto& signal : signals())
    {
        const auto& x = signal.x;
        const int n = (int) x.size();
        std::vector<std::pair<int, int>> pairs { { 2, 300 }, { 2, n - 3 }, { n - 800, n - 3 }, { 5000, 5100 }, { 5000, 5190 }, { 5000, 5768 },
                                                 { 5000, 6025 }, { 5000, 6026 }, { 5000, 7049 }, { 3000, 21000 }, { 1, 500 }, { 1000, n - 2 },
                                                 { 2, 40 }, { n - 100, n - 3 } }; // windows reaching past either end
        for (int j = 0; j < 40; ++j) // a run of lengths around one loop, as the searches ask
            pairs.push_back ({ 9000 + j % 5, 20000 + 37 * j });
        for (const bool reversed : { false, true })
            for (size_t k = 0; k < pairs.size(); ++k)
            {
                const auto [s, e] = pairs[reversed ? pairs.size() - 1 - k : k];
                for (const auto& period : periods)
                    for (const float cutoff : cutoffs)
                    {
                        const float fast = seamdetail::seamCostBelow (x, s, e, period, cutoff);
                        const float direct = seamdetail::seamCostBelowDirect (x, s, e, period, cutoff);
                        EXPECT_TRUE (sameValue (fast, direct)) << signal.name << ": " << s << " " << e << " period " << period.value_or (-1.0f)
                                                               << " cutoff " << cutoff << ": " << fast << " vs " << direct;
                        ++compared;
                    }
            }
    }
    EXPECT_GT (compared, 10000);
}

// The period estimate's window and lag range at each rate, with windows at the
// signal's two ends and through its middle, on every signal of the table
// (silence and a NaN or infinite sample send every lag to the direct sums).
TEST (ExactFastForms, AutocorrelationLagEqualsDirect)
{
    for (const auto& signal : signals())
    {
        const auto& x = signal.x;
        const int n = (int) x.size();
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            const int window = std::min (std::max ((int) std::lround (0.1 * rate), 1024), 12000);
            if (window > n)
                continue;
            const int minLag = std::max ((int) std::floor (rate / 1400.0), 12);
            const int maxLag = std::min ((int) std::floor (rate / 35.0), (int) std::floor (0.55 * window));
            for (const int offset : { 0, n / 2 - window / 2, n - window })
            {
                const auto fast = seamdetail::bestAutocorrelationLag (x.data() + offset, window, minLag, maxLag);
                const auto direct = seamdetail::bestAutocorrelationLagDirect (x.data() + offset, window, minLag, maxLag);
                EXPECT_EQ (fast.lag, direct.lag) << signal.name << " " << rate << " " << offset;
                EXPECT_TRUE (sameValue (fast.score, direct.score)) << signal.name << " " << rate << " " << offset;
            }
        }
    }
}
} // namespace
