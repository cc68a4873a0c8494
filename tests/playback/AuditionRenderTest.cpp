/*
 * Checks preview playback frame by frame, without an audio device. A test builds a sample, hands
 * it to the engine, starts a mode and renders blocks from the source, then compares output values,
 * read position and playing state. Sample shapes are picked to make the output readable: a
 * constant sample shows the gain, a ramp shows which frame was read, and a sine shows clicks at a
 * jump. The engine keeps referring to the test's sample, so edits to its loop take effect on the
 * next render. Tests that call startPlaybackMode on the source directly take its mutex first.
 */
#include "PlaybackTestSupport.h"
#include "support/SeamMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace playback_test;

namespace
{
// Reads the two state values the tests compare most, without taking the source's mutex. A mode of
// 0 means that nothing is selected to play.
class Audition : public ::testing::Test, public EngineFixture
{
protected:
    int mode() const { return source.mode.load(); }
    bool playing() const { return source.playing.load(); }
};
} // namespace

// The lengths fit 3.5 ms rounded to the nearest frame and held between 24 and 192. 44100 Hz gives
// 154.35, so 154; 7000 Hz gives 24.5, so 25; 96000 Hz would give 336 and is cut to 192; 1000 Hz
// would give 3.5 and is raised to 24.
TEST (AuditionRamp, LengthFollowsDeviceRate)
{
    struct Case { double rate; int frames; };
    const Case cases[] = {
        { 48000.0, 168 }, { 44100.0, 154 }, { 96000.0, 192 }, { 192000.0, 192 },
        { 8000.0, 28 }, { 1000.0, 24 }, { 6857.0, 24 }, { 7000.0, 25 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (declickRampFrames (c.rate), c.frames) << c.rate;
}

// Names match without regard to case, and an unknown name falls back to the equal curve, sin(x *
// pi / 2). The smooth curve is x * x * (3 - 2x): at 0.25 that is 0.0625 * 2.5 = 0.15625. Positions
// outside 0 to 1 are clamped before the curve is applied.
TEST (AuditionCurve, ValuesByName)
{
    struct Case { const char* curve; float x; float expected; };
    const Case cases[] = {
        { "linear", 0.25f, 0.25f },
        { "LINEAR", 0.25f, 0.25f },
        { "smooth", 0.25f, 0.15625f },
        { "smooth", 0.5f, 0.5f },
        { "late", 0.5f, std::pow (0.5f, 3.6f) },
        { "equal", 0.5f, std::sin (0.25f * juce::MathConstants<float>::pi) },
        { "unknown", 0.5f, std::sin (0.25f * juce::MathConstants<float>::pi) },
        { "linear", -1.0f, 0.0f },
        { "linear", 2.0f, 1.0f },
        { "equal", 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SampleModel s;
        s.crossfadeCurve = c.curve;
        EXPECT_NEAR (crossfadeCurveValue (&s, c.x), c.expected, 1e-6f) << c.curve << " at " << c.x;
    }
    // Without a sample there is no curve name to read, and the result is that of the equal curve.
    EXPECT_NEAR (crossfadeCurveValue (nullptr, 0.5f), std::sin (0.25f * juce::MathConstants<float>::pi), 1e-6f);
}

// With a ramp of 168 frames the gain at frame n is n / 168: zero at the first frame, a half at 84,
// and full from 168 on.
TEST_F (Audition, FadeInRisesOverTheRampFromZero)
{
    auto s = makeConstantSample (2000, 1.0f);
    engine.setPreviewSample (&s);
    engine.playFull();

    const auto out = render (source, 400);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_NEAR (out.getSample (0, 84), 0.5f, 1e-4f);
    EXPECT_NEAR (out.getSample (0, 167), 167.0f / 168.0f, 1e-4f);
    EXPECT_FLOAT_EQ (out.getSample (0, 168), 1.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 399), 1.0f); // mono source feeds both outputs
}

// Stopping is not immediate: the source stays in the playing state until the fade has run out. The
// fade starts at the gain reached so far, here 84 / 168 = 0.5, and still takes the full 168
// frames, so halfway through it the output is 0.25.
TEST_F (Audition, StopDuringFadeInFadesFromTheGainReached)
{
    auto s = makeConstantSample (4000, 1.0f);
    engine.setPreviewSample (&s);
    engine.playLoop();
    // Rendered only to move playback on; the output is not needed.
    render (source, 84);
    engine.stopPreview();
    EXPECT_TRUE (playing());

    const auto out = render (source, 200);
    EXPECT_NEAR (out.getSample (0, 0), 0.5f, 1e-4f);
    EXPECT_NEAR (out.getSample (0, 84), 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ (out.getSample (0, 168), 0.0f);
    EXPECT_FALSE (playing());
    EXPECT_EQ (mode(), 0);
}

// The only frame falls on the first step of the fade-in, where the gain is zero, so the whole
// output is silent although playback did start.
TEST_F (Audition, FullOnOneFrameSampleRendersItOnceAtGainZeroThenStops)
{
    auto s = makeConstantSample (1, 0.8f);
    engine.setPreviewSample (&s);
    engine.playFull();
    EXPECT_TRUE (playing());

    const auto out = render (source, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (out.getSample (0, i), 0.0f);
    EXPECT_FALSE (playing());
    EXPECT_EQ (mode(), 0);
}

// Covers both ways of having nothing to play: no sample set at all, and a sample without audio.
// Neither may enter the playing state, and rendering must still write silence.
TEST_F (Audition, NothingToPlayLeavesItStoppedAndSilent)
{
    engine.playFull();
    EXPECT_FALSE (playing());
    EXPECT_EQ (source.getTotalLength(), 0);

    SampleModel empty;
    engine.setPreviewSample (&empty);
    engine.playLoop();
    EXPECT_FALSE (playing());

    const auto out = render (source, 64);
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
}

// Transition plays a window at the end of the loop and then one at its start. Without a usable
// loop it takes the end and the start of the sample instead, and there the first window ends at
// the last frame, 19999, not at the length.
TEST_F (Audition, TransitionWindowsFromSampleRateAndLoop)
{
    struct Case
    {
        double rate;
        bool loop;
        juce::int64 loopStart, loopEnd;
        juce::int64 windowStart, windowEnd, secondStart, secondEnd;
    };
    // L = 20000 frames; window g = max(512, trunc(0.08 x rate)).
    const Case cases[] = {
        { 44100.0, false, 0, 0, 19999 - 3528, 19999, 0, 3528 },
        { 6000.0, false, 0, 0, 19999 - 512, 19999, 0, 512 },
        { 48000.0, true, 5000, 15000, 15000 - 3840, 15000, 5000, 5000 + 3840 },
        { 48000.0, true, 100, 1000, 0, 1000, 100, 3940 },           // window clamps at the start
        { 48000.0, true, 18000, 25000, 20000 - 3840, 20000, 18000, 20000 }, // loop end past the sample: its length
        { 48000.0, true, 300, 301, 19999 - 3840, 19999, 0, 3840 },  // a loop under two frames is ignored
    };
    for (const auto& c : cases)
    {
        auto s = makeRampSample (20000, c.rate);
        s.hasExistingLoop = c.loop;
        s.loopStart = c.loopStart;
        s.loopEnd = c.loopEnd;
        engine.setPreviewSample (&s);
        {
            // The lock has its own block because startPlaybackMode expects the caller to hold the
            // mutex; it is released before the results are read.
            const std::lock_guard lock (source.mutex);
            source.startPlaybackMode (PlaybackMode::Transition);
        }
        SCOPED_TRACE (testing::Message() << c.rate << " loop " << c.loopStart << ".." << c.loopEnd);
        EXPECT_EQ (source.windowStart, c.windowStart);
        EXPECT_EQ (source.windowEnd, c.windowEnd);
        EXPECT_EQ (source.secondStart, c.secondStart);
        EXPECT_EQ (source.secondEnd, c.secondEnd);
        EXPECT_EQ (source.getNextReadPosition(), c.windowStart);
        EXPECT_EQ (mode(), (int) PlaybackMode::Transition);
    }
}

// Transition plays the loop's seam as Loop does: whatever crossfade the loop
// has is baked into the rendered loop, so a seamless loop stays seamless. The
// return from the second window to the first fades out and in.
TEST_F (Audition, TransitionPlaysASeamlessLoopWithoutAClick)
{
    for (const int crossfade : { 0, 640, 4000 })
    {
        SCOPED_TRACE (crossfade);
        // Loop 5000..15000 at 48 kHz: windows of 3840 frames, 11160..15000 then 5000..8840.
        auto s = makeSineSample (20000, 100);
        // The loop spans 10000 frames, a hundred whole periods of the sine, so the jump from its
        // end back to its start keeps the phase and any larger step comes from playback.
        s.hasExistingLoop = true;
        s.loopStart = 5000;
        s.loopEnd = 15000;
        s.crossfadeSamples = crossfade;
        s.crossfadeCurve = "equal";
        s.renderedLoop.makeCopyOf (s.audio); // whole periods: the baked crossfade changes nothing
        engine.setPreviewSample (&s);
        {
            const std::lock_guard lock (source.mutex);
            source.startPlaybackMode (PlaybackMode::Transition);
        }

        // Long enough for the first window, the second, the first again and 400 frames of the
        // second. The loop's seam is therefore heard at output frames 3840 and 11520, and the
        // faded return lies between them at 7680.
        const auto out = render (source, 3 * 3840 + 400);
        const auto* x = out.getReadPointer (0);
        // The reference range starts at frame 300 to leave out the opening fade, and the small
        // excess over 1 allows for float rounding.
        EXPECT_LE (seam_test::playedSeamRatio (x, 3840, 300, 3830), 1.0001) << "the loop's seam";
        EXPECT_LE (seam_test::playedSeamRatio (x, 3 * 3840, 2 * 3840 + 300, 3 * 3840 - 10), 1.0001) << "the seam again";

        // The window wrap is faded: no step there outgrows the loop's own.
        const auto body = seam_test::largestStep (x, 300, 3830);
        // The range 6840 to 7980 covers the end of the second window and the start of the next
        // first one. The fades change the level themselves, hence the margin of a tenth.
        EXPECT_LE (seam_test::largestStep (x, 3840 + 3000, 3840 + 3840 + 300), 1.1 * body);
        EXPECT_LE (std::abs (x[2 * 3840 - 1]), 0.01f);
        EXPECT_LE (std::abs (x[2 * 3840]), 0.01f);
    }
}

// The loop end is exclusive, so a value equal to the length is valid and frame 2399 must sound.
// The loop is ten whole periods long; dropping or repeating one frame at the jump would break the
// phase and show up as a larger step.
TEST_F (Audition, LoopEndingOnTheLastFramePlaysEveryFrame)
{
    for (const int period : { 100, 48 })
    {
        SCOPED_TRACE (period);
        auto s = makeSineSample (2400, period);
        s.hasExistingLoop = true;
        s.loopStart = 2400 - 10 * period;
        s.loopEnd = 2400;
        engine.setPreviewSample (&s);
        engine.playLoop();

        const int loop = 10 * period;
        const auto out = render (source, 3 * loop + 10);
        const auto* x = out.getReadPointer (0);
        // Checks the first two jumps, for a period of 100 at output frames 1000 and 2000.
        for (int jump = loop; jump < 3 * loop; jump += loop)
            EXPECT_LE (seam_test::playedSeamRatio (x, jump, 200, loop - 10), 1.0001) << "jump at " << jump;
    }
}

// On the ramp a sample's value is its frame number. Playback starts at 200 and the loop is 100
// frames long, so output frame 199 reads frame 299 and the next one reads 200 again. The checks
// start after the 168-frame fade-in, where the values come out unscaled.
TEST_F (Audition, LoopWrapsAtTheLoopEnd)
{
    auto s = makeRampSample (1000);
    s.hasExistingLoop = true;
    s.loopStart = 200;
    s.loopEnd = 300;
    engine.setPreviewSample (&s);
    engine.playLoop();

    const auto out = render (source, 400);
    EXPECT_FLOAT_EQ (out.getSample (0, 199), 299.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 200), 200.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 399), 299.0f);
}

TEST_F (Audition, MovingTheLoopEndBeforeThePositionRestartsAtTheLoopStart)
{
    auto s = makeRampSample (1000);
    s.hasExistingLoop = true;
    s.loopStart = 200;
    s.loopEnd = 800;
    engine.setPreviewSample (&s);
    engine.playLoop();
    render (source, 200);
    EXPECT_EQ (source.getNextReadPosition(), 400);

    // Edits the sample while it plays, without setting it again. The read position, 400, now lies
    // beyond the new end, and the next block must go back to frame 200 instead of reading on to
    // the old end.
    s.loopEnd = 250;
    const auto out = render (source, 2);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 200.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 1), 201.0f);
}

