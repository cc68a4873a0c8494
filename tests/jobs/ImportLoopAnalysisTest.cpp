/*
 * Checks how an imported sample gets its loop: the silence that ends a note's sustain, the
 * fallback and search ranges, the crossfade, the analysis of one sample and the pass over a whole
 * set. The analysis tests build a synthetic note, run analyseImportedSampleLoop on it and read the
 * outcome from the SampleModel, which is changed in place. The ImportLoopJob is shared state: it
 * counts the searches and holds the Flux reference, so the order of calls on one job matters.
 * harmonizeImportedLoopLengths works on loops that are already set and measures each eligible one
 * against the median length.
 */
#include "jobs/ImportLoopAnalysis.h"

#include "JobsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace jobs_test;

namespace
{
// Values of ImportLoopJob::algorithm; they are also printed as plain numbers in the failure
// traces.
constexpr int flux = 0, xray = 1, helix = 2;

// Mode 0 keeps a loop the sample already has and searches only when there is none; mode 1
// searches. Assist 60 and preset 5 are set here so that a test can tell the job's values from
// others: Easy Helix must end with preset 3, not 5.
ImportLoopJob jobFor (int mode, int algorithm, bool expert = false)
{
    ImportLoopJob job;
    job.mode = mode;
    job.algorithm = algorithm;
    job.expertMode = expert;
    job.helixAssistPercent = 60;
    job.helixBlendPreset = 5;
    return job;
}

SampleModel tone (double frequency, double rate, double seconds, int channels = 2)
{
    // The root note follows from the frequency, with A4 = 440 Hz as note 69: 220 Hz gives 69 - 12
    // = 57. Flux takes its reference period from this note, so the two must agree.
    auto s = makeSample (makeDecayingTone (frequency, rate, seconds, channels, 2.0), rate);
    s.rootNote = (int) std::lround (69.0 + 12.0 * std::log2 (frequency / 440.0));
    return s;
}
} // namespace

