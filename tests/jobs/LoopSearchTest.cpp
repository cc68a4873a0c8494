// Searches that run the loop engine around a loop and write the result.
#include "JobsTestSupport.h"

using namespace jobs_test;

namespace
{
// Exercises the loop searches at two levels: searchLoopInSustainRegion works on bare start, end
// and crossfade variables, while autoLoopSample and refineExistingLoop rewrite a SampleModel in
// place. The tone searches are checked against ranges and windows rather than exact frames,
// because the best splice depends on the signal; refinement of a constant level is mostly checked
// against exact positions. Refused searches get as much attention as successful ones: bounds
// present before the call must still be there afterwards. The shared tones are read-only, so tests
// that change a sample work on a SampleModel of their own.
constexpr double rateInLoopSearch = 48000.0;

// A 220 Hz note of 2 s with a slow decay.
const juce::AudioBuffer<float>& toneMono()
{
    // Built on the first call and then kept for the whole run, so later tests reuse the same 96000
    // frames. The const reference keeps one test from altering the audio another one reads.
    static const auto tone = makeDecayingTone (220.0, rateInLoopSearch, 2.0, 1, 1.5);
    return tone;
}

const juce::AudioBuffer<float>& toneStereo()
{
    static const auto tone = makeDecayingTone (220.0, rateInLoopSearch, 2.0, 2, 1.5);
    return tone;
}

using LoopSearch = EasyRangeSettings;
} // namespace

TEST_F (LoopSearch, SustainSearchRefusesFluxAndEmptyLoops)
{
    struct Case
    {
        const char* name;
        int algorithm, start, end;
    };
    // Algorithm 0 is refused whatever the loop looks like: 30000..70000 would be a perfectly
    // usable one. The other two are refused for their length, 2 frames and a negative one.
    const Case cases[] = {
        { "flux", 0, 30000, 70000 },
        { "flux with an empty loop", 0, 5, 5 },
        { "loop of two frames", 1, 30000, 30002 },
        { "reversed loop", 2, 70000, 30000 },
    };
    for (const auto& c : cases)
    {
        // The call takes start, end and crossfade by reference or pointer and writes its result
        // there. No valid crossfade is negative, so -7 reveals any write made before the refusal.
        int start = c.start, end = c.end, crossfade = -7;
        EXPECT_FALSE (searchLoopInSustainRegion (toneMono(), c.algorithm, 40, false, true, 57, rateInLoopSearch, start, end, &crossfade, 0, nullptr))
            << c.name;
        EXPECT_EQ (start, c.start) << c.name;
        EXPECT_EQ (end, c.end) << c.name;
        EXPECT_EQ (crossfade, -7) << c.name;
    }
}

TEST_F (LoopSearch, SustainSearchStaysNearTheGivenLoop)
{
    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& buffer;
        int algorithm;
        bool fitToRange, easyRange;
        int limit;
    };
    // The last field is the frame limit, where 0 means the whole buffer. The 80000 case is shorter
    // than the 96000-frame tone, so a search that ignored the limit could end too late.
    const Case cases[] = {
        { "x-ray", toneMono(), 1, false, false, 0 },
        { "helix", toneMono(), 2, false, false, 0 },
        { "x-ray, stereo", toneStereo(), 1, false, false, 0 },
        { "helix, fit to range", toneMono(), 2, true, false, 0 },
        { "x-ray, easy range", toneMono(), 1, false, true, 0 },
        { "helix, limit", toneStereo(), 2, false, false, 80000 },
    };
    for (const auto& c : cases)
    {
        const int n = c.limit > 0 ? c.limit : c.buffer.getNumSamples();
        const int givenStart = 30000, givenEnd = 60000;
        int start = givenStart, end = givenEnd, crossfade = -1;
        // ASSERT rather than EXPECT: after a refusal the variables still hold the given loop, and
        // the range checks below would say nothing about the search. A failure here also skips the
        // remaining cases.
        ASSERT_TRUE (searchLoopInSustainRegion (c.buffer, c.algorithm, 40, c.fitToRange, c.easyRange, 57, rateInLoopSearch, start, end, &crossfade, c.limit, nullptr))
            << c.name;
        EXPECT_GE (start, 0) << c.name;
        EXPECT_GT (end, start + 2) << c.name;
        EXPECT_LE (end, n) << c.name;
        // the windows around the given loop bound the result unless the easy range moved them
        if (! c.easyRange)
        {
            // Must be built from the given loop, since start and end already hold the result by
            // now. Windows around the result would make the four checks below meaningless.
            const auto local = currentLoopWindows (givenStart, givenEnd, n, rateInLoopSearch);
            EXPECT_GE (start, local.startLow) << c.name;
            EXPECT_LE (start, local.startHigh) << c.name;
            EXPECT_GE (end, local.endLow) << c.name;
            EXPECT_LE (end, local.endHigh) << c.name;
        }
        const int L = end - start;
        // The crossfade is at least a fifth of the new loop and at most half of it. For a loop of
        // 30000 frames that allows 6000..15000.
        EXPECT_GE (crossfade, std::min (L / 2, juce::roundToInt (0.2 * L))) << c.name;
        EXPECT_LE (crossfade, L / 2) << c.name;
    }
}

