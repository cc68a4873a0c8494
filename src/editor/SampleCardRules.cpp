/*
 * Holds the card's calculations on a SampleModel, apart from any control: crossfade curve, loop
 * nudging, trimming, loop snapshots, seam rating and display texts. A trim goes from the allowed
 * limit through the cut or fade to the loop bounds, with the live loop and the stored snapshots
 * adjusted by the same rule. A seam rating goes from measuring the audio around both loop ends,
 * through weighing the results into a percentage, to a word and a colour. The functions keep no
 * state between calls; they read or change only what is passed in. Positions are in frames, and a
 * loop counts as valid only if its start lies before its end.
 */
#include "editor/SampleCardRules.h"

#include "jobs/LoopFindingFunctions.h"
#include "loop/LoopEngine.h"
#include "model/AudioFileLoader.h"
#include "model/SampleNaming.h"

#include <cmath>

namespace
{
using Frames = juce::int64;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway (double v) noexcept
{
    return (int) (v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5));
}

Frames audioFrames (const SampleModel& s) noexcept
{
    return (Frames) s.audio.getNumSamples();
}

// Channel average of frame i; 0 outside the buffer.
float mono (const juce::AudioBuffer<float>& b, Frames i) noexcept
{
    const int channels = b.getNumChannels();
    if (channels < 1 || i < 0 || i >= (Frames) b.getNumSamples())
        return 0.0f;
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
        sum += b.getSample (c, (int) i);
    return sum / (float) channels;
}

// A rate of 1000 or less, including an unset 0, is replaced by 48000, so lengths derived from it
// stay usable.
double trimRate (const SampleModel& s) noexcept
{
    return s.sampleRate > 1000.0 ? s.sampleRate : 48000.0;
}

bool hasTrimLoop (const SampleModel& s) noexcept
{
    return sampleHasValidLoop (s) && ! s.oneShot;
}

// Limits rest on the length LoopEngine works out from the algorithm, root note and rate, not
// directly on the stored crossfadeSamples.
int effectiveCrossfade (const SampleModel& s, Frames frames, double rate)
{
    return LoopEngine::effectiveCrossfadeLength ((int) s.loopStart, (int) s.loopEnd, s.crossfadeSamples, (int) frames,
                                                 s.rootNote, loopAlgorithmKey (s), rate, s.helixAssistPercent);
}

// Multiplies frames [first, first + count) of every channel by gain(k).
template <typename Gain>
void applyGain (juce::AudioBuffer<float>& b, int first, int count, Gain gain)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        // k counts from 0 at the first changed frame, so a gain function need not know where its
        // range lies. The caller must keep first + count within the buffer.
        auto* d = b.getWritePointer (c);
        for (int k = 0; k < count; ++k)
            d[first + k] *= gain (k);
    }
}

// Loop bounds after a cut: start cut moves left by cut, end cut fits into n frames.
void fitLoopAfterCut (Frames& loopStart, Frames& loopEnd, bool startSide, Frames cut, Frames n)
{
    if (startSide)
    {
        // A loop of 1000..5000 cut by 1200 becomes 0..3800: the start stops at 0 while the end
        // still moves by the full cut. A cut past the end leaves 0..1, so the loop keeps at least
        // one frame.
        loopStart = juce::jmax (loopStart - cut, (Frames) 0);
        loopEnd = juce::jmax (loopEnd - cut, loopStart + 1);
        return;
    }

    // The start may be at most n - 2, which leaves n - 1 for the end. With n = 4000, a loop of
    // 1000..5000 becomes 1000..3999, and one of 4500..5000 becomes 3998..3999.
    loopStart = juce::jlimit ((Frames) 0, juce::jmax (n, (Frames) 2) - 2, loopStart);
    loopEnd = loopStart >= loopEnd ? loopStart + 1 : juce::jmin (loopEnd, juce::jmax (n - 1, loopStart + 1));
}

bool endsWithIgnoringCase (const juce::String& text, const juce::String& end)
{
    return text.length() >= end.length() && text.endsWithIgnoreCase (end);
}

bool isBlank (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t';
}

