#pragma once

#include <cstddef>

// The table the build generates from the resources folder
// (cmake/BundledFiles.cmake); read through BundledAssets.h.
namespace bundled_assets
{
struct Entry
{
    const char* path; // relative to the resources folder, '/'-separated
    const unsigned char* data;
    std::size_t size;
};

extern const Entry entries[];
extern const int entryCount;
} // namespace bundled_assets
