/*
 * Places and scores sample loops, working in frame positions. The audible part of a buffer is
 * measured first and turned into four bounds, a low and a high one for the loop start and for the
 * loop end. The search functions narrow these to the easy range and to the surroundings of the
 * current loop, hand the outer limits to LoopEngine::findLoop, and move the pair it returns to the
 * least noticeable seam inside the bounds. Later steps can shift or grow a stored loop, and the
 * scoring at the end rates any loop without changing it. Measurements of the audible part are
 * shared through a per-thread chain of memos, which findAudibleRange consults before it measures.
 */
#include "jobs/LoopFindingFunctions.h"

#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
using Frames = long long; // window sums can pass the int range on very long buffers

// Both limits are typed as Frames because std::clamp needs its three arguments to have one type.
constexpr Frames intMax = std::numeric_limits<int>::max();
constexpr Frames intMin = std::numeric_limits<int>::min();

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so an oversized position stays on
// the correct side of later comparisons.
int clampToInt (Frames x)
{
    return (int) std::clamp (x, intMin, intMax);
}

// Half away from zero; non-numbers count as 0 and huge values saturate.
Frames roundWide (double x)
{
    // NaN passes through std::clamp unchanged, and converting it to an integer is undefined, so it
    // has to be caught first.
    if (std::isnan (x))
        return 0;
    return (Frames) std::round (std::clamp (x, (double) intMin, (double) intMax));
}

int roundedInt (double x)
{
    return (int) roundWide (x);
}

// A fraction is dropped downwards here: 0.48 * 1001 = 480.48 gives 480, and 480.9 would too.
// Negative values move away from zero, so -0.5 gives -1.
Frames floorWide (double x)
{
    if (std::isnan (x))
        return 0;
    return (Frames) std::floor (std::clamp (x, (double) intMin, (double) intMax));
}

// Upper bound first: the lower bound wins when they cross.
template <typename T>
T clampToRange (T x, T lo, T hi)
{
    // With lo 5 and hi 2, an x of 3 becomes 2 and then 5. std::clamp is undefined for crossed
    // bounds like these, which very short samples can produce.
    x = std::min (x, hi);
    return std::max (x, lo);
}

// The average of all channels at one frame. Positions outside the buffer read as silence, so
// callers may probe close to the edges.
float mono (const juce::AudioBuffer<float>& buffer, Frames i)
{
    const int channels = buffer.getNumChannels();
    if (channels <= 0 || i < 0 || i >= buffer.getNumSamples())
        return 0.0f;
    float sum = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
        sum += buffer.getSample (ch, (int) i);
    return sum / (float) channels;
}

// mono() of the frames from `first` on, channel by channel: the same sums in
// the same order, in passes the compiler can vectorise.
void fillMono (const juce::AudioBuffer<float>& buffer, Frames first, std::vector<float>& frames)
{
    const int channels = buffer.getNumChannels();
    const auto count = (Frames) frames.size();
    // The pointer path needs the whole block inside the buffer. Any block that sticks out goes
    // through mono(), which supplies zeros for the missing frames.
    if (channels <= 0 || first < 0 || first + count > buffer.getNumSamples())
    {
        for (Frames j = 0; j < count; ++j)
            frames[(size_t) j] = mono (buffer, first + j);
        return;
    }
    std::fill (frames.begin(), frames.end(), 0.0f);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* samples = buffer.getReadPointer (ch, (int) first);
        for (Frames j = 0; j < count; ++j)
            frames[(size_t) j] += samples[j];
    }
    const float divisor = (float) channels;
    for (auto& f : frames)
        f /= divisor;
}

// The largest absolute sample of any channel within the first `frames` frames; an empty or cleared
// buffer gives 0.
float peakOf (const juce::AudioBuffer<float>& buffer, int frames)
{
    frames = std::min (frames, buffer.getNumSamples());
    if (frames <= 0 || buffer.hasBeenCleared())
        return 0.0f;
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, frames));
    return peak;
}

// Frames the sample really holds: a length that disagrees with its audio must
// not place a loop past the audio.
int sampleFrames (const SampleModel& s)
{
    const Frames audioFrames = s.audio.getNumSamples();
    const Frames length = std::max<Frames> (s.length, 0);
    if (audioFrames <= 0)
        return clampToInt (length);
    // A length of 50000 over 48000 frames of audio gives 48000, and an unset length of 0 gives
    // 48000 as well. Without audio, the stated length is all there is to go by.
    return clampToInt (length > 0 ? std::min (length, audioFrames) : audioFrames);
}

struct Percents
{
    double p = 0.4; // easy-range start / 100
    double q = 0.85; // easy-range end / 100
};

// The settings are read on each call, so a changed range takes effect at the next computation. The
// reader keeps the end at least 30 points above the start, hence q is never below p + 0.3, give or
// take rounding.
Percents easyRangeFractions()
{
    double start = 40.0, end = 85.0;
    readHelixEasyRangePercents (start, end);
    return { start / 100.0, end / 100.0 };
}

// A span of frames whose end is the index of its last frame, not one past it. fromWholeLength
// tells clampLoopToHelixEasyWindow that nothing was measured, which makes it apply a different
// minimum size.
struct Region
{
    int start = 0;
    int end = 0;
    bool fromWholeLength = false;
};

// The audible part of audio within its first `frames` frames.
Region audibleRegionWithin (const juce::AudioBuffer<float>& audio, int frames, double rate)
{
    const int n = std::min (std::max (audio.getNumSamples(), 2), frames);
    // Measured over the whole buffer and cut to `frames` afterwards, so calls with different frame
    // counts can share one memo entry.
    const auto [first, last] = findAudibleRange (audio, 0, rate);
    Region r;
    r.start = std::max (std::min (n - 2, first), 0);
    r.end = last < r.start + 2 ? r.start + 2 : std::min (n - 1, last);
    return r;
}

// The part of a sample its easy range refers to: the sustain part of an
// autosampled note, else the audible part, else all n frames.
Region sampleRegion (const SampleModel& s, int n)
{
    if (s.autosampleSustainSamples > 0)
        return { 0, std::min (n - 1, s.autosampleSustainSamples), false };
    // At 1000 Hz or less, for instance an unset rate of 0, the hold times of the audible
    // measurement have no sensible length in frames.
    if (s.sampleRate > 1000.0)
        return audibleRegionWithin (s.audio, n, s.sampleRate);
    return { 0, n - 1, true };
}

// Requires some start position, more than one end position, and room for a loop of at least three
// frames from the earliest start.
bool isWindowOpen (const LoopWindows& w)
{
    return w.startHigh >= w.startLow && w.endHigh > std::max ((Frames) w.startLow + 2, (Frames) w.endLow);
}

// The result may be crossed, with a low bound above its high one. Callers have to test it before
// use.
LoopWindows narrowTo (const LoopWindows& w, const LoopWindows& bounds)
{
    return { std::max (w.startLow, bounds.startLow),
             std::min (w.startHigh, bounds.startHigh),
             std::max (w.endLow, bounds.endLow),
             std::min (w.endHigh, bounds.endHigh) };
}

// The intersection of the audible and the local windows, or the local windows
// when the intersection leaves no room.
LoopWindows intersectOrLocal (const LoopWindows& audible, const LoopWindows& local)
{
    const auto w = narrowTo (audible, local);
    // Audible starts of 17000..24000 against local starts of 1000..2000 give 17000..2000, which is
    // crossed, so the surroundings of the loop are used alone.
    if (w.startHigh < w.startLow || w.endHigh <= w.endLow)
        return local;
    return w;
}

// Starts are held to 0..n - 2 and ends to 2..n - 1. For a short loop the start and end windows may
// overlap; clampIntoWindows keeps the chosen pair in order.
LoopWindows windowsAroundLoop (Frames cs, Frames ce, int n, Frames margin)
{
    LoopWindows w;
    w.startLow = clampToInt (clampToRange<Frames> (cs - margin, 0, n - 2));
    w.startHigh = clampToInt (clampToRange<Frames> (cs + margin, 0, n - 2));
    w.endLow = clampToInt (clampToRange<Frames> (ce - margin, 2, n - 1));
    w.endHigh = clampToInt (clampToRange<Frames> (ce + margin, 2, n - 1));
    return w;
}

// A tenth of the loop, at most 120 ms and at least 24 frames. At 48000 Hz a loop of 10000 frames
// gets 1000, one of 100000 is capped at 5760, and one of 100 gets 24.
Frames loopMargin (Frames cs, Frames ce, double rate)
{
    return std::max<Frames> (24, std::min (std::max<Frames> (32, roundWide (0.12 * rate)),
                                           roundWide (0.1 * (double) std::max<Frames> (32, ce - cs))));
}

void clampIntoWindows (int& start, int& end, const LoopWindows& w)
{
    // The start goes first because the lowest allowed end depends on it. Keeping two frames
    // between them outranks endHigh, so the end can pass that bound when the windows are very
    // tight.
    start = clampToRange (start, w.startLow, w.startHigh);
    end = clampToInt (std::max<Frames> (std::min (end, w.endHigh), std::max ((Frames) start + 2, (Frames) w.endLow)));
}

