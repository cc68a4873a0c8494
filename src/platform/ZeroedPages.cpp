#include "platform/ZeroedPages.h"

#include "platform/MemoryPrefault.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

ZeroedPages::ZeroedPages (std::size_t bytes) : length (bytes)
{
    if (bytes == 0)
        return;
#if defined(__linux__)
    // Anonymous pages read as zero and cost nothing until written, however
    // often a block of this size was freed before (reused heap memory would
    // have to be cleared by hand).
    if (void* pages = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        pages != MAP_FAILED)
    {
        block = pages;
        mapped = true;
        return;
    }
#endif
    block = std::calloc (1, bytes);
    if (block == nullptr)
        throw std::bad_alloc();
}

ZeroedPages::~ZeroedPages()
{
#if defined(__linux__)
    if (mapped)
    {
        ::munmap (block, length);
        return;
    }
#endif
    std::free (block);
}

void ZeroedPages::backForWriting() noexcept
{
    if (block == nullptr || prefaultForWriting (block, length))
        return;
#if defined(__linux__)
    // Without the system's help: one write per page, as an atomic add of
    // nothing, so a writer already at work loses no sample.
    const auto page = (size_t)::sysconf (_SC_PAGESIZE);
    auto* bytes = static_cast<char*> (block);
    for (size_t offset = 0; page > 0 && offset + sizeof (int) <= length; offset += page)
        __atomic_fetch_add (reinterpret_cast<int*> (bytes + offset), 0, __ATOMIC_RELAXED);
#endif
}