TEST_F (LoopSearch, SustainSearchOnTinyBuffersWritesNoLoopOutsideThem)
{
    // The loop 0..50 used below reaches past the end of each of these buffers except the one with
    // 100 frames, and 0 frames gives no audio at all.
    for (const int frames : { 0, 1, 3, 5, 12, 100 })
    {
        const auto buffer = makeLevels ({ { frames, 0.3f } });
        for (const int algorithm : { 1, 2 })
        {
            int start = 0, end = 50, crossfade = 0;
            // Both outcomes are accepted, but each has its own rule: true promises a non-empty
            // loop inside the buffer, false promises that start and end were left alone.
            const bool written = searchLoopInSustainRegion (buffer, algorithm, 40, false, true, 60, rateInLoopSearch, start, end, &crossfade, 0, nullptr);
            if (written)
            {
                EXPECT_GE (start, 0) << frames;
                EXPECT_LT (start, end) << frames;
                EXPECT_LE (end, frames) << frames;
                EXPECT_LE (crossfade, (end - start) / 2) << frames;
            }
            else
            {
                EXPECT_EQ (start, 0) << frames;
                EXPECT_EQ (end, 50) << frames;
            }
        }
    }
}

namespace
{
SampleModel toneSample (bool stereo)
{
    auto s = makeSample (stereo ? toneStereo() : toneMono(), rateInLoopSearch);
    // MIDI note 57 is 220 Hz, the pitch of both tones, so the root note agrees with the audio.
    s.rootNote = 57;
    return withLoop (std::move (s), 36000, 76000);
}
} // namespace