// Never below 2, which keeps n - 2 and n - 1 usable as bounds. A limit of zero or less means no
// limit.
int limitedLength (const juce::AudioBuffer<float>& buffer, int lengthLimit)
{
    int n = std::max (buffer.getNumSamples(), 2);
    if (lengthLimit > 0)
        n = std::max (std::min (lengthLimit, n), 2);
    return n;
}

// The engine is told the outer limits alone. The inner bounds, startHigh and endLow, are enforced
// afterwards by placeInWindows.
void searchWithin (FindLoopOptions& options, const LoopWindows& w)
{
    options.searchStart = w.startLow;
    options.searchEnd = w.endHigh;
}

// Narrows the loop windows to the (easy-range) search windows. When no loop fits
// any more the search forgets the current loop and searches freely; returns
// whether the loop windows still apply.
bool narrowOrDropCurrentLoop (FindLoopOptions& options, LoopWindows& loopWindows, const LoopWindows& searchWindows)
{
    searchWithin (options, searchWindows);
    loopWindows = narrowTo (loopWindows, searchWindows);
    if (isWindowOpen (loopWindows))
        return true;
    // These four settings belong together: a tight local window makes no sense without a loop to
    // centre it on. The 0.1 matches what autoLoopSample uses when it starts without a current
    // loop.
    options.currentLoopStart.reset();
    options.currentLoopEnd.reset();
    options.tightLocalWindow = false;
    options.localWindowFraction = 0.1f;
    return false;
}

// Clamps the engine's loop into the windows, moves it to the best seam there and
// clamps it again.
std::pair<int, int> placeInWindows (const juce::AudioBuffer<float>& buffer, const LoopSearchResult& result, const LoopWindows& w)
{
    int start = result.loopStart, end = result.loopEnd;
    clampIntoWindows (start, end, w);
    refineLoopSeam (buffer, start, end, w.startLow, w.startHigh, w.endLow, w.endHigh);
    clampIntoWindows (start, end, w);
    return { start, end };
}

// The end is exclusive here, so an end equal to the frame count passes.
bool liesInside (Frames start, Frames end, Frames frames)
{
    return start >= 0 && start < end && end <= frames;
}

// An acceptable seam beats an unacceptable one at any cost: (true, 0.5) wins over (false, 0.1).
// Equal costs count as not better, which keeps the earlier candidate in a search.
bool isBetter (const std::pair<bool, float>& a, const std::pair<bool, float>& b)
{
    if (a.first != b.first)
        return a.first;
    return a.second < b.second;
}
} // namespace

namespace
{
// The innermost memo alive on this thread; enclosing ones are reached through its outer pointer.
// Being per thread, it needs no lock.
thread_local AudibleRangeMemo* activeAudibleRangeMemo = nullptr;

// Frames whose loudest channel reaches a threshold (NaN samples never do), a
// block at a time, in passes the compiler can vectorise.
class LoudFrames
{
public:
    // Working in blocks lets a scan stop soon after it has found its run, and bounds the flag
    // array held inside the object.
    static constexpr int blockSize = 4096;

    LoudFrames (const juce::AudioBuffer<float>& b, float t) : buffer (b), threshold (t) {}

    // Flags of the frames [start, start + count), count at most blockSize.
    const std::uint8_t* mark (int start, int count)
    {
        // Channels are OR-ed into the flags, so leftovers from the previous block would read as
        // loud frames.
        std::fill_n (flags, count, std::uint8_t { 0 });
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* samples = buffer.getReadPointer (ch, start);
            for (int j = 0; j < count; ++j)
                flags[j] |= (std::uint8_t) (std::abs (samples[j]) >= threshold);
        }
        return flags;
    }

private:
    // Held by reference, so the buffer has to outlive this object.
    const juce::AudioBuffer<float>& buffer;
    float threshold;
    std::uint8_t flags[blockSize];
};

// The answer depends on the buffer and on c (the frames looked at) and the rate only.
std::pair<int, int> measureAudibleRange (const juce::AudioBuffer<float>& buffer, int L, int c, double sampleRate)
{
    const int N = buffer.getNumSamples();

    // No frames gives 0..0. Frames without channels give the full index range.
    if (buffer.getNumChannels() <= 0 || N <= 0)
        return { 0, std::max (N, 1) - 1 };
    if (L < 4)
        return { 0, c - 1 };

    const float peak = peakOf (buffer, c);
    // Silence has no level to derive thresholds from, so the whole range is reported and callers
    // still get something to place windows in.
    if (buffer.hasBeenCleared() || peak < 1.0e-7f)
        return { 0, std::min (c - 1, N - 1) };

    // The end threshold is lower so that a decaying tail still counts as audible. A peak of 0.5
    // gives 0.0175 for the onset and 0.006 for the end; the fixed floors take over for very quiet
    // material.
    const float onsetThreshold = std::max (0.035f * peak, 1.0e-4f);
    const float endThreshold = std::max (0.012f * peak, 2.5e-5f);
    // A level has to hold for about 3 ms at the onset and 10 ms at the end, 144 and 480 frames at
    // 48000 Hz, so that a lone click marks neither.
    const int onsetHold = std::max (roundedInt (0.003 * sampleRate), 8);
    const int endHold = std::max (roundedInt (0.01 * sampleRate), 20);

    constexpr int block = LoudFrames::blockSize;
    int onset = 0;
    LoudFrames loudAtOnset (buffer, onsetThreshold);
    // The run counter lives outside the block loop, so a loud stretch that crosses a block border
    // is still counted in full.
    for (int start = 0, run = 0, found = 0; start < c && ! found; start += block)
    {
        const int count = std::min (block, c - start);
        const auto* loud = loudAtOnset.mark (start, count);
        for (int j = 0; j < count; ++j)
        {
            run = loud[j] != 0 ? run + 1 : 0;
            if (run >= onsetHold)
            {
                // Steps back to the first frame of the run: a hold of 144 completed at frame 1143
                // gives 1000.
                onset = start + j - onsetHold + 1;
                found = 1;
                break;
            }
        }
    }

    int end = c - 1;
    LoudFrames loudAtEnd (buffer, endThreshold);
    // The same scan backwards from the last frame. The block that reaches the beginning of the
    // buffer may be shorter than the others.
    for (int stop = c, run = 0, found = 0; stop > 0 && ! found; stop -= block)
    {
        const int start = std::max (0, stop - block);
        const auto* loud = loudAtEnd.mark (start, stop - start);
        for (int j = stop - start - 1; j >= 0; --j)
        {
            run = loud[j] != 0 ? run + 1 : 0;
            if (run >= endHold)
            {
                // Going backwards, the run completes at its earliest frame, so the hold is added
                // back: 480 frames completed at 9521 give 10000.
                end = start + j + endHold - 1;
                found = 1;
                break;
            }
        }
    }

    // Leaves 5 ms of room before the onset and 30 ms after the end, 240 and 1440 frames at 48000
    // Hz, so the soft edges below the thresholds stay in.
    const Frames first = clampToRange<Frames> (onset - std::max<Frames> (roundWide (0.005 * sampleRate), 0), 0, c - 2);
    const Frames last = clampToRange<Frames> (end + std::max<Frames> (roundWide (0.03 * sampleRate), 0), first + 2, c - 1);
    return { (int) first, (int) last };
}
} // namespace

// Remembers the buffer by address, first channel pointer and dimensions. Editing samples in place
// changes none of these, so the audio must stay unchanged for as long as the memo lives.
AudibleRangeMemo::AudibleRangeMemo (const juce::AudioBuffer<float>& b) noexcept
    : buffer (b),
      firstChannel (b.getNumChannels() > 0 ? b.getReadPointer (0) : nullptr),
      channels (b.getNumChannels()),
      samples (b.getNumSamples()),
      outer (activeAudibleRangeMemo)
{
    // The object's own address is registered, so memos must be destroyed on the same thread and in
    // reverse order of creation.
    activeAudibleRangeMemo = this;
}

AudibleRangeMemo::~AudibleRangeMemo()
{
    activeAudibleRangeMemo = outer;
}

// Comparing the data pointer as well catches a buffer object that was given new storage of the
// same size.
bool AudibleRangeMemo::holds (const juce::AudioBuffer<float>& other) const noexcept
{
    return &other == &buffer && other.getNumChannels() == channels && other.getNumSamples() == samples
           && (channels > 0 ? other.getReadPointer (0) : nullptr) == firstChannel;
}

