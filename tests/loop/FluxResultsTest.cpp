/*
 * Renders each note of a fixed table, runs the Flux search on it and compares the loop with stored
 * frames and score, so a change to makeNote's waveforms or envelope can break these expectations
 * just as a change to the search can.
 */
#include "loop/LoopEngine.h"
#include "LoopTestSignals.h"

#include <gtest/gtest.h>

using namespace loop_test;

namespace
{
struct FluxCase
{
    Wave wave;
    int note;
    // Frame positions in a note of 96000 frames (2.0 s x 48000); every end in the table lies
    // before frame 88800, where makeNote's 0.15 s release begins.
    int loopStart, loopEnd;
    float score;
};

// Loops the straightforward Flux search found on these notes (2 s stereo at
// 48 kHz, 3 s decay, root note set). Its faster forms must find the same.
const FluxCase fluxCases[] = {
    { Wave::sine, 28, 71035, 81520, 0.353946805f },  { Wave::sine, 57, 74832, 87923, 0.261935204f },
    { Wave::sine, 100, 71799, 82411, 0.168147221f }, { Wave::saw, 28, 48921, 72220, 0.357428014f },
    { Wave::saw, 57, 78865, 88465, 0.288443178f }, { Wave::saw, 100, 59712, 70597, 0.219792038f },
    { Wave::pad, 28, 11032, 41311, 0.350414872f },  { Wave::pad, 57, 76872, 87126, 0.28489846f },
    { Wave::pad, 100, 76074, 85703, 0.215281174f },
};
} // namespace

TEST (FluxResults, FastSearchFindsTheStraightforwardLoops)
{
    for (const auto& c : fluxCases)
    {
        SCOPED_TRACE (testing::Message() << "wave " << (int) c.wave << ", note " << c.note);
        const auto note = makeNote (c.wave, noteFrequency (c.note), 48000.0, 2.0, 2, 3.0);
        FindLoopOptions options;
        options.algorithm = FindLoopOptions::Algorithm::Flux;
        options.rootNote = c.note;
        LoopSearchResult result;
        LoopEngine::findLoop (result, note, options, 48000.0);
        EXPECT_EQ (result.loopStart, c.loopStart);
        EXPECT_EQ (result.loopEnd, c.loopEnd);
        // The positions above must match to the frame; the score may differ by up to 4 ULPs.
        EXPECT_FLOAT_EQ (result.score, c.score);
    }
}