TEST_F (LoopSearch, AutoLoopWritesTheModeOfEachAlgorithm)
{
    struct Case
    {
        const char* name;
        int algorithm;
        bool expert, stereo;
        int blendPreset;
        bool flux, helix;
        const char* curve;
        int expectedBlend;
    };
    // Only Helix uses the blend preset passed in, clamped to 1..4. The other algorithms end at 3,
    // which is why those rows pass 2: a preset taken over by mistake would show.
    const Case cases[] = {
        { "flux", 0, false, false, 2, true, false, "linear", 3 },
        { "x-ray", 1, false, false, 2, false, false, "linear", 3 },
        { "helix, blend 9 clamped to 4", 2, false, false, 9, false, true, "linear", 4 },
        { "helix, blend 0 clamped to 1, expert", 2, true, true, 0, false, true, "linear", 1 },
        { "another algorithm index", 3, false, true, 2, false, false, "equal", 3 },
        { "x-ray, expert, stereo", 1, true, true, 2, false, false, "linear", 3 },
    };
    for (const auto& c : cases)
    {
        auto s = toneSample (c.stereo);
        // Both mode flags start as the opposite of what the case expects, so a search that forgets
        // to write one of them fails. For flux, fluxMode must go from false to true and helixMode
        // from true to false.
        s.helixMode = ! c.helix;
        s.fluxMode = ! c.flux;
        // a pending manual Helix run stops only the Helix search; the others clear it
        s.helixManualPending = c.algorithm != 2;
        s.crossfadeSamples = 12345;
        // No case expects "smooth", so the curve has to be written by the search.
        s.crossfadeCurve = "smooth";
        // Authority 1 marks a loop the user set. The expert cases start with it, and the search
        // must still replace the loop and leave the authority at 0.
        s.loopBoundsAuthority = c.expert ? 1 : 0;

        autoLoopSample (s, c.algorithm, 70, c.blendPreset, c.expert, 0);

        EXPECT_TRUE (loopInside (s)) << c.name << ": " << s.loopStart << ".." << s.loopEnd;
        EXPECT_TRUE (s.hasExistingLoop) << c.name;
        EXPECT_EQ (s.loopBoundsAuthority, 0) << c.name;
        EXPECT_EQ (s.fluxMode, c.flux) << c.name;
        EXPECT_EQ (s.helixMode, c.helix) << c.name;
        EXPECT_FALSE (s.helixManualPending) << c.name;
        EXPECT_EQ (s.crossfadeCurve, juce::String (c.curve)) << c.name;
        EXPECT_EQ (s.helixBlendPreset, c.expectedBlend) << c.name;

        const int L = (int) (s.loopEnd - s.loopStart);
        if (c.algorithm == 0 || c.algorithm == 2)
            EXPECT_EQ (s.crossfadeSamples, 0) << c.name;
        else
        {
            // The lower bound is 0.8 of the fifth that the sustain search guarantees. A loop of
            // 40000 frames gives 0.8 x 8000, so 6400..20000 is accepted.
            EXPECT_GE (s.crossfadeSamples, std::min (L / 2, juce::roundToInt (0.8 * juce::roundToInt (0.2 * L)))) << c.name;
            EXPECT_LE (s.crossfadeSamples, L / 2) << c.name;
        }
        if (c.helix)
        {
            // Helix stores the percentage it was called with and remembers the loop it wrote. The
            // other algorithms must end at 40 although 70 was passed, with -1 for no remembered
            // loop.
            EXPECT_EQ (s.helixAssistPercent, 70) << c.name;
            EXPECT_EQ (s.helixLastActionLoopStart, s.loopStart) << c.name;
            EXPECT_EQ (s.helixLastActionLoopEnd, s.loopEnd) << c.name;
        }
        else
        {
            EXPECT_EQ (s.helixAssistPercent, 40) << c.name;
            EXPECT_EQ (s.helixLastActionLoopStart, -1) << c.name;
        }
        // not suspicious: the search stays within the windows around the old loop
        EXPECT_NEAR ((double) s.loopStart, 36000.0, 4000.0) << c.name;
    }
}

TEST_F (LoopSearch, AutoLoopLeavesSamplesItMustNotSearch)
{
    struct Case
    {
        const char* name;
        SampleModel sample;
        int algorithm;
    };
    auto pending = toneSample (false);
    pending.helixManualPending = true;
    auto noLoop = toneSample (false);
    noLoop.hasExistingLoop = false;
    auto tiny = withLoop (makeSample (makeLevels ({ { 3, 0.5f } }), rateInLoopSearch), 0, 3);
    auto shortLoop = withLoop (makeSample (toneMono(), rateInLoopSearch), 1000, 1002);
    auto noAudio = withLoop (makeSample (juce::AudioBuffer<float> (1, 0), rateInLoopSearch), 1000, 40000);
    // Set by hand after the sample is built: the loop 1000..40000 fits this claimed length, so
    // only a look at the audio itself, which has 0 frames, can stop the search.
    noAudio.length = 96000;

    Case cases[] = {
        { "helix waits for a manual run", std::move (pending), 2 },
        { "no loop", std::move (noLoop), 1 },
        { "three frames", std::move (tiny), 1 },
        { "loop of two frames", std::move (shortLoop), 2 },
        { "length without audio", std::move (noAudio), 1 },
    };
    for (auto& c : cases)
    {
        const auto start = c.sample.loopStart, end = c.sample.loopEnd;
        const auto curve = c.sample.crossfadeCurve;
        autoLoopSample (c.sample, c.algorithm, 40, 3, false, 0);
        EXPECT_EQ (c.sample.loopStart, start) << c.name;
        EXPECT_EQ (c.sample.loopEnd, end) << c.name;
        EXPECT_EQ (c.sample.crossfadeCurve, curve) << c.name;
        // The samples start with both flags off, so a refused search must return before it writes
        // the mode, also in the two Helix cases.
        EXPECT_FALSE (c.sample.fluxMode || c.sample.helixMode) << c.name;
    }
}

