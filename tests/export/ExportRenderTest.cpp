#include "export/ExportRender.h"

#include "ExportTestSamples.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using export_test::makeNote;

ExportRenderSettings settingsFor (const juce::String& target, int audioFormatId, int tailMode = 2)
{
    ExportRenderSettings s;
    s.targetId = target;
    s.format = exportAudioFormatForId (audioFormatId);
    s.tailModeId = tailMode;
    s.peakCeilingDb = -1.0f;
    return s;
}

// A constant level, so the peak stage applies one known gain.
SampleModel flatSample (int frames, int channels, double rate, int loopStart, int loopEnd)
{
    SampleModel s;
    s.rootNote = 60;
    s.sampleRate = rate;
    s.audio.setSize (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            s.audio.setSample (c, i, (i % 2 == 0 ? 0.5f : -0.5f));
    s.hasExistingLoop = loopEnd > loopStart;
    s.loopStart = loopStart;
    s.loopEnd = loopEnd;
    return s;
}

const float ceilingGain = std::pow (10.0f, 0.05f * -1.0f);
} // namespace

TEST (ExportRender, ResamplingScalesLoopPointsDownAndKeepsTheLoopOpen)
{
    const auto sample = flatSample (48000, 1, 48000.0, 1000, 20000);
    RenderedSample out;
    ASSERT_EQ (renderExportSample (sample, settingsFor ("wav", 1), out), ExportRenderStatus::rendered);

    EXPECT_EQ (out.buffer.getNumSamples(), 44100);
    EXPECT_EQ (out.rate, 44100.0);
    EXPECT_EQ (out.bitDepth, 16);
    EXPECT_TRUE (out.loopEnabled);
    EXPECT_EQ (out.loopStart, 918);         // floor (1000 x 0.91875)
    EXPECT_EQ (out.loopEndExclusive, 18375); // floor (20000 x 0.91875)

    // A one-frame loop stays one frame long.
    const auto tiny = flatSample (4800, 1, 48000.0, 100, 101);
    // hasExistingLoop alone is not enough: the loop must be longer than one frame.
    ASSERT_EQ (renderExportSample (tiny, settingsFor ("wav", 1), out), ExportRenderStatus::rendered);
    EXPECT_FALSE (out.loopEnabled);
    EXPECT_EQ (out.loopStart, 0);
    EXPECT_EQ (out.loopEndExclusive, 0);
}

// The tail is cut 32 frames after the loop and faded to zero there; the fade
// never reaches into the loop, also at 48 kHz where it would be 120 frames.
TEST (ExportRender, TailCutFadesOnlyAfterTheLoop)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto sample = flatSample (9600, 2, rate, 1000, 9600); // loop ends at the last frame
        auto settings = settingsFor ("wav", 4, 1);                   // "Original": no resampling
        RenderedSample out;
        ASSERT_EQ (renderExportSample (sample, settings, out), ExportRenderStatus::rendered);

        ASSERT_EQ (out.buffer.getNumSamples(), 9600 + 32) << rate;
        EXPECT_EQ (out.loopStart, 1000);
        EXPECT_EQ (out.loopEndExclusive, 9600);
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 9600; ++i)
                ASSERT_FLOAT_EQ (std::abs (out.buffer.getSample (c, i)), ceilingGain) << rate << " frame " << i;
            EXPECT_NEAR (out.buffer.getSample (c, 9600 + 31), 0.0f, 1.0e-6f) << rate;
        }
    }
}

// The loop points of an SFZ-transposed sample are scaled by the length the
// buffer had just before the shift (after the tail cut), not the source length.
TEST (ExportRender, TranspositionScalesTheLoopOfTheCutBuffer)
{
    auto sample = flatSample (44100, 1, 44100.0, 1000, 3000);
    sample.importSfzTransposeSemitones = 12;

    RenderedSample out;
    ASSERT_EQ (renderExportSample (sample, settingsFor ("wav", 1, 1), out), ExportRenderStatus::rendered);
    EXPECT_EQ (out.loopStart, 500);
    EXPECT_EQ (out.loopEndExclusive, 1500);
    EXPECT_EQ (out.buffer.getNumSamples(), 1532); // the shifted 1516 frames, then room after the loop

    // SFZ presets carry the transposition themselves: the audio is unchanged.
    ASSERT_EQ (renderExportSample (sample, settingsFor ("other", 1, 1), out), ExportRenderStatus::rendered);
    EXPECT_EQ (out.loopStart, 1000);
    EXPECT_EQ (out.loopEndExclusive, 3000);
    EXPECT_EQ (out.buffer.getNumSamples(), 3032);
}

