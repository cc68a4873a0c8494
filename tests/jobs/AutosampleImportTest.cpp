// The autosample import job without the editor: plans, progress, preparation,
// the reference note and its seeded loops, the Flux rescue margins and the
// determinism of the worker passes.
#include "JobsTestSupport.h"

#include "jobs/AutosampleImportJob.h"
#include "jobs/AutosamplePreparation.h"
#include "support/CapturedNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace
{
// These values must match what autosampleAlgorithmFromName returns, which a test below checks.
constexpr int fluxAlgo = 0, xrayAlgo = 1, helixAlgo = 2;

// Collects each reported fraction and text in the order the sink receives them. The sink captures
// this object by pointer, so the recorder must outlive the progress that calls it. The lock lets
// several threads report at once; the tests read the steps without it, after the job has returned.
struct RecordedProgress
{
    std::mutex lock;
    std::vector<std::pair<double, juce::String>> steps;
    AutosampleProgress::Sink sink()
    {
        return [this] (double f, const juce::String& t)
        {
            std::lock_guard<std::mutex> l (lock);
            steps.emplace_back (f, t);
        };
    }
};

// Runs the import to its end with a cancel flag that stays false. The progress total is worked out
// from the same arguments the job gets, so the recorded fractions fit the plan. args.samples must
// be set, because its size is read first. Without a recorder the sink is empty.
std::optional<AutosampleJobResult> runJob (AutosampleJobArguments args, RecordedProgress* recorded = nullptr)
{
    const int n = (int) args.samples->size();
    std::atomic<bool> cancel { false };
    AutosampleProgress progress (autosampleTotalSteps (chooseAutosamplePlan (args.loopMode, args.expertMode, args.algorithm,
                                                                             args.easyWorkflow),
                                                       n, args.algorithm),
                                 recorded != nullptr ? recorded->sink() : AutosampleProgress::Sink {});
    return autosampleImportJob (args, cancel, progress);
}

// The floor is -200 dB, so a silent channel reads -200 and cannot be mistaken for one of the
// targets.
float peakDb (const juce::AudioBuffer<float>& audio, int ch)
{
    return juce::Decibels::gainToDecibels (audio.getMagnitude (ch, 0, audio.getNumSamples()), -200.0f);
}
} // namespace

TEST (AutosamplePlans, PlanAndProgressStepsFollowModeAlgorithmAndWorkflow)
{
    struct Case
    {
        bool loop, expert;
        int algorithm;
        bool easy;
        AutosamplePlan plan;
        int totalFor10;
    };
    // The first two rows differ only in loop: with loops off, the other choices for Helix no
    // longer matter. In the easy workflow, expert mode changes the plan for Helix but not for
    // Flux. For 10 notes the total without loops is 11, one step per note and a closing one;
    // seeding adds 10 more, and the Helix reference plan has 10 more steps than the other two
    // algorithms.
    const Case cases[] = {
        { false, true, helixAlgo, true, AutosamplePlan::noLoops, 11 },
        { true, true, helixAlgo, true, AutosamplePlan::expertHelixPlacement, 21 },
        { true, false, helixAlgo, true, AutosamplePlan::easySeeding, 21 },
        { true, true, fluxAlgo, true, AutosamplePlan::easySeeding, 21 },
        { true, true, fluxAlgo, false, AutosamplePlan::reference, 22 },
        { true, false, xrayAlgo, false, AutosamplePlan::reference, 22 },
        { true, false, helixAlgo, false, AutosamplePlan::reference, 32 },
    };
    for (const auto& c : cases)
    {
        const auto plan = chooseAutosamplePlan (c.loop, c.expert, c.algorithm, c.easy);
        EXPECT_EQ (plan, c.plan) << c.loop << c.expert << c.algorithm << c.easy;
        EXPECT_EQ (autosampleTotalSteps (plan, 10, c.algorithm), c.totalFor10) << c.loop << c.expert << c.algorithm << c.easy;
    }
    // The closing step remains even for an empty set, so the total is not 0.
    EXPECT_EQ (autosampleTotalSteps (AutosamplePlan::noLoops, 0, helixAlgo), 1);
}

