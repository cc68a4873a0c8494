#include "loop/LoopMath.h"

#include <immintrin.h>
#include <utility>

namespace loopmath::detail
{
namespace
{
// Lane sums kept as pairs (lanes 0-1 and 2-3) in SSE2 registers.
struct PairedLanes
{
    __m128d ab01 = _mm_setzero_pd(), ab23 = _mm_setzero_pd();
    __m128d aa01 = _mm_setzero_pd(), aa23 = _mm_setzero_pd();
    __m128d bb01 = _mm_setzero_pd(), bb23 = _mm_setzero_pd();

    void add (__m128 fa, __m128 fb) noexcept
    {
        const __m128d a01 = _mm_cvtps_pd (fa), a23 = _mm_cvtps_pd (_mm_movehl_ps (fa, fa));
        const __m128d b01 = _mm_cvtps_pd (fb), b23 = _mm_cvtps_pd (_mm_movehl_ps (fb, fb));
        ab01 = _mm_add_pd (ab01, _mm_mul_pd (a01, b01));
        ab23 = _mm_add_pd (ab23, _mm_mul_pd (a23, b23));
        aa01 = _mm_add_pd (aa01, _mm_mul_pd (a01, a01));
        aa23 = _mm_add_pd (aa23, _mm_mul_pd (a23, a23));
        bb01 = _mm_add_pd (bb01, _mm_mul_pd (b01, b01));
        bb23 = _mm_add_pd (bb23, _mm_mul_pd (b23, b23));
    }

