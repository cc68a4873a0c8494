/*
 * Checks the steps of the loop jobs started from the editor: whether Find loop may run, the search
 * on a copy of the sample, applying the result to the real sample, and spreading one reference
 * loop over a set. Find loop is split in time: the search runs with the choice made at launch, and
 * its result arrives when the editor's choice, the loop or the audio may have changed. Several
 * tests therefore apply a result twice, with and without the values the worker computed ahead, and
 * expect the same outcome. The set-wide steps share fractions of the reference length as their
 * common input.
 */
#include "jobs/LoopJobPool.h"
#include "jobs/LoopJobSteps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <memory>

namespace
{
// A silent mono sample. An end that is not after the start, such as 0/0, means no loop, so the
// flag always agrees with the bounds.
SampleModel sampleOf (int frames, juce::int64 loopStart, juce::int64 loopEnd)
{
    SampleModel s;
    s.length = frames;
    s.sampleRate = 48000.0;
    s.numberOfChannels = 1;
    s.audio.setSize (1, frames);
    s.audio.clear();
    s.loopStart = loopStart;
    s.loopEnd = loopEnd;
    s.hasExistingLoop = loopEnd > loopStart;
    return s;
}
} // namespace

TEST (SeamlessMatchRating, BandsRoundTheScoreToWholePercent)
{
    const struct
    {
        float score;
        const char* rating;
    } cases[] = { { 100.0f, "Great" }, { 79.6f, "Great" }, { 79.4f, "Good" }, { 50.0f, "Good" }, { 49.5f, "Good" },
                  { 49.4f, "Fair" }, { 30.0f, "Fair" }, { 29.4f, "Poor" }, { 0.0f, "Poor" }, { -12.0f, "Poor" },
                  { 250.0f, "Great" } };
    for (const auto& c : cases)
        EXPECT_EQ (seamlessMatchRating (c.score), juce::String (c.rating)) << c.score;
}

TEST (FindLoopCrossfade, FourFifthsOfTheLargerOfAFifthAndTheSearchCrossfadeAtMostHalfTheLoop)
{
    // In the third case 0.8 x 9000 = 7200 exceeds half the loop and is cut to 5000. For a loop
    // length of 0 the half is 0 too, so the proposed 40 frames vanish.
    const struct
    {
        juce::int64 loopLength;
        int searchCrossfade;
        int expected;
    } cases[] = { { 10000, 0, 1600 },    // 0.8 x 2000
                  { 10000, 5000, 4000 }, // 0.8 x 5000
                  { 10000, 9000, 5000 }, // half the loop
                  { 1, 0, 0 },           // L taken as 1: half is 0
                  { 0, 40, 0 },
                  { 7, 0, 1 } };         // round (0.8 x round (1.4)) = 1
    for (const auto& c : cases)
        EXPECT_EQ (findLoopCrossfade (c.loopLength, c.searchCrossfade), c.expected) << c.loopLength << " " << c.searchCrossfade;
}

TEST (FindLoopRefusal, LockedSampleAndUnchangedExpertHelixLoop)
{
    auto s = sampleOf (1000, 100, 900);
    // The values are expert mode, the algorithm (0 Flux, 1 X-ray, 2 Helix), the Helix assist
    // percentage and the blend preset.
    LoopJobEditorChoice expertHelix { true, 2, 100, 3 };
    EXPECT_EQ (findLoopRefusalFor (s, expertHelix), FindLoopRefusal::none);

    s.loopResultLocked = true;
    EXPECT_EQ (findLoopRefusalText (findLoopRefusalFor (s, expertHelix)), "Sample is locked. Unlock it to run Find loop.");

    s.loopResultLocked = false;
    // The refusal needs the Helix state and recorded bounds equal to the current loop. Moving the
    // end by a single frame, as done further down, is enough to lift it.
    s.helixManualPending = true;
    s.helixLastActionLoopStart = 100;
    s.helixLastActionLoopEnd = 900;
    EXPECT_EQ (findLoopRefusalText (findLoopRefusalFor (s, expertHelix)),
               "Helix: move loop start or end before running Find loop again.");
    // Easy mode, another algorithm or a moved loop run normally.
    EXPECT_EQ (findLoopRefusalFor (s, { false, 2, 100, 3 }), FindLoopRefusal::none);
    EXPECT_EQ (findLoopRefusalFor (s, { true, 1, 100, 3 }), FindLoopRefusal::none);
    s.loopEnd = 901;
    EXPECT_EQ (findLoopRefusalFor (s, expertHelix), FindLoopRefusal::none);
}

