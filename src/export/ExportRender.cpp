/*
 * Turns one sample into the buffer and loop points that go into the exported WAV, as a fixed chain
 * of steps over one shared working state. Loop start, end and crossfade are frame counts in the
 * current buffer, so a step that changes the time scale or drops the front has to move them too.
 * The order matters: the crossfade is baked at the target rate, and the peak is measured after the
 * channels are laid out. Results reach the caller's record only once the last step has succeeded.
 */
#include "export/ExportRender.h"

#include "export/ExportResample.h"
#include "loop/LoopEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float limitCeiling = 0.98855311f; // -0.1 dBFS

// The working state of one rendering: the buffer and its loop (end exclusive).
struct Work
{
    juce::AudioBuffer<float> audio;
    int start = 0;
    int end = 0;
    int crossfade = 0;

    int length() const noexcept { return audio.getNumSamples(); }
};

// Shortens the audio or extends it with silence. The clear is needed because a new JUCE buffer
// holds undefined samples, and the copy covers only the frames both lengths share.
juce::AudioBuffer<float> resized (const juce::AudioBuffer<float>& source, int frames)
{
    juce::AudioBuffer<float> result (source.getNumChannels(), frames);
    result.clear();
    const int keep = std::min (frames, source.getNumSamples());
    for (int c = 0; c < source.getNumChannels(); ++c)
        result.copyFrom (c, 0, source, c, 0, keep);
    return result;
}

// Cuts the tail at loop end + 32 and fades the frames after the loop out. The
// fade stays after the loop end: fading into the loop would put a dip into
// every repetition.
void cutTail (Work& w, double modelRate)
{
    // A loop end of 1000 gives 1032 frames. If the sample stops at frame 1010, the last 22 are
    // silence.
    const int cutEnd = std::max (w.end + exportFramesAfterLoop, w.start + 1);
    const int newLength = std::max (cutEnd, 1);
    w.audio = resized (w.audio, newLength);

    if (cutEnd < 2)
        return;
    // At 44100 Hz, 2.5 ms is 110 frames, which the limit below reduces to the 32 after the loop
    // end. At 8000 Hz the fade is 20 frames and starts 12 frames after the loop.
    int fade = std::max (static_cast<int> (std::lround (0.0025 * modelRate)), 12);
    fade = std::min ({ fade, newLength, newLength - w.end });
    if (fade < 2)
        return;
    for (int c = 0; c < w.audio.getNumChannels(); ++c)
    {
        auto* data = w.audio.getWritePointer (c, newLength - fade);
        // The gain runs from 1 at the first frame to 0 at the last. The division needs the two
        // frames ensured above.
        for (int k = 0; k < fade; ++k)
            data[k] *= static_cast<float> (std::cos ((static_cast<double> (k) / (fade - 1)) * juce::MathConstants<double>::halfPi));
    }
}

void resample (Work& w, double sourceRate, double targetRate)
{
    w.audio = resampleAudioBuffer (w.audio, sourceRate, targetRate);
    const double r = targetRate / sourceRate;
    const int n = w.length();
    // The points follow the rate, rounded down: from 96000 to 48000 Hz, a loop of 101..1001
    // becomes 50..500.
    w.start = std::max (static_cast<int> (std::floor (w.start * r)), 0);
    w.end = std::min (std::max (static_cast<int> (std::floor (w.end * r)), w.start + 1), n);
    w.crossfade = std::max (static_cast<int> (std::floor (w.crossfade * r)), 0);
}

void bakeCrossfade (Work& w, const SampleModel& sample, const ExportRenderSettings& settings, double rate)
{
    const int root = sample.rootNote >= 0 && sample.rootNote <= 127 ? sample.rootNote : -1;
    // Flux wins when both mode flags are set.
    const juce::String algorithm = sample.fluxMode ? "flux" : (sample.helixMode ? "helix" : "algo1");
    const auto curve = sample.crossfadeCurve.isEmpty() ? juce::String ("equal") : sample.crossfadeCurve;

    auto rendered = LoopEngine::renderCrossfadedLoop (w.audio, w.start, w.end, w.crossfade, root, rate, algorithm, curve,
                                                      sample.helixAssistPercent, sample.helixBlendPreset);

    if (settings.releaseTail && settings.selectedLoopAlgorithm != 0 && ! sample.fluxMode && sample.hasExistingLoop
        && sample.loopEnd > sample.loopStart)
        LoopEngine::smoothRenderedSeam (rendered, w.audio, w.start, w.end, root, rate);

    // Replaced only now, because the seam smoothing takes the audio from before the bake as well
    // as the rendered one.
    w.audio = std::move (rendered);
}