// Length of a trailing run of 1..3 digits that is not part of a longer number; 0 when none.
int trailingShortNumber (const juce::String& w)
{
    int n = 0;
    while (n < w.length() && juce::CharacterFunctions::isDigit (w[w.length() - 1 - n]))
        ++n;
    return n >= 1 && n <= 3 ? n : 0;
}

// " rr2", "\tRR 12": blanks, "rr", optional blanks, 1..3 digits.
int roundRobinEndLength (const juce::String& w)
{
    // i marks the end of the part not yet matched and moves left. For "Pad rr2" it goes from 6 to
    // 4 past "rr", then to 3 past the blank, giving a length of 4.
    int i = w.length() - trailingShortNumber (w);
    if (i == w.length())
        return 0;
    while (i > 0 && isBlank (w[i - 1]))
        --i;
    if (i < 2 || juce::CharacterFunctions::toLowerCase (w[i - 1]) != 'r'
        || juce::CharacterFunctions::toLowerCase (w[i - 2]) != 'r')
        return 0;
    i -= 2;
    // The blank is required, so a word that merely ends in "rr" before a number, such as
    // "Guitarr2", is left whole.
    if (i < 1 || ! isBlank (w[i - 1]))
        return 0;
    while (i > 0 && isBlank (w[i - 1]))
        --i;
    return w.length() - i;
}

// " v100", " U3": a space, V or U, 1..3 digits; every space before it goes too.
int velocityEndLength (const juce::String& w)
{
    // "Pad v100" gives i = 5, then 4 past the letter and 3 past the space, so the length is 5.
    // Unlike the round-robin rule, this one accepts spaces but not tabs.
    int i = w.length() - trailingShortNumber (w);
    if (i == w.length() || i < 2)
        return 0;
    const auto letter = w[i - 1];
    if (letter != 'V' && letter != 'U' && letter != 'v' && letter != 'u')
        return 0;
    --i;
    if (w[i - 1] != ' ')
        return 0;
    while (i > 0 && w[i - 1] == ' ')
        --i;
    return w.length() - i;
}

int dynamicsEndLength (const juce::String& w)
{
    // The lengths include the leading space. Other markings such as " ff" or " mp" do not match
    // and stay in the name.
    if (endsWithIgnoringCase (w, " mf"))
        return 3;
    if (w.length() >= 3 && (endsWithIgnoringCase (w, " f") || endsWithIgnoringCase (w, " p")))
        return 2;
    return 0;
}
} // namespace

// Compares only the bounds with each other; whether they lie inside the audio is not checked here.
bool sampleHasValidLoop (const SampleModel& sample) noexcept
{
    return sample.hasExistingLoop && sample.loopStart < sample.loopEnd;
}

juce::String loopAlgorithmKey (const SampleModel& sample)
{
    // Flux wins when both modes are set. The render and the effective crossfade length both use
    // this key, so they refer to the same algorithm.
    return sample.fluxMode ? "flux" : (sample.helixMode ? "helix" : "algo1");
}

// Returns a note only when all exported samples have a layer route and agree on one split from 0
// to 127. Splits of 60, 60 and 64 give no result, as does a set with nothing to export.
std::optional<int> keyboardSplitNote (const std::vector<SampleModel>& set)
{
    std::optional<int> note;
    for (const auto& s : set)
    {
        if (! s.includeInExport)
            continue;
        if (s.autosampleDualLayerRoute <= 0 || s.autosampleDualLayerSplitMidi < 0 || s.autosampleDualLayerSplitMidi > 127
            || (note.has_value() && *note != s.autosampleDualLayerSplitMidi))
            return std::nullopt;
        note = s.autosampleDualLayerSplitMidi;
    }
    return note;
}

int sampleLayer (const SampleModel& s, std::optional<int> splitNote) noexcept
{
    // A stored route wins over the note. Otherwise the split note itself belongs to the upper
    // layer: with a split at 60, root 59 gives layer 1 and root 60 gives layer 2. The result 0
    // means that no layer could be told.
    if (s.autosampleDualLayerRoute > 0)
        return s.autosampleDualLayerRoute;
    if (! splitNote.has_value() || s.rootNote < 0 || s.rootNote > 127)
        return 0;
    return s.rootNote < *splitNote ? 1 : 2;
}

