#include "editor/ExportSizeEstimate.h"

#include "editor/SampleCardRules.h"
#include "export/ExportSampleChoice.h"
#include "export/ExportTargets.h"
#include "loop/LoopEngine.h"

#include <cmath>

namespace
{
using Frames = juce::int64;

constexpr Frames tonverkPoolGapFrames = 4800;
constexpr juce::int64 pooledFileOverheadBytes = 100864;
constexpr juce::int64 perWavOverheadBytes = 2560;
constexpr juce::int64 perSampleOverheadBytes = 768;
constexpr juce::int64 bundleOverheadBytes = 98304;

bool hasLoopToCut (const SampleModel& s) noexcept
{
    return s.hasExistingLoop && s.loopStart < s.loopEnd && ! s.oneShot;
}

bool exportsLooped (const SampleModel& s) noexcept
{
    return s.hasExistingLoop && s.loopStart + 1 < s.loopEnd && ! s.oneShot;
}

double sourceRate (const SampleModel& s) noexcept
{
    return s.sampleRate > 0.0 ? s.sampleRate : 44100.0;
}

bool sampleInBatchLayer (const SampleModel& s, const ExportBatchTrimContext& batch) noexcept
{
    return ! batch.splitNote.has_value() || batch.layer == 0 || sampleLayer (s, batch.splitNote) == batch.layer;
}

Frames scaled (Frames value, double ratio) noexcept
{
    return (Frames) std::floor ((double) value * ratio);
}

juce::String rateInKilohertz (double rate)
{
    const double k = rate / 1000.0;
    if (std::abs (k - std::round (k)) <= 0.01)
        return juce::String ((int) std::round (k));
    return juce::String (k, 1);
}

bool hasPlainCut (const SampleModel& s) noexcept
{
    return (s.trimStartPreview > 0 && ! s.trimStartUseFade) || (s.trimEndPreview > 0 && ! s.trimEndUseFade);
}
} // namespace

ExportFrameEstimate estimateExportFrames (const SampleModel& s, int audioFormatId, bool tailCutAtLoopEnd, bool loopOnly,
                                          const juce::String& targetKey, const ExportBatchTrimContext* batch, bool mono)
{
    const Frames N = s.audio.getNumSamples();
    const int C = s.audio.getNumChannels();
    if (N < 1 || C < 1)
        return {};

    int startCut = s.trimStartPreview, endCut = s.trimEndPreview;
    bool startFade = s.trimStartUseFade, endFade = s.trimEndUseFade;
    if (batch != nullptr && sampleInBatchLayer (s, *batch))
    {
        if (batch->startBatch)
        {
            startCut = batch->startCut;
            startFade = batch->startFade;
        }
        if (batch->endBatch)
        {
            endCut = batch->endCut;
            endFade = batch->endFade;
        }
    }

    const bool looped = exportsLooped (s);
    const bool loopLimitsCuts = hasLoopToCut (s);

    Frames maxStart = 0;
    if (N >= 2)
    {
        if (loopLimitsCuts)
        {
            const double rate = s.sampleRate > 1000.0 ? s.sampleRate : 48000.0;
            const int fade = LoopEngine::effectiveCrossfadeLength ((int) s.loopStart, (int) s.loopEnd, s.crossfadeSamples,
                                                                   (int) N, s.rootNote, loopAlgorithmKey (s), rate,
                                                                   s.helixAssistPercent);
            maxStart = juce::jlimit<Frames> (0, N - 2, s.loopStart - fade);
        }
        else
        {
            maxStart = juce::jmax<Frames> (0, N - 1 - endCut);
        }
    }
    const Frames sc = (startFade || startCut < 0) ? 0 : juce::jlimit<Frames> (0, maxStart, startCut);

    Frames maxEnd = 0;
    if (N >= 2)
        maxEnd = loopLimitsCuts ? juce::jmax<Frames> (0, N - s.loopEnd - 32) : juce::jmax<Frames> (0, N - 1 - sc);
    const Frames ec = endFade ? 0 : juce::jlimit<Frames> (0, maxEnd, endCut);

    Frames L = juce::jmax<Frames> (1, N - sc - ec);
    Frames S = L < 3 ? 0 : juce::jlimit<Frames> (0, L - 2, s.loopStart - sc);
    Frames E = S < s.loopEnd - sc ? juce::jmin (L, s.loopEnd - sc) : S + 1;
    Frames L0 = L;

    if (tailCutAtLoopEnd && looped)
    {
        L = juce::jmin (L, juce::jmax (E + 32, S + 1));
        E = juce::jmin (E, L);
    }

    // Rate and depth as the export writes them.
    const auto format = exportAudioFormatForId (audioFormatId);
    const double outputRate = exportTargetRateForSample (format, s);
    const int bits = exportBitDepthForSample (format, s);
    const double rate = sourceRate (s);
    if (std::abs (outputRate - rate) > 0.001)
    {
        const double r = outputRate / rate;
        L = juce::jmax<Frames> (1, scaled (L, r));
        S = juce::jmax<Frames> (0, scaled (S, r));
        E = juce::jmin (L, juce::jmax (S + 1, scaled (E, r)));
        // The cap is the untrimmed-tail length at the output rate: a resampled
        // export is longer or shorter than its source by the same ratio.
        L0 = juce::jmax<Frames> (1, scaled (L0, r));
    }

    int channels = 0;
    if (mono)
        channels = juce::jmin (C, 1);
    else
        channels = (C == 1 && (targetKey == "other" || targetKey == "exs" || targetKey == "ableton")) ? 2 : C;
    channels = juce::jlimit (1, 64, channels);

    Frames candidate = 0, floorFrames = 0;
    if (loopOnly && looped)
    {
        const Frames Q = juce::jmax<Frames> (1, juce::jmin (L, E) - juce::jmin (juce::jmax<Frames> (S, 0), L));
        candidate = Q;
        floorFrames = juce::jmax<Frames> (1, Q + 32);
    }
    else
    {
        candidate = L;
        floorFrames = juce::jmax (E + 32, S + 1);
    }
    if (looped)
        candidate = juce::jmax (candidate, floorFrames);

    return { juce::jmin (candidate, L0), bits, channels };
}

