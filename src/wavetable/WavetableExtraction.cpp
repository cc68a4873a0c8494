/*
 * Picks a sample, gives it a region and cuts that region into single-cycle tables. The region is
 * resampled to mono at 48 kHz, its period is sought by autocorrelation, the cut positions follow
 * from the period or from even spacing, and each cut is stretched to the profile's frame length.
 * Region bounds are in source frames, while periods and cut positions are in 48 kHz frames. The
 * extraction reads the region fields but does not set them, so a sample without a region goes
 * through applyDefaultWavetableRegion first.
 */
#include "wavetable/WavetableExtraction.h"

#include "wavetable/WavetableExport.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr double workRate = 48000.0;

// Frames of the sample's audio; its length field when the audio is not loaded.
juce::int64 framesOf (const SampleModel& sample) noexcept
{
    return sample.audio.getNumSamples() > 0 ? sample.audio.getNumSamples() : sample.length;
}

// A one-frame audio buffer counts as missing here, although framesOf still reports its single
// frame.
const juce::AudioBuffer<float>& sourceBufferOf (const SampleModel& sample) noexcept
{
    return sample.audio.getNumSamples() >= 2 ? sample.audio.read() : sample.renderedLoop.read();
}

// The region resampled to 48 kHz, channels averaged; frames past the region
// read the clamped source.
std::vector<float> monoAtWorkRate (const juce::AudioBuffer<float>& source, double rate, juce::int64 start, int n)
{
    const int length = source.getNumSamples();
    const int channels = source.getNumChannels();
    const auto frame = [&] (int j)
    {
        if (channels < 1)
            return 0.0f;
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += source.getSample (c, j);
        return sum / static_cast<float> (channels);
    };

    std::vector<float> mono (static_cast<std::size_t> (n));
    for (int k = 0; k < n; ++k)
    {
        // At a 96 kHz source, output frame 3 reads source frame start + 6. Past the last source
        // frame j and j1 are the same, so the difference is zero and the last value is held,
        // however large p - j grows.
        const double p = k * rate / workRate + static_cast<double> (start);
        const int j = static_cast<int> (std::clamp (std::floor (p), 0.0, static_cast<double> (length - 1)));
        const int j1 = std::min (j + 1, length - 1);
        const float a = frame (j);
        mono[static_cast<std::size_t> (k)] = a + static_cast<float> (p - j) * (frame (j1) - a);
    }
    return mono;
}

// Compares the signal with itself moved by a lag and divides by the energy of both parts, so the
// score does not depend on level: 1 is an exact repeat. It refers to the vector without copying
// it, so the vector has to outlive it. A stride of 2 halves the work by reading every second pair.
struct Correlator
{
    const std::vector<float>& m;
    int stride;

    double at (int lag) const noexcept
    {
        const int n = static_cast<int> (m.size());
        // At least nine frames overlap at an accepted lag; a shorter overlap could score high by
        // chance.
        if (! (lag > 7 && lag < n - 8))
            return 0.0;
        double cross = 0.0, first = 0.0, second = 0.0;
        for (int i = 0; i + lag < n; i += stride)
        {
            const double a = m[static_cast<std::size_t> (i)];
            const double b = m[static_cast<std::size_t> (i + lag)];
            cross += a * b;
            first += a * a;
            second += b * b;
        }
        // Silence in either part scores 0, which also keeps the division below away from zero.
        if (first < 1.0e-8 || second < 1.0e-8)
            return 0.0;
        return cross / std::sqrt (first * second);
    }
};

// A steady tone correlates all but equally at every multiple of its period,
// so the strongest lag can span several cycles and the tables would play that
// many times too high. A lag that correlates nearly as well is preferred.
constexpr double nearlyBest = 0.01;