//==============================================================================
int crossfadeForSliderValue (double sliderValue, juce::int64 loopStart, juce::int64 loopEnd) noexcept
{
    const double a = juce::jlimit (0.0, 100.0, sliderValue) / 100.0;
    Frames L = loopEnd - loopStart;
    if (L < 2)
        L = 1;
    // Squaring gives finer steps at the low end. The middle of the slider means an eighth of the
    // loop, so 44100 frames give 5512.5, rounded to 5513; the top means half the loop.
    const double c = (double) L * (a * a * 50.0 / 100.0);
    const auto rounded = (Frames) (c < 0.0 ? -std::floor (-c + 0.5) : std::floor (c + 0.5));
    if (rounded < 0)
        return 0;
    // Rounding may pass half the loop: 5 frames at full slider give 2.5, rounded to 3 and cut back
    // to 2 here.
    return (int) juce::jmin (rounded, L / 2);
}

double sliderValueForCrossfade (const SampleModel& sample) noexcept
{
    if (! sampleHasValidLoop (sample))
        return 0.0;
    // The inverse of crossfadeForSliderValue: a crossfade of 12.5 percent of the loop gives
    // sqrt(12.5 / 50) = 0.5, thus position 50. Longer ones than half the loop show as 100.
    const double pct = (double) sample.crossfadeSamples / (double) juce::jmax (sample.loopEnd - sample.loopStart, (Frames) 1)
                     * 100.0;
    return juce::jlimit (0.0, 100.0, 100.0 * std::sqrt (juce::jlimit (0.0, 50.0, pct) / 50.0));
}

//==============================================================================
bool nudgeLoop (SampleModel& s, int startDelta, int endDelta)
{
    if (startDelta == 0 && endDelta == 0)
        return false;

    const Frames c = juce::jmax (s.crossfadeSamples, 0);
    if (startDelta != 0)
    {
        const Frames t = s.loopStart + startDelta;
        // The loop keeps at least crossfade + 1 frames. With the end at 5000 and a crossfade of
        // 500, the start can go no further than 4499.
        s.loopStart = t < 0 ? 0 : juce::jmin (t, juce::jmax (s.loopEnd - c - 1, (Frames) 0));
    }
    if (endDelta != 0)
    {
        // Uses the start as just moved, so shifting both ends together is judged against the new
        // position. If the sample is too short for both limits, the minimum loop length wins over
        // the last frame.
        const Frames lo = s.loopStart + c + 1;
        const Frames t = s.loopEnd + endDelta;
        s.loopEnd = t < lo ? lo : juce::jmin (t, juce::jmax (s.length - 1, lo));
    }
    s.loopBoundsAuthority = 1;
    return true;
}

//==============================================================================
TrimLimits cardTrimLimits (const SampleModel& s)
{
    const Frames N = audioFrames (s);
    TrimLimits limits;

    if (! sampleHasValidLoop (s) || s.oneShot)
    {
        // Without a usable loop the two sides share the audio, and each leaves room for the
        // other's preview plus one frame.
        limits.startMaximum = (int) juce::jmax (N - 1 - s.trimEndPreview, (Frames) 0);
        limits.endMaximum = (int) juce::jmax (N - 1 - s.trimStartPreview, (Frames) 0);
        return limits;
    }

    const int x = effectiveCrossfade (s, N, s.sampleRate);
    // A start cut stops ahead of the loop by the effective crossfade, so that much audio stays in
    // front of the loop start. The other side's preview does not matter here, as the loop lies
    // between the two.
    limits.startMaximum = (int) juce::jmax (s.loopStart - x, (Frames) 0);
    // At least 32 frames stay behind the loop end: 10000 frames with the loop ending at 9000 allow
    // an end trim of 968.
    const Frames after = N - s.loopEnd - 32;
    limits.endMaximum = after > 0 ? (int) after : 0;
    return limits;
}

