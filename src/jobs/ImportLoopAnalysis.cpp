/*
 * Gives each imported sample a loop by the job's algorithm, then pulls loops of unusual length
 * towards the typical length of the set. The per-sample step shares one job: a Flux loop found for
 * index 0 leaves its start and period there as the reference for later samples, so index 0 has to
 * come first. Helix loops are only placed and marked as pending. The harmonizing step runs on the
 * whole set afterwards, because it reads the loops, the preserve flags and the pending marks that
 * the per-sample step leaves.
 */
#include "jobs/ImportLoopAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// These numbers are cast straight to FindLoopOptions::Algorithm in analyseSearched, so they must
// stay in step with that enum.
constexpr int fluxId = 0, xrayId = 1, helixId = 2;

using Frames = long long;

int toInt (Frames x)
{
    // Values beyond the int range saturate instead of wrapping to the other sign.
    return (int) std::clamp<Frames> (x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// Half away from zero.
int roundInt (double x)
{
    // Converting NaN to an integer is undefined, so it counts as 0; the clamp below keeps
    // infinities inside the 64-bit range.
    if (std::isnan (x))
        return 0;
    return toInt ((Frames) std::round (std::clamp (x, -9.0e15, 9.0e15)));
}

// Upper bound first: the lower bound wins when they cross.
int clampLow (int x, int lo, int hi)
{
    // With lo 10 and hi 3 the result is 10, a case in which std::clamp would be undefined.
    return std::max (std::min (x, hi), lo);
}

// Frames the loop may use: the model's length, but never past the audio it
// holds (a loop beyond the audio would be read out of range when played).
int usableLength (const SampleModel& s)
{
    // The floor of 2 keeps bounds such as L - 2 from going negative, even for empty audio.
    return std::max (2, toInt (std::min<Frames> (s.length, s.audio.getNumSamples())));
}

bool hasAudio (const SampleModel& s)
{
    return s.audio.getNumChannels() > 0 && s.audio.getNumSamples() >= 2;
}

// The sustain value is the index of a last frame, so one is added to get a frame count. The result
// -1 stands for no limit, which also applies when the output length is locked.
int sustainLimit (const SampleModel& s, int L)
{
    if (s.autosampleSustainSamples > 0 && s.autosampleLockedOutputSamples == 0)
        return std::min (s.autosampleSustainSamples + 1, L);
    return -1;
}

// The flag alone is not enough: a loop also needs an end after its start.
bool loopValid (const SampleModel& s)
{
    return s.hasExistingLoop && s.loopEnd > s.loopStart;
}

void storeLoop (SampleModel& s, int start, int end)
{
    s.loopStart = start;
    s.loopEnd = end;
    s.hasExistingLoop = start < end;
}

LoopWindows sustainWindows (const juce::AudioBuffer<float>& audio, int lim, double sr)
{
    LoopWindows w;
    findSustainRegion (audio, w.startLow, w.startHigh, w.endLow, w.endHigh, lim, sr);
    return w;
}

void clearLoopModes (SampleModel& s)
{
    s.crossfadeSamples = 0;
    s.fluxMode = s.helixMode = s.helixManualPending = false;
}

void setFluxLoopMode (SampleModel& s)
{
    s.crossfadeSamples = 0;
    s.crossfadeCurve = "linear";
    s.fluxMode = true;
    s.helixMode = s.helixManualPending = false;
}

// Sets the fade and mode fields to match the algorithm, and clears them when there is no valid
// loop to play.
void applyAlgorithmLoopSettings (SampleModel& s, const ImportLoopJob& job)
{
    if (! loopValid (s))
        return clearLoopModes (s);

    if (job.algorithm == helixId)
    {
        // The clearing also resets helixManualPending, so it has to come before the mark is set.
        clearLoopModes (s);
        s.helixAssistPercent = job.helixAssistPercent;
        // Outside expert mode the blend is 3, whatever the job carries.
        s.helixBlendPreset = job.expertMode ? job.helixBlendPreset : 3;
        s.helixManualPending = true;
        s.helixLastActionLoopStart = s.loopStart;
        s.helixLastActionLoopEnd = s.loopEnd;
    }
    else if (job.algorithm == xrayId)
    {
        s.crossfadeSamples = importXrayCrossfade ((int) (s.loopEnd - s.loopStart), s.crossfadeSamples);
        s.fluxMode = s.helixMode = s.helixManualPending = false;
    }
    else
    {
        setFluxLoopMode (s);
    }
}

// A sample whose loop starts at its sustain region and waits for the Helix search.
void analyseHelix (SampleModel& s, int L, int lim)
{
    auto w = sustainWindows (s.audio, lim, s.sampleRate);
    const int sustain = s.autosampleSustainSamples;
    if (sustain > 0)
    {
        // With a known sustain end, both windows are pulled back so that no end lies past it and
        // the start window stops two frames earlier where it can.
        const int m = std::min ({ L - 1, sustain, w.endHigh });
        w.endLow = std::min (w.endLow, m);
        w.startHigh = std::min (w.startHigh, std::max (w.startLow, m - 2));
        w.endHigh = m;
    }
    const int end = std::min (std::max ({ w.endLow, w.endHigh, 2 }), L);
    // The start goes to the middle of its window and the end to the far edge of the other. Windows
    // of 1000..3000 and 8000..9000 give a loop from 2000 to 9000.
    const int middle = roundInt (w.startLow + 0.5 * (w.startHigh - w.startLow));
    const int start = std::max ({ w.startLow, std::min (middle, std::max (w.startLow, end - 2)), 0 });
    storeLoop (s, start, end);
}

// Searches a loop for Flux or X-ray: windows first, then the engine's search inside them, then a
// seam refinement with the result clamped before and after it.
void analyseSearched (SampleModel& s, ImportLoopJob& job, int k, int L, int lim)
{
    const auto& audio = s.audio.read();
    const double sr = s.sampleRate;
    const int algorithm = job.algorithm;
    const bool expert = job.expertMode;
    const int sustain = s.autosampleSustainSamples;

    FindLoopOptions o;
    o.xrayBalance = 0.7f;
    if (s.rootNote >= 0)
        o.rootNote = s.rootNote;
    o.helixAssistPercent = job.helixAssistPercent;
    o.localWindowFraction = 0.1f;
    o.tightLocalWindow = false;
    o.algorithm = static_cast<FindLoopOptions::Algorithm> (algorithm);
    // Without a reference the Flux search runs with no phase anchor, as it does for the first
    // sample of a job that brings none.
    if (algorithm == fluxId && job.hasFluxReference)
    {
        o.phaseAnchor = job.fluxReferenceLoopStart;
        o.referencePeriod = job.fluxReferencePeriod;
    }

    auto w = expert ? sustainWindows (audio, lim, sr) : audibleWindows (audio, lim, sr);
    // The four names are references into w, so each adjustment below also reaches the fallback
    // loop, which is given w.
    int &a = w.startLow, &b = w.startHigh, &c = w.endLow, &d = w.endHigh;

    // The audible range gives wider limits than the windows need; the expert Flux branch clamps to
    // them.
    const auto [first2, last2] = findAudibleRange (audio, lim, sr);
    const int S2 = clampLow (first2, 0, L - 2);
    int E2 = std::max (std::min (last2, L - 1), S2 + 2);

    if (sustain > 0)
    {
        // The windows are narrowed from the last bound to the first, since each limit depends on
        // the one set before it. This keeps a <= b and c <= d.
        const int m = std::min (L - 1, sustain);
        d = std::min (d, m);
        c = std::min (c, d);
        b = std::min (b, d < 3 ? 0 : d - 2);
        a = std::min (a, b);
        E2 = std::max (std::min (m, E2), S2 + 2);
    }

    if (! expert)
    {
        // With a locked output length the easy range is measured over the sustained part, provided
        // that part has at least 800 frames, and not over the whole sample.
        const bool lockedSustain = s.autosampleLockedOutputSamples > 0 && sustain >= 799 && s.length >= 800;
        const int n = lockedSustain ? std::min (sustain + 1, L) : L;
        applyHelixEasyRange (&s, &audio, n, a, b, c, sr, d);
    }

    o.searchStart = a;
    o.searchEnd = d;
    // Easy Flux narrows the search to the later middle of the sample; samples under 800 frames
    // keep the full windows.
    if (algorithm == fluxId && ! expert && s.length >= 800)
    {
        const auto [lo, hi] = fluxEasySearchRange (L, a, d);
        o.searchStart = lo;
        o.searchEnd = hi;
    }
    o.preferLongLoop = ! expert;
    // Only X-ray outside expert mode searches without being fitted to the range.
    o.fitToSearchRange = algorithm == fluxId || expert;

    LoopSearchResult found;
    LoopEngine::findLoop (found, audio, o, sr);

    int start = 0, end = 0;
    if (algorithm == fluxId && expert)
    {
        // Expert Flux may place its loop anywhere in the audible range, while the other cases hold
        // start and end to their own windows.
        start = clampLow (found.loopStart, S2, E2 - 2);
        end = clampLow (found.loopEnd, start + 2, E2);
        refineLoopSeam (audio, start, end, S2, E2 - 2, start + 2, E2);
        // The refinement may move the start, so the clamps run again and the end is bounded by the
        // new start. That keeps at least two frames between them.
        start = clampLow (start, S2, E2 - 2);
        end = clampLow (end, start + 2, E2);
    }
    else
    {
        start = clampLow (found.loopStart, a, b);
        end = clampLow (found.loopEnd, std::max (start + 2, c), d);
        refineLoopSeam (audio, start, end, a, b, std::max (start + 2, c), d);
        start = clampLow (start, a, b);
        end = clampLow (end, std::max (start + 2, c), d);
    }
    storeLoop (s, start, end);

    if (algorithm == xrayId && loopValid (s))
    {
        // The search works on copies, and a failed one leaves the stored loop untouched.
        int ls = (int) s.loopStart, le = (int) s.loopEnd;
        if (searchLoopInSustainRegion (audio, algorithm, job.helixAssistPercent, expert, ! expert, s.rootNote, sr, ls, le,
                                       nullptr, lim, &s))
        {
            s.loopStart = ls;
            s.loopEnd = le;
        }
    }

    if (! s.hasExistingLoop)
    {
        const auto [fs, fe] = importFallbackLoop (algorithm, L, w);
        storeLoop (s, fs, fe);
    }

    // Only index 0 may set the reference, and only if the job has none yet, so all later samples
    // align to the same loop.
    if (algorithm == fluxId && k == 0 && loopValid (s) && ! job.hasFluxReference && s.rootNote >= 0 && s.rootNote <= 127)
    {
        // Equal temperament with note 69 at 440 Hz: at 48000 Hz, root 57 is 220 Hz and gives a
        // period of about 218.2 frames.
        const float f = 440.0f * std::pow (2.0f, (float) (s.rootNote - 69) / 12.0f);
        if (f > 0.000001f)
        {
            job.fluxReferenceLoopStart = (int) s.loopStart;
            job.fluxReferencePeriod = (float) (sr / f);
            job.hasFluxReference = true;
        }
    }
}

// A loop from any step must stay inside the frames the sample plays.
void keepLoopInside (SampleModel& s, int L)
{
    if (! s.hasExistingLoop)
        return;
    s.loopStart = std::clamp<juce::int64> (s.loopStart, 0, L);
    s.loopEnd = std::clamp<juce::int64> (s.loopEnd, 0, L);
    // Clamping can collapse a loop that lay wholly past the audio; the flag is then dropped and
    // the positions remain.
    if (s.loopEnd <= s.loopStart)
        s.hasExistingLoop = false;
}

// Both limits are included: against a median of 900, lengths from 300 to 2700 count as typical.
bool ratioInside (double ratio)
{
    return ratio >= 1.0 / 3.0 && ratio <= 3.0;
}

int low32 (juce::int64 x)
{
    return (int) (juce::uint32) (juce::uint64) x;
}

// Sorts its own copy and takes the upper middle for an even count. The input must not be empty;
// the caller passes at least two values.
double medianAt (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

// A snapshot taken before any refit, so changing one sample does not alter how the next is judged.
// The index is only valid while the sample vector keeps its order.
struct EligibleLoop
{
    size_t index;
    int length;
    bool helixPending;
};

// The typical loop of the set. Negative medians mean that too few typical loops were found, which
// leaves useFractions false.
struct SetShape
{
    int median = 0;
    bool useFractions = false;
    double medianStart = -1.0, medianEnd = -1.0;
    int minRange = 4;
};

// Works out a new loop near the set's median length in local variables and stores it after the
// last check. The early returns leave without storing one.
void refitOutlier (SampleModel& s, const EligibleLoop& entry, const SetShape& set, const ImportLoopJob& job)
{
    const AudibleRangeMemo memo (s.audio);
    const int L = usableLength (s);
    const int lim = sustainLimit (s, L);
    const double sr = s.sampleRate;
    const int algorithm = job.algorithm;
    // Helix with a locked output length uses the sustain windows outside expert mode too.
    const bool useSustain = job.expertMode || (algorithm == helixId && s.autosampleLockedOutputSamples > 0);

    auto w = useSustain ? sustainWindows (s.audio, lim, sr) : audibleWindows (s.audio, lim, sr);
    int lo = w.startLow, loHigh = w.startHigh, endLow = w.endLow, hi = w.endHigh;

    if (s.autosampleSustainSamples > 0)
    {
        const int R = std::min ({ L - 1, s.autosampleSustainSamples, hi });
        endLow = std::min (endLow, R);
        loHigh = std::min (loHigh, R < 3 ? 0 : R - 2);
        lo = std::min (lo, loHigh);
        hi = R;
    }

    int range = hi - lo;
    // When the windows are too narrow for a typical loop, they are rebuilt around the set's median
    // positions. For 10000 frames and medians of 0.4 and 0.8 the spread is 2000, so starts may lie
    // in 2000..6000 and ends in 6000..9999.
    if (range < set.minRange && set.useFractions)
    {
        const int R0 = clampLow (roundInt (set.medianStart * L), 0, L - 4);
        const int E0 = std::min (roundInt (set.medianEnd * L), L - 1);
        int spread = roundInt (0.2 * L);
        if (spread < 2)
            spread = 1;
        lo = std::max (0, R0 - spread);
        const int e0 = std::max (R0 + 2, E0);
        hi = std::min (e0 + spread, L - 1);
        endLow = std::max (e0 - spread, lo + 2);
        loHigh = std::min (R0 + spread, L - 4);
        range = hi - lo;
    }
    if (range < 4)
        return;

    // The aim is 80 % of the range but no more than the median: a range of 8000 with a median of
    // 4000 gives 4000.
    int target = (int) (0.8 * range);
    if (target < 5)
        target = 4;
    target = std::min (target, set.median);
    if (set.median < 4)
        target = 4;

    // The loop is first centred: a range of 2000..10000 and a target of 4000 give 4000..8000. If
    // the start window ends at 3000, the steps below turn this into 3000..7000.
    int R = (lo + hi) / 2 - target / 2;
    int S = R + target;
    if (S > hi)
    {
        S = hi;
        R = std::max (lo, hi - target);
    }
    else if (R < lo)
    {
        R = lo;
        S = std::min (lo + target, hi);
    }
    R = clampLow (R, lo, loHigh);
    // The windows of a long note lie further apart than a typical loop is
    // long: the end may come as early as the target length needs, and a start
    // held back by its window takes the end along.
    endLow = std::min (endLow, R + target);
    int eLo = std::max (endLow, R + 2);
    S = std::max (std::min (S, R + target), eLo);
    if (S <= R + 2)
        return;

    // X-ray and Helix search again from the centred loop, whereas Flux goes straight to the seam
    // refinement.
    if (algorithm != fluxId)
    {
        int crossfade = -1;
        if (searchLoopInSustainRegion (s.audio, algorithm, job.helixAssistPercent, useSustain, ! useSustain, s.rootNote, sr, R, S,
                                       &crossfade, lim, &s))
        {
            // The search may have moved the start, so the earliest allowed end is worked out
            // again. A result outside a third to three times the median gets its end reset to the
            // target length.
            eLo = std::max (R + 2, endLow);
            if (! ratioInside ((double) (S - R) / set.median))
                S = std::max (eLo, std::min (R + target, hi));
        }
    }

    // The seam may move by a quarter of the target each way, so the length
    // stays near it.
    const int reach = std::max (target / 4, 8);
    const int startLow = std::max (lo, R - reach), startHigh = std::max (startLow, std::min (loHigh, R + reach));
    const int endLowNear = std::max (eLo, S - reach), endHighNear = std::max (endLowNear, std::min (hi, S + reach));
    refineLoopSeam (s.audio, R, S, startLow, startHigh, endLowNear, endHighNear);
    const int start = clampLow (R, lo, loHigh);
    const int end = clampLow (S, std::max (endLow, start + 2), hi);
    if (end <= start + 2 || start < 0 || end > L)
        return;

    // Never further from the set's typical length than before.
    const auto distance = [&set] (double length) { return std::abs (std::log (length / set.median)); };
    // The logarithm treats too long and too short alike. With a median of 1000 and an old length
    // of 5000, a new length of 250 is accepted (factor 4 against 5) and 150 is refused.
    if (distance (end - start) > distance (entry.length))
        return;

    s.loopStart = start;
    s.loopEnd = end;
    s.hasExistingLoop = true;
    // A loop waiting for its Helix search keeps its pending mark and gets no fade yet.
    if (entry.helixPending)
    {
        s.crossfadeSamples = 0;
        s.fluxMode = s.helixMode = false;
        s.helixAssistPercent = job.helixAssistPercent;
    }
    else if (algorithm != fluxId)
    {
        // The fade is worked out anew because it may not exceed half of the changed length.
        s.crossfadeSamples = importXrayCrossfade (end - start, s.crossfadeSamples);
        s.fluxMode = false;
        s.helixMode = algorithm == helixId;
        if (algorithm == helixId)
            s.helixAssistPercent = job.helixAssistPercent;
        s.helixManualPending = false;
    }
    else
    {
        setFluxLoopMode (s);
    }
    s.helixLastActionLoopStart = start;
    s.helixLastActionLoopEnd = end;
}
} // namespace

//==============================================================================
int findSilenceGapStart (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int F = audio.getNumSamples();
    const int channels = audio.getNumChannels();
    // Returns -1 for audio that is too short, has no channels or has an implausible rate, the same
    // answer as for no gap.
    if (sampleRate < 1000.0 || F < 64 || channels < 1)
        return -1;

    // At 48000 Hz a gap needs 3840 zero frames; at very low rates the floor of 256 applies.
    const int minGap = std::max (256, roundInt (0.08 * sampleRate));

    // Silent frames (every channel exactly zero) marked a block at a time, in
    // passes the compiler can vectorise.
    constexpr int block = 4096;
    std::uint8_t silent[block];
    // Kept across blocks, so a gap that crosses a block boundary is still counted as one run.
    int runStart = -1;
    for (int start = 0; start < F; start += block)
    {
        const int count = std::min (block, F - start);
        std::fill_n (silent, count, std::uint8_t { 1 });
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* samples = audio.getReadPointer (ch, start);
            // The mark is combined over the channels, so one non-zero sample in any of them makes
            // the frame sounding.
            for (int j = 0; j < count; ++j)
                silent[j] &= (std::uint8_t) (samples[j] == 0.0f);
        }

        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            if (silent[j] != 0)
            {
                if (runStart < 0)
                    runStart = i;
                // A run that begins at frame 0 is never reported, so leading silence does not
                // count as a gap. The first run that is long enough ends the scan.
                if (runStart > 0 && i - runStart + 1 >= minGap)
                    return runStart;
            }
            else
            {
                runStart = -1;
            }
        }
    }
    return -1;
}