// Pitch shift at the same playback rate, for targets whose presets cannot
// carry an SFZ import's transpose and tune.
void transpose (Work& w, const SampleModel& sample, double rate)
{
    const int n = w.length();
    const double semitones = sample.importSfzTransposeSemitones + sample.importSfzTuneCents / 100.0;
    if (n == 0 || std::abs (semitones) < 1e-9 || w.audio.getNumChannels() == 0)
        return;
    const double factor = std::pow (2.0, semitones / 12.0);
    if (! std::isfinite (factor) || std::abs (factor - 1.0) < 1e-9)
        return;

    // Twelve semitones up give a factor of 2: the audio is resampled to half the rate, and its
    // half as many frames, played at the unchanged rate, sound an octave higher.
    auto shifted = resampleAudioBuffer (w.audio, rate, rate / factor);
    if (shifted.getNumSamples() == 0 || shifted.getNumChannels() != w.audio.getNumChannels())
        return;

    const int m = shifted.getNumSamples();
    // Taken from the real frame counts, since the resampler rounds its output length. With 1000
    // frames turned into 500, a loop end of 800 moves to 400.
    const double r2 = static_cast<double> (m) / n;
    const auto scaledEnd = std::llround (w.end * r2);
    w.start = static_cast<int> (juce::jlimit<juce::int64> (0, std::max (m, 2) - 2, std::llround (w.start * r2)));
    w.end = w.start >= scaledEnd ? w.start + 1 : static_cast<int> (std::min<juce::int64> (m, scaledEnd));
    w.crossfade = static_cast<int> (std::max<juce::int64> (std::llround (w.crossfade * r2), 0));
    w.audio = std::move (shifted);
}

void layoutChannels (Work& w, const ExportRenderSettings& settings)
{
    const int channels = w.audio.getNumChannels();
    const int n = w.length();
    if (settings.mono && channels >= 2)
    {
        juce::AudioBuffer<float> mono (1, n);
        mono.copyFrom (0, 0, w.audio, 0, 0, n);
        for (int c = 1; c < channels; ++c)
            mono.addFrom (0, 0, w.audio, c, 0, n);
        // Averages the channels, so the mix cannot peak above the loudest of them: 0.5 and 0.3
        // give 0.4.
        mono.applyGain (1.0f / static_cast<float> (channels));
        w.audio = std::move (mono);
        return;
    }
    const auto& t = settings.targetId;
    if (! settings.mono && channels == 1 && (t == "other" || t == "exs" || t == "ableton"))
    {
        juce::AudioBuffer<float> stereo (2, n);
        stereo.copyFrom (0, 0, w.audio, 0, 0, n);
        stereo.copyFrom (1, 0, w.audio, 0, 0, n);
        w.audio = std::move (stereo);
    }
}

float overallPeak (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = std::max (peak, audio.getMagnitude (c, 0, audio.getNumSamples()));
    return peak;
}

// One gain for all channels: normalising each channel on its own would raise a
// near-silent side to full level and shift the stereo image.
void normalise (Work& w, const ExportRenderSettings& settings)
{
    const float peak = overallPeak (w.audio);
    // Layers are only ever turned down here. One peaking at 0.5 stays there, which keeps the level
    // differences between layers that are below the limit.
    if (settings.multiLayerBatch)
    {
        if (peak > limitCeiling)
            w.audio.applyGain (limitCeiling / peak);
        return;
    }
    const float gain = std::pow (10.0f, 0.05f * settings.peakCeilingDb);
    // A ceiling of -1 dB is a gain of about 0.891, so a peak of 0.5 is raised by about 1.78.
    // Near-silence is left alone, which also avoids dividing by zero.
    if (peak > 1e-8f)
        w.audio.applyGain (gain / peak);
}

