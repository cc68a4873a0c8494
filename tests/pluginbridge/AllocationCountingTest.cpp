// The counter the real-time tests read: every way a thread can take memory
// counts on that thread while it is watched, and nothing else does.
#include "support/CountingAllocator.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <new>
#include <vector>

namespace
{
// Where an allocation goes, so the compiler cannot drop it.
void* volatile keptAllocation = nullptr;

template <typename T>
T* kept (T* allocated)
{
    keptAllocation = allocated;
    return allocated;
}

struct alignas (64) CacheLine
{
    float values[16];
};
} // namespace

TEST (AllocationCounting, EveryKindOfAllocationCountsOnTheWatchedThreadOnly)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    const std::vector<std::pair<const char*, std::function<void()>>> cases {
        { "operator new", [] { delete kept (new int (1)); } },
        { "operator new[]", [] { delete[] kept (new int[64]); } },
        { "aligned operator new", [] { delete kept (new CacheLine()); } },
        { "a vector grown", []
          {
              std::vector<double> grown;
              for (int i = 0; i < 100; ++i)
                  grown.push_back (i);
              kept (grown.data());
          } },
        { "malloc", [] { std::free (kept (std::malloc (100))); } },
        { "calloc", [] { std::free (kept (std::calloc (10, 10))); } },
        { "realloc", []
          {
              watchThisThread (false);
              void* p = std::malloc (16);
              watchThisThread (true);
              std::free (kept (std::realloc (p, 1 << 20)));
          } },
        { "aligned_alloc", [] { std::free (kept (std::aligned_alloc (64, 256))); } },
        { "memalign", [] { std::free (kept (memalign (64, 256))); } },
        { "posix_memalign", []
          {
              void* p = nullptr;
              ASSERT_EQ (posix_memalign (&p, 64, 256), 0);
              std::free (kept (p));
          } },
    };
    for (const auto& [name, allocate] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_GE (allocationsOnAWatchedThread (allocate), 1);
    }

    // A thread counts only its own allocations, and only while watched.
    const auto before = thisThreadsWatchedAllocationCount();
    EXPECT_EQ (allocationsOnAWatchedThread ([] {}), 0);
    std::free (kept (std::malloc (100)));
    EXPECT_EQ (thisThreadsWatchedAllocationCount(), before) << "this thread is not watched";
}