// The root-guided window spans two or three of the tone's own periods when the
// root names a note 8 to 17 semitones below what plays: the first of lag / 3
// and lag / 2 that correlates nearly as well (at its best within a few frames)
// is the period, as the free search's first peak is.
int firstPeakBelow (const Correlator& correlation, int lag, double best)
{
    // Three is tried before two so that the shorter period wins. A lag of 327 tries 107 to 111
    // around 109, then the lags around half of it.
    for (const int divisor : { 3, 2 })
    {
        const int centre = static_cast<int> (std::lround (static_cast<double> (lag) / divisor));
        double peak = 0.0;
        int peakLag = -1;
        for (int candidate = centre - 2; candidate <= centre + 2; ++candidate)
            if (const double c = correlation.at (candidate); c > peak)
            {
                peak = c;
                peakLag = candidate;
            }
        if (peakLag > 23 && peak >= best - nearlyBest)
            return peakLag;
    }
    return lag;
}

// The period in 48 kHz frames, 0 when none is found.
int findPeriod (const std::vector<float>& m, juce::int64 resampledLength, int rootNote)
{
    if (resampledLength < 64)
        return 0;
    const int n = static_cast<int> (m.size());
    const Correlator correlation { m, resampledLength <= 24000 ? 1 : 2 };

    // The root narrows the search to 0.72 to 1.28 times its period. Root 69 is 440 Hz, which is
    // 109 frames, so lags 78 to 140 are tried. The 20 Hz floor keeps the expected period at 2400
    // frames or less.
    if (rootNote >= 0 && rootNote <= 127)
    {
        const double hz = std::max (440.0 * std::pow (2.0, (rootNote - 69) / 12.0), 20.0);
        const auto expected = static_cast<double> (std::llround (workRate / hz));
        int lo = static_cast<int> (std::floor (0.72 * expected));
        // In a very short region n / 3 can pull the lower bound under 24, which is why the result
        // is tested against 23 again.
        lo = lo < 24 ? 24 : std::min (lo, n / 3);
        int hi = static_cast<int> (std::ceil (1.28 * expected));
        hi = hi > lo ? std::min (hi, n / 2) : lo + 1;
        double best = 0.15;
        int bestLag = -1;
        for (int lag = lo; lag <= hi; ++lag)
            if (const double c = correlation.at (lag); c > best)
            {
                best = c;
                bestLag = lag;
            }
        // With the range already narrowed, 0.28 is enough, against the 0.58 of the free search. A
        // weaker peak falls through to that search, so a wrong root does not rule out finding a
        // period.
        if (bestLag > 23 && best >= 0.28)
            return firstPeakBelow (correlation, bestLag, best);
    }

    // Half the region is the longest lag, so at least two cycles are compared. From lag 400 on,
    // steps of two save time where one frame matters less to the pitch.
    const int limit = std::min (n / 2, 4096);
    std::vector<std::pair<int, double>> scanned;
    double best = 0.58;
    int bestLag = -1;
    for (int lag = 32; lag <= limit; lag += lag < 400 ? 1 : 2)
    {
        const double c = correlation.at (lag);
        scanned.emplace_back (lag, c);
        if (c > best)
        {
            best = c;
            bestLag = lag;
        }
    }
    if (bestLag < 24)
        return 0;

    // The first peak that correlates nearly as well is the period itself.
    for (std::size_t i = 0; i < scanned.size() && scanned[i].first < bestLag; ++i)
    {
        if (scanned[i].second < best - nearlyBest)
            continue;
        // The threshold is often crossed on the flank of a peak, so the scan climbs to its top.
        // With best at 0.99, lag 108 scoring 0.985 is accepted and the climb ends on 109 if that
        // scores 0.99.
        while (i + 1 < scanned.size() && scanned[i + 1].second > scanned[i].second)
            ++i;
        return scanned[i].first;
    }
    return bestLag;
}

struct Segments
{
    std::vector<int> starts;
    int length = 0;
};

