// The card arithmetic without any component: crossfade law, nudges, trims,
// snapshots, seam score, info line and the export-name rewrite.
#include "editor/SampleCardRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks the card's sample arithmetic as plain functions on a SampleModel, without a component or
// a message loop. Many of the tests start from this builder, which fills the channels with one
// constant level, so a fade reads back as a gain on a known value and a cut as a shorter buffer.
// The rule functions change the model in place and report through a flag or an outcome struct, so
// a test sets fields, calls the rule and reads the same model again. cardTrimLimits and applyTrim
// have to agree on the same bounds, such as the 3968 frames that both expect for one loop.
SampleModel loopedInSampleCardRules (int frames, juce::int64 start, juce::int64 end, int channels = 1, float value = 0.5f)
{
    SampleModel s;
    s.sampleRate = 48000.0;
    s.numberOfChannels = channels;
    s.audio.setSize (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            s.audio.setSample (c, i, value);
    // The model holds its length separately from the buffer, so both are set to the same frame
    // count here; the trim tests check that a cut moves the two together.
    s.length = frames;
    s.hasExistingLoop = true;
    s.loopStart = start;
    s.loopEnd = end;
    s.crossfadeCurve = "equal";
    return s;
}
} // namespace

// The crossfade is (slider / 100) squared times half the loop length. Slider 50 on a 1000-frame
// loop gives 0.25 * 500 = 125, and slider 10 on 200..1200 gives 0.01 * 500 = 5, so only the loop's
// length matters, not its position.
TEST (CardCrossfadeLaw, SliderToFramesFollowsTheSquareLaw)
{
    struct Case
    {
        double slider;
        juce::int64 start, end;
        int expected;
    };
    // Slider values outside 0 to 100 are clamped, so 150 gives the same 500 frames as 100. A
    // one-frame loop has no whole frame in its half, so its crossfade is 0 at full slider too.
    for (const auto& c : { Case { 100, 0, 1000, 500 }, Case { 50, 0, 1000, 125 }, Case { 0, 0, 1000, 0 },
                           Case { 150, 0, 1000, 500 }, Case { -5, 0, 1000, 0 }, Case { 100, 10, 11, 0 },
                           Case { 37, 10, 11, 0 }, Case { 10, 200, 1200, 5 } })
        EXPECT_EQ (crossfadeForSliderValue (c.slider, c.start, c.end), c.expected)
            << c.slider << " on " << c.start << ".." << c.end;
}

TEST (CardCrossfadeLaw, SliderPositionInvertsTheLaw)
{
    auto s = loopedInSampleCardRules (4000, 0, 1000);
    // The inverse takes the square root: 125 of at most 500 frames is a quarter, and its root puts
    // the slider at 50. A stored crossfade of 900 is longer than half the loop and pins the slider
    // at 100 instead of running past its end.
    for (auto [xf, slider] : { std::pair<int, double> { 500, 100.0 }, { 125, 50.0 }, { 0, 0.0 }, { 900, 100.0 } })
    {
        s.crossfadeSamples = xf;
        EXPECT_NEAR (sliderValueForCrossfade (s), slider, 1.0e-9) << xf;
    }
    // Without a loop there is no length to divide by, so the position falls back to 0 although a
    // crossfade of 900 is still stored.
    s.hasExistingLoop = false;
    EXPECT_EQ (sliderValueForCrossfade (s), 0.0);
}

