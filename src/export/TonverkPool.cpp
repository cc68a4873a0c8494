/*
 * Joins several recordings into one WAV, with silence between neighbours, and describes where each
 * ended up as a region object. All checks come before the file is opened, and regions are added
 * only once it is complete, so a failed call leaves the caller's list as it was. The writing and
 * the region pass each walk the items in the same order with the same gap, and must stay in step
 * for the offsets to hit the right audio. An empty string returned means success.
 */
#include "export/TonverkPool.h"

#include "export/WavWithLoopWriter.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
void mixToMono (juce::AudioBuffer<float>& audio)
{
    const int channels = audio.getNumChannels();
    if (channels < 2)
        return;
    juce::AudioBuffer<float> mono (1, audio.getNumSamples());
    mono.clear();
    for (int c = 0; c < channels; ++c)
        mono.addFrom (0, 0, audio, c, 0, audio.getNumSamples(), 1.0f / static_cast<float> (channels));
    audio = std::move (mono);
}

// Turns positions within the item into positions within the pool. The casts to int hold because
// the caller has already limited the total length to the int range.
juce::var poolRegion (const TonverkPoolItem& item, const juce::String& fileName, std::int64_t offset, bool last)
{
    auto* r = new juce::DynamicObject();
    const auto o = static_cast<int> (offset);
    r->setProperty ("fileName", fileName);
    r->setProperty ("midiNote", item.midiNote);
    r->setProperty ("velocity", item.velocity);
    r->setProperty ("loopEnabled", item.loopEnabled);
    r->setProperty ("trimStartExport", o);
    r->setProperty ("trimEndExclusiveExport", o + item.audio.getNumSamples());
    if (last)
        r->setProperty ("elmultiOmitTrimEnd", true);
    if (item.loopEnabled)
    {
        r->setProperty ("loopStart", o + item.loopStart);
        r->setProperty ("loopEndExclusive", o + item.loopEndExclusive);
        // The crossfade is at most half the loop: with none set and a loop of 40 frames, 32 is cut
        // to 20. A loop shorter than two frames gets 0.
        const int span = item.loopEndExclusive - item.loopStart;
        const int half = span >= 2 ? span / 2 : 0;
        r->setProperty ("crossfadeSamples", std::min (half, item.crossfade < 1 ? 32 : item.crossfade));
    }
    r->setProperty ("rrIndex", item.rrIndex);
    r->setProperty ("importUsedRoundRobinLayers", item.importUsedRoundRobinLayers);
    r->setProperty ("autosampleUsedVelocityLayers", item.autosampleUsedVelocityLayers);
    return juce::var (r);
}

bool writePool (const std::vector<TonverkPoolItem>& items, int channels, std::int64_t total, const juce::File& poolFile)
{
    // A FileOutputStream opened on an existing file appends to it, so the old pool has to go
    // first.
    poolFile.deleteFile();
    juce::FileOutputStream out (poolFile);
    if (out.failedToOpen())
        return false;

    StreamedWavWithSmplChunk wav (out, channels, total, items.front().sampleRate, items.front().bitDepth);
    // Silence goes between items only, not after the last, matching the total announced to the WAV
    // writer. The first failed write ends the loop.
    for (size_t i = 0; i < items.size() && wav.isOk(); ++i)
        if (wav.appendAudio (items[i].audio) && i + 1 < items.size())
            wav.appendSilence (tonverkPoolGapFrames);
    return wav.finish (60) && out.getStatus().wasOk();
}
} // namespace

juce::String buildTonverkPool (std::vector<TonverkPoolItem>& items, const juce::String& fileStem, bool mono,
                               bool loopOnly, const juce::File& poolFile, juce::Array<juce::var>& regions)
{
    using namespace TonverkPoolTexts;
    if (items.empty())
        return loopOnly ? noRegions + loopOnlyHint : noRegions;

    int channels = 1;
    for (const auto& item : items)
    {
        if (item.audio.getNumChannels() > 2)
            return tooManyChannels;
        channels = std::max (channels, item.audio.getNumChannels());
    }
    if (mono)
    {
        // Changes the caller's items, so the frames written and the frames measured later are the
        // same buffers.
        for (auto& item : items)
            mixToMono (item.audio);
        channels = 1;
    }

    const auto& first = items.front();
    // The file takes rate and depth from the first item, so one that differs would play at the
    // wrong speed or lose its depth.
    for (const auto& item : items)
        if (item.sampleRate != first.sampleRate || item.bitDepth != first.bitDepth)
            return mixedFormats;

    // Checked before anything is written: the total must be a frame count
    // and the WAV must fit the 32-bit RIFF sizes.
    std::int64_t total = std::int64_t { tonverkPoolGapFrames } * static_cast<std::int64_t> (items.size() - 1);
    for (const auto& item : items)
        total += item.audio.getNumSamples();
    // The total is tested first, so the cast to int is reached only with a value that fits. The 8
    // bytes taken off are the RIFF id and size field, which the stored size does not count.
    if (total < 1 || total > std::numeric_limits<int>::max()
        || wavWithSmplChunkSize (channels, static_cast<int> (total), first.bitDepth, false) - 8 > std::numeric_limits<juce::uint32>::max())
        return invalidLength;

    if (! writePool (items, channels, total, poolFile))
    {
        poolFile.deleteFile();
        return couldNotWrite;
    }

    const auto fileName = fileStem + ".wav";
    std::int64_t offset = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const bool last = i + 1 == items.size();
        regions.add (poolRegion (items[i], fileName, offset, last));
        // Repeats the layout of the file: after a first item of 1000 frames, the second region
        // starts at 1000 + tonverkPoolGapFrames.
        offset += items[i].audio.getNumSamples() + (last ? 0 : tonverkPoolGapFrames);
    }
    return {};
}
