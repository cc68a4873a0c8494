#pragma once

// The sound of the test plug-ins, shared with the tests that predict it:
// one sine per held note, at equal temperament from A4 = 440 Hz.
#include <cmath>

namespace brindlex_test_plugin
{

inline constexpr unsigned gainParamId = 1;
inline constexpr unsigned detuneParamId = 2;
inline constexpr double level = 0.25;

inline double phaseIncrement (int key, double detuneCents, double sampleRate)
{
    const double hz = 440.0 * std::pow (2.0, (key - 69 + detuneCents / 100.0) / 12.0);
    return 2.0 * M_PI * hz / sampleRate;
}

inline double noteAmplitude (double velocity, double gain)
{
    return level * velocity * gain;
}

// The drum's decay per frame.
inline constexpr double drumDecay = 0.9995;

} // namespace brindlex_test_plugin
