#include "loop/LoopEngine.h"
#include "LoopTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace loop_test;

namespace
{
struct SeamJump
{
    double seam = 0.0; // prediction error across the jump, relative to the loop's RMS
    double body = 0.0; // the largest such error inside the loop
};

// The played frame after loopEnd - 1 is loopStart. Predict it linearly from the
// two frames before the jump and compare the error with the same prediction
// error everywhere inside the loop: a seam no rougher than the waveform itself
// cannot be heard as a click.
SeamJump measureJump (const juce::AudioBuffer<float>& r, int s, int e)
{
    SeamJump j;
    for (int ch = 0; ch < r.getNumChannels(); ++ch)
    {
        const float* x = r.getReadPointer (ch);
        double sum = 0.0;
        for (int i = s; i < e; ++i)
            sum += (double) x[i] * x[i];
        const double rms = std::sqrt (sum / (e - s)) + 1e-12;
        j.seam = std::max (j.seam, std::abs (x[s] - (2.0 * x[e - 1] - x[e - 2])) / rms);
        for (int i = s + 2; i < e; ++i)
            j.body = std::max (j.body, std::abs (x[i] - (2.0 * x[i - 1] - x[i - 2])) / rms);
    }
    return j;
}

juce::String algorithmName (FindLoopOptions::Algorithm a)
{
    switch (a)
    {
        case FindLoopOptions::Algorithm::Flux: return "flux";
        case FindLoopOptions::Algorithm::XRay: return "algo1";
        case FindLoopOptions::Algorithm::Helix: return "helix";
    }
    return "helix";
}

struct NoteCase
{
    Wave wave;
    int note;
    double rate;
};

class PeriodicNoteSearch : public ::testing::TestWithParam<std::tuple<NoteCase, FindLoopOptions::Algorithm>>
{
};

TEST_P (PeriodicNoteSearch, LoopSpansWholePeriodsWithAnInaudibleSeam)
{
    const auto [note, algorithm] = GetParam();
    const double f = noteFrequency (note.note);
    const auto buffer = makeNote (note.wave, f, note.rate, 3.0, 2, std::getenv ("STEADY") ? 1e9 : 20.0);
    FindLoopOptions options;
    options.algorithm = algorithm;
    options.rootNote = note.note;
    LoopSearchResult result;
    LoopEngine::findLoop (result, buffer, options, note.rate);

    ASSERT_GE (result.loopStart, 0);
    ASSERT_LT (result.loopStart, result.loopEnd);
    ASSERT_LE (result.loopEnd, buffer.getNumSamples());

    const double period = note.rate / f;
    const double length = result.loopEnd - result.loopStart;
    const double periods = std::round (length / period);
    EXPECT_GE (periods, 1.0);
    EXPECT_LE (std::abs (length - periods * period), 1.0) << "length " << length << " period " << period;

    const auto rendered = LoopEngine::renderCrossfadedLoop (buffer, result.loopStart, result.loopEnd, result.crossfadeSamples, note.note, note.rate,
                                                            algorithmName (algorithm), "equal", 40, 3);
    const auto jump = measureJump (rendered, result.loopStart, result.loopEnd);
    EXPECT_LE (jump.seam, 2.0 * jump.body + 1e-3) << "seam " << jump.seam << " body " << jump.body << " xf " << result.crossfadeSamples;
    std::printf ("  %d %.0f %d: len %.0f periods %.0f err %.3f seam %.5f body %.5f xf %d\n", (int) note.wave, note.rate, (int) algorithm, length,
                 periods, std::abs (length - periods * period), jump.seam, jump.body, result.crossfadeSamples);
}

const NoteCase noteCases[] = {
    { Wave::sine, 69, 44100.0 }, { Wave::sine, 57, 48000.0 }, { Wave::sine, 64, 96000.0 },
    { Wave::saw, 60, 44100.0 },  { Wave::saw, 45, 48000.0 },  { Wave::saw, 72, 96000.0 },
    { Wave::pad, 62, 44100.0 },  { Wave::pad, 55, 48000.0 },  { Wave::pad, 67, 96000.0 },
};

INSTANTIATE_TEST_SUITE_P (Notes,
                          PeriodicNoteSearch,
                          ::testing::Combine (::testing::ValuesIn (noteCases),
                                              ::testing::Values (FindLoopOptions::Algorithm::Flux, FindLoopOptions::Algorithm::XRay,
                                                                 FindLoopOptions::Algorithm::Helix)));
} // namespace