std::pair<int, int> findAudibleRange (const juce::AudioBuffer<float>& buffer, int lengthLimit, double sampleRate)
{
    const int N = buffer.getNumSamples();
    const int L = (lengthLimit > 0 && lengthLimit < N) ? lengthLimit : N;
    const int c = std::max (L, 2);

    // Searches from the innermost memo outwards, so a memo for another buffer does not hide one
    // further out that fits.
    auto* memo = activeAudibleRangeMemo;
    while (memo != nullptr && ! memo->holds (buffer))
        memo = memo->outer;
    if (memo == nullptr)
        return measureAudibleRange (buffer, L, c, sampleRate);

    // c can stand for the length limit in the key: limits that share a c of 2 are all below four
    // frames and give the same range.
    for (int i = 0; i < memo->used; ++i)
        if (memo->entries[i].frames == c && memo->entries[i].sampleRate == sampleRate)
            return memo->entries[i].range;

    const auto range = measureAudibleRange (buffer, L, c, sampleRate);
    // Once four entries are in use, each new result replaces the last one and the first three
    // stay.
    auto& slot = memo->entries[memo->used < 4 ? memo->used++ : 3];
    slot = { c, sampleRate, range };
    return range;
}

namespace
{
// The n frames under consideration and the audible range a0..a1 within them, with a1 at least two
// frames past a0.
struct AudibleBounds
{
    int n = 2;
    int a0 = 0;
    int a1 = 1;
};

AudibleBounds audibleBounds (const juce::AudioBuffer<float>& buffer, int lengthLimit, double sampleRate)
{
    AudibleBounds b;
    b.n = limitedLength (buffer, lengthLimit);
    const auto [f, l] = findAudibleRange (buffer, lengthLimit, sampleRate);
    b.a0 = clampToRange (f, 0, b.n - 2);
    b.a1 = clampToRange (l, b.a0 + 2, b.n - 1);
    return b;
}

LoopWindows windowsFromBounds (const AudibleBounds& b)
{
    const Frames a0 = b.a0, a1 = b.a1;
    const double W = (double) std::max<Frames> (a1 - a0, 8);
    LoopWindows w;
    // Each bound is clamped against the one before it, so the order of these four matters. An
    // audible range of 1000..11000 gives starts of 4500..6000 and ends of 8500..10000.
    w.startLow = clampToInt (clampToRange<Frames> (a0 + roundWide (0.35 * W), a0, a1 - 2));
    w.startHigh = clampToInt (clampToRange<Frames> (a0 + roundWide (0.5 * W), w.startLow, a1 - 2));
    w.endLow = clampToInt (clampToRange<Frames> (a0 + roundWide (0.75 * W), (Frames) w.startHigh + 2, a1 - 1));
    w.endHigh = clampToInt (clampToRange<Frames> (a0 + roundWide (0.9 * W), w.endLow, a1 - 1));
    return w;
}
} // namespace

LoopWindows audibleWindows (const juce::AudioBuffer<float>& buffer, int lengthLimit, double sampleRate)
{
    return windowsFromBounds (audibleBounds (buffer, lengthLimit, sampleRate));
}

void findSustainRegionFallback (const juce::AudioBuffer<float>& buffer,
                                int& startLow,
                                int& startHigh,
                                int& endLow,
                                int& endHigh,
                                int lengthLimit,
                                double sampleRate)
{
    const auto w = audibleWindows (buffer, lengthLimit, sampleRate);
    startLow = w.startLow;
    startHigh = w.startHigh;
    endLow = w.endLow;
    endHigh = w.endHigh;
}

// Measures a level envelope, takes a steady level from the part just after the attack, and looks
// for the first lasting drop below it. Starts are then allowed in 30 to 60 percent of the stretch
// up to that drop, ends in 60 to 90 percent. Material too short for this gets fixed fractions of
// the audible range instead.
void findSustainRegion (const juce::AudioBuffer<float>& buffer,
                        int& startLow,
                        int& startHigh,
                        int& endLow,
                        int& endHigh,
                        int lengthLimit,
                        double sampleRate)
{
    const auto bounds = audibleBounds (buffer, lengthLimit, sampleRate);
    const int n = bounds.n, a0 = bounds.a0, a1 = bounds.a1;

    // Writes all four outputs, so a `return fallback()` at any point leaves the caller with
    // complete windows.
    const auto fallback = [&]
    {
        auto w = windowsFromBounds (bounds);
        w.startLow = clampToRange (w.startLow, a0, a1 - 2);
        w.startHigh = clampToRange (w.startHigh, w.startLow, a1 - 2);
        w.endLow = clampToRange (w.endLow, w.startHigh + 2, a1 - 1);
        w.endHigh = clampToRange (w.endHigh, w.endLow, a1);
        startLow = w.startLow;
        startHigh = w.startHigh;
        endLow = w.endLow;
        endHigh = w.endHigh;
    };

    // The negated comparison also sends a NaN rate to the fallback.
    if (! (sampleRate >= 1000.0) || a1 - a0 <= 63)
        return fallback();

    // Level envelope in dB: windows of about 20 ms, hopping a quarter window.
    const int w = clampToRange (roundedInt (0.02 * sampleRate), 128, 2048);
    // At 48000 Hz a window is 960 frames and a hop 240, so 48000 frames make 47040 / 240 + 1 = 197
    // envelope values.
    const int h = w / 4;
    const int frames = (n - w) / h;
    const int count = frames > 0 ? frames + 1 : 1;
    if (count <= 5)
        return fallback();

    // Windows overlap four times: a group of them shares one pass of mono
    // frames, and their sums run side by side, each still adding its frames
    // in order.
    constexpr int group = 8;
    std::vector<double> envelope ((size_t) count);
    std::vector<float> monoFrames;
    for (int i0 = 0; i0 < count; i0 += group)
    {
        const int windows = std::min (group, count - i0);
        Frames s0[group] {}, s1[group] {};
        // The side-by-side loop needs eight complete windows. A shorter last group, such as the 5
        // windows left over from 197, takes the other branch.
        bool fullWindows = windows == group;
        for (int k = 0; k < windows; ++k)
        {
            s0[k] = std::min<Frames> ((Frames) (i0 + k) * h, std::max (n - w, 0));
            s1[k] = std::min<Frames> (s0[k] + w, n);
            fullWindows = fullWindows && s1[k] - s0[k] == w;
        }

        // Window starts ascend, so the first start and the last end cover everything the group
        // reads.
        const Frames from = s0[0];
        monoFrames.resize ((size_t) (s1[windows - 1] - from));
        fillMono (buffer, from, monoFrames);

        double sums[group] {};
        if (fullWindows)
        {
            for (Frames j = 0; j < w; ++j)
                for (int k = 0; k < group; ++k)
                {
                    const double v = monoFrames[(size_t) (s0[k] - from + j)];
                    sums[k] += v * v;
                }
        }
        else
        {
            for (int k = 0; k < windows; ++k)
                for (Frames j = s0[k]; j < s1[k]; ++j)
                {
                    const double v = monoFrames[(size_t) (j - from)];
                    sums[k] += v * v;
                }
        }

        for (int k = 0; k < windows; ++k)
        {
            const double divisor = s1[k] - s0[k] < 2 ? 1.0 : (double) (s1[k] - s0[k]);
            // The floor puts silence at -180 dB; the logarithm of zero would give minus infinity.
            envelope[(size_t) (i0 + k)] = 20.0 * std::log10 (std::max (std::sqrt (sums[k] / divisor), 1.0e-9));
        }
    }

    const int first = clampToRange (a0 / h, 0, count - 1);
    const int last = clampToRange (a1 / h, first + 1, count - 1);
    // A sound that only begins inside the last envelope frame has no sustain to measure.
    if (last > count - 1)
        return fallback();

    // Skips about 40 ms of attack, 8 envelope values at 48000 Hz, but leaves at least one value
    // before `last`.
    const int d = std::max (roundedInt (0.04 * sampleRate / h), 1);
    const int attackEnd = clampToRange (first + d, first, last - 1);

    // The steady level comes from the first third of what follows the attack, so a long decay does
    // not drag it down.
    const int span = std::max ((last - attackEnd) / 3, 4);
    const int refEnd = clampToRange (attackEnd + span, attackEnd + 1, last);
    std::vector<double> reference (envelope.begin() + attackEnd, envelope.begin() + refEnd + 1);
    if (reference.size() < 3)
        return fallback();
    std::sort (reference.begin(), reference.end());
    // The value 70 percent of the way up the sorted levels, for example index 7 of 11. A few peaks
    // or dips hardly move it, as they would an average.
    const double ref = reference[(size_t) roundedInt ((double) (reference.size() - 1) * 0.7)];
    const double threshold = ref - 10.0;

    // The sustain ends where the level stays 10 dB below the steady level.
    const int hold = roundedInt (0.06 * sampleRate / h);
    // holdA is how many values in a row must be low, holdB how far past the attack the search
    // begins. Both are about 60 ms, 12 values at 48000 Hz, with minimums of 2 and 3 for coarse
    // hops.
    const int holdA = hold >= 3 ? hold : 2;
    const int holdB = hold > 3 ? hold : 3;
    int sustainEnd = last;
    if (attackEnd + holdB <= last - holdA)
    {
        for (int k = attackEnd + holdB; k <= last - holdA; ++k)
        {
            bool below = true;
            for (int j = k; j < k + holdA && below; ++j)
                below = envelope[(size_t) j] <= threshold;
            if (below)
            {
                // The value before the drop is the last one of the sustain, but at least two
                // values are kept after the attack.
                sustainEnd = std::max (k - 1, attackEnd + 2);
                break;
            }
        }
    }

    // Converts envelope positions back to frames. Adding w includes the whole of the last sustain
    // window, not just its first frame.
    const Frames rStart = clampToRange<Frames> ((Frames) attackEnd * h, a0, a1 - 2);
    const Frames rEnd = clampToRange<Frames> ((Frames) sustainEnd * h + w, rStart + 2, a1);
    if (rEnd - rStart <= 63)
        return fallback();

    const double L = (double) (rEnd - rStart);
    // A stretch from 2000 that is 40000 frames long gives starts of 14000..26000 and ends of
    // 26002..38000. startHigh and endLow share the 60 percent point, and the two extra frames keep
    // them apart.
    startLow = clampToInt (clampToRange<Frames> (rStart + roundWide (0.3 * L), rStart, rEnd - 2));
    startHigh = clampToInt (clampToRange<Frames> (rStart + roundWide (0.6 * L), startLow, rEnd - 2));
    endLow = clampToInt (clampToRange<Frames> (rStart + roundWide (0.6 * L), (Frames) startHigh + 2, rEnd - 1));
    endHigh = clampToInt (clampToRange<Frames> (rStart + roundWide (0.9 * L), endLow, rEnd));
}