TEST (FindLoopResult, MatchesBySampleIdentityAndLaunchLoop)
{
    // Two loopless samples at 0/0: index and loop points alone cannot tell them apart.
    auto a = sampleOf (4000, 0, 0);
    // Built separately and not copied from the first sample, so it has an identity of its own
    // while all its other values are equal.
    auto b = sampleOf (4000, 0, 0);
    const auto request = prepareFindLoopRequest (a, 0, { false, 1, 100, 3 });
    FindLoopJobResult result;
    // Identity and launch loop travel from the request to the result, so the result can be checked
    // against a sample that may have changed or been replaced meanwhile.
    result.sampleIdentity = request.sampleIdentity;
    result.launchLoopStart = request.launchLoopStart;
    result.launchLoopEnd = request.launchLoopEnd;

    EXPECT_TRUE (findLoopResultMatches (a, result));
    EXPECT_FALSE (findLoopResultMatches (b, result));
    // The identity still fits, but the loop was moved after the launch, so the result is out of
    // date and must not match.
    a.loopEnd = 10;
    EXPECT_FALSE (findLoopResultMatches (a, result));
}

TEST (FindLoopResult, KeepsTheAlgorithmThatProducedIt)
{
    auto s = sampleOf (48000, 10000, 30000);
    FindLoopJobResult r;
    r.sampleIdentity = s.jobIdentity;
    r.search.loopStart = 12000;
    r.search.loopEnd = 32000;
    r.audible = { 0, 40000, 2, 47999 };
    r.lengthC = 48000;
    r.algorithm = 2; // Helix found it

    // The user switched to X-ray while the search ran.
    applyFindLoopResultToSample (s, r, { true, 1, 70, 2 });
    EXPECT_TRUE (s.helixMode);
    EXPECT_FALSE (s.fluxMode);
    EXPECT_EQ (s.crossfadeSamples, 0);
    EXPECT_EQ (s.helixAssistPercent, 70);
    EXPECT_EQ (s.helixLastActionLoopStart, s.loopStart);

    r.algorithm = 1;
    // Applied to the same sample, which still carries the Helix state of the first call, so
    // helixMode has to be switched off and a crossfade set again.
    applyFindLoopResultToSample (s, r, { true, 2, 70, 2 });
    EXPECT_FALSE (s.helixMode);
    EXPECT_EQ (s.crossfadeCurve, "linear");
    EXPECT_EQ (s.crossfadeSamples, findLoopCrossfade (s.loopEnd - s.loopStart, 0));
}

namespace
{
// A decaying two-partial tone, so the search and the seam have something to find.
SampleModel toneOf (int frames, juce::int64 loopStart, juce::int64 loopEnd)
{
    auto s = sampleOf (frames, loopStart, loopEnd);
    s.rootNote = 57;
    // The fixed seed gives the same noise in each run, at most 0.001 either way, so two calls with
    // equal arguments build identical audio.
    juce::Random random (57);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / 48000.0;
        // 441.3 Hz is slightly off the octave of 220 Hz, so the waveform does not repeat exactly
        // and some loop points fit better than others.
        const double v = std::exp (-t / 2.0) * (0.5 * std::sin (2 * M_PI * 220.0 * t) + 0.2 * std::sin (2 * M_PI * 441.3 * t));
        s.audio.setSample (0, i, (float) v + 0.002f * (random.nextFloat() - 0.5f));
    }
    return s;
}

// Gathers what applying a result sets, plus the score, for one comparison. The defaulted operator
// compares each member, the score included, without a tolerance.
struct AppliedLoop
{
    juce::int64 start, end;
    int crossfade;
    juce::String curve;
    bool flux, helix;
    float score;

    bool operator== (const AppliedLoop&) const = default;
};

AppliedLoop appliedInLoopJobSteps (const SampleModel& s, float score)
{
    return { s.loopStart, s.loopEnd, s.crossfadeSamples, s.crossfadeCurve, s.fluxMode, s.helixMode, score };
}
} // namespace

