/*
 * Turns a sample and the editor's choices into a loop search, writes the found loop back, and
 * spreads one reference loop over many samples. A search goes from prepareFindLoopRequest through
 * runFindLoopSearch to findLoopResultMatches and applyFindLoopResultToSample;
 * runFindLoopSearchOnCopy also stores the seam and score, which the later steps reuse while the
 * sample still shares the same audio buffer. Spreading goes through planApplyToAllSample,
 * commitApplyToAllEntry and applyToAllPassSample, or through mapHelixRanges and
 * applyMappedHelixRange for Helix. The functions keep no state of their own; the last-action ends
 * stored in a sample tell later calls whether its loop has moved.
 */
#include "jobs/LoopJobSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace
{
using Frames = long long;

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int framesToInt (Frames x)
{
    return (int) std::clamp<Frames> (x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// Half away from zero.
Frames roundFrames (double x)
{
    // NaN would pass through the clamp, and converting it to an integer is undefined. The bounds
    // below fit the integer type and stay where a double still holds whole numbers exactly.
    if (std::isnan (x))
        return 0;
    return (Frames) std::round (std::clamp (x, -9.0e15, 9.0e15));
}

// Upper bound first: the lower bound wins when they cross.
template <typename T>
T clampBetween (T x, T lo, T hi)
{
    // With x = 5, lo = 10 and hi = 8 this gives 10; std::clamp would be undefined for such crossed
    // bounds.
    return std::max (std::min (x, hi), lo);
}

bool hasStepLoop (const SampleModel& s)
{
    // The ends must lie at least three frames apart: 100 to 102 does not count, 100 to 103 does.
    return s.hasExistingLoop && s.loopStart + 2 < s.loopEnd;
}

// Wraps where framesToInt saturates: 4294967301 gives 5. The launch ends in a request and the
// check in findLoopResultMatches both go through it, so equal positions compare equal whatever
// their size.
int lowWord (juce::int64 x)
{
    return (int) (juce::uint32) (juce::uint64) x;
}

bool inJobLayer (const SampleModel& s, int splitNote, int layer)
{
    // No layer or no split lets every sample in. Otherwise a sample without route and valid root
    // note has layer 0, which matches no job.
    return layer <= 0 || splitNote < 0 || keyboardLayerOf (s, splitNote) == layer;
}

// Leaves the last-action ends alone; callers that need them must record them after this call. The
// pending flag is cleared too, so a caller that wants it kept sets it again afterwards.
void setHelixMode (SampleModel& s, int assist, int blend)
{
    s.fluxMode = false;
    s.helixMode = true;
    s.helixManualPending = false;
    s.crossfadeSamples = 0;
    s.crossfadeCurve = "linear";
    s.helixAssistPercent = assist;
    s.helixBlendPreset = blend;
}

void setFluxMode (SampleModel& s)
{
    s.crossfadeSamples = 0;
    s.crossfadeCurve = "linear";
    s.fluxMode = true;
    s.helixMode = false;
    s.helixManualPending = false;
}
} // namespace

//==============================================================================
FindLoopRefusal findLoopRefusalFor (const SampleModel& s, const LoopJobEditorChoice& choice)
{
    if (s.loopResultLocked)
        return FindLoopRefusal::locked;

    // Another expert Helix run from the same ends is refused while the manual state is pending.
    // Moving either end lifts the refusal, and negative last-action ends mean nothing is recorded
    // to compare with.
    if (choice.expert && choice.algorithm == 2 && s.helixManualPending && s.hasExistingLoop && s.loopEnd > s.loopStart
        && s.helixLastActionLoopStart >= 0 && s.helixLastActionLoopEnd >= 0 && s.helixLastActionLoopStart == s.loopStart
        && s.helixLastActionLoopEnd == s.loopEnd)
        return FindLoopRefusal::helixUnchanged;

    return FindLoopRefusal::none;
}

juce::String findLoopRefusalText (FindLoopRefusal refusal)
{
    switch (refusal)
    {
        case FindLoopRefusal::locked:
            return "Sample is locked. Unlock it to run Find loop.";
        case FindLoopRefusal::helixUnchanged:
            return "Helix: move loop start or end before running Find loop again.";
        case FindLoopRefusal::none:
            break;
    }
    return {};
}

namespace
{
// Decides between two kinds of search: staying near the loop the sample has, or looking freely in
// the audible range. The variable stay carries that decision into the options and the windows, and
// may be withdrawn further down when the easy range leaves no room.
FindLoopJobRequest prepareWithoutAudio (const SampleModel& s, int sampleIndex, const LoopJobEditorChoice& choice)
{
    FindLoopJobRequest r;
    const bool easy = ! choice.expert;
    const int len = framesToInt (s.length);
    const int lenC = std::max (len, 2);

    r.easyHelixLockedOutput = easy && choice.algorithm == 2 && s.autosampleLockedOutputSamples > 0;
    bool suspicious = false;
    bool fit = false;
    if (! r.easyHelixLockedOutput)
    {
        // In easy mode a loop that sits very early or is very short is not used as a starting
        // point. For 10000 frames that means an end below 1800, a length below 400 or a start
        // below 1200, so 1000 to 6000 is searched afresh.
        suspicious = easy && len >= 2049 && s.hasExistingLoop
                  && (s.loopEnd < roundFrames (0.18 * lenC) || s.loopEnd - s.loopStart < roundFrames (0.04 * lenC)
                      || s.loopStart < roundFrames (0.12 * lenC));
        fit = easy && s.loopBoundsAuthority == 0 && (suspicious || ! s.hasExistingLoop);
    }

    auto w = audibleWindows (s.audio, lenC, s.sampleRate);

    bool stay = false;
    float tolerance = 0.1f;
    LoopWindows loop;
    if (s.hasExistingLoop && ! suspicious)
    {
        const auto local = currentLoopWindows (lowWord (s.loopStart), lowWord (s.loopEnd), lenC, s.sampleRate);
        // The loop's own neighbourhood is cut down to the audible windows. If nothing is left, as
        // for a loop in a quiet tail, the neighbourhood alone is used.
        loop = { std::max (w.startLow, local.startLow), std::min (w.startHigh, local.startHigh),
                 std::max (w.endLow, local.endLow), std::min (w.endHigh, local.endHigh) };
        if (loop.startHigh < loop.startLow || loop.endHigh <= loop.endLow)
            loop = local;
        stay = true;
        tolerance = 0.04f;
    }

    if (easy && s.loopBoundsAuthority == 0 && ! r.easyHelixLockedOutput)
    {
        int limit = lenC;
        // Keeps the easy range inside the sustained part of the recording: 799 sustain samples
        // give a limit of 800 frames.
        if (s.autosampleLockedOutputSamples > 0 && s.autosampleSustainSamples >= 799 && len >= 800)
            limit = std::min (lenC, s.autosampleSustainSamples + 1);
        applyHelixEasyRange (&s, &s.audio.read(), limit, w.startLow, w.startHigh, w.endLow, s.sampleRate, w.endHigh);

        if (stay)
        {
            // The easy range may exclude the loop that the search should stay near, so the windows
            // are widened until both of its ends are inside. Clamping first keeps the widened
            // windows within the sample.
            const int cs = framesToInt (clampBetween<Frames> (s.loopStart, 0, lenC - 2));
            const int ce = framesToInt (clampBetween<Frames> (s.loopEnd, (Frames) cs + 2, lenC - 1));
            w.startLow = std::min (w.startLow, cs);
            w.startHigh = std::max (w.startHigh, cs);
            w.endLow = std::min (w.endLow, ce);
            w.endHigh = std::max (w.endHigh, ce);
            // Widening can make the start and end windows overlap; the lowest end is pushed two
            // frames past the highest start, but no further than lenC - 3.
            if (w.endLow < w.startHigh + 2)
                w.endLow = std::min (w.startHigh + 2, lenC - 3);

            loop = { std::max (loop.startLow, w.startLow), std::min (loop.startHigh, w.startHigh),
                     std::max (loop.endLow, w.endLow), std::min (loop.endHigh, w.endHigh) };
            // Without a usable overlap the search becomes a free one again, with the wider
            // tolerance and no current loop handed to the engine.
            if (loop.startHigh < loop.startLow || loop.endHigh <= std::max (loop.startLow + 2, loop.endLow))
            {
                stay = false;
                tolerance = 0.1f;
            }
        }
    }

    auto& o = r.options;
    o.xrayBalance = 0.7f;
    // A negative root note means unknown, and the option then keeps its default.
    if (s.rootNote >= 0)
        o.rootNote = s.rootNote;
    o.searchStart = w.startLow;
    o.searchEnd = w.endHigh;
    if (stay)
    {
        o.currentLoopStart = lowWord (s.loopStart);
        o.currentLoopEnd = lowWord (s.loopEnd);
    }
    o.helixAssistPercent = choice.assist;
    o.localWindowFraction = tolerance;
    o.tightLocalWindow = stay;
    o.preferLongLoop = easy && ! r.easyHelixLockedOutput;
    o.fitToSearchRange = fit;
    o.algorithm = static_cast<FindLoopOptions::Algorithm> (choice.algorithm);

    r.sampleIdentity = s.jobIdentity;
    r.sampleIndex = sampleIndex;
    // Taken at launch so that findLoopResultMatches can reject the result if the loop is edited
    // while the search runs.
    r.launchLoopStart = lowWord (s.loopStart);
    r.launchLoopEnd = lowWord (s.loopEnd);
    r.helixManualPendingAtLaunch = s.helixManualPending;
    r.easyStayNearCurrentLoop = easy && stay;
    r.loopWindowsValid = stay;
    r.loopWindows = loop;
    r.audible = w;
    r.algorithm = choice.algorithm;
    r.lengthC = lenC;
    r.sampleRate = s.sampleRate;
    r.rootNote = s.rootNote;
    r.fileName = s.fileName;
    return r;
}
} // namespace

FindLoopJobRequest prepareFindLoopRequest (const SampleModel& s, int sampleIndex, const LoopJobEditorChoice& choice)
{
    auto r = prepareWithoutAudio (s, sampleIndex, choice);
    r.audio = s.audio;
    return r;
}

namespace
{
// A stored seam only counts for the very buffer it was measured on; with another buffer the
// callers measure again.
bool precomputedFits (const FindLoopPrecomputed& p, const SharedAudioBuffer& audio)
{
    return p.valid && p.audio.sharesBufferWith (audio);
}

// A Flux loop moved whole keeps its seam when its start keeps its phase: the
// rising zero crossing nearest to `at` within [low, high], or `at` itself.
int risingCrossingNear (const juce::AudioBuffer<float>& audio, int at, int low, int high)
{
    // Summing the channels gives one common phase for all of them.
    const auto value = [&audio] (int i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            sum += audio.getSample (ch, i);
        return sum;
    };
    // The test reads the frame before i, so 0 cannot be a candidate.
    low = std::max (low, 1);
    high = std::min (high, audio.getNumSamples() - 1);
    // Distances grow outwards and the earlier frame is tried first: with crossings at 490 and 510
    // around 500, 490 is returned.
    for (int d = 0; d <= 4096; ++d)
        for (const int i : { at - d, at + d })
            if (i >= low && i <= high && value (i - 1) <= 0.0f && value (i) > 0.0f)
                return i;
    return at;
}

// The searched loop held to the result's windows, then moved to the best seam nearby.
std::pair<int, int> refinedSeam (const juce::AudioBuffer<float>& audio, double sampleRate, const FindLoopJobResult& r)
{
    const auto& w = r.loopWindowsValid ? r.loopWindows : r.audible;

    // A Flux loop spans whole periods of the note and its seam is already the
    // best there. Held to the windows, it keeps its length when that fits, or
    // takes the number of periods that fits and comes closest to whole frames.
    if (r.algorithm == 0)
    {
        const int length = r.search.loopEnd - r.search.loopStart;
        int start = clampBetween (r.search.loopStart, w.startLow, w.startHigh);
        if (start != r.search.loopStart)
            start = risingCrossingNear (audio, start, w.startLow, w.startHigh);
        // The sum is taken in 64 bits so that a start near the int limit cannot overflow.
        if (length > 2 && (Frames) start + length >= w.endLow && (Frames) start + length <= w.endHigh)
            return { start, start + length };

        // The length no longer fits, so a new one is built from whole periods. With start 1000,
        // period 100.25 and ends from 1390 to 1610, the loop tries 4, 5 and 6 periods; 4 periods
        // are exactly 401 frames, so the end becomes 1401.
        const double period = LoopEngine::measureNotePeriod (audio, r.rootNote >= 0 ? std::optional<int> (r.rootNote) : std::nullopt, sampleRate,
                                                             r.search.loopStart, r.search.loopEnd);
        if (period > 8.0)
        {
            int end = -1;
            double bestFraction = 1.0;
            for (auto k = (int) std::ceil ((w.endLow - start) / period); start + k * period <= w.endHigh; ++k)
            {
                const double fraction = std::abs (k * period - std::round (k * period));
                // k can begin at 0 or below when the end window opens before the start. The small
                // margin lets the shorter loop win when two fractions are practically equal.
                if (k >= 1 && fraction < bestFraction - 1e-9)
                {
                    bestFraction = fraction;
                    end = start + (int) std::lround (k * period);
                }
            }
            if (end > start + 2 && end <= w.endHigh)
                return { start, end };
        }
    }

    // Reached by the other algorithms, and by Flux when no number of periods fits. The end is held
    // to at least start + 2 and endLow, even if that exceeds endHigh, before the seam search gets
    // both.
    int start = clampBetween (r.search.loopStart, w.startLow, w.startHigh);
    int end = framesToInt (std::max<Frames> (std::min (r.search.loopEnd, w.endHigh), std::max<Frames> ((Frames) start + 2, w.endLow)));
    refineLoopSeam (audio, start, end, w.startLow, w.startHigh, w.endLow, w.endHigh);
    return { start, end };
}

// Applies the result to the worker's copy and keeps what that cost: the copy
// has the audio the search saw, and the message thread checks the rest.
void precomputeApply (SampleModel& copy, FindLoopJobResult& r, const LoopJobEditorChoice& choice)
{
    auto& p = r.precomputed;
    // The seam and its buffer must be stored before the apply call below: that call then finds
    // them through precomputedFits and does not refine the seam a second time.
    std::tie (p.seamStart, p.seamEnd) = refinedSeam (copy.audio, copy.sampleRate, r);
    p.audio = copy.audio;
    p.valid = true;

    applyFindLoopResultToSample (copy, r, choice);
    // Each input of the score is kept beside it, since findLoopSeamlessMatchScore may return it
    // only if none of them has changed.
    p.scoredStart = (int) copy.loopStart;
    p.scoredEnd = (int) copy.loopEnd;
    p.scoredCrossfade = copy.crossfadeSamples;
    p.scoredRootNote = copy.rootNote;
    p.scoredFlux = r.algorithm == 0;
    p.scoredSampleRate = copy.sampleRate;
    p.score = computeSeamlessMatchScore (copy.audio, p.scoredStart, p.scoredEnd, p.scoredRootNote, p.scoredCrossfade, p.scoredFlux,
                                         p.scoredSampleRate);
}
} // namespace

FindLoopJobResult runFindLoopSearchOnCopy (SampleModel& copy, int sampleIndex, const LoopJobEditorChoice& choice)
{
    auto result = runFindLoopSearch (prepareFindLoopRequest (copy, sampleIndex, choice));
    // For Helix the copy stays as it was and nothing is stored, so applying the result later
    // refines the seam then.
    if (result.algorithm != 2)
        precomputeApply (copy, result, choice);
    return result;
}

FindLoopJobResult runFindLoopSearch (const FindLoopJobRequest& r)
{
    FindLoopJobResult out;
    LoopEngine::findLoop (out.search, r.audio, r.options, r.sampleRate);
    // Copies only the context part of the request into the result, which leaves the search output
    // written above intact and gives the later steps the launch state.
    static_cast<FindLoopJobContext&> (out) = r;
    return out;
}

bool findLoopResultMatches (const SampleModel& s, const FindLoopJobResult& r)
{
    // A different sample in the same slot fails on the identity, an edited loop on its ends.
    return s.jobIdentity == r.sampleIdentity && lowWord (s.loopStart) == r.launchLoopStart
        && lowWord (s.loopEnd) == r.launchLoopEnd;
}

int findLoopCrossfade (juce::int64 loopLength, int resultCrossfade)
{
    // A loop under two frames counts as 1 here, so the half-length cap makes its crossfade 0.
    const int L = loopLength < 2 ? 1 : framesToInt (loopLength);
    // Takes 80 % of the larger of a fifth of the loop and the engine's value. A loop of 10000 with
    // an engine value of 500 gives 0.8 * 2000 = 1600; with 8000 it would be 6400 and is capped at
    // 5000.
    const int c = framesToInt (roundFrames (0.8 * (double) std::max (framesToInt (roundFrames (0.2 * L)), resultCrossfade)));
    return c < 0 ? 0 : std::min (L / 2, c);
}

void applyFindLoopResultToSample (SampleModel& s, const FindLoopJobResult& r, const LoopJobEditorChoice& current)
{
    // applyToAllReferenceLoopFixed and helixReferenceNeedsSearch treat 1 as a loop to leave alone,
    // so a loop found here goes back to 0.
    s.loopBoundsAuthority = 0;
    const auto [start, end] = precomputedFits (r.precomputed, s.audio)
                                ? std::make_pair (r.precomputed.seamStart, r.precomputed.seamEnd)
                                : refinedSeam (s.audio, s.sampleRate, r);
    s.loopStart = start;
    s.loopEnd = end;

    // Only a free search in easy mode is pulled into the window; a search that stayed near the
    // current loop has respected its windows already. Expert is read from the choice at arrival,
    // the other two conditions from launch.
    if (! r.easyHelixLockedOutput && ! r.easyStayNearCurrentLoop && ! current.expert && s.loopEnd > s.loopStart)
    {
        const auto length = s.loopEnd - s.loopStart;
        const auto before = s.loopStart;
        clampLoopToHelixEasyWindow (s, r.lengthC);
        // A Flux loop moved into the window keeps its whole periods.
        if (r.algorithm == 0 && s.loopStart != before)
        {
            // Looks backwards only, so the phase correction cannot push the start past where the
            // clamp has just put it.
            s.loopStart = risingCrossingNear (s.audio, (int) s.loopStart, (int) s.loopStart - 4096, (int) s.loopStart);
            // The length from before the clamp is restored, because a changed length would break
            // the whole periods at the seam.
            s.loopEnd = std::min (s.loopStart + length, std::max (s.loopEnd, s.length));
        }
    }

    const int crossfade = findLoopCrossfade (s.loopEnd - s.loopStart, r.search.crossfadeSamples);
    const int blend = juce::jlimit (1, 4, current.blend);

    // The mode follows the algorithm that produced the loop, whatever is
    // selected when the result arrives.
    switch (r.algorithm)
    {
        case 0:
            setFluxMode (s);
            break;
        case 2:
            setHelixMode (s, current.assist, blend);
            break;
        // Algorithm 1 and the default case differ only in the fade curve.
        case 1:
            s.crossfadeSamples = crossfade;
            s.fluxMode = s.helixMode = s.helixManualPending = false;
            s.crossfadeCurve = "linear";
            break;
        default:
            s.crossfadeSamples = crossfade;
            s.fluxMode = s.helixMode = s.helixManualPending = false;
            s.crossfadeCurve = "equal";
            break;
    }

    // With these ends recorded, helixReferenceNeedsSearch can tell that the loop has not moved
    // since Helix placed it.
    if (s.helixMode)
    {
        s.helixLastActionLoopStart = s.loopStart;
        s.helixLastActionLoopEnd = s.loopEnd;
    }

    // A search launched from the manual state returns to it. setHelixMode turns Helix on and
    // clears the pending flag, so both are reversed after it, and the recorded ends make
    // findLoopRefusalFor refuse a repeat until the loop is moved.
    if (current.expert && r.algorithm == 2 && r.helixManualPendingAtLaunch)
    {
        setHelixMode (s, current.assist, blend);
        s.helixMode = false;
        s.helixManualPending = true;
        s.helixLastActionLoopStart = s.loopStart;
        s.helixLastActionLoopEnd = s.loopEnd;
    }

    s.hasExistingLoop = s.loopEnd > s.loopStart;
}

float findLoopSeamlessMatchScore (const SampleModel& s, const FindLoopJobResult& r, bool fluxMode)
{
    const int start = (int) s.loopStart, end = (int) s.loopEnd;
    const auto& p = r.precomputed;
    // The stored score is used only if every input is identical; one changed crossfade sample is
    // enough to compute it anew.
    if (precomputedFits (p, s.audio) && p.scoredStart == start && p.scoredEnd == end && p.scoredCrossfade == s.crossfadeSamples
        && p.scoredRootNote == s.rootNote && p.scoredFlux == fluxMode && p.scoredSampleRate == s.sampleRate)
        return p.score;
    return computeSeamlessMatchScore (s.audio, start, end, s.rootNote, s.crossfadeSamples, fluxMode, s.sampleRate);
}

juce::String seamlessMatchRating (float score)
{
    const double fraction = std::max ((double) score / 100.0, 0.0);
    // Rounded to whole percent before comparing, so 79.6 is already "Great" while 49.4 is still
    // "Fair".
    const auto p = roundFrames (std::min (1.0, fraction) * 100.0);
    if (p >= 80)
        return "Great";
    if (p >= 50)
        return "Good";
    if (p >= 30)
        return "Fair";
    return "Poor";
}

//==============================================================================
int commonKeyboardSplitNote (const std::vector<SampleModel>& samples)
{
    // One exported sample without a route, or with a different split note, switches the split off
    // for the whole set. Samples left out of the export have no say, and with none exported the
    // answer is -1.
    int common = -1;
    for (const auto& s : samples)
    {
        if (! s.includeInExport)
            continue;
        if (s.autosampleDualLayerRoute < 1 || s.autosampleDualLayerSplitMidi < 0 || s.autosampleDualLayerSplitMidi > 127)
            return -1;
        if (common >= 0 && common != s.autosampleDualLayerSplitMidi)
            return -1;
        common = s.autosampleDualLayerSplitMidi;
    }
    return common;
}

int keyboardLayerOf (const SampleModel& s, int splitNote)
{
    // An explicit route wins over the note. Otherwise, with a split at 60, note 59 belongs to
    // layer 1 and note 60 to layer 2.
    if (s.autosampleDualLayerRoute >= 1)
        return s.autosampleDualLayerRoute;
    if (s.rootNote >= 0 && s.rootNote <= 127)
        return s.rootNote < splitNote ? 1 : 2;
    return 0;
}

void appendKeyboardSplitNote (juce::String& text, const std::vector<SampleModel>& samples, int layer)
{
    text.clear();
    if (commonKeyboardSplitNote (samples) < 0 || layer <= 0)
        return;
    const juce::String mine = layer == 2 ? "Layer 2" : "Layer 1";
    const juce::String other = layer == 2 ? "Layer 1" : "Layer 2";
    text = "\n\nKeyboard split is active.\nLoops apply only to " + mine + " samples (same layer as this card).\nSet loops separately for "
         + other + " in that layer section.";
}

//==============================================================================
LoopFractions referenceLoopFractions (const SampleModel& reference)
{
    // Positions are stored relative to the length so that they carry over to samples of other
    // lengths: a loop of 250 to 750 in 1000 frames becomes 0.25 and 0.75.
    const double length = (double) std::max<juce::int64> (reference.length, 2);
    LoopFractions f;
    f.start = juce::jlimit (0.0, 1.0, (double) reference.loopStart / length);
    f.end = (double) reference.loopEnd / length;
    const double minimum = f.start + 2.0 / length;
    // The end stays two frames past the start even if that takes it slightly above 1; users of the
    // fractions limit the frames they derive from them.
    f.end = f.end < minimum ? minimum : std::min (f.end, 1.0);
    return f;
}

std::vector<MappedLoopRange> mapHelixRanges (const std::vector<SampleModel>& samples, const HelixApplyLaunch& launch)
{
    std::vector<MappedLoopRange> ranges;
    // A reference that no longer exists yields no ranges at all.
    if (launch.referenceIndex < 0 || launch.referenceIndex >= (int) samples.size())
        return ranges;

    for (int i = 0; i < (int) samples.size(); ++i)
    {
        const auto& s = samples[(size_t) i];
        // A lock protects the other samples, but not the reference itself.
        if (i != launch.referenceIndex && s.loopResultLocked)
            continue;
        if (! inJobLayer (s, launch.splitNote, launch.layer))
            continue;

        const Frames len = std::max<Frames> (s.length, 2);
        Frames start, end0;
        if (launch.keepPerSample && hasStepLoop (s))
        {
            start = clampBetween<Frames> (s.loopStart, 0, len - 2);
            end0 = s.loopEnd;
        }
        else
        {
            start = clampBetween<Frames> (roundFrames (launch.fractions.start * (double) len), 0, len - 2);
            end0 = roundFrames (launch.fractions.end * (double) len);
        }
        // The minimum of two frames is applied last and outranks the last-frame cap. An end
        // fraction of 1.0 in 1000 frames gives 999.
        const Frames end = std::max (std::min (end0, len - 1), start + 2);
        ranges.push_back ({ i, framesToInt (start), framesToInt (end) });
    }
    return ranges;
}

void applyMappedHelixRange (SampleModel& s, const MappedLoopRange& range, int assist, int blend)
{
    s.loopStart = range.loopStart;
    s.loopEnd = range.loopEnd;
    s.loopBoundsAuthority = 0;
    s.hasExistingLoop = range.loopStart < range.loopEnd;
    s.crossfadeCurve = "linear";
    s.fluxMode = false;
    s.helixMode = true;
    s.helixManualPending = false;
    s.helixAssistPercent = assist;
    s.helixBlendPreset = blend;
    // Makes the mapped loop count as Helix's last action, so helixReferenceNeedsSearch returns
    // false until an end moves or the manual state is pending.
    s.helixLastActionLoopStart = range.loopStart;
    s.helixLastActionLoopEnd = range.loopEnd;
}

bool helixReferenceNeedsSearch (const SampleModel& r)
{
    if (r.loopBoundsAuthority == 1)
        return false;
    const bool unchangedLastAction = ! r.helixManualPending && r.helixLastActionLoopStart >= 0 && r.helixLastActionLoopEnd >= 0
                                  && r.helixLastActionLoopStart == r.loopStart && r.helixLastActionLoopEnd == r.loopEnd;
    return ! unchangedLastAction;
}

// Unlike in helixReferenceNeedsSearch, a sample without a loop counts as fixed, and a pending
// manual state rules that out only when the authority is not 1.
bool applyToAllReferenceLoopFixed (const SampleModel& r)
{
    if (r.loopBoundsAuthority == 1)
        return true;
    if (r.helixManualPending)
        return false;
    if (! r.hasExistingLoop)
        return true;
    return r.helixLastActionLoopStart >= 0 && r.helixLastActionLoopEnd >= 0 && r.helixLastActionLoopStart == r.loopStart
        && r.helixLastActionLoopEnd == r.loopEnd;
}

// The return value says whether the sample gets an entry, entry.valid whether the entry holds a
// usable loop. The entry is reset before any check, so old contents do not survive a false return.
bool planApplyToAllSample (const SampleModel& s, int j, const ApplyToAllLaunch& launch, ApplyToAllPlanEntry& entry)
{
    const bool isReference = j == launch.referenceIndex;
    entry = {};
    entry.sampleIndex = j;

    // A Flux reference keeps its own loop and crossfade instead of being derived from the
    // fractions, which would only add rounding.
    if (launch.isFlux() && isReference)
    {
        if (launch.referenceLoopFixed)
            return false;
        const Frames length = s.loopEnd - s.loopStart;
        const int L = length < 2 ? 0 : framesToInt (length);
        entry.loopStart = s.loopStart;
        entry.loopEnd = s.loopEnd;
        entry.crossfade = juce::jlimit (0, std::max (0, L / 2), s.crossfadeSamples);
        entry.flux = true;
        entry.valid = hasStepLoop (s);
        return true;
    }
    if (isReference && launch.referenceLoopFixed)
        return false;
    if ((! isReference && s.loopResultLocked) || ! inJobLayer (s, launch.splitNote, launch.layer) || s.oneShot)
        return false;

    const Frames len = std::max<Frames> (s.length, 2);
    const double span = launch.fractions.end - launch.fractions.start;
    Frames start, end0;
    if (launch.keepPerSample && s.loopEnd > s.loopStart + 2)
    {
        start = clampBetween<Frames> (s.loopStart, 0, len - 2);
        end0 = s.loopEnd;
    }
    else
    {
        start = clampBetween<Frames> (roundFrames (launch.fractions.start * (double) len), 0, len - 2);
        end0 = roundFrames (launch.fractions.end * (double) len);
    }
    Frames end = std::min (end0, len - 1);
    // Fractions can collapse on a short sample. With 1000 frames and 0.2 to 0.202 the ends are 200
    // and 202, so the end moves to 203.
    if (end <= start + 2)
        end = std::min (start + std::max<Frames> (roundFrames (span * (double) len), 3), len - 1);
    // Grows the end up to the last frame, then moves the start back. In 4 frames, 2 to 3 becomes 0
    // to 3. Shorter samples cannot hold such a loop and are left to entry.valid.
    if (s.length > 3)
        while (end <= start + 2)
        {
            if (end < len - 1)
                ++end;
            else if (start > 0)
                --start;
            else
                break;
        }

    if (launch.isFlux())
    {
        Frames cap = len - 1;
        if (s.autosampleSustainSamples > 0 && s.autosampleLockedOutputSamples == 0)
        {
            // A Flux loop must end inside the sustained part. With 5000 sustain samples, a loop of
            // 4000 to 6000 moves as a whole to 3000 to 5000.
            cap = std::min<Frames> (len - 1, s.autosampleSustainSamples);
            if (cap < end)
            {
                const Frames d = std::max<Frames> (end - start, 3);
                start = std::max<Frames> (cap - d, 0);
                end = cap;
                if (cap <= start + 2)
                    start = std::max<Frames> (cap, 3) - 3;
            }
        }
        // The cap is kept here as well, so the loop may stay too short; entry.valid then turns
        // false.
        if (end <= start + 2)
            end = std::min (start + std::max<Frames> (roundFrames (span * (double) len), 3), cap);
    }

    entry.loopStart = start;
    entry.loopEnd = end;
    entry.flux = launch.isFlux();
    entry.helix = ! launch.isFlux() && launch.isHelix();
    entry.valid = start + 2 < end;
    return true;
}

void commitApplyToAllEntry (SampleModel& s, const ApplyToAllPlanEntry& e, const ApplyToAllLaunch& launch)
{
    s.loopStart = e.loopStart;
    s.loopEnd = e.loopEnd;
    s.crossfadeSamples = e.crossfade;
    s.fluxMode = e.flux;
    s.helixMode = e.helix;
    s.helixAssistPercent = launch.referenceAssist;
    s.helixBlendPreset = launch.referenceBlend;
    s.helixManualPending = false;
    s.loopBoundsAuthority = 0;
    s.hasExistingLoop = e.valid;

    // The crossfade from the entry is overridden for Helix, and the ends are recorded as its last
    // action.
    if (e.helix)
    {
        s.crossfadeSamples = 0;
        s.crossfadeCurve = "linear";
        s.helixLastActionLoopStart = s.loopStart;
        s.helixLastActionLoopEnd = s.loopEnd;
    }
    else if (! e.flux)
    {
        // Starts without a crossfade; applyToAllPassSample can later set the reference's length
        // and curve, once the loop's final length is known.
        s.crossfadeSamples = 0;
        if (launch.algorithm == 1 && ! launch.isHelix())
            s.crossfadeCurve = "linear";
    }
}

bool applyToAllPassIncludes (const SampleModel& s, int j, const ApplyToAllLaunch& launch)
{
    if (j != launch.referenceIndex && s.loopResultLocked)
        return false;
    if (! inJobLayer (s, launch.splitNote, launch.layer))
        return false;
    // One-shots got no plan; searching them now would give them a loop the
    // planning deliberately left out.
    return ! s.oneShot;
}

bool applyToAllPassSample (SampleModel& s, int j, const ApplyToAllLaunch& launch)
{
    if (! applyToAllPassIncludes (s, j, launch))
        return false;

    if (! hasStepLoop (s) && s.length > 3)
    {
        Frames start = s.loopStart, end = s.loopEnd;
        // Repairs a missing or tiny loop so that the search has something to start from. 10 to 11
        // becomes 10 to 13; at the tail of 1000 frames, 998 to 999 cannot grow, so the start moves
        // back to 996.
        if (end < start + 3)
            end = std::max (end, std::min<Frames> (start + 3, std::max<Frames> (end, s.length - 1)));
        while (start > 0 && end - start <= 2)
            --start;
        if (start + 2 < end)
        {
            s.loopStart = start;
            s.loopEnd = end;
            s.hasExistingLoop = true;
        }
    }
    if (! s.hasExistingLoop)
        return false;
    // A fixed reference is not searched again. The repair above may have been written by then, so
    // false does not mean that the sample is unchanged.
    if (s.loopStart + 2 >= s.loopEnd || (j == launch.referenceIndex && launch.referenceLoopFixed))
        return false;

    const int assist = launch.isHelix() ? launch.referenceAssist : launch.editorAssist;
    // In easy mode a sample with locked output ignores the assist setting and is run at 100.
    const bool forceFull = launch.isHelix() && ! launch.expert && s.autosampleLockedOutputSamples > 0;
    fineTuneLoopPerNote (s, launch.algorithm, launch.expert, assist, launch.referenceBlend, forceFull);

    // Set after the search, which can change both the loop length and the mode: the crossfade is
    // capped at half the final length, and a loop now in Helix mode keeps its own.
    if (launch.referenceCrossfade >= 1 && ! s.helixMode && ! launch.isFlux())
    {
        const Frames length = s.loopEnd - s.loopStart;
        const int L = length < 2 ? 0 : framesToInt (length);
        s.crossfadeSamples = std::min (launch.referenceCrossfade, L / 2);
        s.crossfadeCurve = launch.referenceCurve;
    }
    return true;
}

void fineTuneLoopPerNote (SampleModel& s, int algorithm, bool expert, int assist, int blend, bool forceFullAssist)
{
    if (! hasStepLoop (s))
        return;

    // Read before the pending flag is cleared below, since the block after the search needs to
    // know whether to restore it.
    const bool manual = algorithm == 2 && expert && s.helixManualPending;
    if (manual && s.helixLastActionLoopStart >= 0 && s.helixLastActionLoopEnd >= 0
        && s.helixLastActionLoopStart == s.loopStart && s.helixLastActionLoopEnd == s.loopEnd)
        return;

    // The shorter of the actual audio and the stated length counts, as the two can differ.
    if (std::min<Frames> (s.audio.getNumSamples(), s.length) < 4)
        return;

    const int effectiveAssist = forceFullAssist ? 100 : assist;
    const int clampedBlend = juce::jlimit (1, 4, blend);

    // A pending Helix search alone does not stop this pass.
    s.helixManualPending = false;
    autoLoopSample (s, algorithm, effectiveAssist, clampedBlend, expert, 0);

    if (manual)
    {
        // Restores the manual state and records the new ends, so a second pass over the unmoved
        // loop returns early above.
        setHelixMode (s, effectiveAssist, clampedBlend);
        s.helixMode = false;
        s.helixManualPending = true;
        s.helixLastActionLoopStart = s.loopStart;
        s.helixLastActionLoopEnd = s.loopEnd;
    }
    s.hasExistingLoop = s.loopStart < s.loopEnd;
}
