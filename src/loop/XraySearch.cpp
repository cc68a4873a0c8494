/*
 * Finds a loop by analysis: it narrows a mono signal to its steady part, places a first start and
 * end there, slides the end to where the audio matches best, and scores the resulting seam.
 * findLoopXrayOnMono runs these steps in order and hands the pair, with the bounds and length
 * limits gathered on the way, to refineLoopPair for the final position. The helpers before it
 * share no state; their findings travel in small structs whose defaults mean that nothing was
 * found. Signals too short to analyse, unusable rates and narrow search ranges get a loop at fixed
 * fractions instead.
 */
#include "loop/LoopEngine.h"

#include "loop/LoopMath.h"
#include "loop/SeamScoring.h"

#include <cmath>

using namespace loopmath;

namespace
{
// For n = 100000 this gives 30000 to 80000, or to 90000 for a long loop, with a 4 ms crossfade
// (176 samples at 44100 Hz). The low fixed score marks a loop that was placed without looking at
// the audio.
void writeFallback (LoopSearchResult& out, int n, double rate, bool preferLongLoop)
{
    out = LoopSearchResult {};
    out.loopStart = roundToInt (0.3f * (float) n);
    out.loopEnd = roundToInt ((preferLongLoop ? 0.9f : 0.8f) * (float) n);
    out.crossfadeSamples = std::max (roundToInt (0.004 * rate), 0); // NaN or negative rates give none
    out.score = 0.2f;
}

// Parallel arrays indexed by frame: loudness, zero crossings per sample, and the rise in loudness
// since the frame before.
struct FrameFeatures
{
    std::vector<float> rms, zcr, flux;
};

FrameFeatures analyseFrames (const std::vector<float>& x, int w, int h, int F)
{
    const int n = size (x);
    FrameFeatures f;
    f.rms.resize ((size_t) F);
    f.zcr.resize ((size_t) F);
    f.flux.resize ((size_t) F);
    for (int j = 0; j < F; ++j)
    {
        const int start = j * h;
        const int stop = std::min (start + w, n); // samples past the end count as 0
        double sum = 0.0;
        int changes = 0;
        for (int i = start; i < stop; ++i)
        {
            const double v = x[(size_t) i];
            sum += v * v;
            if (i > start)
            {
                const float previous = x[(size_t) i - 1], current = x[(size_t) i];
                // Leaving zero counts as a crossing but arriving at it does not, so -1, 0, 1
                // counts once and digital silence counts nothing.
                if ((previous <= 0.0f && current > 0.0f) || (previous >= 0.0f && current < 0.0f))
                    ++changes;
            }
        }
        // Dividing by w even when the frame is cut short by the end of the signal makes the
        // missing samples count as silence.
        f.rms[(size_t) j] = (float) std::sqrt (sum / w);
        f.zcr[(size_t) j] = (float) changes / (float) w;
        // Only rises are kept, since flux serves to find onsets; a falling level gives 0, as does
        // frame 0, which has no predecessor.
        f.flux[(size_t) j] = j == 0 ? 0.0f : std::max (f.rms[(size_t) j] - f.rms[(size_t) j - 1], 0.0f);
    }
    return f;
}

float percentileOf (const std::vector<float>& v, float q)
{
    return percentile (v, q);
}

// Steady part of the note in samples, from loudness, brightness and onsets.
std::pair<int, int> steadyRegion (const std::vector<float>& x, double rate)
{
    const int n = size (x);
    const int w = std::max (roundToInt (0.02 * rate), 256);
    const int h = std::max (roundToInt (0.01 * rate), 64);
    const int F = std::max ((int) std::floor ((float) (n - w) / (float) h), 1);
    // With nine frames or fewer the percentiles below would rest on too little data, so fixed
    // shares of the signal are used.
    if (F <= 9)
        return { floorToInt (0.3 * n), floorToInt (0.88 * n) };

    const auto f = analyseFrames (x, w, h, F);
    // Thresholds are relative to the recording's own percentiles, so a quiet recording is treated
    // like a loud one. The 95th percentile instead of the maximum keeps a single click from
    // raising the loudness threshold.
    const float tRms = 0.15f * percentileOf (f.rms, 0.95f);
    const float tFlux = percentileOf (f.flux, 0.88f);
    const float tZcr = percentileOf (f.zcr, 0.90f);

    int onset = -1;
    for (int i = 1; i < F && onset < 0; ++i)
        if (f.rms[(size_t) i] > tRms && (f.flux[(size_t) i] > tFlux || f.zcr[(size_t) i] > tZcr))
            onset = i;
    if (onset < 0)
        onset = (int) std::floor (0.04 * F);

    // Skips the attack: 0.22 s past the onset, which is 22 frames at 44100 Hz where h is 441. The
    // cap at F - 3 leaves frames for the release threshold to be measured on.
    const int s = std::max (std::min (onset + std::max (3, roundToInt (0.22 * rate / h)), F - 3), 0);
    float tRel = 0.0f;
    if (s < F)
        tRel = 0.13f * percentileOf (std::vector<float> (f.rms.begin() + s, f.rms.end()), 0.68f);
    // The region ends at the first frame quieter than the release threshold; without such a frame
    // it runs to the last one.
    int e = F;
    for (int i = s + 3; i < F; ++i)
        if (f.rms[(size_t) i] < tRel)
        {
            e = i;
            break;
        }
    if (e - 1 > s + 4)
        return { s * h, (e - 1) * h };
    return { floorToInt (0.28 * n), floorToInt (0.9 * n) };
}

struct AutoPeriod
{
    bool found = false;
    float period = 0.0f;
    float confidence = 0.0f;
};

AutoPeriod autocorrelationPeriod (const std::vector<float>& x, int rs, int re, double rate)
{
    const int n = size (x);
    const int A = limit (floorToInt (0.12 * rate), 1024, 12000);
    const int start = std::max (std::min (floorToInt ((rs + re) * 0.5) - A / 2, n - A - 1), 0);
    AutoPeriod result;
    if (start + A > n)
        return result;
    const int minLag = std::max (16, std::min (floorToInt (rate / 1200.0), A - 4));
    const int maxLag = std::max (std::min (floorToInt (rate / 45.0), floorToInt (A * 0.5)), minLag + 1);
    const auto best = seamdetail::bestAutocorrelationLag (x.data() + start, A, minLag, maxLag);
    if (best.score >= 0.2)
        result = { true, (float) best.lag, (float) best.score };
    return result;
}

struct SeamCorrelations
{
    float mean = -1.0f, minimum = -1.0f, consistency = 0.0f;
};

// Compares the audio after the start with the audio before the end over three window lengths. A
// loop of 10000 samples has base 4500, giving windows of 512, 2048 and 4500 at steps 1, 2 and 4;
// the larger steps limit the cost of long windows. Loops under 512 samples keep the defaults.
SeamCorrelations seamCorrelations (const std::vector<float>& x, int s0, int end)
{
    const int n = size (x);
    SeamCorrelations r;
    const int L0 = end - s0;
    if (L0 < 512 || s0 < 0)
        return r;
    const int base = (int) std::floor (0.45f * (float) L0);
    const struct
    {
        int window, step;
    } windows[] = {
        { limit (base, 256, 512), 1 },
        { limit (base, 256, 2048), base >= 1401 ? 2 : 1 },
        { limit (base, 256, 5000), base >= 3001 ? 4 : (base >= 1401 ? 2 : 1) },
    };
    double values[3];
    int count = 0;
    for (const auto& wdw : windows)
    {
        // A window that would read outside the signal is left out rather than shortened, so count
        // may end below three.
        if (end - wdw.window < 0 || end >= n || s0 + wdw.window >= n)
            continue;
        const double c = correlate (x, s0, end - wdw.window, wdw.window, wdw.step);
        if (c > -1.0)
            values[count++] = c;
    }
    if (count == 0)
        return r;
    double sum = 0.0, minimum = values[0];
    for (int i = 0; i < count; ++i)
    {
        sum += values[i];
        minimum = std::min (minimum, values[i]);
    }
    const double mean = sum / count;
    double var = 0.0;
    for (int i = 0; i < count; ++i)
        var += (values[i] - mean) * (values[i] - mean);
    r.mean = (float) mean;
    r.minimum = (float) minimum;
    // One minus the standard deviation: 0.9, 0.8 and 0.7 spread by about 0.08 and give 0.92. A
    // seam that matches only at one window length scores low here even when its mean is fair.
    r.consistency = (float) (1.0 - clamp01 (std::sqrt (var / count)));
    return r;
}

float centralSlope (const std::vector<float>& x, int i)
{
    // Keeps both neighbours inside the signal, so the first and last sample take the slope of the
    // sample next to them.
    const int k = limit (i, 1, size (x) - 2);
    return x[(size_t) k + 1] - x[(size_t) k - 1];
}
} // namespace