TEST (FindLoopResult, WorkerPrecomputedApplyEqualsApplyingOnTheMessageThread)
{
    // Launch choice, the editor's choice when the result arrives, and the sample's loop.
    const struct
    {
        const char* name;
        LoopJobEditorChoice launch, arrival;
        juce::int64 loopStart, loopEnd;
    } cases[] = {
        { "easy x-ray, no loop", { false, 1, 100, 3 }, { false, 1, 100, 3 }, 0, 0 },
        { "easy x-ray, loop kept near", { false, 1, 100, 3 }, { false, 1, 100, 3 }, 40000, 52000 },
        { "expert x-ray", { true, 1, 100, 3 }, { true, 1, 100, 3 }, 30000, 60000 },
        { "expert flux", { true, 0, 100, 3 }, { true, 0, 100, 3 }, 30000, 60000 },
        { "switched to expert while searching", { false, 1, 100, 3 }, { true, 1, 100, 3 }, 0, 0 },
        { "switched to flux while searching", { true, 1, 100, 3 }, { true, 0, 100, 3 }, 30000, 60000 },
        { "switched from flux while searching", { true, 0, 100, 3 }, { true, 1, 100, 3 }, 30000, 60000 },
    };
    for (const auto& c : cases)
    {
        // The unchanged original; the search and both ways of applying each get a copy, so they
        // start from the same state.
        const auto sample = toneOf (96000, c.loopStart, c.loopEnd);
        auto copy = sample;
        const auto result = runFindLoopSearchOnCopy (copy, 0, c.launch);
        // Without this check an empty precomputed part would go unnoticed, as both sides would
        // then take the slow path and agree.
        ASSERT_TRUE (result.precomputed.valid) << c.name;

        auto plainResult = result;
        // Clearing the precomputed part forces the seam and the score to be worked out at arrival,
        // which is the reference for the fast path.
        plainResult.precomputed = {};
        // The score depends on the mode chosen at arrival. In the cases that switch to or from
        // Flux, the worker scored for the other mode, so its value must not be used.
        const bool flux = c.arrival.algorithm == 0;

        auto fast = sample;
        applyFindLoopResultToSample (fast, result, c.arrival);
        auto plain = sample;
        applyFindLoopResultToSample (plain, plainResult, c.arrival);
        const float plainScore = computeSeamlessMatchScore (plain.audio, (int) plain.loopStart, (int) plain.loopEnd, plain.rootNote,
                                                            plain.crossfadeSamples, flux, plain.sampleRate);
        EXPECT_TRUE (appliedInLoopJobSteps (fast, findLoopSeamlessMatchScore (fast, result, flux)) == appliedInLoopJobSteps (plain, plainScore)) << c.name;
    }
}

TEST (FindLoopResult, PrecomputedValuesAreUsedOnlyWhileTheyStillFit)
{
    const auto sample = toneOf (96000, 30000, 60000);
    auto copy = sample;
    auto result = runFindLoopSearchOnCopy (copy, 0, { true, 1, 100, 3 });
    // A fresh score is at least 0, so -1 can come only from the stored value.
    result.precomputed.score = -1.0f; // tells the worker's score from a fresh one

    auto s = sample;
    applyFindLoopResultToSample (s, result, { true, 1, 100, 3 });
    EXPECT_EQ (findLoopSeamlessMatchScore (s, result, false), -1.0f);
    // Another mode or a moved loop is scored afresh.
    EXPECT_GE (findLoopSeamlessMatchScore (s, result, true), 0.0f);
    // One frame is enough: the stored score belongs to the exact loop points it was computed for.
    s.loopEnd -= 1;
    EXPECT_GE (findLoopSeamlessMatchScore (s, result, false), 0.0f);

    // Audio of another shape: the seam is refined on the sample's own audio.
    auto shorter = toneOf (90000, 30000, 60000);
    // The stored values belong to 96000 frames, while this sample has 90000. The reference result
    // has no stored values at all, so equal loops show that they were ignored.
    auto plainResult = result;
    plainResult.precomputed = {};
    auto plain = shorter;
    // Impossible seam points: if they were used, the loop would end up as 7..7 and the comparison
    // below would fail.
    result.precomputed.seamStart = result.precomputed.seamEnd = 7; // must not be used
    applyFindLoopResultToSample (shorter, result, { true, 1, 100, 3 });
    applyFindLoopResultToSample (plain, plainResult, { true, 1, 100, 3 });
    EXPECT_EQ (std::make_pair (shorter.loopStart, shorter.loopEnd), std::make_pair (plain.loopStart, plain.loopEnd));
    EXPECT_GE (findLoopSeamlessMatchScore (shorter, result, false), 0.0f);

    // Helix takes its settings when the result arrives: nothing is precomputed.
    auto helixCopy = sample;
    EXPECT_FALSE (runFindLoopSearchOnCopy (helixCopy, 0, { true, 2, 100, 3 }).precomputed.valid);
}