// A fifth of the loop, or the incoming fade if that is longer, but at most half the loop. A loop
// of 1000 frames gives 200, and 500 when 700 comes in.
int importXrayCrossfade (int loopLength, int incoming)
{
    const int Lp = std::max (1, loopLength);
    const int x = std::max (roundInt (0.2 * Lp), incoming);
    return x < 0 ? 0 : std::min (x, Lp / 2);
}

// Intersects 40..90 % of the length with a..d. For 10000 frames and 1000..8000 the result is
// 4000..8000; if 16 frames or fewer remain, a..d is returned unchanged.
std::pair<int, int> fluxEasySearchRange (int length, int a, int d)
{
    const int L = std::max (2, length);
    int lo = clampLow (roundInt (0.4 * L), 0, L - 3);
    int hi = std::max (std::min ((int) std::floor (0.9 * L), L - 1), lo + 8);
    lo = std::max (lo, a);
    hi = std::min (hi, d);
    if (hi > lo + 16)
        return { lo, hi };
    return { a, d };
}

// X-ray takes percentages of the whole length, the others 40 % and 90 % of the span between the
// windows. A span of 1000..9000 gives 4200 and 8200 before the clamps, which hold the end at least
// two frames after the start.
std::pair<int, int> importFallbackLoop (int algorithm, int length, const LoopWindows& w)
{
    const int a = w.startLow, b = w.startHigh, c = w.endLow, d = w.endHigh;
    if (algorithm == xrayId)
    {
        double startPercent = 40.0, endPercent = 85.0;
        readHelixEasyRangePercents (startPercent, endPercent);
        const int start = clampLow (roundInt (startPercent / 100.0 * length), a, b);
        const int end = clampLow (roundInt (endPercent / 100.0 * length), std::max (start + 2, c), d);
        return { start, end };
    }
    const int span = std::max (8, d - a);
    const int start = clampLow (a + roundInt (0.4 * span), a, b);
    const int end = clampLow (a + roundInt (0.9 * span), std::max (start + 2, c), d);
    return { start, end };
}