// Works out one side's limit at the moment of applying, because the sample may differ from the one
// the sliders were set for. It follows cardTrimLimits, but adds the fallback rate and a cap that
// leaves two frames after a start cut on a looped sample.
int allowedTrimFrames (const SampleModel& s, bool startSide)
{
    const Frames N = audioFrames (s);
    Frames allowed = 0;

    if (hasTrimLoop (s))
    {
        if (startSide)
        {
            const Frames x = effectiveCrossfade (s, N, trimRate (s));
            allowed = juce::jmin (x < s.loopStart ? s.loopStart - x : (Frames) 0, N - 2);
        }
        else
        {
            allowed = N - s.loopEnd - 32;
        }
    }
    else
    {
        const Frames rest = N - (startSide ? s.trimEndPreview : s.trimStartPreview) - 1;
        allowed = rest > 0 ? rest : 0;
    }
    return (int) juce::jmax (allowed, (Frames) 0);
}

void shiftLoopSnapshotForTrim (LoopSnapshot& snapshot, bool startSide, juce::int64 cutFrames, juce::int64 newLength)
{
    if (! snapshot.valid)
        return;
    fitLoopAfterCut (snapshot.loopStart, snapshot.loopEnd, startSide, cutFrames, newLength);
    // A shorter loop may no longer hold its crossfade, so that is cut to half the new length: 150
    // frames in a loop of 200 become 100.
    snapshot.crossfadeSamples = (int) juce::jlimit ((Frames) 0, (snapshot.loopEnd - snapshot.loopStart) / 2,
                                                    (Frames) snapshot.crossfadeSamples);
}

// Cuts frames off one side, or fades them when fade is set, then brings loop, snapshots and
// previews in line. The early returns all come before the first change, so an outcome without
// changed means the model is as it was.
TrimOutcome applyTrim (SampleModel& s, bool startSide, int requested, bool fade)
{
    TrimOutcome outcome;
    const int N = s.audio.getNumSamples();
    if (N < 2)
        return outcome;

    const int d = requested < 0 ? 0 : juce::jmin (requested, allowedTrimFrames (s, startSide));
    // A one-frame start fade multiplies its only frame by 1: nothing to apply.
    if (d == 0 || (fade && startSide && d < 2))
        return outcome;

    const bool looped = hasTrimLoop (s);
    int n = N;

    if (fade)
    {
        // The gain runs from 0 on the first frame to 1 on the last; for d = 5 it is 0, 0.25, 0.5,
        // 0.75, 1. The end fade mirrors this and finishes on 0.
        if (startSide)
            applyGain (s.audio.edit(), 0, d, [d] (int k) { return (float) k / (float) (d - 1); });
        else if (d == 1)
            applyGain (s.audio.edit(), N - 1, 1, [] (int) { return 0.0f; });
        else
            applyGain (s.audio.edit(), N - d, d, [d] (int k) { return 1.0f - (float) k / (float) (d - 1); });
    }
    else
    {
        n = N - d;
        // Without a loop the limit allows N - 1 frames; a cut that would leave a single frame is
        // dropped here.
        if (n < 2)
            return outcome;

        juce::AudioBuffer<float> kept (s.audio.getNumChannels(), n);
        // A buffer that JUCE has flagged as cleared holds only zeros, so the new one is cleared as
        // well, without copying.
        if (s.audio.hasBeenCleared())
            kept.clear();
        else
            for (int c = 0; c < kept.getNumChannels(); ++c)
                kept.copyFrom (c, 0, s.audio, c, startSide ? d : 0, n);

        if (startSide && ! kept.hasBeenCleared())
        {
            // A start cut can land in the middle of a wave, so the new beginning is faded in over
            // 5 ms, 240 frames at 48000 Hz, to avoid a click. A ramp of one frame is skipped
            // because its divisor would be 0.
            const int m = juce::jmin (juce::jmax (roundHalfAway (0.005 * trimRate (s)), 1), n - 1);
            if (m >= 2)
                applyGain (kept, 0, m, [m] (int k) { return (float) k / (float) (m - 1); });
        }
        s.audio = std::move (kept);
    }

    // The rendered loop was made from the old audio and no longer matches. While it is empty,
    // cardSeamlessPercent rates the audio itself, and the caller has to render again.
    if (s.renderedLoop.getNumChannels() > 0 || s.renderedLoop.getNumSamples() > 0)
        s.renderedLoop.setSize (0, 0);
    s.length = n;

    if (looped)
    {
        // A fade moves no frames, so the loop bounds stay; only a cut shifts them.
        if (! fade)
            fitLoopAfterCut (s.loopStart, s.loopEnd, startSide, d, n);
        s.loopBoundsAuthority = 1;
    }
    else
    {
        // Zeroed bounds fail the start < end test, so the former loop of a one-shot does not
        // return with stale positions when that mode is switched off.
        s.loopStart = 0;
        s.loopEnd = 0;
    }

    // Stored loops follow the audio, so restoring one never lands outside it.
    if (! fade)
        for (auto& snapshot : s.loopSnapshots)
            shiftLoopSnapshotForTrim (snapshot, startSide, d, n);

    // The previews described the trim just made; left in place, they would offer the same amount
    // again.
    s.trimStartPreview = 0;
    s.trimEndPreview = 0;
    outcome.changed = true;
    outcome.appliedFrames = d;
    outcome.newLength = n;
    return outcome;
}