TEST (FindLoopResult, PrecomputedValuesAreNotUsedOnceTheSampleAudioWasWritten)
{
    // A fade written into the sample while its copy was searched keeps the
    // shape: the seam and score are taken afresh from the faded audio.
    const auto sample = toneOf (96000, 30000, 60000);
    auto copy = sample;
    auto result = runFindLoopSearchOnCopy (copy, 0, { true, 1, 100, 3 });
    // Markers as in the test above: a score of -1 or a seam at 7 would give away that stored
    // values were used.
    result.precomputed.score = -1.0f;
    result.precomputed.seamStart = result.precomputed.seamEnd = 7;

    auto faded = sample;
    // Covers frames 28000..67999 and so the whole loop of 30000..60000. The frame count stays the
    // same, so a check of the buffer's size alone would not notice the change.
    faded.audio.applyGain (0, 28000, 40000, 0.25f);
    auto plainResult = result;
    plainResult.precomputed = {};
    auto plain = faded;
    applyFindLoopResultToSample (faded, result, { true, 1, 100, 3 });
    applyFindLoopResultToSample (plain, plainResult, { true, 1, 100, 3 });
    EXPECT_EQ (std::make_pair (faded.loopStart, faded.loopEnd), std::make_pair (plain.loopStart, plain.loopEnd));
    // Exact equality is intended, since both scores come from the same computation on the same
    // faded audio.
    EXPECT_EQ (findLoopSeamlessMatchScore (faded, result, false),
               computeSeamlessMatchScore (faded.audio, (int) faded.loopStart, (int) faded.loopEnd, faded.rootNote,
                                          faded.crossfadeSamples, false, faded.sampleRate));
}

// The editor hands a worker a copy of the sample and goes on editing the
// sample (trims, fades, new audio) while the search runs; the worker writes
// its copy. The search must see the audio of the launch, and the sample only
// the editor's writes.
TEST (FindLoopJobCopy, JobCopyAndEditorSampleDoNotAffectEachOther)
{
    for (const int algorithm : { 1, 2 })
    {
        SCOPED_TRACE (algorithm);
        const LoopJobEditorChoice choice { true, algorithm, 100, 3 };
        auto sample = toneOf (96000, 30000, 60000);
        // A separate buffer with the audio at launch, which serves as the reference for the
        // worker, the editor and the checks at the end.
        const juce::AudioBuffer<float> launched (sample.audio.read());

        auto untouched = sample;
        // The same search without a second thread. The threaded run must give exactly these
        // values, whatever the editor does meanwhile.
        const auto expected = runFindLoopSearchOnCopy (untouched, 0, choice);

        LoopJobPool pool (1);
        auto copy = std::make_shared<SampleModel> (sample);
        // Tells the editor loop how long the search lasts, so that its writes overlap with it. It
        // is atomic because two threads use it.
        std::atomic<bool> searching { true };
        std::promise<std::pair<FindLoopJobResult, bool>> done;
        auto arrived = done.get_future();
        // The copy is shared because the test reads it after the job. The other captures refer to
        // local variables, which works because the result is awaited and the pool joined before
        // they go out of scope.
        pool.submit ([copy, choice, &searching, &done, &launched]
        {
            auto result = runFindLoopSearchOnCopy (*copy, 0, choice);
            searching = false;
            // The worker's own writes after the search.
            const bool sawLaunch = copy->audio.getNumSamples() == launched.getNumSamples()
                                && copy->audio.getSample (0, 50000) == launched.getSample (0, 50000);
            // The worker silences its copy and moves the loop start. If the two shared any data,
            // the editor's sample would show it in the last checks.
            copy->audio.applyGain (0.0f);
            copy->loopStart = 1;
            // Set after all writes to the copy. Waiting for this value is what allows the test to
            // read the copy without a lock.
            done.set_value ({ std::move (result), sawLaunch });
        });

        // Meanwhile the editor writes its sample in every way it can.
        int edits = 0;
        // A do loop, so at least one edit takes place even if the search is already over.
        do
        {
            // Covers four ways to write: a gain over a range, a single frame, a raw write pointer
            // and a whole new buffer. Each of them has to detach the sample from audio still in
            // use by the worker.
            switch (edits++ % 4)
            {
                case 0: sample.audio.applyGain (0, 0, 2000, 0.5f); break;
                case 1: sample.audio.setSample (0, 50000, 0.75f); break;
                case 2: sample.audio.getWritePointer (0)[40000] = -0.75f; break;
                default: sample.audio = juce::AudioBuffer<float> (launched); break;
            }
        } while (searching.load());
        // Shrinks the sample but keeps the remaining content, which the check at frame 20000
        // relies on.
        sample.audio.setSize (1, 80000, true);
        sample.audio.setSample (0, 100, 0.125f);

        // Blocks until the worker has finished its search and its own writes.
        auto [result, sawLaunch] = arrived.get();
        pool.cancelAndJoin();
        EXPECT_TRUE (sawLaunch);
        EXPECT_EQ (result.search.loopStart, expected.search.loopStart);
        EXPECT_EQ (result.search.loopEnd, expected.search.loopEnd);
        EXPECT_EQ (result.precomputed.seamStart, expected.precomputed.seamStart);
        EXPECT_EQ (result.precomputed.score, expected.precomputed.score);

        // The worker's writes stayed in its copy.
        EXPECT_EQ (copy->audio.getMagnitude (0, copy->audio.getNumSamples()), 0.0f);
        EXPECT_EQ (sample.audio.getNumSamples(), 80000);
        EXPECT_EQ (sample.audio.getSample (0, 100), 0.125f);
        // None of the edits touches frame 20000: they change 0..1999, 40000 and 50000 or restore
        // the launch audio. It must hold the launch value however many edits were made.
        EXPECT_EQ (sample.audio.getSample (0, 20000), launched.getSample (0, 20000));
        EXPECT_EQ (sample.loopStart, 30000);
    }
}