ExportSizeEstimate computeExportSizeEstimate (const std::vector<SampleModel>& set, const ExportEstimateInputs& in)
{
    ExportSizeEstimate result;
    result.totalCount = (int) set.size();
    for (const auto& s : set)
        if (s.includeInExport)
            ++result.includedCount;

    const ExportBatchTrimContext* batch = nullptr;
    if (in.focusedCardTrim.has_value() && (in.focusedCardTrim->startBatch || in.focusedCardTrim->endBatch))
        batch = &*in.focusedCardTrim;

    if (! set.empty())
    {
        juce::int64 bytes = 0;
        if (in.targetKey == "tonverk_bx")
        {
            Frames frames = 0;
            int channels = 1, bits = 0, counted = 0;
            for (const auto i : chooseExportSamples (set, in.targetKey).indices)
            {
                if (in.loopOnly && ! exportsLooped (set[i]))
                    continue;
                const auto e = estimateExportFrames (set[i], in.audioFormatId, in.tailCutAtLoopEnd, in.loopOnly,
                                                     in.targetKey, batch, in.mono);
                frames += e.frames + (counted > 0 ? tonverkPoolGapFrames : 0);
                channels = juce::jmax (channels, e.channels);
                bits = juce::jmax (bits, e.bitsPerSample);
                ++counted;
            }
            bytes = frames * channels * (bits / 8) + pooledFileOverheadBytes;
        }
        else
        {
            int listedCount = 0;
            for (const auto i : chooseExportSamples (set, in.targetKey).indices)
            {
                if (in.loopOnly && ! exportsLooped (set[i]))
                    continue;
                const auto e = estimateExportFrames (set[i], in.audioFormatId, in.tailCutAtLoopEnd, in.loopOnly,
                                                     in.targetKey, batch, in.mono);
                bytes += e.frames * e.channels * (e.bitsPerSample / 8) + perWavOverheadBytes;
                ++listedCount;
            }
            bytes += perSampleOverheadBytes * listedCount + bundleOverheadBytes;
        }
        result.bytes = bytes;
    }

    // Tooltip.
    juce::String tip;
    const bool focusedValid = in.focusedIndex >= 0 && in.focusedIndex < (int) set.size();
    if (focusedValid)
    {
        const auto& f = set[(size_t) in.focusedIndex];
        if (f.importDirectFromLosslessUpload && f.sampleRate > 1000.0 && f.importSourceFileBitsPerSample > 0)
            tip << rateInKilohertz (f.sampleRate) << " kHz / " << f.importSourceFileBitsPerSample
                << " bit (focused layer)\n";
    }
    tip << "Estimated size of uncompressed audio in the export bundle (PCM inside the WAV files). Roughly how much "
           "RAM the samples use after load in a sampler, not the often smaller ZIP on disk.";

    bool anyCut = false;
    for (const auto& s : set)
        anyCut = anyCut || (s.includeInExport && hasPlainCut (s));
    const bool startBatchCuts = batch != nullptr && batch->startBatch && batch->startCut > 0 && ! batch->startFade;
    const bool endBatchCuts = batch != nullptr && batch->endBatch && batch->endCut > 0 && ! batch->endFade;
    if (anyCut || startBatchCuts || endBatchCuts)
    {
        tip << "\nCut trim sliders (not yet Apply) shorten the estimated buffer length; fade trims do not change "
               "sample count.";
        if (startBatchCuts)
            tip << " Start \"Batch\" uses the focused card's cut value for every export sample in the same "
                   "keyboard-split layer (each clamped to its own max), matching Apply.";
        if (endBatchCuts)
            tip << " End \"Batch\" uses the focused card's cut value for every export sample in the same "
                   "keyboard-split layer (each clamped to its own max), matching Apply.";
        result.cutPreview = true;
    }
    result.tooltip = tip;

    if (! set.empty())
    {
        juce::String text;
        if (result.includedCount != result.totalCount)
            text << result.includedCount << "/";
        text << result.totalCount << (result.totalCount == 1 ? " Sample" : " Samples") << " | ~"
             << juce::String ((double) result.bytes / 1048576.0, 1) << " MB";
        if (result.cutPreview)
            text << " | cut preview";
        result.text = text;
    }
    return result;
}
