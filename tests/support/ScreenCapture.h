#pragma once

#include <cstdint>
#include <vector>

// Reads a window's pixels back from the X server (what is really on screen),
// as 0xffRRGGBB values row by row. Kept apart from JUCE: Xlib's macros clash
// with its names.
bool captureX11Window (unsigned long window, int& width, int& height, std::vector<std::uint32_t>& pixels);