void LoopEngine::findLoopXray (LoopSearchResult& out, const juce::AudioBuffer<float>& buffer, const FindLoopOptions& options, double rate)
{
    // A named local, so that the mix outlives the search reading its signal.
    const PooledMonoMix mono (buffer);
    findLoopXrayOnMono (out, mono.signal(), options, rate);
}

void LoopEngine::findLoopXrayOnMono (LoopSearchResult& out, const std::vector<float>& x, const FindLoopOptions& options, double rate)
{
    const int n = size (x);
    if (! analysableRate (rate) || n <= 2047)
    {
        writeFallback (out, n, rate, options.preferLongLoop);
        return;
    }

    auto [rs, re] = steadyRegion (x, rate);
    // A caller's range replaces the detected region only when it is wider than 16 samples; it is
    // then clamped into the signal with re at least two past rs.
    if (options.searchStart && options.searchEnd && *options.searchEnd > *options.searchStart + 16)
    {
        rs = std::max (std::min (*options.searchStart, n - 2), 0);
        re = std::max (std::min (*options.searchEnd, n - 1), rs + 2);
    }
    const int D = re - rs;
    if (D <= 1199)
    {
        writeFallback (out, n, rate, options.preferLongLoop);
        return;
    }

    const bool preferLong = options.preferLongLoop;
    int s0 = rs + (int) std::floor ((preferLong ? 0.18f : 0.24f) * (float) D);
    int e0 = rs + (int) std::floor ((preferLong ? 0.9f : 0.86f) * (float) D);
    int startLo = rs;
    int endHi = re;
    // P and Q are the shortest and longest loop allowed. For 132300 samples at 44100 Hz and D =
    // 80000, the candidates are 1024, 6174, 10584 and 36000, so P is 36000 and Q is 72000. Q stays
    // above P, which the length corrections further down depend on.
    int P = std::max ({ 1024, roundToInt (0.14 * rate), roundToInt (0.08 * n), floorToInt (0.45 * D) });
    int Q = std::max (roundToInt (0.9f * (float) D), P + 200);

    // With a current loop the search stays near it. A 20000-sample loop with a window fraction of
    // 0.1 lets the start move by 2000 and the end by 2500.
    if (options.currentLoopStart && options.currentLoopEnd && *options.currentLoopEnd > *options.currentLoopStart + 2)
    {
        const int cs = std::max (std::min (*options.currentLoopStart, re - 2), rs);
        const int ce = std::max (std::min (*options.currentLoopEnd, re - 1), cs + 2);
        const int c = std::max (ce - cs, 32);
        float t = limit (options.localWindowFraction, 0.01f, 0.5f) * (options.tightLocalWindow ? 0.75f : 1.0f);
        const double p = (double) (ce - rs) / (double) D;
        // An end in the last 18 % of the region gets more room: the same example widens to 4500
        // for the start and, through the 0.35 floor below, 7000 for the end.
        if (p >= 0.82)
            t = std::min (2.25f * t, 0.5f);
        const int startRadius = std::max (roundToInt ((double) t * c), 24);
        int endRadius = std::max (roundToInt (1.25 * (double) t * c), 32);
        if (p >= 0.82)
            endRadius = std::max (endRadius, roundToInt (0.35 * c));
        startLo = std::max (std::min (cs - startRadius, re - 2), rs);
        s0 = cs;
        const int endLo = std::max ({ std::min (ce - endRadius, re - 1), startLo + 2, s0 + 2 });
        endHi = std::max (std::min (ce + endRadius, re - 1), endLo);
        e0 = limit (ce, endLo, endHi);
        const int floorLength = options.fitToSearchRange ? std::max (floorToInt (0.45 * D), 32) : 32;
        // The current loop may lower the minimum, so that a short loop is not forced to grow to
        // the general minimum; fitToSearchRange keeps it at 45 % of the region or more.
        P = std::max (std::min (roundToInt (0.55 * c), P), floorLength);
        Q = std::max (std::min (endHi - startLo, Q), P + 64);
    }

    // End refinement: slide the end to where the audio before it best matches
    // the audio after the start.
    const int R = limit (roundToInt (0.0007 * rate), 8, 42);
    const int rawW = roundToInt (0.03 * rate);
    const int W = limit (rawW, 256, 1800);
    const int wStep = rawW >= 1401 ? 2 : 1;
    // Starts below -1, the value given to a candidate whose windows do not fit, so the first
    // candidate is accepted whatever it scores. The strict comparison then keeps the earliest of
    // equal ends.
    double endCorr = -2.0;
    int refined = e0;
    for (int k = -R; k <= R; ++k)
    {
        const int e = e0 + k;
        if (! (e > s0 + 4))
            continue;
        double c = -1.0;
        if (s0 >= 0 && s0 + W < n && e - W >= 0 && e < n)
            c = correlate (x, s0, e - W, W, wStep);
        if (c > endCorr)
        {
            endCorr = c;
            refined = e;
        }
    }
    if (endCorr < -1.0)
        endCorr = -1.0;

    int end = limit (refined, s0 + 2, n - 2);
    if (end - s0 < P)
        end = limit (s0 + P, s0 + 2, n - 2);
    // The cap comes after the minimum and cannot undo it, because Q is larger than P.
    if (end - s0 > Q)
        end = s0 + Q;

    const auto autoPeriod = autocorrelationPeriod (x, rs, re, rate);
    float notePeriodValue = 0.0f;
    bool noteValid = false;
    if (options.rootNote && *options.rootNote >= 0 && *options.rootNote <= 127)
    {
        // Equal temperament with note 69 at 440 Hz: at 44100 Hz that note lasts about 100.2
        // samples and note 57 about 200.5.
        notePeriodValue = (float) rate / (440.0f * std::pow (2.0f, (float) (*options.rootNote - 69) / 12.0f));
        noteValid = notePeriodValue > 8.0f && notePeriodValue < 0.1f * (float) rate;
    }

    const auto seams = seamCorrelations (x, s0, end);
    const int L0 = end - s0;

    const float aE = at (x, end), pE = at (x, end - 1), aS = at (x, s0), pS = at (x, s0 - 1);
    const float dE = aE - pE, dS = aS - pS;
    // Adds the jump in level, the jump in slope and a fixed penalty when the two edges move in
    // opposite directions.
    float edgeMismatch = 0.5f * std::abs (aE - aS) + 0.35f * std::abs (dE - dS) + (dE * dS < 0.0f ? 0.25f : 0.0f);
    edgeMismatch = limit (edgeMismatch, 0.0f, 1.5f);

    float periodMatch = 0.65f;
    double period = 0.0;
    if (autoPeriod.found && noteValid)
    {
        const double c = clamp01 ((double) autoPeriod.confidence);
        // The more certain the measured period, the more it counts: at confidence 0.8, 200
        // measured and 210 from the note give 202.
        period = c * autoPeriod.period + (1.0 - c) * notePeriodValue;
    }
    else if (autoPeriod.found)
        period = autoPeriod.period;
    else if (noteValid)
        period = notePeriodValue;
    if (autoPeriod.found || noteValid)
    {
        // Distance from a whole number of periods: 1010 samples at period 200 is 10 away from five
        // periods, giving 0.95. Without any period the neutral 0.65 stands.
        const double k = std::max (1.0, std::round (L0 / period));
        periodMatch = (float) (1.0 - clamp01 (std::abs (L0 - k * period) / std::max (1.0, period)));
    }

    const float slopeS = centralSlope (x, s0), slopeE = centralSlope (x, end);
    const bool sameSign = (slopeS > 0 && slopeE > 0) || (slopeS < 0 && slopeE < 0) || (slopeS == 0 && slopeE == 0);
    const float slopeAgreement = sameSign ? 1.0f : 0.2f;

    const float mean = clamp01 (seams.mean), consistency = clamp01 (seams.consistency), minimum = clamp01 (seams.minimum);
    const float endSimilarity = clamp01 ((float) (endCorr + 1.0) / 2.0f);
    // The weights add up to 1 when xrayBalance is 0; a positive balance adds weight to the mean,
    // and the clamp keeps the score within 1.
    const float score = clamp01 ((0.44f + 0.14f * options.xrayBalance) * mean + 0.18f * consistency + 0.1f * minimum + 0.1f * endSimilarity
                                 + 0.08f * periodMatch + 0.05f * slopeAgreement + 0.05f * (1.0f - clamp01 (edgeMismatch / 1.2f)));

    PeriodHint hint;
    if (noteValid)
        hint = notePeriodValue;
    else if (autoPeriod.found && autoPeriod.period > 8.0f)
        hint = autoPeriod.period;
    else
        hint = estimatePeriodByAutocorrelation (x, rs, re, rate);

    // The measurements above describe the pair passed in here, not the one returned.
    auto [loopStart, loopEnd] = refineLoopPair (x, s0, end, startLo, endHi, P, Q, std::max (2 * R, 20), std::max (3 * R, 28), hint);
    loopEnd = std::min (loopEnd, endHi);

    // These weights add up to 1. Slopes of opposite sign cost 0.128, so such a seam cannot pass
    // 0.872 and gets neither of the two shortest crossfades.
    const float confidence = 0.19f * mean + 0.34f * endSimilarity + 0.16f * slopeAgreement + 0.16f * consistency + 0.15f * periodMatch;
    const int L = loopEnd - loopStart;
    int crossfade = 0;
    if (confidence > 0.94f && edgeMismatch < 0.08f)
        crossfade = 0;
    else if (confidence > 0.9f && edgeMismatch < 0.12f)
        crossfade = std::max (roundToInt (0.0012 * rate), 8);
    else if (confidence > 0.84f)
        crossfade = std::max (roundToInt (0.0028 * rate), 12);
    else
        crossfade = std::max (std::min (roundToInt (0.14 * L), roundToInt (0.011 * rate)), 16);
    // Keeps the crossfade to a third of the loop at most, measured on the refined length.
    crossfade = L < 3 ? 0 : std::min (crossfade, L / 3);

    out = LoopSearchResult {};
    out.loopStart = loopStart;
    out.loopEnd = loopEnd;
    out.crossfadeSamples = crossfade;
    out.score = score;
    out.meanSeamCorrelation = mean;
    out.seamConsistency = consistency;
    out.minSeamCorrelation = minimum;
    out.endCorrelation = endSimilarity;
    out.periodMatch = periodMatch;
    out.slopeAgreement = slopeAgreement;
    out.edgeMismatch = edgeMismatch;
}