void analyseImportedSampleLoop (SampleModel& s, ImportLoopJob& job, int k)
{
    // A gap only counts once it starts later than 50 ms (2400 frames at 48000 Hz, never under 64).
    // The frame before it becomes the sustain end, and this must be set before sustainLimit reads
    // it below.
    if (const int g = findSilenceGapStart (s.audio, s.sampleRate); g > std::max (64, roundInt (0.05 * s.sampleRate)))
        s.autosampleSustainSamples = g - 1;

    // Every step below measures the same audio and none changes it.
    const AudibleRangeMemo memo (s.audio);

    const int L = usableLength (s);
    const int lim = sustainLimit (s, L);
    // In mode 0 an existing loop is kept. The flag stored from this also keeps the sample out of
    // harmonizeImportedLoopLengths, and the return below skips the analysed count.
    const bool keep = job.mode == 0 && s.hasExistingLoop;
    s.preserveExistingLoop = keep;

    if (keep)
    {
        if (loopValid (s))
        {
            s.crossfadeSamples = 0;
            s.fluxMode = s.helixMode = false;
        }
        else
        {
            applyAlgorithmLoopSettings (s, job);
        }
        return;
    }

    if (! hasAudio (s))
    {
        // Nothing to search in: the sample stays loopless.
        s.hasExistingLoop = false;
        ++job.analysedCount;
        clearLoopModes (s);
        return;
    }

    if (job.algorithm == helixId)
        analyseHelix (s, L, lim);
    else
        analyseSearched (s, job, k, L, lim);
    // Runs before the mode settings, which derive the fade and the last Helix positions from the
    // loop.
    keepLoopInside (s, L);
    ++job.analysedCount;

    // In mode 0 a newly found loop starts plain, without fade, Flux or Helix mode.
    if (job.mode == 0 && loopValid (s))
    {
        s.crossfadeSamples = 0;
        s.fluxMode = s.helixMode = false;
    }
    else
    {
        applyAlgorithmLoopSettings (s, job);
    }

    // Flux loops need no further pass here, and a pending Helix loop must wait for its own search.
    if (loopValid (s) && job.algorithm != fluxId && ! s.helixManualPending)
        autoLoopSample (s, job.algorithm, job.helixAssistPercent, job.helixBlendPreset, job.expertMode, lim);

    // The easy refinement is left out for Helix with a locked output length.
    if (! job.expertMode && loopValid (s) && ! (job.algorithm == helixId && s.autosampleLockedOutputSamples > 0))
    {
        const auto w = audibleWindows (s.audio, lim, s.sampleRate);
        refineExistingLoop (s, L, w.startLow, w.startHigh, w.endLow, w.endHigh, lim);

        // The easy range may move a loop waiting for its Helix search; it stays
        // a Helix loop without crossfade, and the moved loop is its last action.
        if (s.helixManualPending)
        {
            s.crossfadeSamples = 0;
            s.helixLastActionLoopStart = s.loopStart;
            s.helixLastActionLoopEnd = s.loopEnd;
        }
    }
    keepLoopInside (s, L);
}

