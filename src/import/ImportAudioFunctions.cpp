/*
 * Sets the level of samples and turns mono pairs into stereo. mergeMonoPairsToStereo works out
 * side and stem for each new sample, tests later samples against it with pairQualifies, lets
 * joinPair build the stereo audio in the left sample and finally removes the right ones. Whatever
 * replaces or scales the audio here also empties renderedLoop, which would otherwise no longer
 * match it.
 */
#include "import/ImportAudioFunctions.h"

#include "model/SampleNaming.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace
{
constexpr float minus3Db = 0.70794576f;

// The first gain, then the second, each as AudioBuffer::applyGain applies it
// (1 leaves the samples, 0 clears them), in one pass.
void applyGainsInOnePass (float* samples, int count, float first, float second)
{
    // Zero is tested first so that the samples are cleared, not multiplied: infinity times 0 would
    // give NaN.
    if (first == 0.0f || second == 0.0f)
        juce::FloatVectorOperations::clear (samples, count);
    else if (first == 1.0f || second == 1.0f)
    {
        if (const float only = first == 1.0f ? second : first; only != 1.0f)
            juce::FloatVectorOperations::multiply (samples, only, count);
    }
    else
    {
        // Multiplied from left to right, as two passes would do it; working out first * second
        // beforehand could round differently.
        for (int i = 0; i < count; ++i)
            samples[i] = samples[i] * first * second;
    }
}

// Both channels equal within 1e-5 at every probed frame (the whole buffer for
// up to 4095 frames, then every frames / 2048-th).
bool channelsMatch (const juce::AudioBuffer<float>& audio)
{
    const int frames = audio.getNumSamples();
    if (audio.getNumChannels() < 2 || frames < 8)
        return false;
    if (audio.hasBeenCleared())
        return true;

    // 4095 frames give a step of 1 and 4096 a step of 2; 100000 frames give 48, which is 2084
    // probes.
    const int step = std::max (1, frames / 2048);
    const auto* a = audio.getReadPointer (0);
    const auto* b = audio.getReadPointer (1);
    for (int i = 0; i < frames; i += step)
        if (std::abs (a[i] - b[i]) > 1.0e-5f)
            return false;
    return true;
}

// One channel, or two that match. More than two channels are never mono.
bool countsAsMono (const SampleModel& s)
{
    if (s.numberOfChannels == 1)
        return s.audio.getNumChannels() >= 1;
    return s.numberOfChannels == 2 && channelsMatch (s.audio);
}

// Taken from the audio file, so slices of one file all have the same name and side and cannot pair
// with each other.
juce::String baseName (const SampleModel& s)
{
    return s.audioFile.getFileNameWithoutExtension().trim();
}

// n must be at least 2, which joinPair checks first. With n = 1000 a loop of 900..1500 becomes
// 900..1000; holding the start at n - 2 leaves room for two frames.
std::optional<std::pair<juce::int64, juce::int64>> boundedLoop (const SampleModel& s, juce::int64 n)
{
    if (! s.hasExistingLoop || s.loopEnd <= s.loopStart)
        return std::nullopt;
    const auto start = juce::jlimit<juce::int64> (0, n - 2, s.loopStart);
    const auto end = juce::jlimit<juce::int64> (start + 2, n, s.loopEnd);
    return std::make_pair (start, end);
}

// What the pairing needs of one sample, worked out once: names are compared
// for every pair, the channel test only for pairs whose names match.
struct PairCandidate
{
    // -1 for no side, 0 for left; a sample with -1 never pairs.
    int side = -1;
    juce::String stem; // lower case, without the side marker
    std::optional<bool> mono;
};

PairCandidate pairCandidate (const SampleModel& s, bool exsMode)
{
    PairCandidate c;
    if (s.importExsSource != exsMode)
        return c;
    const auto name = baseName (s);
    c.side = detectStereoSideFromName (name.toLowerCase());
    if (c.side >= 0)
        c.stem = stripStereoSideFromName (name, c.side).toLowerCase();
    // Names that consist of the side marker alone would all share the empty stem and pair with one
    // another.
    if (c.stem.isEmpty())
        c.side = -1;
    return c;
}

// The stored answer stays right: a joined sample is not tested again, and a join that fails can at
// most have collapsed the sample to one channel.
bool isMono (PairCandidate& c, const SampleModel& s)
{
    if (! c.mono)
        c.mono = countsAsMono (s);
    return *c.mono;
}

// The cheap tests come first, since the channel test reads audio. In EXS mode root note and
// velocity must agree too, or slices of different keys from a left and a right file would be
// joined.
bool pairQualifies (const SampleModel& a, PairCandidate& ca, const SampleModel& b, PairCandidate& cb, bool exsMode)
{
    if (ca.side < 0 || cb.side < 0 || ca.side == cb.side || ca.stem != cb.stem)
        return false;
    if (std::abs (a.sampleRate - b.sampleRate) > 0.5)
        return false;
    if (exsMode && (a.rootNote != b.rootNote || a.autosampleVelocity != b.autosampleVelocity))
        return false;
    return isMono (ca, a) && isMono (cb, b);
}

// Joins right into left; false when the pair is too short to make a sample.
bool joinPair (SampleModel& left, SampleModel& right)
{
    // Afterwards channel 0 holds the sound of each side. The collapse remains even if the pair
    // then proves too short.
    collapseDualMonoToMono (left);
    collapseDualMonoToMono (right);

    const int n = std::min (left.audio.getNumSamples(), right.audio.getNumSamples());
    if (n < 2 || left.audio.getNumChannels() < 1 || right.audio.getNumChannels() < 1)
        return false;

    juce::AudioBuffer<float> stereo (2, n);
    // The cleared buffer already stands for a silent side, so only sides with sound are copied.
    stereo.clear();
    if (! left.audio.hasBeenCleared())
        stereo.copyFrom (0, 0, left.audio, 0, 0, n);
    if (! right.audio.hasBeenCleared())
        stereo.copyFrom (1, 0, right.audio, 0, 0, n);

    const auto leftLoop = boundedLoop (left, n);
    const auto rightLoop = boundedLoop (right, n);

    left.audio = std::move (stereo);
    left.numberOfChannels = 2;
    left.length = n;
    left.renderedLoop.setSize (0, 0);

    if (leftLoop && rightLoop)
    {
        // Loops of 100..900 and 200..950 give 200..900, which lies inside both. If two frames or
        // fewer overlap, the left loop is used.
        const auto start = std::max (leftLoop->first, rightLoop->first);
        const auto end = std::min (leftLoop->second, rightLoop->second);
        const auto chosen = end - start > 2 ? std::make_pair (start, end) : *leftLoop;
        left.loopStart = chosen.first;
        left.loopEnd = chosen.second;
    }
    else if (leftLoop)
    {
        left.loopStart = leftLoop->first;
        left.loopEnd = leftLoop->second;
    }
    else if (rightLoop)
    {
        left.loopStart = rightLoop->first;
        left.loopEnd = rightLoop->second;
        // Only needed here: in the two branches above the left sample already had its loop flag
        // set.
        left.hasExistingLoop = true;
    }

    // Only the shown name loses its side marker; audioFile still leads to the left file.
    left.fileName = stripStereoSideFromName (baseName (left), 0) + left.audioFile.getFileExtension();
    left.importExsSliceStartInSource = 0;
    return true;
}
} // namespace