// Loop-only: keeps just the loop. False when there is no loop of two frames or more.
bool cutToLoop (Work& w)
{
    const int n = w.length();
    const int a = juce::jlimit (0, n, w.start);
    int b = std::min (w.end, n);
    // An end at or before the start counts as a one-frame loop, which the next test refuses.
    if (w.end <= a)
        b = a + 1;
    if (b - a <= 1)
        return false;

    juce::AudioBuffer<float> loop (w.audio.getNumChannels(), b - a);
    for (int c = 0; c < w.audio.getNumChannels(); ++c)
        loop.copyFrom (c, 0, w.audio, c, a, b - a);
    w.audio = std::move (loop);
    // The loop now fills the whole buffer: 200..1000 becomes 0..800, with a crossfade of at most
    // 400.
    w.start = 0;
    w.end = b - a;
    w.crossfade = std::min (w.crossfade, (b - a) / 2);
    return true;
}
} // namespace

float clampExportPeakCeiling (double ceilingDb) noexcept
{
    // Infinities also take this default instead of the nearest bound.
    if (! std::isfinite (ceilingDb))
        return -1.0f;
    return static_cast<float> (juce::jlimit (-6.0, -0.1, ceilingDb));
}

ExportRenderStatus renderExportSample (const SampleModel& sample, const ExportRenderSettings& settings, RenderedSample& out)
{
    if (sample.audio.getNumSamples() <= 0 || sample.audio.getNumChannels() <= 0)
        return ExportRenderStatus::noAudio;

    Work w;
    w.audio = sample.audio;
    const int n = w.length();

    const auto modelStart = sample.loopStart;
    const auto modelEnd = sample.loopEnd;
    // Points outside the audio are pulled in: with 1000 frames, 5000..6000 becomes 998..1000.
    w.start = static_cast<int> (juce::jlimit<juce::int64> (0, std::max (n, 2) - 2, modelStart));
    w.end = modelEnd <= w.start ? w.start + 1 : static_cast<int> (std::min<juce::int64> (modelEnd, n));

    const bool loopEnabled = modelStart + 1 < modelEnd && sample.hasExistingLoop && ! sample.oneShot;
    const double sourceRate = sample.sampleRate > 0.0 ? sample.sampleRate : 44100.0;
    const double targetRate = exportTargetRateForSample (settings.format, sample);
    w.crossfade = sample.crossfadeSamples;

    // Runs before resampling, so it needs the source rate and the discarded tail is not converted.
    if (settings.tailModeId == 1 && loopEnabled)
        cutTail (w, sourceRate);

    if (std::abs (targetRate - sourceRate) > 0.001)
        resample (w, sourceRate, targetRate);

    // Limited after resampling, when the final loop length is known: a 1000-frame loop allows at
    // most 500.
    if (loopEnabled)
        w.crossfade = w.crossfade < 0 ? 0 : std::min (w.crossfade, std::max (w.end - w.start, 0) / 2);

    // Helix is baked even without a crossfade; otherwise it takes 8 frames or more. For "bitwig" a
    // plain crossfade stays out of the audio and is only reported in the result.
    if (loopEnabled && (sample.helixMode || (w.crossfade >= 8 && (settings.targetId != "bitwig" || sample.fluxMode))))
        bakeCrossfade (w, sample, settings, targetRate);

    if (settings.targetId != "other" && settings.targetId != "bitwig")
        transpose (w, sample, targetRate);

    layoutChannels (w, settings);
    // The gain comes from the peak of the whole sample, even if the loop-only cut then drops the
    // loudest part.
    normalise (w, settings);

    if (settings.loopOnly && (! loopEnabled || ! cutToLoop (w)))
        return ExportRenderStatus::loopOnlySkipped;

    // Halving the rate shrinks the 32 frames after the loop to about 16, and a loop-only cut
    // leaves none. Silence fills the gap; a longer tail is kept.
    if (loopEnabled && w.length() < std::max (w.end + exportFramesAfterLoop, w.start + 1))
        w.audio = resized (w.audio, std::max (w.end + exportFramesAfterLoop, w.start + 1));

    out.buffer = std::move (w.audio);
    out.rate = targetRate;
    out.bitDepth = exportBitDepthForSample (settings.format, sample);
    out.loopEnabled = loopEnabled;
    out.loopStart = loopEnabled ? w.start : 0;
    // Reads the length from the result, because the working buffer has been moved away.
    out.loopEndExclusive = loopEnabled ? std::min (out.buffer.getNumSamples(), w.end) : 0;
    out.crossfade = loopEnabled ? w.crossfade : 0;
    return ExportRenderStatus::rendered;
}