TEST (HelixMapping, RangesScaleWithLengthAndStayInside)
{
    // In the second case 0.99 x 100 = 99 is lowered to 98, and the end follows two frames later at
    // 100. In the last one a loop of 1 frame in 2 would give an end of 0.5; the minimum of two
    // frames lifts it to 1, which is then held to 999.
    const struct
    {
        int refLength, refStart, refEnd, length, start, end;
    } cases[] = { { 100, 10, 20, 1000, 100, 200 }, // proportional
                  { 100, 99, 100, 100, 98, 100 },  // end fraction 1.01: start at most len - 2
                  { 100, 25, 75, 1000, 250, 750 },
                  { 100, 0, 100, 3, 0, 2 },        // tiny sample: end at most len - 1
                  { 2, 0, 1, 1000, 0, 999 } };     // 2 / reference length lifts the end fraction to 1
    for (const auto& c : cases)
    {
        // The first sample is the reference, the second the target. The target has no loop of its
        // own, so its range comes from the fractions.
        std::vector<SampleModel> set { sampleOf (c.refLength, c.refStart, c.refEnd), sampleOf (c.length, 0, 0) };
        HelixApplyLaunch launch;
        launch.referenceIndex = 0;
        launch.fractions = referenceLoopFractions (set[0]);
        const auto ranges = mapHelixRanges (set, launch);
        ASSERT_EQ (ranges.size(), 2u);
        EXPECT_EQ (ranges[1].loopStart, c.start) << c.refStart << ".." << c.refEnd << " of " << c.refLength << " on " << c.length;
        EXPECT_EQ (ranges[1].loopEnd, c.end) << c.refStart << ".." << c.refEnd << " of " << c.refLength << " on " << c.length;
    }
}

TEST (HelixMapping, LockedSamplesOtherLayersAndKeepPerSample)
{
    std::vector<SampleModel> set { sampleOf (100, 10, 20), sampleOf (1000, 500, 600), sampleOf (1000, 0, 0), sampleOf (1000, 5, 6),
                                   sampleOf (1000, 0, 0) };
    set[4].loopResultLocked = true;
    HelixApplyLaunch launch;
    launch.referenceIndex = 0;
    // The loop 10..20 of 100 frames gives the fractions 0.1 and 0.2, so samples of 1000 frames get
    // the range 100..200.
    launch.fractions = referenceLoopFractions (set[0]);
    launch.keepPerSample = true;
    const auto ranges = mapHelixRanges (set, launch);
    ASSERT_EQ (ranges.size(), 4u); // the locked sample is left out
    EXPECT_EQ (ranges[1].loopStart, 500); // own loop kept
    EXPECT_EQ (ranges[1].loopEnd, 600);
    EXPECT_EQ (ranges[2].loopStart, 100); // no loop: the scaled range
    EXPECT_EQ (ranges[3].loopStart, 100); // loop shorter than 3 frames: the scaled range

    // Keyboard split at 60: only the reference's layer takes part.
    for (auto& s : set)
    {
        // All samples first share the split and the route. Then one is moved to the other route,
        // so it is the only one that may drop out.
        s.autosampleDualLayerSplitMidi = 60;
        s.autosampleDualLayerRoute = 1;
    }
    set[1].autosampleDualLayerRoute = 2;
    launch.splitNote = commonKeyboardSplitNote (set);
    ASSERT_EQ (launch.splitNote, 60);
    launch.layer = keyboardLayerOf (set[0], launch.splitNote);
    const auto layered = mapHelixRanges (set, launch);
    // The ranges hold one entry per participating sample, so once samples drop out their position
    // no longer equals the sample index, and sampleIndex has to be checked.
    for (const auto& r : layered)
        EXPECT_NE (r.sampleIndex, 1);
}

