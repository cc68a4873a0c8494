#pragma once

#include "playback/PlaybackEngine.h"

#include <cmath>
#include <functional>

namespace playback_test
{
constexpr double deviceRate = 48000.0;

// A sample whose channel c, frame i holds f (c, i).
inline SampleModel makeSample (int length, double rate, int channels, const std::function<float (int, int)>& f)
{
    SampleModel s;
    s.fileName = "test.wav";
    s.format = "wav";
    s.sampleRate = rate;
    s.numberOfChannels = channels;
    s.length = length;
    s.audio.setSize (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            s.audio.setSample (c, i, f (c, i));
    return s;
}

// Frame i holds the value i: a read shows the position it was taken at.
inline SampleModel makeRampSample (int length, double rate = deviceRate)
{
    return makeSample (length, rate, 1, [] (int, int i) { return (float) i; });
}

// A sine of `period` frames (a whole number, so any loop of whole periods is seamless).
inline SampleModel makeSineSample (int length, int period, double rate = deviceRate)
{
    return makeSample (length, rate, 1, [period] (int, int i)
                       { return 0.8f * std::sin (juce::MathConstants<float>::twoPi * (float) (i % period) / (float) period + 0.01f); });
}

inline SampleModel makeConstantSample (int length, float value, double rate = deviceRate)
{
    return makeSample (length, rate, 1, [value] (int, int) { return value; });
}

inline juce::AudioBuffer<float> render (PlaybackEngine::BufferPlaybackSource& source, int frames, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    buffer.clear();
    // Something other than silence, so a missing write shows.
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 123.0f, frames);
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, frames));
    return buffer;
}

// An engine with no device whose source is prepared as a 48 kHz device would.
struct EngineFixture
{
    EngineFixture() { engine.source.prepareToPlay (512, deviceRate); }

    PlaybackEngine engine;
    PlaybackEngine::BufferPlaybackSource& source = engine.source;
};
} // namespace playback_test
