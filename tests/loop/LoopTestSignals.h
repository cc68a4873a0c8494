#pragma once

// Synthetic notes for the loop engine's tests and benchmark.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

namespace loop_test
{
inline double noteFrequency (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

enum class Wave
{
    sine,
    saw,
    pad // two slightly detuned partials per channel: slow beating, stereo
};

// A note with a 20 ms attack, an exponential decay (time constant decaySeconds) and a 150 ms release at
// the end; stereo when asked (the pad is always stereo).
inline juce::AudioBuffer<float> makeNote (Wave wave, double frequency, double rate, double seconds, int channels = 1, double decaySeconds = 20.0)
{
    const int n = (int) std::lround (seconds * rate);
    if (wave == Wave::pad)
        channels = 2;
    juce::AudioBuffer<float> buffer (channels, n);
    const double attack = 0.02 * rate, release = 0.15 * rate;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double env = std::exp (-t / decaySeconds);
        if (i < attack)
            env *= i / attack;
        if (i > n - release)
            env *= std::max (0.0, (n - i) / release);
        for (int ch = 0; ch < channels; ++ch)
        {
            const double phase = 2.0 * M_PI * frequency * t;
            double v = 0.0;
            switch (wave)
            {
                case Wave::sine:
                    v = std::sin (phase + 0.3 * ch);
                    break;
                case Wave::saw:
                    // band-limited saw: the first 12 partials
                    for (int k = 1; k <= 12; ++k)
                        v += std::sin (k * phase + 0.3 * ch) / k;
                    v *= 0.55;
                    break;
                case Wave::pad:
                    // 0.1 Hz beating between the partials; channels differ in phase
                    v = 0.5 * std::sin (phase + 0.7 * ch) + 0.3 * std::sin (2.0 * phase + 0.4 * ch)
                        + 0.2 * std::sin (2.0 * M_PI * (frequency + 0.1) * t + 1.1 * ch);
                    break;
            }
            buffer.setSample (ch, i, (float) (0.7 * env * v));
        }
    }
    return buffer;
}

inline juce::AudioBuffer<float> makeNoise (double rate, double seconds, int channels, unsigned seed)
{
    const int n = (int) std::lround (seconds * rate);
    juce::AudioBuffer<float> buffer (channels, n);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, dist (rng));
    return buffer;
}

inline juce::AudioBuffer<float> makeSilence (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    buffer.clear();
    return buffer;
}
} // namespace loop_test