// A nudge keeps the loop at least crossfade + 1 frames long. The start stops at 500 - 10 - 1 = 489
// and the end at 100 + 10 + 1 = 111; the outer limits are 0 and length - 1 = 999.
TEST (CardNudge, StaysWithinTheLoopAndTheSample)
{
    struct Case
    {
        int startDelta, endDelta;
        juce::int64 start, end;
    };
    // Length 1000, loop 100..500, crossfade 10.
    for (const auto& c : { Case { 1, 0, 101, 500 }, Case { -200, 0, 0, 500 }, Case { 1000, 0, 489, 500 },
                           Case { 0, -1000, 100, 111 }, Case { 0, 1000, 100, 999 }, Case { -5, 5, 95, 505 } })
    {
        auto s = loopedInSampleCardRules (1000, 100, 500);
        s.crossfadeSamples = 10;
        EXPECT_TRUE (nudgeLoop (s, c.startDelta, c.endDelta));
        EXPECT_EQ (s.loopStart, c.start) << c.startDelta << "/" << c.endDelta;
        EXPECT_EQ (s.loopEnd, c.end) << c.startDelta << "/" << c.endDelta;
        // A nudge that was accepted marks the bounds with authority 1, also when the limits cut
        // the requested distance short.
        EXPECT_EQ (s.loopBoundsAuthority, 1);
    }

    // Two zero deltas return false and leave the authority at 0, so a nudge of nothing does not
    // claim the loop bounds.
    auto untouched = loopedInSampleCardRules (1000, 100, 500);
    EXPECT_FALSE (nudgeLoop (untouched, 0, 0));
    EXPECT_EQ (untouched.loopBoundsAuthority, 0);

    // The start side can force the end past length - 1.
    auto shortOne = loopedInSampleCardRules (50, 40, 45);
    // The end asks for 45 + 5 = 50, but the minimum length puts it at 40 + 20 + 1 = 61, and that
    // minimum is applied after the upper limit of 49.
    shortOne.crossfadeSamples = 20;
    nudgeLoop (shortOne, 0, 5);
    EXPECT_EQ (shortOne.loopEnd, 61);
}

// With a loop, the start side may cut up to the loop start less the crossfade, and the end side
// must leave 32 frames after the loop: 10000 - 6000 - 32 = 3968.
TEST (CardTrimLimits, FollowLoopCrossfadeAndPreviews)
{
    auto s = loopedInSampleCardRules (10000, 2000, 6000);
    auto limits = cardTrimLimits (s);
    EXPECT_EQ (limits.startMaximum, 2000);
    EXPECT_EQ (limits.endMaximum, 3968);

    // Here 10000 - 9990 - 32 is -22, so the limit is raised to 0 rather than handed on as a
    // negative maximum.
    s.loopEnd = 9990;
    EXPECT_EQ (cardTrimLimits (s).endMaximum, 0);

    s.helixMode = true; // Helix keeps 70 % of its assist share of the loop before the start
    s.helixAssistPercent = 10;
    s.loopEnd = 6000;
    // Helix derives its crossfade from the assist share and not from crossfadeSamples: 0.1 * 0.7 *
    // 4000 = 280 frames, which leaves 1720 for the start trim.
    const int helixCrossfade = (int) std::lround (0.1 * 0.7 * 4000);
    EXPECT_EQ (cardTrimLimits (s).startMaximum, 2000 - helixCrossfade);

    // Without a loop the two sides limit each other through their previews, so that together they
    // leave one frame: 10000 - 1 - 100 = 9899 for the start and 10000 - 1 - 50 = 9949 for the end.
    SampleModel noLoop = loopedInSampleCardRules (10000, 0, 0);
    noLoop.hasExistingLoop = false;
    noLoop.trimStartPreview = 50;
    noLoop.trimEndPreview = 100;
    limits = cardTrimLimits (noLoop);
    EXPECT_EQ (limits.startMaximum, 9899);
    EXPECT_EQ (limits.endMaximum, 9949);

    // One-shot mode ignores the loop bounds even though they are still stored, so the limit is
    // again the length less one frame.
    auto oneShot = loopedInSampleCardRules (10000, 2000, 6000);
    oneShot.oneShot = true;
    EXPECT_EQ (cardTrimLimits (oneShot).startMaximum, 9999);
}