TEST (ExportRender, ChannelLayoutByTargetAndMonoToggle)
{
    struct Case { const char* target; int channels; bool mono; int expected; };
    const Case cases[] = {
        { "other", 1, false, 2 }, { "wav", 1, false, 1 }, { "decent", 1, false, 1 },
        { "other", 2, true, 1 },  { "wav", 2, false, 2 },
    };
    for (const auto& c : cases)
    {
        auto settings = settingsFor (c.target, 1);
        settings.mono = c.mono;
        RenderedSample out;
        ASSERT_EQ (renderExportSample (makeNote ("x", 60, 44100.0, 4410, c.channels, false), settings, out),
                   ExportRenderStatus::rendered);
        EXPECT_EQ (out.buffer.getNumChannels(), c.expected) << c.target << " " << c.channels << " mono " << c.mono;
    }
}

// One gain for both channels: a quiet side stays quiet (the stereo image is
// kept), and the louder side reaches the ceiling.
TEST (ExportRender, PeakKeepsTheStereoImage)
{
    auto sample = makeNote ("x", 60, 44100.0, 4410, 2, false);
    sample.audio.applyGain (1, 0, 4410, 0.001f / 0.8f); // right side 0.0005 peak vs 0.5

    RenderedSample out;
    ASSERT_EQ (renderExportSample (sample, settingsFor ("wav", 1), out), ExportRenderStatus::rendered);
    const float left = out.buffer.getMagnitude (0, 0, out.buffer.getNumSamples());
    const float right = out.buffer.getMagnitude (1, 0, out.buffer.getNumSamples());
    EXPECT_NEAR (left, ceilingGain, 1.0e-5f);
    EXPECT_NEAR (right / left, 0.001f, 1.0e-5f);

    // A multi-layer batch is only limited to -0.1 dBFS.
    auto settings = settingsFor ("wav", 1);
    settings.multiLayerBatch = true;
    ASSERT_EQ (renderExportSample (sample, settings, out), ExportRenderStatus::rendered);
    EXPECT_NEAR (out.buffer.getMagnitude (0, 0, 4410), 0.5f, 1.0e-3f);

    sample.audio.applyGain (3.0f); // 1.5 peak
    ASSERT_EQ (renderExportSample (sample, settings, out), ExportRenderStatus::rendered);
    EXPECT_NEAR (out.buffer.getMagnitude (0, 0, 4410), 0.98855311f, 1.0e-5f);
}

TEST (ExportRender, LoopOnlyKeepsTheLoopAndRoomAfterIt)
{
    auto settings = settingsFor ("wav", 4);
    settings.loopOnly = true;
    RenderedSample out;

    ASSERT_EQ (renderExportSample (flatSample (8000, 1, 44100.0, 1000, 5000), settings, out), ExportRenderStatus::rendered);
    EXPECT_EQ (out.buffer.getNumSamples(), 4032);
    EXPECT_EQ (out.loopStart, 0);
    EXPECT_EQ (out.loopEndExclusive, 4000);
    for (int i = 4000; i < 4032; ++i)
        ASSERT_EQ (out.buffer.getSample (0, i), 0.0f);

    // After resampling and a tail cut the loop is cut from the new buffer.
    settings = settingsFor ("wav", 1, 1);
    settings.loopOnly = true;
    ASSERT_EQ (renderExportSample (flatSample (10000, 1, 48000.0, 5000, 9990), settings, out), ExportRenderStatus::rendered);
    EXPECT_EQ (out.loopStart, 0);
    EXPECT_EQ (out.loopEndExclusive, 9178 - 4593); // floor (9990 r) - floor (5000 r)
    EXPECT_EQ (out.buffer.getNumSamples(), out.loopEndExclusive + 32);

    EXPECT_EQ (renderExportSample (flatSample (8000, 1, 44100.0, 0, 0), settings, out), ExportRenderStatus::loopOnlySkipped);
}

TEST (ExportRender, SamplesWithoutAudioArePassedOver)
{
    SampleModel empty;
    RenderedSample out;
    EXPECT_EQ (renderExportSample (empty, settingsFor ("other", 1), out), ExportRenderStatus::noAudio);
}

TEST (ExportRender, PeakCeilingIsClamped)
{
    EXPECT_FLOAT_EQ (clampExportPeakCeiling (-10.0), -6.0f);
    EXPECT_FLOAT_EQ (clampExportPeakCeiling (0.0), -0.1f);
    EXPECT_FLOAT_EQ (clampExportPeakCeiling (-0.3), -0.3f);
    EXPECT_FLOAT_EQ (clampExportPeakCeiling (std::nan ("")), -1.0f);
}
