#pragma once

#include "platform/ZeroedPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace testing_support
{
inline size_t pageSize()
{
    return (size_t)::sysconf (_SC_PAGESIZE);
}

// How many of the block's pages are backed by memory now.
inline size_t residentPages (const ZeroedPages& block)
{
    std::vector<unsigned char> resident ((block.size() + pageSize() - 1) / pageSize());
    EXPECT_EQ (::mincore (block.data(), block.size(), resident.data()), 0);
    return (size_t)std::count_if (resident.begin(), resident.end(), [] (unsigned char r) { return (r & 1) != 0; });
}
} // namespace testing_support