juce::String trimStatusText (const TrimReport& r)
{
    const juce::String side = r.startSide ? "Start" : "End";
    if (r.changedCount < 1)
        return side + " trim not applied (requested " + juce::String (r.requested) + ", max allowed "
             + juce::String (juce::jmax (r.allowed, 0)) + ").";

    const juce::String what = r.fade ? (r.startSide ? "Start fade-in applied" : "End fade-out applied") : side + " trim applied";
    // A batch names the number of samples and not the frames, since each sample has its own limit.
    // The layer is added only for 1 or 2.
    if (r.batch)
        return what + " to " + juce::String (r.changedCount) + " sample(s)"
             + (r.layer == 1 || r.layer == 2 ? " (Layer " + juce::String (r.layer) + " only)" : juce::String()) + ".";
    if (r.fade)
        return what + ": " + juce::String (r.appliedFrames) + " samples.";
    return what + ": " + juce::String (r.appliedFrames) + " samples (new len " + juce::String (r.newLength) + ").";
}

//==============================================================================
void storeLoopSnapshot (LoopSnapshot& slot, const SampleModel& s)
{
    // The fields copied here and in restoreLoopSnapshot belong together: a new loop setting has to
    // be added to both, or restoring would leave the current value in place.
    slot.valid = true;
    slot.loopStart = s.loopStart;
    slot.loopEnd = s.loopEnd;
    slot.crossfadeSamples = s.crossfadeSamples;
    slot.crossfadeCurve = s.crossfadeCurve;
    slot.fluxMode = s.fluxMode;
    slot.helixMode = s.helixMode;
    slot.helixAssistPercent = s.helixAssistPercent;
    slot.helixBlendPreset = s.helixBlendPreset;
    slot.helixManualPending = s.helixManualPending;
}

bool loopSnapshotFits (const LoopSnapshot& slot, juce::int64 frames) noexcept
{
    // The end may equal the frame count, so it is treated as lying one past the last frame.
    return slot.loopStart >= 0 && slot.loopStart < slot.loopEnd && slot.loopEnd <= frames;
}

bool restoreLoopSnapshot (SampleModel& s, const LoopSnapshot& slot)
{
    // Tested before anything is written, so a refused slot leaves the sample unchanged. Only the
    // bounds decide; slot.valid is not consulted. The longer of the stored length and the loaded
    // audio sets the limit.
    if (! loopSnapshotFits (slot, juce::jmax (s.length, audioFrames (s))))
        return false;

    s.loopStart = slot.loopStart;
    s.loopEnd = slot.loopEnd;
    s.crossfadeSamples = (int) juce::jlimit ((Frames) 0, (slot.loopEnd - slot.loopStart) / 2, (Frames) slot.crossfadeSamples);
    s.crossfadeCurve = slot.crossfadeCurve;
    s.fluxMode = slot.fluxMode;
    s.helixMode = slot.helixMode;
    s.helixAssistPercent = slot.helixAssistPercent;
    s.helixBlendPreset = slot.helixBlendPreset;
    s.helixManualPending = slot.helixManualPending;
    return true;
}