TEST_F (LoopSearch, AutoLoopKeepsLoopsInsideOddSamples)
{
    // A length that claims more frames than the audio holds.
    auto longer = toneSample (false);
    longer.length = 4 * toneMono().getNumSamples();
    // The loop fits the claimed 384000 frames but starts after the last of the 96000 that exist.
    longer.loopStart = 150000;
    longer.loopEnd = 300000;

    // A suspicious loop at the very start of the note, in Easy mode: the new loop
    // ends up no later than the easy window allows.
    auto suspicious = withLoop (toneSample (true), 200, 900);

    auto silent = withLoop (makeSample (makeLevels ({ { 48000, 0.0f } }), rateInLoopSearch), 10000, 40000);
    auto twelveFrames = withLoop (makeSample (makeLevels ({ { 12, 0.4f } }), rateInLoopSearch), 1, 9);
    auto lowRate = withLoop (makeSample (makeDecayingTone (50.0, 800.0, 4.0, 1, 2.0), 800.0), 1000, 2500);

    struct Case
    {
        const char* name;
        SampleModel& sample;
    };
    const Case cases[] = {
        { "length beyond the audio", longer },
        { "suspicious loop", suspicious },
        { "silent", silent },
        { "twelve frames", twelveFrames },
        { "rate 800", lowRate },
    };
    for (const auto& c : cases)
        for (const int algorithm : { 0, 1, 2 })
        {
            // A fresh copy for each algorithm, because the search rewrites the sample and the next
            // one must start from the original loop.
            auto s = c.sample;
            autoLoopSample (s, algorithm, 40, 3, false, 0);
            EXPECT_GE (s.loopStart, 0) << c.name << " " << algorithm;
            EXPECT_LE (s.loopEnd, s.audio.getNumSamples()) << c.name << " " << algorithm;
            EXPECT_LE (s.loopEnd, s.length) << c.name << " " << algorithm;
            // An empty loop is an allowed outcome for these samples, as long as the flag agrees
            // with the bounds.
            EXPECT_EQ (s.hasExistingLoop, s.loopEnd > s.loopStart) << c.name << " " << algorithm;
            EXPECT_LE (s.crossfadeSamples, std::max<juce::int64> ((s.loopEnd - s.loopStart) / 2, 0)) << c.name << " " << algorithm;
        }

    // The easy window of the suspicious loop: 52 % into the audible region.
    const auto [first, last] = findAudibleRange (suspicious.audio, 0, rateInLoopSearch);
    const int n = suspicious.audio.getNumSamples();
    // The audible region is held inside the buffer, with at least one frame after rs. If it spans
    // 0..95999, the latest start allowed below is floor (95999 x 0.52) = 49919.
    const int rs = std::max (std::min (n - 2, first), 0), re = std::min (n - 1, last);
    for (const int algorithm : { 1, 2 })
    {
        auto s = suspicious;
        autoLoopSample (s, algorithm, 40, 3, false, 0);
        EXPECT_LE (s.loopStart, rs + (int) std::floor ((re - rs) * 0.52)) << algorithm;
        // The old loop 200..900 is 700 frames long, so the search has to find a longer one.
        EXPECT_GT (s.loopEnd - s.loopStart, 700) << algorithm;
    }
}