void readHelixEasyRangePercents (double& startPercent, double& endPercent)
{
    double start = 40.0, end = 85.0;
    // Without a settings object the defaults of 40 and 85 stand.
    if (auto* settings = getUserSettings())
    {
        start = settings->getDoubleValue (HelixEasyRangeKeys::startPercent, 40.0);
        end = settings->getDoubleValue (HelixEasyRangeKeys::endPercent, 85.0);
    }
    // A damaged value must not turn every window into NaN arithmetic.
    if (! std::isfinite (start))
        start = 40.0;
    if (! std::isfinite (end))
        end = 85.0;
    // The end is clamped against the start already corrected: stored values of 70 and 80 become 65
    // and 95.
    startPercent = clampToRange (start, 30.0, 65.0);
    endPercent = clampToRange (end, startPercent + 30.0, 95.0);
}

// Narrows the four windows in place to the easy range of the sustain part or the audible part.
// Lengths below 800 frames leave the windows as they came. If narrowing leaves no end window, a
// new one is built near the end of the region.
void applyHelixEasyRange (const SampleModel* sample,
                          const juce::AudioBuffer<float>* audio,
                          int lengthLimit,
                          int& startLow,
                          int& startHigh,
                          int& endLow,
                          double sampleRate,
                          int& endHigh)
{
    const Frames L = lengthLimit;
    if (L < 4)
        return;

    Frames rs = 0, re = L - 1;
    if (sample != nullptr && sample->autosampleSustainSamples > 0)
    {
        re = std::min<Frames> (L - 1, sample->autosampleSustainSamples);
    }
    else if (audio != nullptr && sampleRate > 1000.0)
    {
        const auto r = audibleRegionWithin (*audio, lengthLimit, sampleRate);
        rs = r.start;
        re = r.end;
    }

    if (L < 800)
        return;

    rs = std::min (L - 2, rs);
    re = re < rs + 2 ? rs + 2 : std::min (L - 1, re);
    const Frames span = re - rs;

    const auto [p, q] = easyRangeFractions();
    Frames lo, hi, e, cap, capB;
    // A region this short is no guide, so fixed fractions of the whole length are used instead of
    // the user's range.
    if (span < 64)
    {
        lo = std::max<Frames> (roundWide (0.28 * (double) L), 0);
        hi = std::min<Frames> (floorWide (0.48 * (double) L), L - 3);
        e = roundWide (0.88 * (double) L);
        cap = L - 1;
        capB = L - 3;
    }
    else
    {
        // For a region of 0..100000 with p 0.4 and q 0.85, starts are allowed in 40000..52000 and
        // the end window opens no earlier than 85000.
        lo = std::max<Frames> (rs + roundWide (p * (double) span), 0);
        hi = std::min<Frames> (rs + floorWide (std::min (p + 0.12, 0.95) * (double) span), L - 3);
        e = rs + roundWide (q * (double) span);
        cap = re;
        capB = re - 3;
    }
    e = std::max<Frames> (e, 0);

    // Each value builds on the one before. With the limits 40000, 52000 and 85000, incoming
    // windows of 35000..50000 and 75000..90000 become 40000..50000 and 85000..90000.
    Frames sl = std::min (std::max<Frames> (startLow, lo), hi);
    Frames sh = std::min (std::max<Frames> (startHigh, sl), hi);
    Frames el = std::max ({ (Frames) endLow, sh + 2, e });
    Frames eh = std::min (std::max<Frames> (endHigh, el), cap);

    // Keeps the start window three frames clear of the end window, as far as sl allows.
    const auto pullStartBeforeEnd = [&]
    {
        if (sh >= el)
            sh = std::max (sl, el - 3);
    };

    if (eh > el)
    {
        pullStartBeforeEnd();
    }
    else
    {
        // No end position was left, so the incoming end window is given up: it now runs from e, or
        // just below the cap, up to the cap itself.
        el = std::max (sh + 2, std::min (capB, e));
        eh = cap;
        if (el < eh)
        {
            pullStartBeforeEnd();
        }
        else
        {
            el = std::max (sl + 2, eh - 2);
            pullStartBeforeEnd();
        }
    }

    startLow = clampToInt (sl);
    startHigh = clampToInt (sh);
    endLow = clampToInt (el);
    endHigh = clampToInt (eh);
}

// Unlike applyHelixEasyRange, this replaces the caller's windows outright. Short samples, a null
// sample and regions under 64 frames leave them untouched.
void mapHelixEasyRangeToSample (const SampleModel* sample, int length, int& startLow, int& startHigh, int& endLow, int& endHigh)
{
    if (length <= 799 || sample == nullptr)
        return;
    const auto region = sampleRegion (*sample, length);
    if (region.end - region.start < 64)
        return;

    const auto [p, q] = easyRangeFractions();
    const Frames d = region.start, c = region.end;
    const double span = (double) (c - d);
    const double t = std::min (p + 0.18, q - 0.01);
    // With a region of 0..100000, p 0.4 and q 0.85, the windows become 40000..58000 and
    // 75000..85000. The added frames keep the four values in rising order when the region is
    // small.
    const Frames sl = d + roundWide (p * span);
    const Frames sh = std::max (d + roundWide (t * span), sl + 1);
    const Frames el = std::max (d + roundWide (std::max (q - 0.1, t + 0.01) * span), sh + 2);
    const Frames eh = std::max (std::min (d + roundWide (q * span), c), el + 1);
    startLow = clampToInt (sl);
    startHigh = clampToInt (sh);
    endLow = clampToInt (el);
    endHigh = clampToInt (eh);
}

// Compares the waveform at the two loop points by value, slope and curvature, and returns whether
// the seam is acceptable together with a cost where lower is better. Distance from the reference
// pair makes up 45 percent of the cost, so of two similar seams the nearer one wins.
std::pair<bool, float> loopSeamMismatch (const SeamMismatchContext& context, int start, int end, int referenceStart, int referenceEnd)
{
    const auto& buffer = context.buffer;
    const int N = buffer.getNumSamples();
    // A norm of zero would make every cost infinite or NaN.
    const float norm = context.distanceNorm > 0.0f ? context.distanceNorm : 1.0f;
    const float distance = (float) (std::abs ((Frames) start - referenceStart) + std::abs ((Frames) end - referenceEnd)) / norm;

    // Too few frames to read three neighbours at both points. The seam counts as fully mismatched
    // and distance alone ranks the candidates.
    if (N < 8)
        return { false, 0.55f + 0.45f * distance };

    // Two frames of margin at either side keep the three-frame reads inside the buffer.
    const int si = clampToRange (start, 2, N - 3);
    const int ei = clampToRange (end, 2, N - 3);
    // Playback jumps from end - 1 to start, so the frame at `end` is the one that start replaces.
    // When the two points and their predecessors match, the waveform carries on unbroken.
    const float a0 = mono (buffer, ei), a1 = mono (buffer, ei - 1), a2 = mono (buffer, ei - 2);
    const float b0 = mono (buffer, si), b1 = mono (buffer, si - 1), b2 = mono (buffer, si - 2);

    // Differences are taken relative to the level at the seam, with a floor against division by
    // zero. Values of 0.5 and 0.3 give a level of about 0.412 and a jump of about 0.485, which is
    // above the 0.4 limit.
    const float level = std::max (std::sqrt ((a0 * a0 + b0 * b0) * 0.5f), 0.004f);
    const float jump = std::abs (a0 - b0) / level;
    const float slope = std::abs ((a0 - a1) - (b0 - b1)) / level;
    const float curve = std::abs ((a2 - 2.0f * a1 + a0) - (b2 - 2.0f * b1 + b0)) / level;

    // The gate rejects seams in near silence, where small differences would pass as a match
    // without saying much about the sound.
    const bool acceptable = level >= context.gateLevel && curve <= 0.7f && slope <= 0.55f && jump <= 0.4f;
    const float cost = 0.55f * (0.2f * curve + 0.35f * slope + 0.45f * jump) + 0.45f * distance;
    return { acceptable, cost };
}