//==============================================================================
LoopSeamMetrics measureLoopSeam (const juce::AudioBuffer<float>& b, juce::int64 loopStart, juce::int64 loopEnd,
                                 int rootNote, double sampleRate)
{
    LoopSeamMetrics m;
    const Frames N = b.getNumSamples();
    if (N < 8)
        return m;

    // Keeps both positions within 2..N - 3, so the neighbouring frames read for the slopes exist.
    // With the minimum of 8 frames that is 2..5.
    const auto limit = [N] (Frames v) { return juce::jmax (juce::jmin (v, N - 3), (Frames) 2); };
    const Frames e = limit (loopEnd), s = limit (loopStart);

    // The frame before the end and the frame at the start are the two that meet when the loop
    // wraps.
    m.jump = std::abs (mono (b, e - 1) - mono (b, s));
    const float a = mono (b, e - 1) - mono (b, e - 2);
    const float c = mono (b, s + 1) - mono (b, s);
    // Opposite signs mean that the wave turns round at the seam. A flat side gives a product of 0
    // and does not count.
    m.slopeSignFlip = a * c < 0.0f;
    m.slopeDifference = std::abs (a - c);

    const Frames L = e - s;
    // The level is compared over a fifth of the loop, at least 32 and at most 256 frames; a loop
    // of 1000 uses 200.
    const Frames w = juce::jlimit ((Frames) 32, (Frames) 256, (Frames) std::floor (0.2 * (double) L));
    double endEnergy = 0.0, startEnergy = 0.0;
    for (Frames i = juce::jmax (e - w, (Frames) 0); i < e; ++i)
        endEnergy += (double) mono (b, i) * mono (b, i);
    // Near the beginning of the buffer the window is cut short, so the divisor is the number of
    // frames really summed.
    endEnergy /= (double) juce::jmin (e, w);
    const Frames startStop = juce::jmin (s + w, N);
    for (Frames i = s; i < startStop; ++i)
        startEnergy += (double) mono (b, i) * mono (b, i);
    const Frames count = startStop - s;
    startEnergy /= count < 2 ? 1.0 : (double) count;
    // A silent start gives 0 instead of a huge ratio. scoreLoopSeam reads 0 as an even level and
    // takes nothing off for it.
    m.levelRatio = std::sqrt (startEnergy) > 1.0e-12 ? (float) (std::sqrt (endEnergy) / std::sqrt (startEnergy)) : 0.0f;

    const Frames cw = juce::jlimit ((Frames) 64, (Frames) 768, (Frames) std::floor (0.28 * (double) L));
    // Compares the stretch leading up to the loop end with the equally long one from the loop
    // start, both read forwards. The result is independent of their levels. The small constant
    // keeps silence at 0 instead of dividing by zero.
    const Frames x0 = juce::jmax (e - cw, (Frames) 0);
    if (x0 + cw <= N && s + cw <= N)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (Frames i = 0; i < cw; ++i)
        {
            const double x = mono (b, x0 + i), y = mono (b, s + i);
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        m.correlation = (float) (xy / (std::sqrt (xx * yy) + 1.0e-12));
    }
    else
    {
        m.correlation = 0.0f;
    }

    if (rootNote >= 0 && rootNote <= 127 && sampleRate > 1000.0)
    {
        const double f0 = 440.0 * std::pow (2.0, (rootNote - 69) / 12.0);
        const double period = sampleRate / f0;
        if (period > 8.0)
        {
            const double length = L < 2 ? 1.0 : (double) L;
            const double cycles = juce::jmax (1.0, std::round (length / period));
            // The distance to the nearest whole number of periods, measured in periods. For note
            // 69 at 44100 Hz a period is about 100.23 frames, so a loop of 1000 frames is 2.27
            // frames short of ten periods, an error of about 0.023.
            m.periodError = (float) (std::abs (length - cycles * period) / period);
        }
    }
    return m;
}