// With a period, the cuts are whole cycles laid end to end, and a remainder shorter than a cycle
// is dropped. Without one, 48000 frames at frame length 2048 and 64 tables give u = 93, a count of
// 64 and cuts of 750 frames.
Segments segmentsFor (int n, int period, int frameLength, int maxTables, int profileMaximum)
{
    Segments segments;
    if (period > 0 && period <= n)
    {
        segments.length = period;
        for (int start = 0; start + period <= n && segments.starts.size() < 4096; start += period)
            segments.starts.push_back (start);
    }
    else
    {
        const int u = std::max (n / (frameLength < 132 ? 32 : frameLength / 4), 1);
        const int count = std::min (maxTables, u);
        segments.length = std::max (n / count, 32);
        const int last = std::max (n - segments.length, 0);
        for (int k = 0; k < count; ++k)
            segments.starts.push_back (std::min (k * segments.length, last));
    }

    const int count = static_cast<int> (segments.starts.size());
    if (count > maxTables)
    {
        std::vector<int> kept;
        // Thins the cuts evenly with the first and last kept: 200 cycles for 64 tables step by 199
        // / 63, taking indices 0, 3, 6 and so on up to 199. The lower bound of 1 avoids a division
        // by zero for a single table.
        const double spread = std::max (std::min (profileMaximum, 256) - 1, 1);
        for (int k = 0; k < maxTables; ++k)
        {
            const auto index = std::llround (k * static_cast<double> (count - 1) / spread);
            kept.push_back (segments.starts[static_cast<std::size_t> (std::clamp<long long> (index, 0, count - 1))]);
        }
        segments.starts = std::move (kept);
    }
    return segments;
}

void cutTable (const std::vector<float>& m, int start, int segmentLength, float* table, int frameLength)
{
    const int n = static_cast<int> (m.size());
    for (int k = 0; k < frameLength; ++k)
    {
        // Stretches the cut to the frame length: with a 109-frame cycle and 2048 frames, k = 1024
        // reads 54.5 frames after the start.
        const double p = std::clamp (static_cast<double> (k) * segmentLength / frameLength + start, 0.0, static_cast<double> (n - 1));
        const int j = static_cast<int> (std::floor (p));
        const int j1 = std::min (j + 1, n - 1);
        const float a = m[static_cast<std::size_t> (j)];
        table[k] = a + static_cast<float> (p - j) * (m[static_cast<std::size_t> (j1)] - a);
    }

    // Start on a rising zero crossing.
    for (int j = 1; j < frameLength; ++j)
        if (table[j - 1] <= 0.0f && table[j] > 0.0f)
        {
            std::rotate (table, table + j, table + frameLength);
            break;
        }

    // Bend the cycle so that its ends meet.
    const float seam = table[0] - table[frameLength - 1];
    // The correction is the whole seam at the first frame and fades to nothing at the last. With
    // ends 0.10 and -0.02 the first becomes -0.02 too. This shifts the table's average, so the
    // tidy step has to come afterwards.
    for (int k = 0; k < frameLength; ++k)
        table[k] -= (1.0f - static_cast<float> (k) / static_cast<float> (frameLength - 1)) * seam;

    tidyWavetableFrame (table, frameLength);
}
} // namespace

// Each semitone away from note 24 costs 40 points, so a loop is worth two semitones and the
// greatest length bonus five. A root of 26 with a loop and 80000 frames scores 7920 + 80 + 20 =
// 8020 and beats a plain root 24 at 8000. An unknown root counts as 48. The 0 returned for an
// empty list is no valid index, so the caller has to check for that.
int chooseWavetableSourceIndex (const std::vector<SampleModel>& samples)
{
    int chosen = -1;
    juce::int64 bestScore = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const auto& sample = samples[i];
        const auto frames = framesOf (sample);
        if (! sample.includeInExport || frames < 32)
            continue;
        const int root = sample.rootNote >= 0 && sample.rootNote <= 127 ? sample.rootNote : 48;
        juce::int64 score = 8000 - 40 * std::abs (root - 24);
        if (sample.hasExistingLoop && sample.loopEnd > sample.loopStart + 64)
            score += 80;
        score += std::min<juce::int64> (frames / 4000, 200);
        if (chosen < 0 || score > bestScore)
        {
            chosen = static_cast<int> (i);
            bestScore = score;
        }
    }
    return std::max (chosen, 0);
}