// Worker w of n takes items w, w + n, w + 2n and so on: worker 1 of 2 gets 1 and 3 out of five. A
// worker whose number is past the last item gets an empty list, and a count of 0 still yields one
// worker.
TEST (AutosamplePlans, WorkersTakeInterleavedItems)
{
    EXPECT_EQ (autosampleWorkerItems (0, 2, 5), (std::vector<int> { 0, 2, 4 }));
    EXPECT_EQ (autosampleWorkerItems (1, 2, 5), (std::vector<int> { 1, 3 }));
    EXPECT_TRUE (autosampleWorkerItems (6, 8, 5).empty());
    EXPECT_EQ (autosampleWorkerCount (0), 1);
    EXPECT_EQ (autosampleWorkerCount (12), 12);
}

TEST (AutosampleProgressText, EtaIsSecondsOrMinutesWithTwoDigitSeconds)
{
    struct Case
    {
        juce::String label;
        int done, total;
        double eta;
        const char* text;
    };
    // The odd rows fix the clamping: a total of 0 is shown as 1, 9 done out of 4 as 4/4, and a
    // negative estimate as 0s. Seconds are rounded before they are split into minutes, so 59.6
    // reads 1m 00s and not 60s.
    const Case cases[] = {
        { "Finding loops", 12, 24, 65.0, "Finding loops 12/24  |  ETA 1m 05s" },
        { "Preparing autosamples", 3, 5, 45.0, "Preparing autosamples 3/5  |  ETA 45s" },
        { "X", 1, 1, 127.0, "X 1/1  |  ETA 2m 07s" },
        { "X", 0, 0, 0.0, "X 0/1  |  ETA 0s" },
        { "X", 9, 4, -3.0, "X 4/4  |  ETA 0s" },
        { "X", 1, 2, 59.6, "X 1/2  |  ETA 1m 00s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatProgressWithEta (c.label, c.done, c.total, c.eta), juce::String (c.text));

    // No progress yet: no estimate.
    juce::String text;
    // Starts outside the valid range, so that the 0.0 below proves the sink was called.
    double fraction = -1.0;
    AutosampleProgress progress (10, [&] (double f, const juce::String& t) { fraction = f; text = t; });
    progress.report (0, "Preparing autosamples", 0, 10);
    EXPECT_EQ (fraction, 0.0);
    EXPECT_TRUE (text.endsWith ("ETA 0s")) << text;
    // 15 steps of 10 are reported as 1.0, not 1.5.
    progress.report (15, "Preparing editor", 1, 1);
    EXPECT_EQ (fraction, 1.0);
}

TEST (AutosamplePreparation, ConversionScalesLengthLoopAndSustain)
{
    // Going from 44.1 to 48 kHz multiplies frame counts by 160/147, so 11025 becomes 12000 and
    // 33075 becomes 36000. The sustain mark of 44100 would land on 48000, one past the end, and is
    // held at the last frame, 47999. The rendered loop belongs to the old rate and comes back
    // without channels.
    SampleModel s = jobs_test::makeSample (jobs_test::makeSine (44100, 100.0, 0.5f, 2), 44100.0);
    s.loopStart = 11025;
    s.loopEnd = 33075;
    s.hasExistingLoop = true;
    s.autosampleSustainSamples = 44100;
    s.alreadyNormalizedToMinus3Db = true;
    s.renderedLoop = juce::AudioBuffer<float> (2, 10);
    prepareAutosample (s, true);
    EXPECT_EQ (s.sampleRate, 48000.0);
    EXPECT_EQ (s.length, 48000);
    EXPECT_EQ (s.audio.getNumSamples(), 48000);
    EXPECT_EQ (s.loopStart, 12000);
    EXPECT_EQ (s.loopEnd, 36000);
    EXPECT_EQ (s.autosampleSustainSamples, 47999);
    EXPECT_EQ (s.renderedLoop.getNumChannels(), 0);

    // The converted sine keeps its pitch: a 441 Hz tone (100 frames at 44.1 kHz)
    // has about 108.8 frames per period at 48 kHz.
    int crossings = 0;
    // Counts upward zero crossings away from both ends of the note. About 422 periods fit in the
    // 46000 frames, and one crossing more or less moves the mean period by about 0.26 frames,
    // which the tolerance of 0.5 allows.
    for (int i = 1000; i < 47000; ++i)
        if (s.audio.getSample (0, i - 1) < 0.0f && s.audio.getSample (0, i) >= 0.0f)
            ++crossings;
    EXPECT_NEAR (46000.0 / crossings, 48000.0 / 441.0, 0.5);

    // Tonverk notes and notes at 48 kHz within 0.001 Hz keep their rate and audio.
    struct Case
    {
        double rate;
        int frames;
        bool fromAutosampler;
        double rateAfter;
        int framesAfter;
    };
    // Three frames at 96 kHz are 1.5 frames at 48 kHz and become 2. The 1000 Hz row keeps its rate
    // although it is flagged as coming from the autosampler.
    const Case cases[] = {
        { 96000.0, 3, true, 48000.0, 2 },
        { 48000.0005, 500, true, 48000.0005, 500 },
        { 44100.0, 500, false, 44100.0, 500 },
        { 1000.0, 500, true, 1000.0, 500 },
    };
    for (const auto& c : cases)
    {
        SampleModel t = jobs_test::makeSample (jobs_test::makeSine (c.frames, 50.0, 0.5f, 1), c.rate);
        t.alreadyNormalizedToMinus3Db = true;
        prepareAutosample (t, c.fromAutosampler);
        EXPECT_EQ (t.sampleRate, c.rateAfter) << c.rate;
        EXPECT_EQ (t.audio.getNumSamples(), c.framesAfter) << c.rate;
    }
}

// A 20 kHz tone at 44.1 kHz converted to 48 kHz: an interpolating conversion
// leaves its image at 44.1 - 20 = 24.1 kHz, folded to 23.9 kHz; the band-limited
// one keeps it 60 dB down.
TEST (AutosamplePreparation, ConversionLeavesNoImageOfAHighTone)
{
    // makeSine takes the period in frames, here 2.205.
    SampleModel s = jobs_test::makeSample (jobs_test::makeSine (44100, 44100.0 / 20000.0, 0.5f, 1), 44100.0);
    s.alreadyNormalizedToMinus3Db = true;
    prepareAutosample (s, true);
    ASSERT_EQ (s.audio.getNumSamples(), 48000);

    // Measures one frequency by correlating the audio with a cosine and a sine; the hypotenuse
    // makes the result independent of phase. The raised-cosine window fades both ends of the
    // stretch, so that the strong 20 kHz tone does not leak into the reading at 23.9 kHz. The
    // stretch from 8000 to 39999 also leaves out the note's own start and end.
    auto level = [&] (double hz)
    {
        double re = 0.0, im = 0.0;
        const int from = 8000, count = 32000;
        for (int i = 0; i < count; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / (count - 1));
            const double phase = 2.0 * M_PI * hz * (from + i) / 48000.0;
            re += window * s.audio.getSample (0, from + i) * std::cos (phase);
            im += window * s.audio.getSample (0, from + i) * std::sin (phase);
        }
        return std::hypot (re, im);
    };
    const double tone = level (20000.0), image = level (23900.0);
    // Guards the division below. The test uses the ratio of the two levels, so a gain applied to
    // the whole note cancels out.
    ASSERT_GT (tone, 0.0);
    EXPECT_LT (20.0 * std::log10 (image / tone), -60.0);
}

TEST (AutosamplePreparation, LevelFollowsVelocityPerChannel)
{
    struct Case
    {
        bool layers;
        int velocity;
        float target;
        bool flagged;
    };
    // With velocity layers the targets step down at fixed borders: -3 dB from 110 up, -7 from 90,
    // -11 from 60, -14 from 30 and -22 below that, which includes the -1. Without layers even
    // velocity 10 goes to -3 dB. The normalized flag is expected just for the rows that end at -3
    // dB.
    const Case cases[] = {
        { false, 10, -3.0f, true }, { true, 127, -3.0f, true }, { true, 110, -3.0f, true }, { true, 109, -7.0f, false },
        { true, 100, -7.0f, false }, { true, 90, -7.0f, false }, { true, 89, -11.0f, false }, { true, 60, -11.0f, false },
        { true, 59, -14.0f, false }, { true, 30, -14.0f, false }, { true, 29, -22.0f, false }, { true, -1, -22.0f, false },
    };
    for (const auto& c : cases)
    {
        // Left louder than right: each channel reaches the target on its own.
        auto audio = jobs_test::makeSine (4800, 48.0, 0.9f, 2);
        // The channels then peak at 0.9 and 0.225, about 12 dB apart. A gain shared by both would
        // leave the right one 12 dB under the target.
        audio.applyGain (1, 0, 4800, 0.25f);
        SampleModel s = jobs_test::makeSample (std::move (audio), 48000.0);
        s.autosampleUsedVelocityLayers = c.layers;
        s.autosampleVelocity = c.velocity;
        prepareAutosample (s, true);
        EXPECT_NEAR (peakDb (s.audio, 0), c.target, 0.01) << c.velocity;
        EXPECT_NEAR (peakDb (s.audio, 1), c.target, 0.01) << c.velocity;
        EXPECT_EQ (s.alreadyNormalizedToMinus3Db, c.flagged) << c.velocity;
    }

    // A silent channel stays silent.
    auto audio = jobs_test::makeSine (4800, 48.0, 0.2f, 2);
    // A peak of 0 offers nothing to scale towards the target, so the channel must come out at
    // exactly 0 while the other still reaches -3 dB.
    audio.clear (1, 0, 4800);
    SampleModel s = jobs_test::makeSample (std::move (audio), 48000.0);
    prepareAutosample (s, true);
    EXPECT_NEAR (peakDb (s.audio, 0), -3.0f, 0.01);
    EXPECT_EQ (s.audio.getMagnitude (1, 0, s.audio.getNumSamples()), 0.0f);
}

TEST (AutosamplePreparation, OneShotLosesItsLoopAndTrailingSilenceIsTrimmed)
{
    captured_notes::Spec spec;
    spec.rate = 44100.0;
    spec.oneShot = true;
    spec.markSustain = false;
    spec.silenceSeconds = 0.5;
    SampleModel s = captured_notes::make (spec);
    // Gives the one-shot a loop, a crossfade and Helix mode by hand, so the checks below see them
    // being cleared rather than merely unset.
    s.loopStart = 4410;
    s.loopEnd = 40000;
    s.hasExistingLoop = true;
    s.crossfadeSamples = 300;
    s.helixMode = true;
    // The length of the sounding part at the new rate, without the silence. The half second of
    // silence would be 24000 frames at 48 kHz, far more than the 164 extra frames allowed below.
    const auto toneFrames48k = (juce::int64) std::lround (spec.seconds * 48000.0);
    prepareAutosample (s, true);
    EXPECT_FALSE (s.hasExistingLoop);
    EXPECT_EQ (s.loopStart, 0);
    EXPECT_EQ (s.loopEnd, 0);
    EXPECT_EQ (s.crossfadeSamples, 0);
    EXPECT_FALSE (s.helixMode);
    // The silence after the release is cut to 128 frames past the last sound;
    // the band-limited conversion rings for up to 32 input frames (35 at 48 kHz)
    // after the tone.
    EXPECT_LE (s.length, toneFrames48k + 128 + 36);
    // The trim may take at most 8 frames off the tone itself.
    EXPECT_GE (s.length, toneFrames48k - 8);
}

TEST (AutosampleReference, ClosestToF2AmongTheLowNotesElseAnyRootElseFirst)
{
    auto withRoots = [] (std::initializer_list<int> roots)
    {
        std::vector<SampleModel> v;
        for (int r : roots)
        {
            SampleModel s;
            s.rootNote = r;
            v.push_back (s);
        }
        return v;
    };
    // F2 is note 41. In the first set 40 is one away and 43 two away, so index 0 wins; in the
    // second set 42 beats 43. Notes 50 and 32 are both nine away, and the rows expect the 50,
    // which comes first in each. A root of -1 is passed over when another note has one, and the
    // first note is taken when none has.
    EXPECT_EQ (chooseReferenceNoteIndex (withRoots ({ 40, 43, 60 })), 0);
    EXPECT_EQ (chooseReferenceNoteIndex (withRoots ({ 60, 43, 42 })), 2);
    EXPECT_EQ (chooseReferenceNoteIndex (withRoots ({ 50, 32 })), 0);
    EXPECT_EQ (chooseReferenceNoteIndex (withRoots ({ 30, 50, 32 })), 1);
    EXPECT_EQ (chooseReferenceNoteIndex (withRoots ({ -1, -1 })), 0);
    EXPECT_EQ (chooseReferenceNoteIndex (withRoots ({ -1, 70 })), 1);
}

TEST (AutosampleReference, ScoreTargetsByDistanceFromTheReference)
{
    struct Case
    {
        int root, refRoot, target;
    };
    // A root 24 or more above the reference gives 78, one 12 to 23 above gives 72, and one ten
    // below gives 50, while nine below still gives 64. Distance is not the whole rule: 48 against
    // 46 and 43 against 41 are both two apart, yet give 70 and 64. The rows with 70 have the roots
    // 24, 36 and 48, all multiples of 12. When either root is -1 the distance is not used, leaving
    // 64, or 70 for root 24.
    const Case cases[] = {
        { 65, 41, 78 }, { 64, 40, 78 }, { 53, 41, 72 }, { 64, 41, 72 }, { 48, 46, 70 }, { 36, 41, 70 },
        { 43, 41, 64 }, { 32, 41, 64 }, { 31, 41, 50 }, { 50, -1, 64 }, { -1, 41, 64 }, { 24, -1, 70 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (seededScoreTarget (c.root, c.refRoot), c.target) << c.root << " " << c.refRoot;
}

TEST (AutosampleReference, ShortLoopsAreLengthenedEndFirst)
{
    struct Case
    {
        juce::int64 start, end;
        int startLow, startHigh, endLow, endHigh;
        double refLength;
        juce::int64 startAfter, endAfter;
    };
    // A 10000-frame note: 45 % is 4500.
    const Case cases[] = {
        { 3000, 5000, 2000, 4000, 4500, 9000, 1000.0, 3000, 7500 },  // end moves out only
        { 3000, 5000, 2000, 4000, 4500, 6000, 1000.0, 2002, 6000 },  // end to the window edge, then the start in
        { 3000, 8000, 2000, 4000, 4500, 9000, 1000.0, 3000, 8000 },  // long enough already
        { 3000, 5000, 2000, 4000, 4500, 9000, 15000.0, 3000, 9000 }, // 40 % of the reference is longer
    };
    for (const auto& c : cases)
    {
        SampleModel s = jobs_test::withLoop (jobs_test::makeSample (jobs_test::makeSine (10000, 100.0), 48000.0), c.start, c.end);
        s.fluxMode = true;
        ensureMinimumLoopLength (s, c.startLow, c.startHigh, c.endLow, c.endHigh, c.refLength);
        EXPECT_EQ (s.loopStart, c.startAfter) << c.start << ".." << c.end << " ref " << c.refLength;
        EXPECT_EQ (s.loopEnd, c.endAfter) << c.start << ".." << c.end << " ref " << c.refLength;
    }

    // Has the bounds and windows of the first row, but the loop is built as a manual one: it keeps
    // its end although its 2000 frames are under the minimum.
    SampleModel manual = jobs_test::withLoop (jobs_test::makeSample (jobs_test::makeSine (10000, 100.0), 48000.0), 3000, 5000, 1);
    ensureMinimumLoopLength (manual, 2000, 4000, 4500, 9000, 1000.0);
    EXPECT_EQ (manual.loopEnd, 5000);
}

TEST (AutosampleFluxRescue, MarginIsTinyBelowFiftyAndSmallAbove)
{
    // The step lies at exactly 50, which already gets the larger margin. A rival score has to beat
    // the current one by more than the margin: 49.95 passes 49.9001, but 60.01 does not pass
    // 60.02.
    EXPECT_FLOAT_EQ (fluxRescueMargin (49.9f), 0.0001f);
    EXPECT_FLOAT_EQ (fluxRescueMargin (50.0f), 0.02f);
    EXPECT_GT (49.95f, 49.9f + fluxRescueMargin (49.9f));
    EXPECT_FALSE (60.01f > 60.0f + fluxRescueMargin (60.0f));
}

TEST (AutosampleFluxRescue, RepeatedSearchKeepsTheLoopInsideItsWindows)
{
    auto note = captured_notes::make ({ .root = 45, .seconds = 1.0, .rate = 48000.0, .channels = 1 });
    // All three are passed by reference and rewritten by the search. The crossfade starts at 99,
    // so the 0 expected below shows that it was written.
    int start = 20000, end = 30000, crossfade = 99;
    std::atomic<bool> cancel { false };
    const float best = refineFluxLoopIteratively (note.audio, note.rootNote, 15000, 25000, 28000, 38000, 48000.0,
                                                  std::nullopt, std::nullopt, true, false, 100, start, end, crossfade,
                                                  &cancel);
    EXPECT_EQ (crossfade, 0);
    EXPECT_GE (start, 15000);
    EXPECT_LE (start, 25000);
    EXPECT_GE (end, 28000);
    EXPECT_LE (end, 38000);
    // The returned score must belong to the loop finally left in start and end, not to another
    // candidate tried on the way; scoring that loop again gives the same number.
    EXPECT_FLOAT_EQ (best, computeSeamlessMatchScore (note.audio, start, end, 45, 0, true, 48000.0));

    // A cancelled search only clamps the loop it was given.
    cancel = true;
    // Both values lie outside their windows, so each is pulled to the nearest edge: 100 up to
    // 15000 and 99999 down to 38000.
    int s2 = 100, e2 = 99999;
    refineFluxLoopIteratively (note.audio, note.rootNote, 15000, 25000, 28000, 38000, 48000.0, std::nullopt,
                               std::nullopt, true, false, 100, s2, e2, crossfade, &cancel);
    EXPECT_EQ (s2, 15000);
    EXPECT_EQ (e2, 38000);
}

TEST (AutosampleAlgorithmNames, NamesSelectTheAlgorithm)
{
    struct Case
    {
        const char* name;
        int algorithm;
        bool exactHelix;
    };
    // Names match without regard to case or to spaces and tabs around them. An unknown name such
    // as algo1 also selects Helix, and the flag is what tells that fallback from a real request
    // for Helix.
    const Case cases[] = {
        { "flux", fluxAlgo, false }, { " XRay ", xrayAlgo, false }, { "helix", helixAlgo, true },
        { "  HELIX\t", helixAlgo, true }, { "algo1", helixAlgo, false }, { "", helixAlgo, false },
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected value, so the call has to write the flag in every
        // row.
        bool exact = ! c.exactHelix;
        EXPECT_EQ (autosampleAlgorithmFromName (c.name, exact), c.algorithm) << c.name;
        EXPECT_EQ (exact, c.exactHelix) << c.name;
    }
}

//==============================================================================
class AutosampleEasySeeding : public jobs_test::EasyRangeSettings
{
};

TEST_F (AutosampleEasySeeding, DefaultRangePlacesLoopAtFortyAndEightyFivePercent)
{
    // The percentages apply to the last frame index: 48001 frames give an index of 48000, and 40 %
    // and 85 % of it are the round numbers below.
    SampleModel s = jobs_test::makeSample (jobs_test::makeSine (48001, 100.0), 48000.0);
    seedEasyLoop (s, 40.0, 85.0, helixAlgo, 100);
    EXPECT_EQ (s.loopStart, 19200);
    EXPECT_EQ (s.loopEnd, 40800);
    EXPECT_TRUE (s.helixMode);
    EXPECT_FALSE (s.fluxMode);
    EXPECT_EQ (s.helixBlendPreset, 3);
    EXPECT_EQ (s.helixLastActionLoopStart, 19200);

    // In three frames the percentages would fall at 0.8 and 1.7. Such a short note is looped over
    // its whole length, 0 to 2, instead.
    SampleModel tiny = jobs_test::makeSample (jobs_test::makeSine (3, 100.0), 48000.0);
    seedEasyLoop (tiny, 40.0, 85.0, fluxAlgo, 100);
    EXPECT_EQ (tiny.loopStart, 0);
    EXPECT_EQ (tiny.loopEnd, 2);
    EXPECT_TRUE (tiny.fluxMode);
}

TEST_F (AutosampleEasySeeding, JobLabelShowsTheClampedRangeAndEveryNoteIsLooped)
{
    // The range set here is 70 to 80, but the job label is expected to show 65%-95%, the range
    // after clamping.
    setPercents (70, 80);
    AutosampleJobArguments args;
    args.samples = std::make_shared<std::vector<SampleModel>> (
        captured_notes::run (3, 48, 5, { .seconds = 0.5, .rate = 48000.0, .channels = 1 }));
    args.easyWorkflow = true;
    args.algorithm = helixAlgo;
    args.forceHelixAssist100 = true;
    RecordedProgress recorded;
    const auto result = runJob (args, &recorded);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->loopedCount, 3);
    // Easy seeding loops each note by itself, so no reference is chosen and the index stays -1.
    EXPECT_EQ (result->referenceIndex, -1);
    // Searches all recorded steps for the label, so its place among the others does not matter.
    bool labelSeen = false;
    for (const auto& [f, t] : recorded.steps)
        labelSeen = labelSeen || t.startsWith ("Seeded loops (65%-95%) 3/3");
    EXPECT_TRUE (labelSeen);
    for (const auto& s : result->samples)
        EXPECT_TRUE (jobs_test::loopInside (s)) << s.fileName;
}

//==============================================================================
TEST (AutosampleJob, OneShotSetIsPreparedOnlyAndReportsEveryStep)
{
    AutosampleJobArguments args;
    args.samples = std::make_shared<std::vector<SampleModel>> (
        captured_notes::run (4, 40, 3, { .seconds = 0.4, .rate = 44100.0, .oneShot = true }));
    args.loopMode = false;
    RecordedProgress recorded;
    const auto result = runJob (args, &recorded);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->loopedCount, 0);
    EXPECT_EQ (result->referenceIndex, -1);
    ASSERT_EQ (result->samples.size(), 4u);
    for (const auto& s : result->samples)
    {
        EXPECT_EQ (s.sampleRate, 48000.0);
        EXPECT_FALSE (s.hasExistingLoop);
    }
    // Four preparation steps, then "Preparing editor" at step 4 of 5.
    ASSERT_EQ (recorded.steps.size(), 5u);
    EXPECT_DOUBLE_EQ (recorded.steps.back().first, 4.0 / 5.0);
    EXPECT_TRUE (recorded.steps.back().second.startsWith ("Preparing editor 1/1")) << recorded.steps.back().second;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE (recorded.steps[i].second.startsWith ("Preparing autosamples")) << recorded.steps[i].second;
}

// The reference note is searched while the others are still being prepared;
// the steps must still read as preparation first, then the reference's.
TEST (AutosampleJob, ReferencePlanReportsPreparationThenTheReferenceSteps)
{
    for (const int algorithm : { helixAlgo, xrayAlgo })
    {
        AutosampleJobArguments args;
        args.samples = std::make_shared<std::vector<SampleModel>> (
            captured_notes::run (6, 36, 3, { .seconds = 1.0, .rate = 44100.0, .channels = 1 }));
        // Only the algorithm is set here, so the default arguments must lead to the reference plan
        // for these labels to appear.
        args.algorithm = algorithm;
        RecordedProgress recorded;
        ASSERT_TRUE (runJob (args, &recorded).has_value());

        // The estimate depends on how fast the machine runs, so the text is cut before it and just
        // the label and count are compared.
        std::vector<juce::String> labels;
        for (const auto& [fraction, text] : recorded.steps)
            labels.push_back (text.upToFirstOccurrenceOf ("  |", false, false));
        // The comparison below builds a range up to the eleventh label, which must exist.
        ASSERT_GT (labels.size(), 11u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_TRUE (labels[i].startsWith ("Preparing autosamples")) << labels[i];
        // After the six preparation steps come four steps for the reference alone, then the count
        // over all six notes, which starts at 1/6.
        const std::vector<juce::String> reference { "Finding loops (reference 1/4) 1/1", "Finding loops (reference 2/4) 1/1",
                                                    "Finding loops (reference 3/4) 1/1", "Finding loops (reference 4/4) 1/1",
                                                    "Finding loops 1/6" };
        EXPECT_EQ (std::vector<juce::String> (labels.begin() + 6, labels.begin() + 11), reference) << algorithm;
    }
}

TEST (AutosampleJob, XrayReferenceLeavesOnlyTheReferenceLooped)
{
    AutosampleJobArguments args;
    args.samples = std::make_shared<std::vector<SampleModel>> (
        captured_notes::run (4, 36, 4, { .seconds = 1.0, .rate = 48000.0, .channels = 1 }));
    args.algorithm = xrayAlgo;
    const auto result = runJob (args);
    ASSERT_TRUE (result.has_value());
    // Roots 36, 40, 44, 48: 40 is closest to 41.
    EXPECT_EQ (result->referenceIndex, 1);
    // The reference's index is handed on in applyToAllReferenceIndex too, while the three other
    // notes come back without a loop.
    EXPECT_EQ (result->applyToAllReferenceIndex, 1);
    EXPECT_EQ (result->loopedCount, 1);
    for (size_t i = 0; i < result->samples.size(); ++i)
        EXPECT_EQ (result->samples[i].hasExistingLoop, i == 1) << i;
}

TEST (AutosampleJob, CancelBeforeTheLoopPassesYieldsNoResult)
{
    AutosampleJobArguments args;
    args.samples = std::make_shared<std::vector<SampleModel>> (captured_notes::run (3, 40, 2, { .seconds = 0.3 }));
    // The flag is set before the job starts, so the result is empty rather than a partly prepared
    // set. The total of 10 does not have to fit the plan, because no fraction is looked at.
    std::atomic<bool> cancel { true };
    AutosampleProgress progress (10, {});
    EXPECT_FALSE (autosampleImportJob (args, cancel, progress).has_value());
}

// Per-note work is independent: the loops must not depend on how many workers
// share it, in any plan.
TEST (AutosampleJob, LoopPointsAreTheSameWithOneWorkerAndWithMany)
{
    struct Case
    {
        const char* name;
        bool expert, easy;
        int algorithm;
    };
    // The rows cover Easy seeding, Expert Helix placement and the reference plan with each
    // algorithm, with Expert mode on as well for Flux and X-ray.
    const Case cases[] = {
        { "Easy seeding", false, true, helixAlgo },   { "Expert Helix placement", true, true, helixAlgo },
        { "reference Helix", false, false, helixAlgo }, { "reference Flux", false, false, fluxAlgo },
        { "reference X-ray", false, false, xrayAlgo },  { "Expert reference Flux", true, false, fluxAlgo },
        { "Expert reference X-ray", true, false, xrayAlgo },
    };
    captured_notes::Spec spec { .seconds = 0.8, .rate = 44100.0, .channels = 1 };
    const auto notes = captured_notes::run (6, 38, 5, spec);
    for (const auto& c : cases)
    {
        std::vector<std::vector<SampleModel>> runs;
        // Six workers for six notes put each note on its own worker, while one worker takes them
        // all in turn.
        for (int workers : { 1, 6 })
        {
            AutosampleJobArguments args;
            // Each run gets a fresh copy of the notes, so changes made to the samples in one run
            // cannot reach the next.
            args.samples = std::make_shared<std::vector<SampleModel>> (notes);
            args.algorithm = c.algorithm;
            args.expertMode = c.expert;
            args.easyWorkflow = c.easy;
            args.helixAssistPercent = 60;
            args.workerCount = workers;
            auto result = runJob (args);
            ASSERT_TRUE (result.has_value()) << c.name;
            runs.push_back (std::move (result->samples));
        }
        int looped = 0;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& a = runs[0][i];
            const auto& b = runs[1][i];
            EXPECT_EQ (a.loopStart, b.loopStart) << c.name << " note " << i;
            EXPECT_EQ (a.loopEnd, b.loopEnd) << c.name << " note " << i;
            EXPECT_EQ (a.crossfadeSamples, b.crossfadeSamples) << c.name << " note " << i;
            EXPECT_EQ (a.hasExistingLoop, b.hasExistingLoop) << c.name << " note " << i;
            // Counts loops in the first run only; the check above already ties the second run to
            // it.
            looped += a.hasExistingLoop ? 1 : 0;
            if (a.hasExistingLoop)
            {
                EXPECT_TRUE (jobs_test::loopInside (a)) << c.name << " note " << i;
            }
        }
        // Two runs without loops would also agree, so at least one loop is required. More cannot
        // be asked of every plan, since the X-ray reference plan may loop a single note.
        EXPECT_GE (looped, 1) << c.name;
    }
}