float scoreLoopSeam (const LoopSeamMetrics& m, int crossfadeSamples, bool fluxMode, int rootNote, double sampleRate)
{
    constexpr double note48 = 130.8127826502993;
    double p = 1.0;
    if (sampleRate > 1000.0 && rootNote >= 0 && rootNote <= 127)
    {
        const double f0 = 440.0 * std::pow (2.0, (rootNote - 69) / 12.0);
        // High notes naturally change faster from frame to frame, so from note 48 up the slope
        // difference is divided by the frequency ratio, up to 8. Note 60 gives 2.
        if (f0 >= note48)
            p = juce::jmin (f0 / note48, 8.0);
    }

    const double s = juce::jmin ((double) m.slopeDifference / p / 0.22, 1.0);
    const double g = 1.0 - juce::jmin ((double) m.jump / 0.16, 1.0);
    double h = 0.0;
    // Flux loops are not judged by their period. For the others an error up to 0.05 is free and
    // one of 0.5 costs the full 0.25, while a negative value costs a flat 0.035.
    if (! fluxMode)
        h = m.periodError < 0.0f ? 0.035 : juce::jlimit (0.0, 1.0, ((double) m.periodError - 0.05) / 0.45) * 0.25;
    const double flip = m.slopeSignFlip ? 0.9 : 0.0;

    const double r = m.levelRatio > 0.0f ? (double) m.levelRatio : 1.0;
    // The first 3 dB are free and the next 14 count linearly. A doubled level, about 6 dB, costs
    // roughly 3 / 14 * 0.62 = 0.13 of B.
    const double dB = std::abs (20.0 * std::log10 (juce::jmax (r, 1.0e-9))) - 3.0;
    const double levelTerm = juce::jlimit (0.0, 1.0, dB / 14.0) * 0.62;
    const double correlationTerm = juce::jlimit (0.0, 1.0, (0.78 - (double) m.correlation) / 0.78) * 0.38;

    const double A = 1.0 - juce::jlimit (0.0, 1.0, 0.62 * s + h + flip);
    const double B = 1.0 - juce::jlimit (0.0, 1.0, correlationTerm + levelTerm);
    // Each set of weights adds up to 1. Outside flux mode the crossfade earns up to 20 points,
    // reached at 2200 samples: 550 samples add 5, and with none the score cannot pass 80.
    const double score = fluxMode ? 0.45 * g + 0.45 * A + 0.1 * B
                                  : 0.3 * g + 0.25 * A + 0.25 * B
                                        + 0.2 * juce::jlimit (0.0, 1.0, crossfadeSamples / 2200.0);

    double percent = 100.0 * score;
    // A turning wave holds the result at 35 or less, however good the other measurements are.
    if (m.slopeSignFlip)
        percent = juce::jmin (percent, 35.0);
    return (float) juce::jlimit (0.0, 100.0, percent);
}

float cardSeamlessPercent (const SampleModel& s)
{
    // Helix is rated on its rendered loop once there is one; otherwise the plain audio is used.
    // Both are read at the same loop positions.
    const bool useRendered = s.helixMode && s.renderedLoop.getNumChannels() >= 1 && s.renderedLoop.getNumSamples() > 8;
    const auto& buffer = useRendered ? s.renderedLoop : s.audio;
    if (buffer.getNumSamples() < 8)
        return 0.0f;

    const auto m = measureLoopSeam (buffer, s.loopStart, s.loopEnd, s.rootNote, s.sampleRate);
    float score = scoreLoopSeam (m, s.crossfadeSamples, s.fluxMode, s.rootNote, s.sampleRate);
    // Without a crossfade the seam plays as it lies: a step far above the loop's own is a click.
    if (s.crossfadeSamples <= 0 && s.loopEnd - s.loopStart > 2)
        score = juce::jmin (score, (float) seamStepScoreCeiling (measureSeamStep (buffer, (int) s.loopStart, (int) s.loopEnd).ratio));
    // Only a seam that matches almost exactly reaches 100, whatever the score and the step ceiling
    // say. Anything else stops at 99.
    const bool perfect = m.jump <= 0.0005f && m.slopeDifference <= 0.0008f && ! m.slopeSignFlip && m.correlation >= 0.999f;
    return perfect ? 100.0f : juce::jmin (score, 99.0f);
}

