#pragma once

// The sound of the test plug-ins, shared with the tests that predict it:
// one sine per held note, at equal temperament from A4 = 440 Hz.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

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

// BRINDLEX_TEST_PLUGIN_KEEP_VOICES: held notes survive a deactivation, as in
// many instruments whose voices end only by a note-off, an all-notes-off or
// all-sound-off controller or a reset.
inline bool keepsVoicesWhenDeactivated()
{
    return std::getenv ("BRINDLEX_TEST_PLUGIN_KEEP_VOICES") != nullptr;
}

// BRINDLEX_TEST_PLUGIN_PACED: every block takes as long as it sounds, as a
// heavy instrument does, so a test can stop a capture part way into a note.
// Read at each block: a test may turn it off between runs.
inline void paceLikeRealTime (unsigned frames, double sampleRate)
{
    if (sampleRate > 0.0 && std::getenv ("BRINDLEX_TEST_PLUGIN_PACED") != nullptr)
        std::this_thread::sleep_for (std::chrono::microseconds ((long long)(frames * 1.0e6 / sampleRate)));
}

} // namespace brindlex_test_plugin
