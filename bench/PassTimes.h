#pragma once

// Wall times of single passes and their median, for rows that compare two
// kinds of pass measured side by side.

#include <algorithm>
#include <chrono>
#include <vector>

inline double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Seconds the pass took.
template <typename Pass>
double timed (Pass&& pass)
{
    const auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