// Searches one coordinate at a time: the end, then the start against that end, then the end again.
// Windows of 2000 frames each take about 6000 cost evaluations this way, where trying all pairs
// would take four million. The outcome is a good pair near the given one, not necessarily the best
// of all pairs.
void refineLoopSeam (const juce::AudioBuffer<float>& buffer,
                     int& start,
                     int& end,
                     int startLow,
                     int startHigh,
                     int endLow,
                     int endHigh)
{
    const int s0 = clampToRange (start, startLow, startHigh);
    const int e0 = clampToInt (std::max<Frames> (std::min (end, endHigh), std::max ((Frames) s0 + 2, (Frames) endLow)));

    const float peak = peakOf (buffer, buffer.getNumSamples());
    const int rS = clampToInt (std::max<Frames> (((Frames) startHigh - startLow) / 2, 8));
    const int rE = clampToInt (std::max<Frames> (((Frames) endHigh - endLow) / 2, 8));
    // Seams below 2 percent of the buffer's peak are gated out. Dividing by the sum of both search
    // radii keeps the distance part on a similar scale for small and large windows.
    const SeamMismatchContext context { buffer, std::max (0.02f * peak, 0.0035f), (float) ((Frames) rS + rE) };
    const auto cost = [&] (int s, int e) { return loopSeamMismatch (context, s, e, s0, e0); };

    const auto base = cost (s0, e0);

    // Searches the end around `centre` for a fixed start; the first of equal candidates stays.
    const auto searchEnd = [&] (int s, int centre, int& bestEnd)
    {
        const int low = clampToInt (std::max ((Frames) endLow, (Frames) s + 2));
        bestEnd = clampToRange (centre, low, endHigh);
        auto best = cost (s, bestEnd);
        // The counter may run outside the window. Such positions are clamped to the border and
        // tested again there, which changes nothing because an equal cost does not replace the
        // best.
        for (Frames k = (Frames) centre - rE; k <= (Frames) centre + rE; ++k)
        {
            const int e = clampToInt (clampToRange<Frames> (k, low, endHigh));
            if ((Frames) e > (Frames) s + 2)
            {
                const auto c = cost (s, e);
                if (isBetter (c, best))
                {
                    best = c;
                    bestEnd = e;
                }
            }
        }
        return best;
    };

    // Pass 1: the end.
    int bestEnd1 = e0;
    const auto best1 = searchEnd (s0, e0, bestEnd1);
    const bool endMoved = isBetter (best1, base);
    const int e1 = endMoved ? bestEnd1 : e0;
    const auto winner1 = endMoved ? best1 : base;

    // Pass 2: the start, against the new end.
    const int upper = std::min (e1 - 2, startHigh);
    int bestStart = clampToRange (s0, startLow, upper);
    auto best2 = cost (bestStart, e1);
    for (Frames k = (Frames) s0 - rS; k <= (Frames) s0 + rS; ++k)
    {
        const int st = clampToInt (clampToRange<Frames> (k, startLow, upper));
        if ((Frames) st + 2 < e1)
        {
            const auto c = cost (st, e1);
            if (isBetter (c, best2))
            {
                best2 = c;
                bestStart = st;
            }
        }
    }
    const bool startMoved = isBetter (best2, winner1);
    const int s1 = startMoved ? bestStart : s0;
    const auto winner2 = startMoved ? best2 : winner1;

    // Pass 3: the end again, against the new start.
    int bestEnd3 = e1;
    const auto best3 = searchEnd (s1, e1, bestEnd3);
    const bool endMovedAgain = isBetter (best3, winner2);
    int resultStart = s1;
    int resultEnd = endMovedAgain ? bestEnd3 : e1;
    const auto finalCost = endMovedAgain ? best3 : winner2;

    if (isBetter (base, finalCost))
    {
        resultStart = s0;
        resultEnd = e0;
    }

    start = clampToRange (resultStart, startLow, startHigh);
    end = clampToInt (clampToRange<Frames> (resultEnd, std::max ((Frames) start + 2, (Frames) endLow), endHigh));
}

LoopWindows currentLoopWindows (int loopStart, int loopEnd, int length, double sampleRate)
{
    return windowsAroundLoop (loopStart, loopEnd, length, loopMargin (loopStart, loopEnd, sampleRate));
}

// Looks for a better loop near the current one and writes it through the references. Flux, a loop
// of two frames or less, and a result outside the buffer return false and leave the loop and
// crossfade untouched.
bool searchLoopInSustainRegion (const juce::AudioBuffer<float>& buffer,
                                int algorithm,
                                int helixAssistPercent,
                                bool fitToRange,
                                bool easyRange,
                                int rootNote,
                                double sampleRate,
                                int& loopStart,
                                int& loopEnd,
                                int* crossfadeOut,
                                int lengthLimit,
                                const SampleModel* sample)
{
    if (algorithm == (int) FindLoopOptions::Algorithm::Flux || (Frames) loopEnd <= (Frames) loopStart + 2)
        return false;

    const int N = buffer.getNumSamples();
    const int n = limitedLength (buffer, lengthLimit);
    int easyLength = std::max (N, 2);
    // For a long enough autosampled note with locked output, the easy range refers to the sustain
    // part. The extra frame makes the sustain position itself the last index: 48000 gives a length
    // of 48001.
    if (sample != nullptr && sample->autosampleLockedOutputSamples > 0 && sample->autosampleSustainSamples >= 799 && N >= 800)
        easyLength = clampToInt (std::min<Frames> (std::max (N, 2), (Frames) sample->autosampleSustainSamples + 1));
    easyLength = std::min (easyLength, n);

    const int cs = clampToRange (loopStart, 0, n - 2);
    const int ce = clampToInt (clampToRange<Frames> (loopEnd, (Frames) cs + 2, n - 1));

    FindLoopOptions options;
    options.xrayBalance = 0.7f;
    // A negative root note means unknown, and the option then keeps its default.
    if (rootNote >= 0)
        options.rootNote = rootNote;
    options.helixAssistPercent = helixAssistPercent;
    options.preferLongLoop = ! fitToRange;
    options.fitToSearchRange = fitToRange;
    options.algorithm = static_cast<FindLoopOptions::Algorithm> (algorithm);
    options.currentLoopStart = cs;
    options.currentLoopEnd = ce;
    options.localWindowFraction = 0.04f;
    options.tightLocalWindow = true;

    auto audible = audibleWindows (buffer, lengthLimit, sampleRate);
    searchWithin (options, audible);
    auto loopWindows = intersectOrLocal (audible, currentLoopWindows (cs, ce, n, sampleRate));
    bool loopWindowsApply = true;

    // The easy range is applied to the audible windows before the loop's own windows are cut to
    // them. Fitting to the range skips this step.
    if (easyRange && ! fitToRange)
    {
        applyHelixEasyRange (sample, &buffer, easyLength, audible.startLow, audible.startHigh, audible.endLow, sampleRate, audible.endHigh);
        loopWindowsApply = narrowOrDropCurrentLoop (options, loopWindows, audible);
    }

    LoopSearchResult result;
    LoopEngine::findLoop (result, buffer, options, sampleRate);

    // When the current loop had to be dropped, its windows no longer describe a usable area and
    // the audible ones take their place.
    const auto [start, end] = placeInWindows (buffer, result, loopWindowsApply ? loopWindows : audible);

    // Buffers too short for any window cannot hold the clamped pair.
    if (! liesInside (start, end, N))
        return false;

    loopStart = start;
    loopEnd = end;

    if (crossfadeOut != nullptr)
    {
        // A loop of 10000 frames gets at least 2000 frames of crossfade. A proposal of 3000 from
        // the engine is kept, and 6000 is cut to 5000, half the loop.
        const int L = end - start < 2 ? 1 : end - start;
        const int c = std::max (roundedInt (0.2 * L), result.crossfadeSamples);
        *crossfadeOut = c < 0 ? 0 : std::min (L / 2, c);
    }
    return end > start;
}