TEST (CardTrimApply, StartCutMovesLoopSnapshotsAndFadesIn)
{
    auto s = loopedInSampleCardRules (10000, 2000, 6000);
    s.loopSnapshots[1].valid = true;
    s.loopSnapshots[1].loopStart = 2000;
    s.loopSnapshots[1].loopEnd = 6000;
    s.loopSnapshots[2].valid = true;
    s.loopSnapshots[2].loopStart = 100;
    s.loopSnapshots[2].loopEnd = 900;
    // Stands for a preview rendered before the cut. It no longer matches the shortened audio, so
    // the trim has to empty it.
    s.renderedLoop.setSize (1, 10);
    s.trimStartPreview = 500;

    const auto outcome = applyTrim (s, true, 500, false);
    EXPECT_TRUE (outcome.changed);
    EXPECT_EQ (outcome.appliedFrames, 500);
    EXPECT_EQ (outcome.newLength, 9500);
    EXPECT_EQ (s.length, 9500);
    EXPECT_EQ (s.audio.getNumSamples(), 9500);
    EXPECT_EQ (s.loopStart, 1500);
    EXPECT_EQ (s.loopEnd, 5500);
    EXPECT_EQ (s.loopBoundsAuthority, 1);
    EXPECT_EQ (s.renderedLoop.getNumSamples(), 0);
    EXPECT_EQ (s.trimStartPreview, 0);

    // Stored loops move with the audio; one that started inside the cut is pulled to 0.
    EXPECT_EQ (s.loopSnapshots[1].loopStart, 1500);
    EXPECT_EQ (s.loopSnapshots[1].loopEnd, 5500);
    // 100 - 500 would be negative, so the start stops at 0 while the end still moves by the full
    // 500, from 900 to 400. The stored loop gets shorter instead of being dropped.
    EXPECT_EQ (s.loopSnapshots[2].loopStart, 0);
    EXPECT_EQ (s.loopSnapshots[2].loopEnd, 400);
    EXPECT_FALSE (s.loopSnapshots[0].valid);

    // 5 ms fade-in at 48 kHz: 240 frames from 0 to full level.
    EXPECT_EQ (s.audio.getSample (0, 0), 0.0f);
    // The gain at frame k is k / 239, since the ramp spans 240 frames and must reach 1 on the last
    // of them; frame 120 is therefore slightly above half level.
    EXPECT_NEAR (s.audio.getSample (0, 120), 0.5f * 120.0f / 239.0f, 1.0e-6);
    EXPECT_EQ (s.audio.getSample (0, 239), 0.5f);
}

// A cut is clamped to the trim limit and then refused if fewer than two frames would remain. A
// fade reports the frames it touched but leaves the length alone. Refused requests report 0
// applied frames.
TEST (CardTrimApply, LimitsAndSkippedRequests)
{
    struct Case
    {
        const char* what;
        bool startSide, fade, looped;
        int frames, requested;
        bool changed;
        int applied, newLength;
    };
    for (const auto& c : {
             Case { "start limited by the loop start", true, false, true, 10000, 99999, true, 2000, 8000 },
             Case { "end keeps 32 frames after the loop", false, false, true, 10000, 99999, true, 3968, 6032 },
             Case { "start fade keeps the length", true, true, true, 10000, 100, true, 100, 10000 },
             Case { "one-frame start fade changes nothing", true, true, true, 10000, 1, false, 0, 0 },
             Case { "one-frame end fade zeroes the last frame", false, true, true, 10000, 1, true, 1, 10000 },
             Case { "request of 0", true, false, true, 10000, 0, false, 0, 0 },
             Case { "negative request", false, false, true, 10000, -4, false, 0, 0 },
             Case { "cut leaving one frame", false, false, false, 3, 2, false, 0, 0 },
             Case { "single-frame sample", true, false, false, 1, 1, false, 0, 0 },
         })
    {
        // Rows without a loop pass 0..0 as bounds and clear the loop flag below, because the
        // builder always sets it.
        auto s = loopedInSampleCardRules (c.frames, c.looped ? 2000 : 0, c.looped ? 6000 : 0);
        s.hasExistingLoop = c.looped;
        const auto outcome = applyTrim (s, c.startSide, c.requested, c.fade);
        EXPECT_EQ (outcome.changed, c.changed) << c.what;
        EXPECT_EQ (outcome.appliedFrames, c.applied) << c.what;
        // The new length is compared only for accepted trims; the zeros in the refused rows are
        // placeholders for that column.
        if (c.changed)
        {
            EXPECT_EQ (outcome.newLength, c.newLength) << c.what;
        }
    }

    auto endFade = loopedInSampleCardRules (10000, 2000, 6000);
    applyTrim (endFade, false, 1, true);
    EXPECT_EQ (endFade.audio.getSample (0, 9999), 0.0f);
    EXPECT_EQ (endFade.audio.getSample (0, 9998), 0.5f);

    // Four frames divide by 3, giving gains of 0, 1/3, 2/3 and 1. The loop flag is cleared so that
    // the loop does not limit the fade.
    auto startFade = loopedInSampleCardRules (100, 50, 90);
    startFade.hasExistingLoop = false;
    applyTrim (startFade, true, 4, true);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (startFade.audio.getSample (0, k), 0.5f * (float) k / 3.0f, 1.0e-6) << k;
}