    void store (LaneSums& ab, LaneSums& aa, LaneSums& bb) const noexcept
    {
        _mm_storeu_pd (ab, ab01);
        _mm_storeu_pd (ab + 2, ab23);
        _mm_storeu_pd (aa, aa01);
        _mm_storeu_pd (aa + 2, aa23);
        _mm_storeu_pd (bb, bb01);
        _mm_storeu_pd (bb + 2, bb23);
    }
};

// Frames 0, step, 2 step, 3 step of a group, reading no frame past the last.
__attribute__ ((always_inline)) inline __m128 gatherFour (const float* p, int step) noexcept
{
    if (step == 1)
        return _mm_loadu_ps (p);
    if (step == 2) // frames 0-3 and 3-6, without touching frame 7
        return _mm_shuffle_ps (_mm_loadu_ps (p), _mm_loadu_ps (p + 3), _MM_SHUFFLE (3, 1, 2, 0));
    const __m128 f01 = _mm_unpacklo_ps (_mm_load_ss (p), _mm_load_ss (p + step));
    const __m128 f23 = _mm_unpacklo_ps (_mm_load_ss (p + 2 * step), _mm_load_ss (p + 3 * step));
    return _mm_movelh_ps (f01, f23);
}

// The last, partial group, lane by lane; lanes past the end add 0 x 0, which
// leaves their sums exactly as they are.
__attribute__ ((always_inline)) inline void partialGroup (const float* pa, const float* pb, int left, int step, __m128& fa, __m128& fb) noexcept
{
    alignas (16) float a[4] = {}, b[4] = {};
    for (int lane = 0; lane < left; ++lane)
    {
        a[lane] = pa[lane * step];
        b[lane] = pb[lane * step];
    }
    fa = _mm_load_ps (a);
    fb = _mm_load_ps (b);
}

// Runs the whole groups of four terms with the step known to the compiler
// where it is 1 or 2, then the partial group.
template <typename Lanes>
__attribute__ ((always_inline)) inline void sumGroups (const float* pa, const float* pb, int terms, int step, Lanes& lanes) noexcept
{
    int i = 0;
    if (step == 1)
        for (; i + 4 <= terms; i += 4)
            lanes.add (_mm_loadu_ps (pa + i), _mm_loadu_ps (pb + i));
    else if (step == 2)
        for (; i + 4 <= terms; i += 4)
            lanes.add (gatherFour (pa + 2 * i, 2), gatherFour (pb + 2 * i, 2));
    else
        for (; i + 4 <= terms; i += 4)
            lanes.add (gatherFour (pa + i * step, step), gatherFour (pb + i * step, step));
    if (i < terms)
    {
        __m128 fa, fb;
        partialGroup (pa + i * step, pb + i * step, terms - i, step, fa, fb);
        lanes.add (fa, fb);
    }
}

} // namespace

void sumProductLanesSse2 (const float* pa, const float* pb, int terms, int step, LaneSums& ab, LaneSums& aa, LaneSums& bb) noexcept
{
    PairedLanes lanes;
    sumGroups (pa, pb, terms, step, lanes);
    lanes.store (ab, aa, bb);
}

// Everything up to the matching pop is built for AVX2 (clang ignores GCC's
// target pragma, so it gets the same attribute on every function instead).
#if defined(__clang__)
#pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace
{
// All four lanes of a sum in one register: a third of the instructions. Built
// for AVX2 as a whole, so that its members go inline into one another.
struct WideLanes
{
    __m256d ab, aa, bb;

    __attribute__ ((always_inline)) WideLanes() noexcept : ab (_mm256_setzero_pd()), aa (_mm256_setzero_pd()), bb (_mm256_setzero_pd()) {}

    __attribute__ ((always_inline)) void add (__m128 fa, __m128 fb) noexcept
    {
        const __m256d a = _mm256_cvtps_pd (fa), b = _mm256_cvtps_pd (fb);
        ab = _mm256_add_pd (ab, _mm256_mul_pd (a, b));
        aa = _mm256_add_pd (aa, _mm256_mul_pd (a, a));
        bb = _mm256_add_pd (bb, _mm256_mul_pd (b, b));
    }

    __attribute__ ((always_inline)) void addGroup (const float* pa, const float* pb, int step) noexcept { add (gatherFour (pa, step), gatherFour (pb, step)); }

    // Terms from `from` (a multiple of four) to the end, the partial group last.
    __attribute__ ((always_inline)) void finish (const float* pa, const float* pb, int from, int terms, int step) noexcept
    {
        int i = from;
        if (step == 1)
            for (; i + 4 <= terms; i += 4)
                add (_mm_loadu_ps (pa + i), _mm_loadu_ps (pb + i));
        else if (step == 2)
            for (; i + 4 <= terms; i += 4)
                add (gatherFour (pa + 2 * i, 2), gatherFour (pb + 2 * i, 2));
        else
            for (; i + 4 <= terms; i += 4)
                addGroup (pa + i * step, pb + i * step, step);
        if (i < terms)
        {
            __m128 fa, fb;
            partialGroup (pa + i * step, pb + i * step, terms - i, step, fa, fb);
            add (fa, fb);
        }
    }

    __attribute__ ((always_inline)) void store (LaneSums& sab, LaneSums& saa, LaneSums& sbb) const noexcept
    {
        _mm256_storeu_pd (sab, ab);
        _mm256_storeu_pd (saa, aa);
        _mm256_storeu_pd (sbb, bb);
    }
};

// The jobs side by side over the groups all of them have, so that their
// chains of additions overlap; then each job's remaining terms on its own.
// Every lane still takes its terms in order. A step of 1 or 2 is known to the
// compiler (Steps), 0 stands for any other.
template <int... Steps, size_t... J>
__attribute__ ((always_inline)) inline void lockstep (LaneJob* jobs, std::index_sequence<J...>) noexcept
{
    WideLanes lanes[sizeof...(J)];
    const float* a[] = { jobs[J].a... };
    const float* b[] = { jobs[J].b... };
    const int step[] = { (Steps == 0 ? jobs[J].step : Steps)... };
    // No library template is called in here: an instance built for AVX2 could
    // be the one the linker keeps for plain code elsewhere.
    int common = jobs[0].terms / 4;
    ((common = jobs[J].terms / 4 < common ? jobs[J].terms / 4 : common), ...);
    for (int g = 0; g < common; ++g)
        (lanes[J].addGroup (a[J] + 4 * g * step[J], b[J] + 4 * g * step[J], step[J]), ...);
    ((lanes[J].finish (a[J], b[J], 4 * common, jobs[J].terms, step[J]), lanes[J].store (jobs[J].ab, jobs[J].aa, jobs[J].bb)), ...);
}

// Picks the lockstep form for the jobs' steps, one job at a time.
template <int Count, int... Known>
__attribute__ ((always_inline)) inline void wideJobs (LaneJob* jobs) noexcept
{
    if constexpr (sizeof...(Known) == Count)
        lockstep<Known...> (jobs, std::make_index_sequence<Count>());
    else
    {
        const int step = jobs[sizeof...(Known)].step;
        if (step == 1)
            wideJobs<Count, Known..., 1> (jobs);
        else if (step == 2)
            wideJobs<Count, Known..., 2> (jobs);
        else
            wideJobs<Count, Known..., 0> (jobs);
    }
}
} // namespace

void sumProductLanesAvx2 (const float* pa, const float* pb, int terms, int step, LaneSums& ab, LaneSums& aa, LaneSums& bb) noexcept
{
    WideLanes lanes;
    lanes.finish (pa, pb, 0, terms, step);
    lanes.store (ab, aa, bb);
}

void sumProductLaneJobsAvx2 (LaneJob* jobs, int count) noexcept
{
    if (count == 3)
        wideJobs<3> (jobs);
    else if (count == 2)
        wideJobs<2> (jobs);
    else
        for (int j = 0; j < count; ++j)
            sumProductLanesAvx2 (jobs[j].a, jobs[j].b, jobs[j].terms, jobs[j].step, jobs[j].ab, jobs[j].aa, jobs[j].bb);
}
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

void sumProductLaneJobsSse2 (LaneJob* jobs, int count) noexcept
{
    for (int j = 0; j < count; ++j)
        sumProductLanesSse2 (jobs[j].a, jobs[j].b, jobs[j].terms, jobs[j].step, jobs[j].ab, jobs[j].aa, jobs[j].bb);
}

bool haveAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

void sumProductLanes (const float* pa, const float* pb, int terms, int step, LaneSums& ab, LaneSums& aa, LaneSums& bb) noexcept
{
    static const auto chosen = haveAvx2() ? sumProductLanesAvx2 : sumProductLanesSse2;
    chosen (pa, pb, terms, step, ab, aa, bb);
}

void sumProductLaneJobs (LaneJob* jobs, int count) noexcept
{
    static const auto chosen = haveAvx2() ? sumProductLaneJobsAvx2 : sumProductLaneJobsSse2;
    chosen (jobs, count);
}
} // namespace loopmath::detail