SeamlessRating seamlessRating (double score) noexcept
{
    // Rounded before the comparison, so 0.796 already counts as 80 and reads "Great". "Fair" is
    // what remains, from 30 to 49.
    const int p = juce::roundToInt (100.0 * juce::jlimit (0.0, 1.0, score));
    if (p >= 80)
        return { "Great", 0xff16a34a };
    if (p >= 50)
        return { "Good", 0xff2563eb };
    if (p < 30)
        return { "Poor", 0xffdc2626 };
    return { "Fair", 0xffd97706 };
}

//==============================================================================
juce::String cardInfoText (const SampleModel& s)
{
    static const juce::String separator ("  |  ");
    juce::String text;

    if (sampleHasValidLoop (s) && s.sampleRate > 1.0 && ! s.oneShot)
        text << "Loopstart " << juce::String (s.loopStart) << " samples/" << juce::String ((double) s.loopStart / s.sampleRate, 1)
             << " sec" << separator << "Loopend " << juce::String (s.loopEnd) << " samples/"
             << juce::String ((double) s.loopEnd / s.sampleRate, 1) << " sec" << separator;

    const Frames total = juce::jmax (s.length, audioFrames (s));
    if (s.sampleRate > 1.0 && total > 0)
        text << "Total " << juce::String ((double) total / s.sampleRate, 1) << " s" << separator;

    if (s.rootNote < 0)
        text << "Root ?";
    else
        text << midiNoteToName (s.rootNote, s.noteNameMiddleCIs3) << " (" << juce::String (s.rootNote) << ")";

    const double kHz = s.sampleRate / 1000.0;
    // Within 0.01 kHz of a whole number the decimals are left out: 48000 shows as 48kHz and 44100
    // as 44.1kHz.
    const bool whole = std::abs (kHz - std::round (kHz)) <= 0.01;
    text << separator << (s.numberOfChannels == 1 ? "Mono" : "Stereo") << separator
         << (whole ? juce::String (juce::roundToInt (kHz)) : juce::String (kHz, 1)) << "kHz";
    return text;
}

// Puts the new root note into an export name while keeping velocity, round-robin and dynamics
// endings behind it. With middle C as C3, "Pad C3 v100 rr2" moved from 60 to 62 becomes "Pad D3
// v100 rr2".
juce::String exportNameForRootNote (const juce::String& exportName, const juce::File& audioFile, int oldRoot,
                                    int newRoot, bool middleCIs3)
{
    const juce::String base = stripConsolidatedSuffix (audioFile.getFileNameWithoutExtension().trim());
    const juce::String token = " " + midiNoteToName (newRoot, middleCIs3);

    juce::String work = exportName, tail;
    for (;;)
    {
        int cut = 0;
        if (work.length() > 4)
            cut = roundRobinEndLength (work);
        if (cut == 0 && work.length() > 2)
            cut = velocityEndLength (work);
        if (cut == 0)
            cut = dynamicsEndLength (work);
        if (cut == 0)
            break;
        // Endings come off from the right, so each one goes in front of the tail to keep the
        // order: " rr2" first, then " v100" gives " v100 rr2". Every cut shortens work, so the
        // loop ends.
        tail = work.substring (work.length() - cut) + tail;
        work = work.dropLastCharacters (cut);
    }

    if (oldRoot >= 0 && oldRoot <= 127)
    {
        const auto oldToken = " " + midiNoteToName (oldRoot, middleCIs3);
        // The old note is removed only where it ends the remaining name; if it is not there, the
        // new one is simply appended.
        if (endsWithIgnoringCase (work, oldToken))
            work = work.dropLastCharacters (oldToken.length());
    }

    // A name that does not begin with the file's own keeps its wording, so "Drum C3" becomes "Drum
    // D3" for Pad.wav. A name built on the file name is made afresh from it, so "Pad soft C3"
    // becomes "Pad D3".
    if (exportName.isNotEmpty() && exportName != base && ! exportName.startsWith (base + " "))
        return (work.isEmpty() ? base : work) + token + tail;
    return base + token + tail;
}