// Stopping is tested to the exact frame: still playing after one frame fewer than the count,
// stopped after one more. The one-shot Loop row starts at 100 and stops after 399 frames, at the
// same place, 499, as the one-shot FromStart row.
TEST_F (Audition, StartPositionsAndEndsByMode)
{
    struct Case { PlaybackMode mode; bool oneShot; int framesToStop; juce::int64 start; };
    // 500 frames, loop 100..400: Full stops at the end; a one-shot FromStart/Loop
    // stops one frame before it; a looping FromStart never stops.
    const Case cases[] = {
        { PlaybackMode::Full, false, 500, 0 },
        { PlaybackMode::FromStart, true, 499, 0 },
        { PlaybackMode::Loop, true, 399, 100 },
        { PlaybackMode::FromStart, false, -1, 0 },
    };
    for (const auto& c : cases)
    {
        auto s = makeRampSample (500);
        s.hasExistingLoop = true;
        s.loopStart = 100;
        s.loopEnd = 400;
        s.oneShot = c.oneShot;
        engine.setPreviewSample (&s);
        {
            const std::lock_guard lock (source.mutex);
            source.startPlaybackMode (c.mode);
        }
        SCOPED_TRACE ((int) c.mode);
        EXPECT_EQ (source.getNextReadPosition(), c.start);

        // A negative count marks the mode that keeps looping; 2000 frames is four times the
        // sample's length.
        if (c.framesToStop < 0)
        {
            render (source, 2000);
            EXPECT_TRUE (playing());
            continue;
        }
        render (source, c.framesToStop - 1);
        EXPECT_TRUE (playing());
        render (source, 1);
        EXPECT_FALSE (playing());
        EXPECT_EQ (mode(), 0);
    }
}

