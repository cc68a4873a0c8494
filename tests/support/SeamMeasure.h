#pragma once

// How loud a loop's seam is next to the loop itself, for the loop and the
// playback tests: the step a loop makes where it jumps from its last frame back
// to its first, divided by the largest step between neighbouring frames inside
// the loop. A played seam that keeps every frame lands at 1 or below; a frame
// lost or repeated, a loop length off the waveform's period or a foreign jump
// lands far above (a sine missing one frame per pass already gives 2).

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace seam_test
{
// A found loop lies within a fraction of a frame of whole periods, so its seam
// may step somewhat more than the loop does, but not more than this: the bound
// the periodic-note search tests hold every seam to.
inline constexpr double foundLoopBound = 2.0;

// The largest |x[i] - x[i - 1]| for i in [from + 1, to).
inline double largestStep (const float* x, int from, int to)
{
    double largest = 0.0;
    for (int i = from + 1; i < to; ++i)
        largest = std::max (largest, (double) std::abs (x[i] - x[i - 1]));
    return largest;
}

inline double seamRatio (double jumpStep, double largestInLoop)
{
    return jumpStep / std::max (largestInLoop, 1e-12);
}

// The loop [start, end) of a buffer as a player repeats it: the jump is from
// x[end - 1] to x[start]. The largest ratio over the channels.
inline double loopSeamRatio (const juce::AudioBuffer<float>& b, int start, int end)
{
    double ratio = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        const float* x = b.getReadPointer (ch);
        ratio = std::max (ratio, seamRatio (std::abs (x[start] - x[end - 1]), largestStep (x, start, end)));
    }
    return ratio;
}

// Played frames: the largest step within a few frames of where the player
// jumps (a jump that comes a frame early or late is caught too) against the
// largest step of the played loop over [from, to), a stretch without a jump.
inline double playedSeamRatio (const float* out, int jump, int from, int to)
{
    constexpr int near = 4;
    return seamRatio (largestStep (out, jump - near - 1, jump + near), largestStep (out, from, to));
}
} // namespace seam_test