// Replaces the loop a sample already has and sets the playback mode and crossfade to suit the
// algorithm. It returns without a change when there is no loop longer than two frames, when a
// Helix loop (algorithm 2) has a manual change pending, or when no valid pair is found.
void autoLoopSample (SampleModel& s, int algorithm, int helixAssistPercent, int helixBlendPreset, bool expert, int lengthLimit)
{
    if (! s.hasExistingLoop || s.loopEnd <= s.loopStart + 2)
        return;
    if (algorithm == 2 && s.helixManualPending)
        return;

    // The search reads the audio: a length beyond it must not place the loop
    // there, and audio too short for any window gets no loop.
    const int frames = clampToInt (std::min<Frames> (s.audio.getNumSamples(), std::max<Frames> (s.length, 0)));
    if (frames < 4)
        return;

    const int n = frames;
    const Frames oldStart = s.loopStart, oldEnd = s.loopEnd;
    const bool easyHelixLocked = ! expert && algorithm == 2 && s.autosampleLockedOutputSamples > 0;
    // A loop that sits very early or is very short is treated as a bad starting point. With 48000
    // frames that means an end before 8640, a length under 1920 or a start before 5760. The search
    // then ignores its position.
    const bool suspicious = ! expert && ! easyHelixLocked && n >= 2049
                            && (oldEnd < roundWide (0.18 * n) || oldEnd - oldStart < roundWide (0.04 * n) || oldStart < roundWide (0.12 * n));
    // The easy range is skipped for loops whose bounds authority is not zero, in expert mode and
    // for locked autosampled Helix loops.
    const bool noEasyRange = s.loopBoundsAuthority != 0 || expert || easyHelixLocked;

    FindLoopOptions options;
    options.xrayBalance = 0.7f;
    if (s.rootNote >= 0)
        options.rootNote = s.rootNote;
    options.helixAssistPercent = helixAssistPercent;
    options.localWindowFraction = 0.1f;
    options.tightLocalWindow = false;
    options.preferLongLoop = false;
    options.fitToSearchRange = suspicious && ! noEasyRange;
    options.algorithm = static_cast<FindLoopOptions::Algorithm> (algorithm);

    auto audible = audibleWindows (s.audio, lengthLimit, s.sampleRate);
    LoopWindows loopWindows;
    bool loopWindowsApply = false;
    if (! suspicious)
    {
        Frames margin = loopMargin (oldStart, oldEnd, s.sampleRate);
        if (easyHelixLocked)
        {
            // Locked Helix loops get a wider neighbourhood: a loop of 10000 frames at 48000 Hz may
            // move by 2400 frames instead of 1000.
            const Frames raised = std::max<Frames> (96, std::min (roundWide (0.24 * (double) std::max<Frames> (32, oldEnd - oldStart)),
                                                                  std::max<Frames> (32, roundWide (0.12 * s.sampleRate))));
            margin = std::max (margin, raised);
        }
        options.currentLoopStart = clampToInt (oldStart);
        options.currentLoopEnd = clampToInt (oldEnd);
        options.localWindowFraction = 0.04f;
        options.tightLocalWindow = true;
        loopWindows = intersectOrLocal (audible, windowsAroundLoop (oldStart, oldEnd, n, margin));
        loopWindowsApply = true;
    }

    searchWithin (options, audible);

    bool currentLoopDropped = false;
    if (noEasyRange)
    {
        options.preferLongLoop = ! expert && ! easyHelixLocked;
        // Gives the engine a wider local window to go with the raised margin above.
        if (algorithm == 2 && easyHelixLocked && ! suspicious)
        {
            options.localWindowFraction = 0.22f;
            options.tightLocalWindow = false;
        }
    }
    else
    {
        options.preferLongLoop = true;
        int easyLength = n;
        if (s.autosampleLockedOutputSamples > 0 && s.autosampleSustainSamples >= 799 && n >= 800)
            easyLength = clampToInt (std::min<Frames> (n, (Frames) s.autosampleSustainSamples + 1));
        applyHelixEasyRange (&s, &s.audio.read(), easyLength, audible.startLow, audible.startHigh, audible.endLow, s.sampleRate, audible.endHigh);
        searchWithin (options, audible);

        // loopWindows were not filled in for a suspicious loop, so they must not be used for
        // placing the result.
        if (suspicious)
        {
            loopWindowsApply = false;
        }
        else
        {
            // Keep the current loop reachable inside the easy range.
            const int cs = clampToInt (clampToRange<Frames> (oldStart, 0, n - 2));
            const int ce = clampToInt (clampToRange<Frames> (oldEnd, (Frames) cs + 2, n - 1));
            audible.startLow = std::min (audible.startLow, cs);
            audible.startHigh = std::max (audible.startHigh, cs);
            audible.endLow = std::min (audible.endLow, ce);
            audible.endHigh = std::max (audible.endHigh, ce);
            // Widening may have pushed the start window into the end window. Moving endLow leaves
            // a gap of two frames, as far as the sample's length permits.
            if ((Frames) audible.endLow < (Frames) audible.startHigh + 2)
                audible.endLow = clampToInt (std::min<Frames> ((Frames) audible.startHigh + 2, n - 3));
            loopWindowsApply = narrowOrDropCurrentLoop (options, loopWindows, audible);
            currentLoopDropped = ! loopWindowsApply;
        }
    }

    LoopSearchResult result;
    LoopEngine::findLoop (result, s.audio, options, s.sampleRate);

    const auto [start, end] = placeInWindows (s.audio, result, loopWindowsApply ? loopWindows : audible);
    // The windows lie inside n frames; this only guards against windows that cannot.
    if (! liesInside (start, end, frames))
        return;

    // Must be cleared before the clamp below, which ignores any loop whose authority is not zero.
    s.loopBoundsAuthority = 0;
    s.loopStart = start;
    s.loopEnd = end;

    // A search tied to the current loop may keep a start beyond the easy window. A free search has
    // no such claim, so its start is pulled back.
    if (! expert && end > start && (suspicious || currentLoopDropped))
        clampLoopToHelixEasyWindow (s, n);

    if (algorithm == 2)
    {
        s.fluxMode = false;
        s.helixMode = true;
        s.helixManualPending = false;
        s.crossfadeSamples = 0;
        s.crossfadeCurve = "linear";
        s.helixAssistPercent = helixAssistPercent;
        s.helixBlendPreset = clampToRange (helixBlendPreset, 1, 4);
    }
    else if (algorithm != 0)
    {
        s.fluxMode = false;
        s.helixMode = false;
        s.helixManualPending = false;
        // Taken from the stored loop, because the clamp above may have changed it since the
        // search.
        const Frames length = s.loopEnd - s.loopStart;
        const int L = length < 2 ? 1 : clampToInt (length);
        // Four fifths of the larger of 20 percent of the loop and the engine's proposal. A loop of
        // 10000 frames with a proposal of 1500 gets 0.8 * 2000 = 1600.
        const int c = roundedInt (0.8 * (double) std::max (roundedInt (0.2 * L), result.crossfadeSamples));
        s.crossfadeSamples = c < 0 ? 0 : std::min (L / 2, c);
        s.crossfadeCurve = algorithm == 1 ? "linear" : "equal";
    }
    else
    {
        s.crossfadeSamples = 0;
        s.crossfadeCurve = "linear";
        s.fluxMode = true;
        s.helixMode = false;
        s.helixManualPending = false;
    }

    // Records the final bounds, so this has to follow every step that moves the loop.
    if (s.helixMode)
    {
        s.helixLastActionLoopStart = s.loopStart;
        s.helixLastActionLoopEnd = s.loopEnd;
    }
    s.hasExistingLoop = s.loopEnd > s.loopStart;
}

// Pulls a start that lies too late back to the latest easy position. The end normally stays, which
// makes the loop longer. Earlier starts are left alone.
void clampLoopToHelixEasyWindow (SampleModel& s, int length)
{
    if (s.loopBoundsAuthority != 0 || length < 4 || s.loopEnd <= s.loopStart)
        return;
    const int n = std::min (length, sampleFrames (s));
    if (n < 4)
        return;

    const auto region = sampleRegion (s, n);
    if (region.fromWholeLength ? n < 800 : region.end - region.start < 64)
        return;

    double startPercent = 40.0, endPercent = 85.0;
    readHelixEasyRangePercents (startPercent, endPercent);
    // The same 12 points of room as in applyHelixEasyRange, so both agree on the latest start. A
    // region of 0..100000 with a start of 40 percent turns 60000..80000 into 52000..80000.
    const double fraction = startPercent / 100.0 + 0.12;
    const Frames rs = region.start, re = region.end;
    const Frames limit = rs + floorWide ((double) (re - rs) * std::min (fraction, 0.95));

    if (s.loopStart <= limit)
        return;

    const Frames oldLength = s.loopEnd - s.loopStart;
    s.loopStart = limit;
    // Reached by a loop of one frame lying just past the limit, since the end is above the start
    // and the start above the limit. It is given two frames if the region has them.
    if (s.loopEnd <= limit + 2)
    {
        s.loopEnd = std::min (limit + std::max<Frames> (oldLength, 2), re);
        if (s.loopEnd <= limit)
            s.loopEnd = std::min (limit + 2, re);
    }
}