// The end cut leaves 6032 frames and does not touch the live loop. The stored loop 7000..9000 lies
// wholly behind the cut, so it is pulled to the last valid pair, 6030..6031, and still passes
// loopSnapshotFits.
TEST (CardTrimApply, EndCutFitsLoopAndSnapshots)
{
    auto s = loopedInSampleCardRules (10000, 2000, 6000);
    s.loopSnapshots[0].valid = true;
    s.loopSnapshots[0].loopStart = 7000;
    s.loopSnapshots[0].loopEnd = 9000;
    applyTrim (s, false, 3968, false);
    EXPECT_EQ (s.length, 6032);
    EXPECT_EQ (s.loopStart, 2000);
    EXPECT_EQ (s.loopEnd, 6000);
    EXPECT_TRUE (loopSnapshotFits (s.loopSnapshots[0], s.length));
    EXPECT_EQ (s.loopSnapshots[0].loopStart, 6030);
    EXPECT_EQ (s.loopSnapshots[0].loopEnd, 6031);
}

// A count of 0 selects the "not applied" wording, which says "trim" for fades too and prints a
// negative allowance as 0. Batch reports give the number of samples instead of frames, and a layer
// above 0 adds the suffix.
TEST (CardTrimApply, StatusTexts)
{
    struct Case
    {
        TrimReport report;
        const char* text;
    };
    // The arguments fill TrimReport in its declaration order, so a reordered struct would silently
    // shift the numbers in the rows below.
    const auto report = [] (bool start, bool fade, bool batch, int layer, int count, int applied, int len, int requested, int allowed)
    { return TrimReport { start, fade, batch, layer, count, applied, len, requested, allowed }; };
    for (const auto& c : {
             Case { report (true, false, false, 0, 1, 500, 9500, 500, 2000), "Start trim applied: 500 samples (new len 9500)." },
             Case { report (true, true, false, 0, 1, 64, 9500, 64, 2000), "Start fade-in applied: 64 samples." },
             Case { report (false, false, false, 0, 1, 32, 968, 32, 100), "End trim applied: 32 samples (new len 968)." },
             Case { report (false, true, false, 0, 1, 8, 1000, 8, 100), "End fade-out applied: 8 samples." },
             Case { report (true, false, true, 0, 7, 5, 5, 5, 5), "Start trim applied to 7 sample(s)." },
             Case { report (false, true, true, 2, 3, 5, 5, 5, 5), "End fade-out applied to 3 sample(s) (Layer 2 only)." },
             Case { report (true, true, true, 1, 2, 5, 5, 5, 5), "Start fade-in applied to 2 sample(s) (Layer 1 only)." },
             Case { report (true, false, false, 0, 0, 0, 0, 300, 0), "Start trim not applied (requested 300, max allowed 0)." },
             Case { report (false, true, true, 0, 0, 0, 0, 40, -3), "End trim not applied (requested 40, max allowed 0)." },
         })
        EXPECT_EQ (trimStatusText (c.report), juce::String (c.text));
}

