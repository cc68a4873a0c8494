/*
 * Shrinks the given range to whole pages and has Linux populate them through madvise; on other
 * systems it just answers false.
 */
#include "platform/MemoryPrefault.h"

#include <cstdint>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

bool prefaultForWriting (void* data, std::size_t bytes) noexcept
{
#if defined(__linux__)
#if defined(MADV_POPULATE_WRITE)
    constexpr int populateWrite = MADV_POPULATE_WRITE;
#else
    constexpr int populateWrite = 23; // Linux 5.14; older kernels refuse it
#endif
    static const long pageSize = ::sysconf (_SC_PAGESIZE);
    if (data == nullptr || pageSize <= 0)
        return false;
    const auto page = (std::uintptr_t)pageSize;
    // The start rounds up and the end down: with 4096-byte pages, 10000 bytes at 5000 give 8192 to
    // 12288, one page.
    const auto start = ((std::uintptr_t)data + page - 1) & ~(page - 1);
    const auto end = ((std::uintptr_t)data + bytes) & ~(page - 1);
    return end <= start || ::madvise ((void*)start, end - start, populateWrite) == 0;
#else
    (void)data;
    (void)bytes;
    return false;
#endif
}