// Slides the loop into the easy range, then lengthens it to 35 percent of the region, or 256
// frames if that is more. In a region of 0..100000 with the default range, 30000..50000 first
// becomes 40000..60000 and then 40000..75000.
void mapHelixReferenceRange (SampleModel& s, int length)
{
    if (s.loopBoundsAuthority != 0 || ! s.hasExistingLoop || length < 800 || s.loopEnd <= s.loopStart)
        return;
    const int n = std::min (length, sampleFrames (s));
    if (n < 800)
        return;

    const auto region = sampleRegion (s, n);
    if (region.end - region.start < 64)
        return;

    const auto [p, q] = easyRangeFractions();
    const Frames e = region.start, d = region.end;
    const double span = (double) (d - e);
    const Frames lo = e + roundWide (p * span);
    const Frames hi = std::min (e + roundWide (q * span), d);
    const Frames minLength = std::max<Frames> (floorWide (0.35 * span), 256);

    Frames v = s.loopStart, w = s.loopEnd;
    // Both branches keep the length where the range has room for it; otherwise the far side is cut
    // at the border.
    if (v < lo)
    {
        w = std::min (lo + (w - v), hi);
        v = lo;
    }
    else if (w > hi)
    {
        v = std::max (lo, v + hi - w);
        w = hi;
    }

    if (w - v < minLength)
    {
        // Missing length is taken from behind the loop first, and from before it only if that was
        // not enough.
        Frames need = minLength - (w - v);
        const Frames right = std::min (std::max<Frames> (hi - w, 0), need);
        w += right;
        need -= right;
        v -= std::min (need, std::max<Frames> (v - lo, 0));
    }

    const Frames start = std::max (std::min (hi - 2, v), lo);
    const Frames end = std::min (std::max (start + 2, w), hi);
    if (start + 2 >= end)
        return;

    s.loopStart = start;
    s.loopEnd = end;
    s.hasExistingLoop = true;
    // The loop may have become shorter, and a crossfade may cover at most half of it. Helix loops
    // keep their value.
    if (! s.helixMode)
        s.crossfadeSamples = clampToInt (std::min<Frames> (std::max (s.crossfadeSamples, 0), std::max<Frames> (end - start, 1) / 2));
}

// Fits a stored loop to the caller's windows in fixed steps: narrow the windows, pull back a late
// start, lengthen and shift loops that are not Helix, push an early start forward, and clamp once
// more. Loops with a bounds authority other than zero are left alone. A final pair outside the
// audio is undone.
void refineExistingLoop (SampleModel& s, int length, int startLow, int startHigh, int endLow, int endHigh, int lengthLimit)
{
    if (s.loopBoundsAuthority != 0 || ! s.hasExistingLoop || length < 4 || s.loopEnd <= s.loopStart)
        return;
    const int frames = sampleFrames (s);
    const int n = std::min (length, frames);
    if (n < 4)
        return;

    // Windows from the caller may lie outside the audio; a loop that would end up
    // there is not written.
    const auto kept = std::make_tuple (s.loopStart, s.loopEnd, s.crossfadeSamples, s.hasExistingLoop);

    // m is the length the fitting works with: the caller's limit if given, else the sustain part
    // of a locked note, else the sample without its silent tail.
    int m = n;
    if (lengthLimit > 0)
    {
        m = std::max (std::min (lengthLimit, n), 4);
    }
    else if (s.autosampleLockedOutputSamples > 0)
    {
        if (s.autosampleSustainSamples >= 799 && n >= 800)
            m = clampToInt (std::min<Frames> (n, (Frames) s.autosampleSustainSamples + 1));
    }
    else
    {
        // Trailing silence is cut only when it exceeds 128 frames. With n at 48000, audio ending
        // at 40000 gives 40000, while audio ending at 47900 leaves all 48000.
        const Frames last = (Frames) findAudibleRange (s.audio, 0, s.sampleRate).second + 1;
        m = last < (Frames) n - 128 ? clampToInt (std::max<Frames> (last, 4)) : n;
    }

    int SL = startLow, SH = startHigh, EL = endLow, EH = endHigh;
    applyHelixEasyRange (&s, &s.audio.read(), m, SL, SH, EL, s.sampleRate, EH);
    // For locked autosampled notes these windows override the narrowed ones just computed.
    if (s.autosampleLockedOutputSamples > 0)
        mapHelixEasyRangeToSample (&s, n, SL, SH, EL, EH);

    clampLoopToHelixEasyWindow (s, m);

    const auto stillFinderLoop = [&] { return s.loopBoundsAuthority == 0 && s.hasExistingLoop && s.loopEnd > s.loopStart; };

    if (! s.helixMode && stillFinderLoop() && m >= 4)
    {
        const auto region = sampleRegion (s, m);
        const double span = (double) std::max (region.end - region.start, 1);

        Frames start = s.loopStart, end = s.loopEnd;
        // The desired minimum length is the smallest of the window room, 35 percent of the region
        // and 45 percent of m. A region of 100000 frames with windows spanning 40000..90000
        // compares 49998, 35000 and about 45000, and takes 35000.
        const Frames wanted = std::min (std::max<Frames> ((Frames) EH - SL, 5) - 2,
                                        std::min (std::max<Frames> (floorWide (0.35 * span), 256),
                                                  std::max<Frames> (floorWide (0.45 * m), 256)));
        if (end - start < wanted)
        {
            Frames need = wanted - (end - start);
            // The end grows first; the start moves earlier only for what is still missing.
            const Frames grow = std::min (need, std::max<Frames> (EH - end, 0));
            end += grow;
            need -= grow;
            const Frames shift = std::min (need, std::max<Frames> (start - SL, 0));
            start -= shift;
            need -= shift;
            end += std::min (need, std::max<Frames> (EH - end, 0));
            end = std::max (end, start + 2);
        }

        // A loop ending too early is shifted as a whole, its length unchanged. With a target of
        // 82000, SH 50000 and EH 90000, the loop 40000..75000 can move by the smallest of 10000,
        // 15000 and 7000, giving 47000..82000.
        const Frames target = std::min (std::max ((Frames) EL, region.start + roundWide (0.82 * span)), (Frames) EH);
        if (end < target)
        {
            const Frames later = std::max<Frames> (std::min ({ (Frames) SH - start, (Frames) EH - end, target - end }), 0);
            start += later;
            end += later;
        }

        start = clampToRange<Frames> (start, SL, SH);
        end = clampToRange<Frames> (end, std::max (start + 2, (Frames) EL), EH);
        s.loopStart = start;
        s.loopEnd = end;
        s.hasExistingLoop = true;

        // The crossfade follows the new length: at least 20 percent of it, a larger existing value
        // if there is one, and at most half the loop.
        if (! s.fluxMode)
        {
            const Frames loopLength = end - start;
            const Frames c = std::max<Frames> (roundWide (0.2 * (double) loopLength), s.crossfadeSamples);
            s.crossfadeSamples = c < 0 ? 0 : clampToInt (std::min (loopLength / 2, c));
        }
    }

    if (s.loopBoundsAuthority == 0 && m >= 800 && s.loopEnd > s.loopStart)
    {
        const auto region = sampleRegion (s, m);
        if (region.end - region.start >= 64)
        {
            const auto [p, q] = easyRangeFractions();
            juce::ignoreUnused (q);
            const Frames r0 = region.start, r1 = region.end;
            // Applies to Helix loops as well, which skipped the block above. A start before the
            // easy range moves up to its beginning.
            const Frames target = r0 + roundWide ((double) (r1 - r0) * p);
            if (target > s.loopStart)
            {
                const Frames oldLength = s.loopEnd - s.loopStart;
                s.loopStart = target;
                const Frames wantedEnd = target + std::max<Frames> (oldLength, 2);
                // The end moves along to preserve the length, but stops at the end of the region:
                // 30000..50000 with a target of 40000 becomes 40000..60000 if there is room.
                if (s.loopEnd < wantedEnd)
                    s.loopEnd = std::min (wantedEnd, r1);
                if (s.loopEnd <= target + 1)
                    s.loopEnd = std::min (target + 2, r1);
            }
        }
    }

    // Repeated because the shifting above can carry the start past the latest easy position.
    clampLoopToHelixEasyWindow (s, m);
    if (s.autosampleLockedOutputSamples > 0)
        mapHelixReferenceRange (s, n);

    if (s.loopEnd > s.loopStart && ! liesInside (s.loopStart, s.loopEnd, frames))
        std::tie (s.loopStart, s.loopEnd, s.crossfadeSamples, s.hasExistingLoop) = kept;
    s.hasExistingLoop = s.loopEnd > s.loopStart;
}

// The largest jump between adjacent samples within start..end - 1. The step leading into start is
// not part of it.
float largestNeighbourStep (const float* x, int start, int end) noexcept
{
    // Steps are float differences, so their largest is the same however the
    // maximum is grouped; a NaN step is passed over, as std::max passes it.
    float largest = 0.0f;
    // Beginning one past start keeps x[i - 1] inside the range.
    int i = start + 1;
#if defined(__SSE2__)
    // Clearing the sign bit of a float yields its absolute value.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 lanes = _mm_setzero_ps();
    for (; i + 4 <= end; i += 4)
    {
        // The two loads lie one float apart, so at most one could be aligned; the unaligned form
        // is required.
        const __m128 step = _mm_and_ps (_mm_sub_ps (_mm_loadu_ps (x + i), _mm_loadu_ps (x + i - 1)), magnitude);
        lanes = _mm_max_ps (step, lanes); // keeps lanes where step is NaN
    }
    alignas (16) float lane[4];
    _mm_store_ps (lane, lanes);
    for (const float v : lane)
        largest = std::max (largest, v);
#endif
    // Finishes the up to three samples left over from the groups of four, or does all the work
    // where SSE2 is not available.
    for (; i < end; ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));
    return largest;
}