// The step per output frame is the sample's rate over the device's, so 100 output frames at 24000
// Hz advance 50 frames. Rates of 0 and 1 count as unusable and give a step of one; taken
// literally, a rate of 1 would leave the position at 0.
TEST_F (Audition, StepFollowsSampleToDeviceRate)
{
    struct Case { double sampleRate; double expectedPosition; };
    const Case cases[] = { { 24000.0, 50.0 }, { 96000.0, 200.0 }, { 48000.0, 100.0 }, { 0.0, 100.0 }, { 1.0, 100.0 } };
    for (const auto& c : cases)
    {
        auto s = makeRampSample (5000, c.sampleRate);
        engine.setPreviewSample (&s);
        engine.playFull();
        render (source, 100);
        EXPECT_EQ (source.getNextReadPosition(), (juce::int64) c.expectedPosition) << c.sampleRate;
    }
}

// Reads frame 299, well after the fade-in, so the value is the output gain alone. A negative gain
// gives silence, not an inverted signal.
TEST_F (Audition, OutputGainIsClampedToZeroToFour)
{
    struct Case { float gain; float expected; };
    const Case cases[] = { { 5.0f, 4.0f }, { 4.0f, 4.0f }, { 0.5f, 0.5f }, { -1.0f, 0.0f }, { 1.0f, 1.0f } };
    for (const auto& c : cases)
    {
        auto s = makeConstantSample (4000, 1.0f);
        engine.outputGain = c.gain;
        engine.setPreviewSample (&s);
        engine.playLoop();
        const auto out = render (source, 300);
        EXPECT_FLOAT_EQ (out.getSample (0, 299), c.expected) << c.gain;
        EXPECT_FLOAT_EQ (out.getSample (1, 299), c.expected) << c.gain;
    }
}

