#pragma once

// LoopEngine::smoothRenderedSeam in two steps: what each channel's
// continuation is scaled by, then the continuation itself.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace seamsmoothing
{
// The loop's level against the recorded tail's, and the level no frame of
// the continuation may pass before its decay.
struct ChannelScale
{
    double gain = 0.0;
    double ceiling = 0.0;
};

struct Plan
{
    int loopStart = 0;
    int loopEnd = 0;
    double decayFrames = 0.0;
    std::vector<ChannelScale> channels; // empty: the buffer stays as it is
};

Plan planContinuation (const juce::AudioBuffer<float>& rendered,
                       const juce::AudioBuffer<float>& source,
                       int loopStart,
                       int loopEnd,
                       int rootNote,
                       double sampleRate);

// Rewrites every frame from the loop end on. The fades and the decay depend
// only on the frame, so they are worked out once for all channels.
void continueLoop (const Plan& plan, juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& source);
// The same frames, each channel and frame worked out on its own.
void continueLoopDirect (const Plan& plan, juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& source);
} // namespace seamsmoothing