// Each channel gets its own gain, so level differences between channels are evened out: peaks of
// 0.5 and 0.25 get gains of about 1.416 and 2.832. A channel that peaks at 1e-8 or less keeps a
// gain of 1.
void normalizeToMinus3Db (SampleModel& sample)
{
    auto& audio = sample.audio;
    const int frames = audio.getNumSamples();
    const int channels = audio.getNumChannels();
    if (channels > 0 && frames > 0 && ! audio.hasBeenCleared())
    {
        // Every channel to -3 dB, then the whole buffer back under it when a
        // channel still peaks above. A positive gain keeps the order of the
        // magnitudes, so a channel's peak after its gain is its peak before it
        // times the gain (rounded alike), and both gains go into one pass.
        std::vector<float> gains ((size_t) channels, 1.0f);
        float peakAfter = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
        {
            float peak = audio.getMagnitude (ch, 0, frames);
            if (peak > 1.0e-8f)
            {
                gains[(size_t) ch] = minus3Db / peak;
                // An infinite peak gives a gain of 0, and infinity times 0 would be NaN. The
                // channel is cleared later, so its peak is 0.
                peak = gains[(size_t) ch] == 0.0f ? 0.0f : peak * gains[(size_t) ch];
            }
            peakAfter = juce::jmax (peakAfter, peak);
        }
        // The limit lies just above minus3Db, so rounding in the channel gains does not set off a
        // second gain.
        const float overall = peakAfter > 0.7079468f ? minus3Db / peakAfter : 1.0f;

        for (int ch = 0; ch < channels; ++ch)
            applyGainsInOnePass (audio.getWritePointer (ch), frames, gains[(size_t) ch], overall);
    }
    sample.renderedLoop.setSize (0, 0);
}