TEST_F (LoopSearch, RefineExistingLoopMovesItIntoTheEasyRange)
{
    // 10000 frames at rate 0: the region is the whole length. Windows become
    // 4000..5000 and 8499..9000; the loop grows to 3499 frames and moves to end
    // at 82 % (clamped to the end window's low 8499).
    const auto plain = makeSample (makeLevels ({ { 10000, 0.5f } }), 0.0);
    const LoopWindows windows { 3500, 5000, 7500, 9000 };

    struct Case
    {
        const char* name;
        bool flux, helix;
        int authority;
        juce::int64 expectedStart, expectedEnd;
        int expectedCrossfade;
    };
    // In the first row the end 8499 less 3499 frames gives the start 5000, and the crossfade 700
    // is a fifth of 3499, rounded. Authority 1 keeps the loop where the user put it.
    const Case cases[] = {
        { "x-ray loop", false, false, 0, 5000, 8499, 700 },
        { "flux loop keeps its crossfade", true, false, 0, 5000, 8499, 0 },
        // Helix: only the start moves, to 40 % of the region, keeping the length
        { "helix loop", false, true, 0, 4000, 5000, 0 },
        { "user loop", false, false, 1, 1000, 2000, 0 },
    };
    for (const auto& c : cases)
    {
        auto s = withLoop (plain, 1000, 2000, c.authority);
        s.fluxMode = c.flux;
        s.helixMode = c.helix;
        // The four bounds are plain integers in the order start low, start high, end low, end
        // high; swapping two of them would still compile.
        refineExistingLoop (s, 10000, windows.startLow, windows.startHigh, windows.endLow, windows.endHigh, 0);
        EXPECT_EQ (s.loopStart, c.expectedStart) << c.name;
        EXPECT_EQ (s.loopEnd, c.expectedEnd) << c.name;
        EXPECT_EQ (s.crossfadeSamples, c.expectedCrossfade) << c.name;
        EXPECT_TRUE (s.hasExistingLoop) << c.name;
    }

    // A locked autosampled note: the sustain region 0..5000 rules, and the loop
    // ends in the reference range.
    auto locked = withLoop (plain, 1000, 2000);
    // With 5000 frames of sustain the loop ends at 82 %, frame 4100, well below the end window
    // 7500..9000 passed in. It is 1750 frames long, hence the start at 2350 and a crossfade of
    // 350, a fifth of the length.
    locked.autosampleSustainSamples = 5000;
    locked.autosampleLockedOutputSamples = 10000;
    refineExistingLoop (locked, 10000, windows.startLow, windows.startHigh, windows.endLow, windows.endHigh, 0);
    EXPECT_EQ (locked.loopStart, 2350);
    EXPECT_EQ (locked.loopEnd, 4100);
    EXPECT_EQ (locked.crossfadeSamples, 350);
}

TEST_F (LoopSearch, RefineExistingLoopNeverWritesPastTheAudio)
{
    // Windows from a caller that reach past a 500-frame sample: the end window
    // starts at 600. The loop stays as it was instead of ending after the audio.
    auto s = withLoop (makeSample (makeLevels ({ { 500, 0.5f } }), 0.0), 10, 50);
    // A value other than 0, so that a crossfade reset along with the rejected loop would be
    // noticed.
    s.crossfadeSamples = 4;
    refineExistingLoop (s, 500, 0, 100, 600, 900, 0);
    EXPECT_EQ (s.loopStart, 10);
    EXPECT_EQ (s.loopEnd, 50);
    EXPECT_EQ (s.crossfadeSamples, 4);
    EXPECT_TRUE (s.hasExistingLoop);

    // A length beyond the audio is read as the audio's length.
    auto longer = withLoop (makeSample (makeLevels ({ { 10000, 0.5f } }), 0.0), 1000, 2000);
    longer.length = 50000;
    // These windows suit a length of 50000, and even the lowest bound, 17500, lies past the 10000
    // frames of audio. Taken as they stand they could not give a loop that passes the checks
    // below.
    refineExistingLoop (longer, 50000, 17500, 25000, 37500, 45000, 0);
    EXPECT_GE (longer.loopStart, 0);
    EXPECT_LE (longer.loopEnd, 10000);
    EXPECT_LT (longer.loopStart, longer.loopEnd);
}