// The new sample takes over in the mode already running. Its third frame reads exactly 2, which a
// fade-in starting over would have scaled down.
TEST_F (Audition, SwitchingSampleKeepsTheModeAndStartsAtFrameZero)
{
    auto a = makeConstantSample (4000, 0.25f);
    auto b = makeRampSample (4000);
    engine.setPreviewSample (&a);
    engine.playLoop();
    render (source, 500);

    engine.setPreviewSample (&b);
    EXPECT_EQ (mode(), (int) PlaybackMode::Loop);
    const auto out = render (source, 3);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 2), 2.0f); // no fade: the declick state was reset
}

// Beginning an edit fades the sound out and remembers the mode; ending it starts that mode again.
// Resuming goes to the loop start, 1000, even in FromStart, which otherwise begins at frame 0.
TEST_F (Audition, EditPauseFadesOutAndResumesAtTheLoopStart)
{
    auto s = makeConstantSample (4000, 1.0f);
    s.hasExistingLoop = true;
    s.loopStart = 1000;
    s.loopEnd = 3000;
    engine.setPreviewSample (&s);
    engine.playFromStart();
    render (source, 400);

    engine.setEditInProgress (true);
    engine.setEditInProgress (true); // a second begin changes nothing
    const auto fading = render (source, 200);
    EXPECT_FLOAT_EQ (fading.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (fading.getSample (0, 199), 0.0f);
    EXPECT_FALSE (playing());

    // One end is enough after two begins: the calls are not counted, and the repeated begin must
    // not lose the fact that something was playing.
    engine.setEditInProgress (false);
    EXPECT_TRUE (playing());
    EXPECT_EQ (mode(), (int) PlaybackMode::FromStart);
    EXPECT_EQ (source.getNextReadPosition(), 1000);
    const auto resumed = render (source, 1);
    EXPECT_FLOAT_EQ (resumed.getSample (0, 0), 0.0f); // fade-in again
}

// Ending an edit only brings back what the edit interrupted, so it must not start a sample that
// was merely selected.
TEST_F (Audition, EditWhileStoppedStaysStopped)
{
    auto s = makeConstantSample (4000, 1.0f);
    engine.setPreviewSample (&s);
    engine.setEditInProgress (true);
    engine.setEditInProgress (false);
    EXPECT_FALSE (playing());
    EXPECT_EQ (mode(), 0);
}

TEST_F (Audition, MonoMonitoringPlaysTheChannelAverage)
{
    auto s = makeSample (1000, deviceRate, 2, [] (int c, int) { return c == 0 ? 1.0f : 3.0f; });
    engine.setPreviewSample (&s);
    engine.playLoop();

    auto out = render (source, 300);
    EXPECT_FLOAT_EQ (out.getSample (0, 299), 1.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 299), 3.0f);

    {
        // The flag is shared with rendering, so it is changed under the source's mutex. One
        // further frame is enough to see it: (1 + 3) / 2 = 2 on both outputs.
        const std::lock_guard lock (source.mutex);
        source.monoMonitoring = true;
    }
    out = render (source, 1);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 2.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 0), 2.0f);
}

// The rendered loop is filled with half the sample's level, which makes it visible in the output
// which of the two buffers was read.
TEST_F (Audition, RenderedLoopIsPlayedExceptInFull)
{
    auto s = makeConstantSample (1000, 1.0f);
    s.renderedLoop.setSize (1, 1000);
    juce::FloatVectorOperations::fill (s.renderedLoop.getWritePointer (0), 0.5f, 1000);
    engine.setPreviewSample (&s);

    engine.playLoop();
    EXPECT_FLOAT_EQ (render (source, 300).getSample (0, 299), 0.5f);
    engine.playFull();
    EXPECT_FLOAT_EQ (render (source, 300).getSample (0, 299), 1.0f);
}
