#include "loop/LoopEngine.h"
#include "LoopTestSignals.h"
#include "support/SeamMeasure.h"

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

struct SearchCase
{
    NoteCase note;
    FindLoopOptions::Algorithm algorithm;
    bool steady; // no decay
};

std::ostream& operator<< (std::ostream& os, const SearchCase& c)
{
    return os << "wave " << (int) c.note.wave << " note " << c.note.note << " at " << c.note.rate << " Hz, algorithm " << (int) c.algorithm
              << (c.steady ? ", steady" : ", decaying");
}

class PeriodicNoteSearch : public ::testing::TestWithParam<SearchCase>
{
};

// Flux locks its length to whole periods and Helix searches its end by the blend
// it will make; X-ray settles its end by level-relative seam jumps, so it lands
// on whole periods where the level holds (steady sine and saw) and elsewhere
// relies on its crossfade. Every seam is checked after rendering.
TEST_P (PeriodicNoteSearch, LoopSpansWholePeriodsWithAnInaudibleSeam)
{
    const auto c = GetParam();
    const double f = noteFrequency (c.note.note);
    const auto buffer = makeNote (c.note.wave, f, c.note.rate, 3.0, 2, c.steady ? 1e9 : 20.0);
    FindLoopOptions options;
    options.algorithm = c.algorithm;
    options.rootNote = c.note.note;
    LoopSearchResult result;
    LoopEngine::findLoop (result, buffer, options, c.note.rate);

    ASSERT_GE (result.loopStart, 0);
    ASSERT_LT (result.loopStart, result.loopEnd);
    ASSERT_LE (result.loopEnd, buffer.getNumSamples());

    const double period = c.note.rate / f;
    const double length = result.loopEnd - result.loopStart;
    const double periods = std::round (length / period);
    const bool periodic = c.algorithm != FindLoopOptions::Algorithm::XRay || (c.steady && c.note.wave != Wave::pad);
    if (periodic)
    {
        // The pad's third partial beats against its first: the period Flux
        // measures over a loop's length lies a little off the fundamental's.
        const double tolerance = c.algorithm == FindLoopOptions::Algorithm::Flux && c.note.wave == Wave::pad ? 2.0 : 1.0;
        EXPECT_GE (periods, 1.0);
        EXPECT_LE (std::abs (length - periods * period), tolerance) << "length " << length << " period " << period;
    }

    const auto rendered = LoopEngine::renderCrossfadedLoop (buffer, result.loopStart, result.loopEnd, result.crossfadeSamples, c.note.note,
                                                            c.note.rate, algorithmName (c.algorithm), "equal", 40, 3);
    const auto jump = measureJump (rendered, result.loopStart, result.loopEnd);
    // Inaudible: no rougher than the waveform itself, or below -40 dB of the loop's RMS.
    double limit = std::max (2.0 * jump.body, 0.01);
    // Flux bakes no crossfade; on a beating pad its seam keeps the beat's phase
    // step over one loop (about -25 dB here): bounded, not hidden.
    if (c.algorithm == FindLoopOptions::Algorithm::Flux && c.note.wave == Wave::pad)
        limit = 0.1;
    EXPECT_LE (jump.seam, limit) << "body " << jump.body << ", crossfade " << result.crossfadeSamples;
    if (limit < 0.1)
    {
        EXPECT_LE (seam_test::loopSeamRatio (rendered, result.loopStart, result.loopEnd), seam_test::foundLoopBound);
    }
}

const NoteCase noteCases[] = {
    { Wave::sine, 69, 44100.0 }, { Wave::sine, 57, 48000.0 }, { Wave::sine, 64, 96000.0 }, { Wave::saw, 60, 44100.0 }, { Wave::saw, 45, 48000.0 },
    { Wave::saw, 72, 96000.0 },  { Wave::pad, 62, 44100.0 },  { Wave::pad, 55, 48000.0 },  { Wave::pad, 67, 96000.0 },
};

std::vector<SearchCase> searchCases()
{
    std::vector<SearchCase> cases;
    for (const auto& note : noteCases)
    {
        for (auto a : { FindLoopOptions::Algorithm::Flux, FindLoopOptions::Algorithm::XRay, FindLoopOptions::Algorithm::Helix })
            cases.push_back ({ note, a, false });
        if (note.wave != Wave::pad)
            cases.push_back ({ note, FindLoopOptions::Algorithm::XRay, true });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Notes, PeriodicNoteSearch, ::testing::ValuesIn (searchCases()));
} // namespace