// A snapshot carries the loop bounds together with the crossfade and Helix settings, so restoring
// one brings back the whole loop sound and not just its position.
TEST (CardSnapshots, StoreRestoreAndLengthCheck)
{
    auto s = loopedInSampleCardRules (5000, 1000, 3000);
    s.crossfadeSamples = 200;
    s.crossfadeCurve = "late";
    s.helixMode = true;
    s.helixAssistPercent = 70;
    s.helixBlendPreset = 2;

    LoopSnapshot slot;
    storeLoopSnapshot (slot, s);
    EXPECT_TRUE (slot.valid);

    // Every stored field is changed first, so a field that restoreLoopSnapshot forgot to copy
    // would fail its check below.
    auto edited = s;
    edited.loopStart = 10;
    edited.loopEnd = 20;
    edited.crossfadeSamples = 0;
    edited.crossfadeCurve = "linear";
    edited.helixMode = false;
    edited.helixAssistPercent = 5;
    edited.helixBlendPreset = 4;
    ASSERT_TRUE (restoreLoopSnapshot (edited, slot));
    EXPECT_EQ (edited.loopStart, 1000);
    EXPECT_EQ (edited.loopEnd, 3000);
    EXPECT_EQ (edited.crossfadeSamples, 200);
    EXPECT_EQ (edited.crossfadeCurve, "late");
    EXPECT_TRUE (edited.helixMode);
    EXPECT_EQ (edited.helixAssistPercent, 70);
    EXPECT_EQ (edited.helixBlendPreset, 2);

    // A stored loop outside the sample (a session written for longer audio) is refused.
    for (auto [start, end] : { std::pair<juce::int64, juce::int64> { 1000, 5001 }, { -1, 100 }, { 300, 300 }, { 400, 200 } })
    {
        LoopSnapshot bad = slot;
        bad.loopStart = start;
        bad.loopEnd = end;
        // A refused restore must leave the model as it was, hence a fresh copy for each bad slot
        // and the checks on its bounds afterwards.
        auto target = s;
        EXPECT_FALSE (restoreLoopSnapshot (target, bad)) << start << ".." << end;
        EXPECT_EQ (target.loopStart, 1000);
        EXPECT_EQ (target.loopEnd, 3000);
    }

    // An oversized crossfade is limited to half the loop.
    LoopSnapshot wide = slot;
    // The loop 1000..3000 is 2000 frames long, so 5000 is cut to 1000.
    wide.crossfadeSamples = 5000;
    auto target = s;
    ASSERT_TRUE (restoreLoopSnapshot (target, wide));
    EXPECT_EQ (target.crossfadeSamples, 1000);
}

TEST (CardSeamScore, PerfectSeamsFlipsAndBands)
{
    // A steady level joins without jump, slope or shape change: 100.
    auto flat = loopedInSampleCardRules (20000, 4000, 12000, 2, 0.5f);
    EXPECT_EQ (cardSeamlessPercent (flat), 100.0f);

    // A ramp: slopes agree but the level jumps at the seam. Under a crossfade
    // the bands judge it; played as it lies, a step 8000 times the loop's own
    // is a click and rates "Poor".
    auto ramp = loopedInSampleCardRules (20000, 4000, 12000);
    // One step is 1/20000, while the seam drops by 8000/20000 = 0.4.
    for (int i = 0; i < 20000; ++i)
        ramp.audio.setSample (0, i, (float) i / 20000.0f);
    ramp.crossfadeSamples = 500;
    const float rampScore = cardSeamlessPercent (ramp);
    EXPECT_LE (rampScore, 99.0f);
    EXPECT_GT (rampScore, 0.0f);
    ramp.crossfadeSamples = 0;
    EXPECT_LT (cardSeamlessPercent (ramp), 30.0f);

    // Slopes of opposite sign cap the score at 35.
    auto flip = loopedInSampleCardRules (20000, 4000, 12000, 1, 0.45f);
    // Only one frame beside each loop point is lowered, so the level at the seam itself stays 0.45
    // and the score is held down by the slope direction.
    flip.audio.setSample (0, 11998, 0.44f); // rising into the end
    flip.audio.setSample (0, 4001, 0.44f);  // falling out of the start
    EXPECT_TRUE (measureLoopSeam (flip.audio, 4000, 12000, -1, 48000.0).slopeSignFlip);
    EXPECT_LE (cardSeamlessPercent (flip), 35.0f);

    // Known metrics: a flawless seam scores 79.125 plus the crossfade share; Flux ignores crossfade and period.
    const LoopSeamMetrics clean { 0.0f, 0.0f, 1.0f, false, 1.0f, -1.0f };
    EXPECT_NEAR (scoreLoopSeam (clean, 0, false, -1, 48000.0), 79.125f, 1.0e-3);
    // 2200 frames add the full 20 points seen here: 79.125 + 20 = 99.125.
    EXPECT_NEAR (scoreLoopSeam (clean, 2200, false, -1, 48000.0), 99.125f, 1.0e-3);
    EXPECT_NEAR (scoreLoopSeam (clean, 0, true, -1, 48000.0), 100.0f, 1.0e-3);
    EXPECT_EQ (scoreLoopSeam (clean, 0, true, 60, 48000.0), scoreLoopSeam (clean, 9000, true, 60, 48000.0));
    auto flipped = clean;
    flipped.slopeSignFlip = true;
    EXPECT_LE (scoreLoopSeam (flipped, 2200, false, -1, 48000.0), 35.0f);

    // Fewer than 8 frames: no measurement.
    auto tiny = loopedInSampleCardRules (7, 1, 5);
    EXPECT_EQ (cardSeamlessPercent (tiny), 0.0f);
    EXPECT_EQ (measureLoopSeam (tiny.audio, 1, 5, -1, 48000.0).correlation, 0.0f);

    struct Band
    {
        double score;
        const char* text;
        juce::uint32 colour;
    };
    // The bands begin half a percent early, as if the score were rounded to whole percents: 0.795
    // counts as 80 and is "Great", 0.79 is still "Good", and 0.2949 misses 30.
    for (const auto& b : { Band { 1.0, "Great", 0xff16a34a }, Band { 0.8, "Great", 0xff16a34a }, Band { 0.795, "Great", 0xff16a34a },
                           Band { 0.79, "Good", 0xff2563eb }, Band { 0.5, "Good", 0xff2563eb }, Band { 0.495, "Good", 0xff2563eb },
                           Band { 0.3, "Fair", 0xffd97706 }, Band { 0.2949, "Poor", 0xffdc2626 }, Band { 0.0, "Poor", 0xffdc2626 },
                           Band { -1.0, "Poor", 0xffdc2626 } })
    {
        const auto rating = seamlessRating (b.score);
        EXPECT_EQ (rating.text, juce::String (b.text)) << b.score;
        EXPECT_EQ (rating.colour, b.colour) << b.score;
    }
}