// Relates the jump from the last loop frame back to the first to the largest step inside the loop.
// A jump of 0.05 over a largest step of 0.02 gives a ratio of 2.5. The worst channel decides,
// since averaging channels could cancel a jump heard in one of them.
SeamStep measureSeamStep (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    // Every channel is heard, so each one's seam counts.
    SeamStep step;
    start = std::max (start, 0);
    end = std::min (end, buffer.getNumSamples());
    if (end - start < 2)
        return step;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        const double largest = largestNeighbourStep (x, start, end);
        step.largestStep = std::max (step.largestStep, largest);
        // A channel that is constant inside the loop has no step to compare with and would divide
        // by zero, so it adds nothing to the ratio.
        if (largest > 1.0e-9)
            step.ratio = std::max (step.ratio, std::abs ((double) x[start] - x[end - 1]) / largest);
    }
    return step;
}

double seamStepScoreCeiling (double stepRatio)
{
    // Written as a negation so that a NaN ratio sets no ceiling either.
    if (! (stepRatio > seamStepRatioHeard))
        return 100.0;
    // The ceiling falls by 30 points each time the ratio doubles: 49.4 at twice the audible ratio,
    // 19.4 at four times, and zero from a little over six times.
    return std::max (0.0, 79.4 - 30.0 * std::log2 (stepRatio / seamStepRatioHeard));
}

// Rates a loop from 0 to 100 by combining the jump, the slopes, the level and similarity around
// the seam, the fit to the note's period and the crossfade. Ceilings applied at the end hold down
// loops whose seam would be heard despite good averages.
float computeSeamlessMatchScore (const juce::AudioBuffer<float>& buffer,
                                 int loopStart,
                                 int loopEnd,
                                 int rootNote,
                                 int crossfadeSamples,
                                 bool fluxMode,
                                 double sampleRate)
{
    const int N = buffer.getNumSamples();
    if (N < 8)
        return 0.0f;

    // Keeps the neighbouring frames read below inside the buffer. Both points are clamped
    // separately, so L can be zero or negative and later divisions guard against that.
    const int s = clampToRange (loopStart, 2, N - 3);
    const int e = clampToRange (loopEnd, 2, N - 3);
    const int L = e - s;

    // Uses the last frame played, e - 1, against the first one, s: the step a listener gets when
    // the loop wraps.
    const double jump = std::abs ((double) mono (buffer, e - 1) - mono (buffer, s));
    const double slopeEnd = (double) mono (buffer, e - 1) - mono (buffer, e - 2);
    const double slopeStart = (double) mono (buffer, s + 1) - mono (buffer, s);

    // Level on both sides of the seam.
    const int W = std::min (std::max (clampToInt (floorWide (0.2 * L)), 32), 256);
    // The window W is a fifth of the loop within 32..256 frames, so a loop of 1000 frames compares
    // 200 on each side.
    double sumEnd = 0.0;
    for (int i = std::max (e - W, 0); i < e; ++i)
        sumEnd += (double) mono (buffer, i) * mono (buffer, i);
    const int countEnd = std::min (e, W);
    const double rmsEnd = std::sqrt (sumEnd / (countEnd < 2 ? 1.0 : (double) countEnd));
    double sumStart = 0.0;
    const int startStop = std::min (s + W, N);
    for (int i = s; i < startStop; ++i)
        sumStart += (double) mono (buffer, i) * mono (buffer, i);
    const int countStart = startStop - s;
    const double rmsStart = std::sqrt (sumStart / (countStart < 2 ? 1.0 : (double) countStart));
    // Zero marks a comparison that cannot be made. The level term below reads it as equal levels
    // and applies no penalty.
    const double ratio = rmsStart > 1.0e-12 ? rmsEnd / rmsStart : 0.0;

    // Shape of the material before the end against the material after the start.
    const int B = std::min (std::max (clampToInt (floorWide (0.28 * L)), 64), 768);
    const int p0 = std::max (e - B, 0);
    double C = 0.0;
    // When either block would run past the buffer, C stays 0 and the score takes the full
    // similarity penalty.
    if ((Frames) p0 + B < N && (Frames) s + B < N && buffer.getNumChannels() > 0)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (int v = 0; v < B; ++v)
        {
            const double x = mono (buffer, p0 + v), y = mono (buffer, s + v);
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        // Normalised, so loudness does not matter: identical shapes give about 1 and unrelated
        // ones about 0. The small constant avoids dividing by zero in silence.
        C = xy / (std::sqrt (xx * yy) + 1.0e-12);
    }

    double periodError = -1.0, A = 1.0;
    if (sampleRate > 1000.0 && rootNote >= 0 && rootNote <= 127)
    {
        constexpr double c3 = 130.8127826502993;
        // The equal-tempered frequency of a MIDI note. Note 69 at 44100 Hz has a period of about
        // 100.2 frames, so a loop of 1050 frames is nearest to 10 periods and misses by about 0.48
        // of one.
        const double f0 = 440.0 * std::pow (2.0, (rootNote - 69) / 12.0);
        const double period = sampleRate / f0;
        if (period > 8.0)
        {
            const double len = std::max (L, 1);
            const double k = (double) std::max (roundWide (len / period), (Frames) 1);
            periodError = std::abs (len - k * period) / period;
        }
        // Higher notes have steeper slopes by nature, so slope differences are forgiven in
        // proportion to the frequency. Note 72 is two octaves above the reference and gets a
        // factor of 4.
        A = f0 >= c3 ? std::min (f0 / c3, 8.0) : 1.0;
        if (fluxMode && rootNote >= 61)
            A *= 1.0 + std::min (0.017 * (rootNote - 60), 0.48);
    }

    // The seam's step against the largest step inside the loop: played
    // without a crossfade, a seam that steps clearly more than the loop does
    // clicks, however well the rest matches; one no larger shows no slope flip.
    const auto [largestStep, stepRatio] = measureSeamStep (buffer, s, e);

    // Quality falls in a straight line with the jump: 0.04 gives 0.75, and 0.16 or more gives 0.
    const double jumpQuality = jump / 0.16 > 1.0 ? 0.0 : 1.0 - jump / 0.16;
    const double slopeTerm = 0.62 * std::min (1.0, std::abs (slopeEnd - slopeStart) / A / 0.22);
    // The small fixed penalty stands when the root note or rate gave no usable period. Otherwise
    // errors up to 0.05 of a period are free and 0.5 costs the full 0.25; Flux is not judged on
    // this.
    double periodTerm = 0.035;
    if (fluxMode)
        periodTerm = 0.0;
    else if (periodError >= 0.0)
        periodTerm = 0.25 * clampToRange ((periodError - 0.05) / 0.45, 0.0, 1.0);
    // Differences up to 3 dB are free. One of 10 dB costs 0.62 * 7 / 14 = 0.31.
    const double levelDb = std::abs (20.0 * std::log10 (std::max (ratio > 0.0 ? ratio : 1.0, 1.0e-9))) - 3.0;
    const double levelTerm = levelDb < 0.0 ? 0.0 : 0.62 * std::min (1.0, levelDb / 14.0);
    const double corrTerm = C > 0.78 ? 0.0 : 0.38 * std::min (1.0, (0.78 - C) / 0.78);
    // The waveform reverses direction at the seam. Both slopes must exceed a tenth of the largest
    // inner step, so a flat spot with tiny opposite slopes does not count.
    const bool opposite = slopeEnd * slopeStart < 0.0 && std::min (std::abs (slopeEnd), std::abs (slopeStart)) > 0.1 * largestStep;

    const double toneQuality = 1.0 - std::min (1.0, levelTerm + corrTerm);
    const double shapeQuality = 1.0 - std::min (1.0, (opposite ? 0.9 : 0.0) + slopeTerm + periodTerm);
    // Grows with the crossfade up to 0.2 at 2200 frames, so 1100 frames add 0.1. A negative length
    // adds nothing.
    double crossfadeTerm = 0.0;
    if (crossfadeSamples >= 0)
        crossfadeTerm = crossfadeSamples / 2200.0 > 1.0 ? 0.2 : 0.2 * crossfadeSamples / 2200.0;

    // Each set of weights adds up to 1 with the crossfade term at its maximum. A loop outside Flux
    // therefore reaches at most 80 without a crossfade.
    const double score = fluxMode ? 0.45 * shapeQuality + 0.45 * jumpQuality + 0.1 * toneQuality
                                  : 0.25 * shapeQuality + 0.3 * jumpQuality + 0.25 * toneQuality + crossfadeTerm;

    double result = 100.0 * score;
    if (opposite)
        result = std::min (result, 35.0);
    // A crossfade covers the step, so the ceiling applies only to loops without one.
    if (crossfadeSamples <= 0 && stepRatio > seamStepRatioHeard)
        result = std::min (result, seamStepScoreCeiling (stepRatio));
    // Non-numbers in the audio must not reach the display as a score.
    if (std::isnan (result))
        return 0.0f;
    return (float) clampToRange (result, 0.0, 100.0);
}