TEST (ApplyToAllPlan, FractionsOfTheReferenceOnEverySample)
{
    const auto reference = sampleOf (100, 25, 75);
    ApplyToAllLaunch launch;
    launch.referenceIndex = 0;
    launch.fractions = referenceLoopFractions (reference);
    launch.algorithm = 1;

    // The fractions are 0.25 and 0.75. On 4 frames they give 1..3, only 2 frames, so the start
    // moves to 0.
    const struct
    {
        int length;
        juce::int64 start, end;
    } cases[] = { { 1000, 250, 750 }, { 100, 25, 75 }, { 8, 2, 6 }, { 4, 0, 3 } }; // 4 frames: the start gives way to fit 3 frames
    for (const auto& c : cases)
    {
        ApplyToAllPlanEntry e;
        ASSERT_TRUE (planApplyToAllSample (sampleOf (c.length, 0, 0), 1, launch, e));
        EXPECT_EQ (e.loopStart, c.start) << c.length;
        EXPECT_EQ (e.loopEnd, c.end) << c.length;
    }
}

TEST (ApplyToAllPlan, FluxEndsAtTheSustainEndKeepingTheLength)
{
    auto s = sampleOf (1000, 0, 0);
    // The fractions give 600..900, a loop of 300 frames that ends past the sustain end at 500. It
    // is moved back as a whole to 200..500 and not cut.
    s.autosampleSustainSamples = 500;
    ApplyToAllLaunch launch;
    launch.referenceIndex = 0;
    launch.fractions = { 0.6, 0.9 };
    launch.algorithm = 0;
    ApplyToAllPlanEntry e;
    ASSERT_TRUE (planApplyToAllSample (s, 1, launch, e));
    EXPECT_EQ (e.loopStart, 200);
    EXPECT_EQ (e.loopEnd, 500);
    EXPECT_TRUE (e.flux);
}

TEST (ApplyToAllPlan, OneShotsAreLeftOutOfPlanAndPass)
{
    auto s = sampleOf (1000, 0, 0);
    s.oneShot = true;
    ApplyToAllLaunch launch;
    launch.referenceIndex = 0;
    launch.fractions = { 0.25, 0.75 };
    ApplyToAllPlanEntry e;
    // Planning and the pass decide separately, so both must refuse a one-shot, and the refused
    // pass must not leave a loop flag behind.
    EXPECT_FALSE (planApplyToAllSample (s, 1, launch, e));
    EXPECT_FALSE (applyToAllPassSample (s, 1, launch));
    EXPECT_FALSE (s.hasExistingLoop);
}

TEST (ApplyToAllPass, CarriesTheReferenceCrossfadeForXray)
{
    // A periodic note so the search keeps a loop of known length near 600 frames.
    auto s = sampleOf (48000, 0, 0);
    // A period of exactly 100 frames, so the loop of 600 set below holds six whole periods and
    // already joins well.
    for (int i = 0; i < 48000; ++i)
        s.audio.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / 100.0));
    s.loopStart = 20000;
    s.loopEnd = 20600;
    s.hasExistingLoop = true;
    ApplyToAllLaunch launch;
    launch.referenceIndex = 0;
    launch.algorithm = 1;
    launch.expert = true;
    launch.referenceCrossfade = 400;
    launch.referenceCurve = "equal";
    ASSERT_TRUE (applyToAllPassSample (s, 1, launch));
    EXPECT_EQ (s.crossfadeCurve, "equal");
    // The reference crossfade is carried over but held to half of the new loop: for a loop of 600
    // frames 400 would become 300. The loop length is read after the pass, since the search may
    // have changed it.
    EXPECT_EQ (s.crossfadeSamples, std::min<int> (400, (int) (s.loopEnd - s.loopStart) / 2));
}