// Keeps the first channel and returns whether anything changed. A sample that is already mono or
// whose channels differ is left alone.
bool collapseDualMonoToMono (SampleModel& sample)
{
    if (sample.numberOfChannels != 2 || ! channelsMatch (sample.audio))
        return false;

    const int frames = sample.audio.getNumSamples();
    juce::AudioBuffer<float> mono (1, frames);
    if (sample.audio.hasBeenCleared())
        mono.clear();
    else
        mono.copyFrom (0, 0, sample.audio, 0, 0, frames);

    sample.audio = std::move (mono);
    sample.numberOfChannels = 1;
    sample.renderedLoop.setSize (0, 0);
    return true;
}

// Returns the number of pairs joined. Samples before firstIndex neither pair nor move. Each sample
// takes the first later one that fits, and the result stays at the left side's place: right, left,
// other becomes stereo, other.
int mergeMonoPairsToStereo (std::vector<SampleModel>& samples, size_t firstIndex, bool exsMode)
{
    if (firstIndex >= samples.size())
        return 0;

    // consumed: a right side, leaving the set; joined: already a stereo pair,
    // which never pairs again even when both its sides sound the same.
    std::vector<bool> consumed (samples.size(), false), joined (samples.size(), false);
    int merged = 0;
    std::vector<PairCandidate> candidates (samples.size());
    for (size_t i = firstIndex; i < samples.size(); ++i)
        candidates[i] = pairCandidate (samples[i], exsMode);

    for (size_t i = firstIndex; i < samples.size(); ++i)
    {
        if (consumed[i] || joined[i] || candidates[i].side < 0)
            continue;
        for (size_t j = i + 1; j < samples.size(); ++j)
        {
            if (consumed[j] || joined[j]
                || ! pairQualifies (samples[i], candidates[i], samples[j], candidates[j], exsMode))
                continue;

            const bool iIsLeft = candidates[i].side == 0;
            const size_t leftIndex = iIsLeft ? i : j;
            const size_t rightIndex = iIsLeft ? j : i;
            // A pair too short to join leaves both sides free, so the search goes on with the next
            // sample.
            if (! joinPair (samples[leftIndex], samples[rightIndex]))
                continue;

            consumed[rightIndex] = true;
            joined[leftIndex] = true;
            ++merged;
            // Sample i is now either joined or consumed and must not take a second partner.
            break;
        }
    }

    // The list is rebuilt only after a join. Its samples move to new storage, so pointers and
    // references into the list do not survive the call.
    if (merged > 0)
    {
        std::vector<SampleModel> kept;
        kept.reserve (samples.size() - (size_t) merged);
        for (size_t i = 0; i < samples.size(); ++i)
            if (! consumed[i])
                kept.push_back (std::move (samples[i]));
        samples = std::move (kept);
    }
    return merged;
}

juce::String mergedPairsStatusText (int mergedPairTotal)
{
    if (mergedPairTotal < 1)
        return {};

    // The texts hold UTF-8 bytes, so they must go through CharPointer_UTF8; juce::String expects
    // plain ASCII from a bare char pointer.
    const char* note = mergedPairTotal == 1
        ? " getrenntes L/R-Mono-Paar (je 1 Kanal, passende Dateinamen) wurde zu echtem Stereo zusammengef\xc3\xbcgt "
          "(Export/Tonverk ben\xc3\xb6tigen Stereo)."
        : " getrennte L/R-Mono-Paare (je 1 Kanal, passende Dateinamen) wurden zu echtem Stereo zusammengef\xc3\xbcgt "
          "(Export/Tonverk ben\xc3\xb6tigen Stereo).";
    return "Import: " + juce::String (mergedPairTotal) + juce::String (juce::CharPointer_UTF8 (note));
}