//==============================================================================
// Exact digital silence inside a note marks the end of its sustain.
TEST (ImportSilenceGap, SustainEndsBeforeTheFirstLongGap)
{
    struct Case
    {
        const char* name;
        std::initializer_list<Piece> pieces;
        int expectedGap;
        int expectedSustain;
    };
    // At 48 kHz the shortest gap that counts is 0.08 x 48000 = 3840 frames. The expected sustain
    // is the last sounding frame, one before the gap: 24000 - 1 = 23999. A sustain of 0 means that
    // none was set, which is also the outcome for a gap as early as frame 2000, although the gap
    // itself is found.
    const Case cases[] = {
        { "0.5 s, 0.2 s zeros, more sound", { { 24000, 0.3f }, { 9600, 0.0f }, { 24000, 0.3f } }, 24000, 23999 },
        { "gap of 0.05 s is too short", { { 24000, 0.3f }, { 2400, 0.0f }, { 24000, 0.3f } }, -1, 0 },
        { "gap of exactly the minimum", { { 24000, 0.3f }, { 3840, 0.0f }, { 24000, 0.3f } }, 24000, 23999 },
        { "zeros at the start do not count", { { 10000, 0.0f }, { 24000, 0.3f } }, -1, 0 },
        { "zeros up to the end count", { { 24000, 0.3f }, { 4000, 0.0f } }, 24000, 23999 },
        { "too short a tail before the end", { { 24000, 0.3f }, { 3000, 0.0f } }, -1, 0 },
        { "a gap right after the attack is no sustain end", { { 2000, 0.3f }, { 5000, 0.0f }, { 24000, 0.3f } }, 2000, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = makeSample (makeLevels (c.pieces, 2), 48000.0);
        EXPECT_EQ (findSilenceGapStart (s.audio, 48000.0), c.expectedGap);

        auto job = jobFor (1, helix);
        analyseImportedSampleLoop (s, job, 0);
        EXPECT_EQ (s.autosampleSustainSamples, c.expectedSustain);
        if (s.hasExistingLoop)
        {
            EXPECT_TRUE (loopInside (s));
            // With a sustain end at 23999 the loop may end at 24000 at the latest. The end is
            // exclusive, so the loop then stops right before the first silent frame.
            if (c.expectedSustain > 0)
            {
                EXPECT_LE (s.loopEnd, c.expectedSustain + 1);
            }
        }
    }
}

// The zeros cover frames 24000 to 33599. The tiny value at 26000 leaves a first run of 2000
// frames, too short, and a second one of 33600 - 26001 = 7599 frames, above the minimum of 3840. A
// level of 1.0e-6 is enough to break the run, because silence means exactly zero.
TEST (ImportSilenceGap, SilentOnlyWhenEveryChannelIsZero)
{
    auto audio = makeLevels ({ { 24000, 0.3f }, { 9600, 0.0f }, { 24000, 0.3f } }, 2);
    audio.setSample (1, 26000, 1.0e-6f);
    // One channel breaks the run at 26000; the part after it is still long enough.
    EXPECT_EQ (findSilenceGapStart (audio, 48000.0), 26001);

    // Unusable input gives -1: a sample rate below 1000 here, and a buffer of fewer than 64 frames
    // in the next check. The reference search below applies the same limits.
    EXPECT_EQ (findSilenceGapStart (audio, 500.0), -1);
    EXPECT_EQ (findSilenceGapStart (juce::AudioBuffer<float> (2, 63), 48000.0), -1);
}

// The block-wise search finds the gap a frame-by-frame search finds: gaps
// across block edges, one frame short of the minimum, broken by NaN or by one
// channel, negative zeros, silence from frame 0 on.
TEST (ImportSilenceGap, BlockWiseSearchEqualsTheFrameByFrameSearch)
{
    // The plain reference: it walks over the frames, remembers where the current silent run began
    // and returns that start once the run is long enough.
    const auto frameByFrame = [] (const juce::AudioBuffer<float>& audio, double rate)
    {
        if (rate < 1000.0 || audio.getNumSamples() < 64 || audio.getNumChannels() < 1)
            return -1;
        // The minimum grows with the rate: 1764 frames at 22050, 3840 at 48000 and 7680 at 96000.
        // The floor of 256 frames takes over at low rates, for example at 2000, where 0.08 s would
        // be 160 frames.
        const int minGap = std::max (256, (int) std::lround (0.08 * rate));
        for (int i = 0, runStart = -1; i < audio.getNumSamples(); ++i)
        {
            bool silent = true;
            // The comparison with zero settles the odd values: -0.0f equals 0.0f and counts as
            // silent, while NaN equals nothing and breaks the run.
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                silent = silent && audio.getSample (ch, i) == 0.0f;
            runStart = silent ? (runStart < 0 ? i : runStart) : -1;
            // The test is "greater than 0", not "at least 0", so a run that starts at frame 0 is
            // passed over, however long it is. The -1 for "no run" is excluded by the same test.
            if (runStart > 0 && i - runStart + 1 >= minGap)
                return runStart;
        }
        return -1;
    };

    std::vector<std::pair<const char*, juce::AudioBuffer<float>>> signals;
    signals.emplace_back ("gap across a block edge", makeLevels ({ { 3000, 0.3f }, { 4000, 0.0f }, { 100, 0.3f } }, 2));
    // At 48 kHz the first run misses the minimum by one frame, so the answer is 5000 + 3839 + 1 =
    // 8840. At 22050 the first run is long enough and the answer is 5000.
    signals.emplace_back ("one frame short, then long enough", makeLevels ({ { 5000, 0.3f }, { 3839, 0.0f }, { 1, 0.3f }, { 3840, 0.0f } }, 1));
    signals.emplace_back ("silence from the start", makeLevels ({ { 9000, 0.0f }, { 10, 0.3f }, { 9000, 0.0f } }, 2));
    // The 8000 zeros are cut into runs of 1910, 2999 and 3089 frames. At 22050 the first one
    // suffices and 4090 is returned, provided that the negative zero at 5000 does not split it. At
    // 48000 none reaches 3840, but overlooking either the NaN or the 1.0e-30 would join two runs
    // and report a gap.
    auto broken = makeLevels ({ { 4090, 0.3f }, { 8000, 0.0f }, { 50, 0.3f } }, 3);
    broken.setSample (2, 6000, std::numeric_limits<float>::quiet_NaN());
    broken.setSample (1, 9000, 1.0e-30f);
    broken.setSample (0, 5000, -0.0f);
    signals.emplace_back ("gap broken by NaN and one channel, with a negative zero", std::move (broken));
    signals.emplace_back ("no gap", makeDecayingTone (440.0, 48000.0, 0.4, 2, 0.2));

    // The rate changes only the minimum length here, so one signal can have a gap at 22050 and
    // none at 96000.
    for (const auto& [name, audio] : signals)
        for (const double rate : { 22050.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (std::string (name) + " at " + std::to_string (rate));
            EXPECT_EQ (findSilenceGapStart (audio, rate), frameByFrame (audio, rate));
        }
}

//==============================================================================
class ImportFallback : public EasyRangeSettings
{
};

// X-ray defaults to 40 % and 85 % of the sample length. A stored start is held to 30..65 %, a
// stored end to 60..95 % and to at least 30 points after the start. The result is then held to the
// windows. Flux ignores the stored settings and takes its share of the window span.
TEST_F (ImportFallback, XrayUsesTheEasyRangeSettingsAndFluxTheWindowSpan)
{
    struct Case
    {
        const char* name;
        // A void value means that the setting is not written at all, so the default applies.
        juce::var startPct, endPct;
        int algorithm, length;
        LoopWindows windows;
        int start, end;
    };
    // Wide enough to leave the percentages of the first five cases uncut, so those cases show the
    // settings alone.
    const LoopWindows wide { 0, 99990, 0, 99999 };
    // In the crossed case the end window stops at 10, far before the start at 90000, so the end
    // becomes start + 2. In the tiny Flux case 40 % of 8 frames is 3.2, which puts the start at
    // 100 + 3 = 103; the end is again start + 2 = 105, one frame past the window's upper limit of
    // 104.
    const Case cases[] = {
        { "settings absent", {}, {}, xray, 100000, wide, 40000, 85000 },
        { "start below 30 %", 20, {}, xray, 100000, wide, 30000, 85000 },
        { "start below 30 %, end below 60 %", 20, 50, xray, 100000, wide, 30000, 60000 },
        { "both above their caps", 70, 99, xray, 100000, wide, 65000, 95000 },
        { "end below start + 30", 50, 60, xray, 100000, wide, 50000, 80000 },
        { "narrow windows win", {}, {}, xray, 100000, { 50000, 52000, 60000, 70000 }, 50000, 70000 },
        { "crossed windows keep start below end", {}, {}, xray, 100000, { 90000, 90000, 0, 10 }, 90000, 90002 },
        { "flux: 40 % and 90 % of the span", {}, {}, flux, 10000, { 0, 10000, 0, 10000 }, 4000, 9000 },
        { "flux: tiny span counts as 8 frames", {}, {}, flux, 10000, { 100, 104, 100, 104 }, 103, 105 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setPercents (c.startPct, c.endPct);
        const auto [start, end] = importFallbackLoop (c.algorithm, c.length, c.windows);
        EXPECT_EQ (start, c.start);
        EXPECT_EQ (end, c.end);
        // Removes the stored percentages before the next case. A void value leaves a stored
        // setting as it is, so 50 and 60 would otherwise still be in force for the case after
        // them. Google Test calls TearDown once more after the body.
        TearDown();
    }
}

TEST (ImportFluxRange, EasySearchRangeIsCutToTheWindows)
{
    struct Case
    {
        int length, a, d, lo, hi;
    };
    // For 10000 frames the span bounds are 4000 and 9000, the same 40 % and 90 % as in the Flux
    // fallback. In the last case cutting would give 4000..3000, an empty range, so the given range
    // comes back whole.
    const Case cases[] = {
        { 10000, 4000, 8999, 4000, 8999 }, // upper bound cut to d
        { 10000, 0, 9999, 4000, 9000 },    // the span bounds
        { 10000, 8990, 9000, 8990, 9000 }, // 16 frames or fewer: a..d
        { 10000, 5000, 5017, 5000, 5017 }, // 17 frames: the cut range
        { 10000, 0, 3000, 0, 3000 },       // crossed bounds: a..d
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.a);
        const auto [lo, hi] = fluxEasySearchRange (c.length, c.a, c.d);
        EXPECT_EQ (lo, c.lo);
        EXPECT_EQ (hi, c.hi);
    }
}

// The second argument is the crossfade the search proposes. The larger of it and a fifth of the
// loop is taken and then cut to half the loop: 8000 on a loop of 10000 becomes 5000. A loop of one
// frame has a half of 0 and so gets no crossfade.
TEST (ImportCrossfade, XrayCrossfadeIsAFifthAtMostHalfTheLoop)
{
    EXPECT_EQ (importXrayCrossfade (10000, 500), 2000);
    EXPECT_EQ (importXrayCrossfade (10000, 8000), 5000);
    EXPECT_EQ (importXrayCrossfade (10000, 3000), 3000);
    EXPECT_EQ (importXrayCrossfade (0, 0), 0);
    EXPECT_EQ (importXrayCrossfade (1, 0), 0);
}

//==============================================================================
TEST (ImportAnalysis, KeepExistingLoopSurvivesWithoutSearch)
{
    // The crossfade and the Flux flag are set beforehand to show that keeping a loop still clears
    // the playback settings around it. Only the bounds survive.
    auto s = withLoop (tone (220.0, 44100.0, 1.0), 1000, 5000);
    s.crossfadeSamples = 300;
    s.fluxMode = true;
    auto job = jobFor (0, xray);
    analyseImportedSampleLoop (s, job, 0);

    EXPECT_EQ (s.loopStart, 1000);
    EXPECT_EQ (s.loopEnd, 5000);
    EXPECT_EQ (s.crossfadeSamples, 0);
    EXPECT_FALSE (s.fluxMode);
    EXPECT_TRUE (s.preserveExistingLoop);
    EXPECT_EQ (job.analysedCount, 0);

    // In the set-wide pass the kept loop is never an outlier, however long.
    std::vector<SampleModel> set;
    // The three searched loops have a median of 1100, so the kept loop of 39000 frames would be
    // refitted if it took part. preserveExistingLoop, set by the analysis above, is what keeps it
    // out.
    for (int len : { 1000, 1100, 1200 })
        set.push_back (withLoop (tone (220.0, 44100.0, 1.0), 20000, 20000 + len));
    set.push_back (s);
    set.back().loopEnd = 40000;
    harmonizeImportedLoopLengths (set, job);
    EXPECT_EQ (set.back().loopStart, 1000);
    EXPECT_EQ (set.back().loopEnd, 40000);
}

TEST (ImportAnalysis, KeepExistingWithAFlaggedButEmptyLoopEndsLoopless)
{
    // Start equals end although hasExistingLoop is set. In mode 0 the flag decides: the sample is
    // treated as keeping its loop, and the empty bounds stay at 5000.
    auto s = withLoop (tone (220.0, 44100.0, 1.0), 5000, 5000);
    s.crossfadeSamples = 300;
    auto job = jobFor (0, xray);
    analyseImportedSampleLoop (s, job, 0);
    EXPECT_EQ (s.crossfadeSamples, 0);
    EXPECT_EQ (s.loopStart, 5000);
    EXPECT_EQ (s.loopEnd, 5000);
    EXPECT_TRUE (s.preserveExistingLoop);
}

// Every algorithm and mode leaves a loop inside the sample, and counts it.
TEST (ImportAnalysis, EverySearchedSampleGetsALoopInsideIt)
{
    struct Case
    {
        int mode, algorithm;
        bool expert;
    };
    // Mode 0 appears here with samples that have no loop, so it has nothing to keep and must
    // search like mode 1.
    const Case cases[] = {
        { 0, xray, false }, { 1, xray, false }, { 1, xray, true }, { 1, flux, false },
        { 1, flux, true },  { 0, flux, false }, { 1, helix, false }, { 1, helix, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + "/" + juce::String (c.algorithm) + (c.expert ? " expert" : " easy"));
        auto s = tone (220.0, 44100.0, 1.5);
        // A leftover value, so that the crossfade of 0 expected for Flux shows a reset and not
        // just an untouched default.
        s.crossfadeSamples = 17;
        auto job = jobFor (c.mode, c.algorithm, c.expert);
        analyseImportedSampleLoop (s, job, 0);
        EXPECT_TRUE (s.hasExistingLoop);
        EXPECT_TRUE (loopInside (s));
        EXPECT_FALSE (s.preserveExistingLoop);
        EXPECT_EQ (job.analysedCount, 1);
        if (c.algorithm == flux && c.mode == 1)
        {
            EXPECT_TRUE (s.fluxMode);
            EXPECT_EQ (s.crossfadeSamples, 0);
        }
        if (c.mode == 0 && c.algorithm == xray)
        {
            EXPECT_FALSE (s.fluxMode || s.helixMode);
        }
    }
}

// The import only places the loop and records the settings. helixManualPending marks that the
// Helix step itself is still to come, so helixMode must stay off until then.
TEST (ImportAnalysis, HelixIsLeftPendingForTheBatchSearch)
{
    for (const bool expert : { false, true })
    {
        SCOPED_TRACE (expert ? "expert" : "easy");
        auto s = tone (220.0, 44100.0, 1.5);
        auto job = jobFor (1, helix, expert);
        analyseImportedSampleLoop (s, job, 0);
        ASSERT_TRUE (s.hasExistingLoop);
        EXPECT_TRUE (s.helixManualPending);
        EXPECT_FALSE (s.helixMode);
        EXPECT_FALSE (s.fluxMode);
        EXPECT_EQ (s.crossfadeSamples, 0);
        EXPECT_EQ (s.helixAssistPercent, 60);
        // Expert mode takes the preset from the job, Easy mode uses 3 whatever the job says.
        EXPECT_EQ (s.helixBlendPreset, expert ? 5 : 3);
        // These two fields record the bounds Helix last worked on. Find loop compares them with
        // the current loop to refuse a repeated run on unchanged bounds, so they must match the
        // loop that was just set.
        EXPECT_EQ (s.helixLastActionLoopStart, s.loopStart);
        EXPECT_EQ (s.helixLastActionLoopEnd, s.loopEnd);
    }
}

TEST (ImportAnalysis, TheFirstFluxSampleBecomesTheReference)
{
    auto first = tone (220.0, 44100.0, 1.5);
    // The reference period is derived from the root note, so a wrong note would make the checks
    // below meaningless.
    ASSERT_EQ (first.rootNote, 57);
    auto job = jobFor (1, flux);
    analyseImportedSampleLoop (first, job, 0);
    ASSERT_TRUE (first.hasExistingLoop);
    EXPECT_TRUE (job.hasFluxReference);
    EXPECT_EQ (job.fluxReferenceLoopStart, first.loopStart);
    // One period of 220 Hz at 44100 Hz is 44100 / 220 = 200.4545 frames.
    EXPECT_NEAR (job.fluxReferencePeriod, 200.45f, 0.01f);

    // Later samples search with it and leave it alone.
    auto second = tone (440.0, 44100.0, 1.5);
    analyseImportedSampleLoop (second, job, 1);
    EXPECT_EQ (job.fluxReferenceLoopStart, first.loopStart);
    EXPECT_TRUE (loopInside (second));

    // Only the first processed sample, and only with a root note, sets it.
    auto other = jobFor (1, flux);
    // Both samples go through the same fresh job. The first has a root note but index 1, the
    // second has index 0 but no root note (-1), so each fails exactly one of the two conditions.
    auto late = tone (220.0, 44100.0, 1.5);
    analyseImportedSampleLoop (late, other, 1);
    auto unpitched = tone (220.0, 44100.0, 1.5);
    unpitched.rootNote = -1;
    analyseImportedSampleLoop (unpitched, other, 0);
    EXPECT_FALSE (other.hasFluxReference);
}

// Samples whose model and audio disagree, or that hold almost nothing, never
// get a loop past their audio.
TEST (ImportAnalysis, OddSamplesStayInsideTheirAudio)
{
    struct Case
    {
        const char* name;
        int frames, channels;
        juce::int64 length;
    };
    // The second number is the channel count and the third the length the model claims. In "length
    // past audio" the model claims 44100 frames while the buffer holds 4410.
    const Case cases[] = {
        { "no audio", 0, 0, 44100 },     { "one frame", 1, 1, 1 },     { "ten frames", 10, 2, 10 },
        { "length past audio", 4410, 1, 44100 }, { "silent", 44100, 2, 44100 },
    };
    for (const auto& c : cases)
        for (const int algorithm : { flux, xray, helix })
            for (const bool expert : { false, true })
            {
                SCOPED_TRACE (juce::String (c.name) + " " + juce::String (algorithm) + (expert ? " expert" : ""));
                // Built by hand, because makeSample would take the length from the audio and the
                // two could not disagree.
                SampleModel s;
                s.sampleRate = 44100.0;
                s.audio.setSize (c.channels, c.frames);
                s.audio.clear();
                if (c.frames > 100)
                    s.audio = makeDecayingTone (220.0, 44100.0, c.frames / 44100.0, c.channels, 1.0);
                // Comparing with a juce::String compares the text; two plain char pointers would
                // be compared by address.
                if (c.name == juce::String ("silent"))
                    s.audio.clear();
                s.length = c.length;
                s.rootNote = 57;
                auto job = jobFor (1, algorithm, expert);
                analyseImportedSampleLoop (s, job, 0);
                // A sample may end without a loop, but one that is flagged must be valid. The end
                // is checked against the audio, not against the length, which can be larger.
                if (s.hasExistingLoop)
                {
                    EXPECT_GE (s.loopStart, 0);
                    EXPECT_LT (s.loopStart, s.loopEnd);
                    EXPECT_LE (s.loopEnd, s.audio.getNumSamples());
                }
                // The sample counts as analysed even when no loop was found, so the count follows
                // the samples processed and not the successes.
                EXPECT_EQ (job.analysedCount, 1);
            }
}

//==============================================================================
namespace
{
std::vector<SampleModel> setWithLoopLengths (std::initializer_list<int> lengths)
{
    std::vector<SampleModel> set;
    for (const int len : lengths)
    {
        auto s = tone (220.0, 44100.0, 1.5);
        // A tone of 1.5 s has 66150 frames. The earlier start lets a loop of 30000 end at 45000,
        // well inside; the short loops start at 22000.
        const juce::int64 start = len > 20000 ? 15000 : 22000;
        set.push_back (withLoop (std::move (s), start, start + len));
    }
    return set;
}
} // namespace

TEST (ImportHarmonize, OnlyTheMedianOutlierIsRefitted)
{
    for (const int algorithm : { xray, flux, helix })
    {
        SCOPED_TRACE (algorithm);
        auto set = setWithLoopLengths ({ 1000, 1100, 1200, 30000 });
        // A full copy, since the pass rewrites the loops in the set itself.
        const auto before = set;
        harmonizeImportedLoopLengths (set, jobFor (1, algorithm));

        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (set[i].loopStart, before[i].loopStart);
            EXPECT_EQ (set[i].loopEnd, before[i].loopEnd);
        }
        const auto& outlier = set[3];
        EXPECT_TRUE (loopInside (outlier));
        // The bound is 20000 frames, loose on purpose of this check: it shows that the loop was
        // shortened, while the next test pins the range.
        EXPECT_LT (outlier.loopEnd - outlier.loopStart, 30000 * 2 / 3);
        EXPECT_EQ (outlier.helixLastActionLoopStart, outlier.loopStart);
        // A refitted loop also takes on the mode of the job's algorithm. Helix becomes active here
        // because the outlier was not pending.
        EXPECT_EQ (outlier.fluxMode, algorithm == flux);
        EXPECT_EQ (outlier.helixMode, algorithm == helix);
    }
}

// The set-wide pass brings an outlier toward the set's typical length and never
// further from it, in Easy and Expert mode, whatever the sample's windows.
TEST (ImportHarmonize, AnOutlierMovesTowardTheMedianLength)
{
    // Both outlier lengths lie above three times the median (3600), so each combination has to
    // refit the loop to pass.
    for (const bool expert : { false, true })
        for (const int algorithm : { xray, flux, helix })
            for (const int outlierLength : { 10000, 30000 })
            {
                SCOPED_TRACE (testing::Message() << "algorithm " << algorithm << (expert ? " expert" : " easy") << ", outlier " << outlierLength);
                auto set = setWithLoopLengths ({ 1000, 1100, 1200, outlierLength });
                harmonizeImportedLoopLengths (set, jobFor (1, algorithm, expert));

                const auto& outlier = set[3];
                const auto length = (double) (outlier.loopEnd - outlier.loopStart);
                EXPECT_TRUE (loopInside (outlier));
                // The median is 1200: the outlier becomes one of the set's
                // typical lengths (a third to three times the median).
                EXPECT_GE (length, 400.0);
                EXPECT_LE (length, 3600.0);
            }
}

TEST (ImportHarmonize, FewerThanThreeEligibleChangeNothing)
{
    struct Case
    {
        const char* name;
        std::vector<SampleModel> set;
    };
    // Each set has three samples at most, and one that does not count leaves two, too few for a
    // median. A kept loop does not count, nor does a loop of 2 frames, even though its end lies
    // after its start.
    auto preserved = setWithLoopLengths ({ 1000, 1100, 30000 });
    preserved[0].preserveExistingLoop = true;
    auto empty = setWithLoopLengths ({ 1000, 2, 30000 });
    Case cases[] = {
        { "two samples", setWithLoopLengths ({ 1000, 30000 }) },
        { "one kept loop", preserved },
        { "one empty loop", empty },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = c.set;
        harmonizeImportedLoopLengths (c.set, jobFor (1, xray));
        for (size_t i = 0; i < c.set.size(); ++i)
        {
            EXPECT_EQ (c.set[i].loopStart, before[i].loopStart);
            EXPECT_EQ (c.set[i].loopEnd, before[i].loopEnd);
        }
    }
}

TEST (ImportHarmonize, APendingHelixOutlierStaysPending)
{
    auto set = setWithLoopLengths ({ 1000, 1100, 1200, 30000 });
    // Unlike in the outlier test above, the Helix step is still outstanding here. The pass may
    // move the loop and must clear the old crossfade, but it must not switch helixMode on in place
    // of the pending step.
    set[3].helixManualPending = true;
    set[3].crossfadeSamples = 900;
    harmonizeImportedLoopLengths (set, jobFor (1, helix));
    EXPECT_TRUE (set[3].helixManualPending);
    EXPECT_FALSE (set[3].helixMode);
    EXPECT_EQ (set[3].crossfadeSamples, 0);
    EXPECT_EQ (set[3].helixAssistPercent, 60);
    EXPECT_LT (set[3].loopEnd - set[3].loopStart, 30000 * 2 / 3);
}
