/*
 * Turns what a device reports into a usable rate and block size.
 */
#include "platform/RealtimeDeviceFormat.h"

#include <cmath>

double realtimePrepareSampleRate (double deviceRate)
{
    // Infinity also gives 48000 here, not the upper limit.
    if (! std::isfinite (deviceRate) || deviceRate <= 0.0)
        return 48000.0;
    return std::min (deviceRate, 384000.0);
}

int realtimePrepareBlockSize (int currentBufferSize, const juce::Array<int>& availableBufferSizes)
{
    if (currentBufferSize >= 16)
        return currentBufferSize;
    // Starting at 16 covers an empty list.
    int largest = 16;
    for (auto size : availableBufferSizes)
        largest = std::max (largest, size);
    return largest;
}