// Takes the median loop length of the set and refits the loops shorter than a third or longer than
// three times it. Lengths of 9000, 10000 and 50000 have a median of 10000, so only the last is
// refitted.
void harmonizeImportedLoopLengths (std::vector<SampleModel>& samples, const ImportLoopJob& job)
{
    std::vector<EligibleLoop> eligible;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];
        // Preserved loops neither count towards the median nor get changed.
        if (s.preserveExistingLoop || s.loopEnd <= s.loopStart + 2)
            continue;
        const int length = low32 (s.loopEnd - s.loopStart);
        if (length < 2)
            continue;
        eligible.push_back ({ i, length, s.helixManualPending });
    }
    // Two loops cannot show which of them is the unusual one.
    if (eligible.size() < 3)
        return;

    std::vector<int> lengths;
    for (const auto& e : eligible)
        lengths.push_back (e.length);
    std::sort (lengths.begin(), lengths.end());

    SetShape set;
    set.median = lengths[lengths.size() / 2];
    if (set.median < 2)
        return;

    std::vector<double> starts, ends;
    for (const auto& e : eligible)
    {
        const auto& s = samples[e.index];
        // Positions are gathered from loops of typical length only, so the outliers do not pull
        // the medians. They are stored as fractions because the samples differ in length.
        if (ratioInside ((double) e.length / set.median) && s.length > 0)
        {
            starts.push_back ((double) s.loopStart / (double) s.length);
            ends.push_back ((double) s.loopEnd / (double) s.length);
        }
    }
    if (starts.size() >= 2)
    {
        set.medianStart = medianAt (starts);
        set.medianEnd = medianAt (ends);
    }
    // The initial -1 fails the first comparison, so a set with fewer than two typical loops does
    // not use fractions.
    set.useFractions = 0.0 < set.medianStart && set.medianStart < set.medianEnd && set.medianEnd < 1.0;

    // A refit wants room for the median loop plus a fifth: a median of 10000 asks for a range of
    // 12000.
    set.minRange = (int) (1.2 * set.median);
    if (set.minRange < 5)
        set.minRange = 4;

    for (const auto& e : eligible)
    {
        auto& s = samples[e.index];
        if (! ratioInside ((double) e.length / set.median) && s.length >= 4 && hasAudio (s))
            refitOutlier (s, e, set, job);
    }
}
