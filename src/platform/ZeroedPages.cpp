#include "platform/ZeroedPages.h"

#include "platform/MemoryPrefault.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
 #include <sys/mman.h>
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
    prefaultForWriting (block, length);
}