TEST (CardInfoLine, Texts)
{
    // The times are frames over the sample rate: 24000 / 48000 = 0.5, 96000 / 48000 = 2.0 and
    // 153600 / 48000 = 3.2.
    auto stereo = loopedInSampleCardRules (153600, 24000, 96000, 2);
    stereo.rootNote = 60;
    EXPECT_EQ (cardInfoText (stereo), "Loopstart 24000 samples/0.5 sec  |  Loopend 96000 samples/2.0 sec  |  Total 3.2 s  |  "
                                      "c3 (60)  |  Stereo  |  48kHz");

    auto mono = loopedInSampleCardRules (44100, 0, 0, 1);
    mono.hasExistingLoop = false;
    mono.sampleRate = 44100.0;
    // Note 60 is written c3, so 127 is seven semitones into the octave that starts at 120 and
    // becomes g8.
    mono.rootNote = 127;
    EXPECT_EQ (cardInfoText (mono), "Total 1.0 s  |  g8 (127)  |  Mono  |  44.1kHz");

    // A one-shot hides the loop part although the model still holds a loop, and a root of -1 reads
    // "Root ?".
    auto oneShot = loopedInSampleCardRules (96000, 100, 200, 1);
    oneShot.oneShot = true;
    oneShot.rootNote = -1;
    EXPECT_EQ (cardInfoText (oneShot), "Total 2.0 s  |  Root ?  |  Mono  |  48kHz");

    // A default model leaves out the total and still gives a readable line.
    SampleModel empty;
    EXPECT_EQ (cardInfoText (empty), "Root ?  |  Stereo  |  0kHz");
}

// The old note is found without regard to case and replaced by the lower-case name. If there is
// none, the new note goes in front of a trailing velocity or round-robin part, or at the end.
TEST (CardRootNote, ExportNameRewrite)
{
    const juce::File audio ("/tmp/Piano_consolidated.wav");
    struct Case
    {
        const char* exportName;
        int oldRoot, newRoot;
        const char* expected;
    };
    // An empty export name falls back to the audio file's name without "_consolidated". The tab
    // before "RR 12" survives the rewrite, and "rr1234" has too many digits to count as a
    // round-robin part, so the note follows it.
    for (const auto& c : { Case { "Piano C3 mf rr2", 60, 62, "Piano d3 mf rr2" }, Case { "Grand C3", 60, 62, "Grand d3" },
                           Case { "", -1, 62, "Piano d3" }, Case { "Piano", 60, 62, "Piano d3" },
                           Case { "Piano v100 rr3", -1, 62, "Piano d3 v100 rr3" },
                           Case { "Grand C3\tRR 12", 60, 61, "Grand c#3\tRR 12" },
                           Case { "Grand C3 p", 60, 48, "Grand c2 p" }, Case { "Grand rr1234", 60, 62, "Grand rr1234 d3" } })
        EXPECT_EQ (exportNameForRootNote (c.exportName, audio, c.oldRoot, c.newRoot, true), juce::String (c.expected))
            << c.exportName;
}