void applyDefaultWavetableRegion (SampleModel& sample)
{
    if (sample.wavetableRegionSet && sample.wavetableRegionEnd > sample.wavetableRegionStart + 32)
        return;
    const auto frames = framesOf (sample);
    if (sample.hasExistingLoop && sample.loopEnd > sample.loopStart + 32)
    {
        const auto start = std::clamp<juce::int64> (sample.loopStart, 0, std::max<juce::int64> (frames - 2, 0));
        sample.wavetableRegionStart = start;
        // The upper bound is raised to start + 32 because std::clamp needs its bounds in order. In
        // a very short sample the end can therefore lie past the audio; the extraction limits it
        // again.
        sample.wavetableRegionEnd = std::clamp<juce::int64> (sample.loopEnd, start + 32, std::max (frames - 1, start + 32));
    }
    else
    {
        // The floor of 64 gives 12 to 51, which is still more than 32 frames and so passes the
        // test above on the next call.
        const auto m = std::max<juce::int64> (frames, 64);
        sample.wavetableRegionStart = m / 5;
        sample.wavetableRegionEnd = 4 * m / 5;
    }
    sample.wavetableRegionSet = true;
}

TonverkWavetableBank extractWavetableSourceBank (const SampleModel& sample, const WavetableExportProfile& profile)
{
    const auto& source = sourceBufferOf (sample);
    const int length = source.getNumSamples();
    const double rate = sample.sampleRate;
    const int frameLength = std::clamp (profile.frameLength, 32, 8192);
    const int maxTables = std::clamp (profile.tableCount, 1, 256);

    TonverkWavetableBank bank;
    bank.frameLength = frameLength;
    // These limits also protect the code below: the rate is a divisor, and length - 2 must not
    // fall below zero as a clamp bound.
    if (rate < 1000.0 || length < 8)
        return bank;

    const juce::int64 start = std::clamp<juce::int64> (sample.wavetableRegionStart, 0, length - 2);
    juce::int64 end = std::min<juce::int64> (sample.wavetableRegionEnd, length);
    if (sample.wavetableRegionEnd < start + 2)
        end = start + 2;
    // A region of 100 to 110 grows to 132. Near the end of the sample it can stay shorter, and n
    // then fills up to 32 frames with the held last value.
    if (end - start < 32)
        end = std::min<juce::int64> (start + 32, length);
    const auto resampledLength = std::llround (static_cast<double> (end - start) * workRate / rate);
    const int n = static_cast<int> (std::max<long long> (resampledLength, 32));

    const auto m = monoAtWorkRate (source, rate, start, n);
    const auto segments = segmentsFor (n, findPeriod (m, resampledLength, sample.rootNote), frameLength, maxTables,
                                       profile.tableCount);

    bank.tableCount = static_cast<int> (segments.starts.size());
    bank.samples.assign (static_cast<std::size_t> (bank.tableCount) * static_cast<std::size_t> (frameLength), 0.0f);
    for (int t = 0; t < bank.tableCount; ++t)
        cutTable (m, segments.starts[static_cast<std::size_t> (t)], segments.length,
                  bank.samples.data() + static_cast<std::size_t> (t) * static_cast<std::size_t> (frameLength), frameLength);

    // The cuts never exceed maxTables, so this only adds tables: 40 cycles become 256 for a
    // profile that insists on 256.
    if (profile.exactTableCount && bank.tableCount != maxTables && isWholeTable (bank, 0))
        bank = crossfadeWavetableTables (bank, maxTables, tidyWavetableFrame);
    return bank;
}
