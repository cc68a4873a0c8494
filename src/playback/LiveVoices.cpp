#include "playback/PlaybackEngine.h"

#include <cmath>

namespace
{
constexpr float wavetableVoiceGain = 1.4125376f; // +3 dB
constexpr float liveOutputScale = 0.70794576f;   // -3 dB
constexpr int maxOutputChannels = 32;

struct ReverbLevelSettings
{
    float roomSize, damping, lfoRateHz, depth, mix, tailSeconds;
};

ReverbLevelSettings reverbSettingsFor (int level) noexcept
{
    switch (level)
    {
        case 1: return { 0.27f, 0.58f, 0.2f, 0.05f, 0.1f, 1.0f };
        case 2: return { 0.5f, 0.46f, 0.27f, 0.08f, 0.22f, 1.6f };
        case 3: return { 0.74f, 0.36f, 0.34f, 0.1f, 0.34f, 2.4f };
        default: return { 0.5f, 0.46f, 0.27f, 0.08f, 0.22f, 0.0f };
    }
}

// The buffer a voice reads: the baked loop unless there is none, the sample is
// a one-shot, or live play runs as one-shot.
const juce::AudioBuffer<float>& voiceBuffer (const SampleModel& s, int livePlayMode) noexcept
{
    const bool useRaw = s.renderedLoop.getNumChannels() == 0 || s.renderedLoop.getNumSamples() < 2
                        || s.oneShot || livePlayMode == livePlayOneShot;
    return useRaw ? s.audio : s.renderedLoop;
}

juce::int64 firstZeroCrossing (const juce::AudioBuffer<float>& b, juce::int64 from, int span) noexcept
{
    const juce::int64 n = b.getNumSamples();
    if (n <= 2 || b.getNumChannels() == 0)
        return juce::jlimit<juce::int64> (0, std::max<juce::int64> (n - 1, 0), from);

    const auto* x = b.getReadPointer (0);
    const auto s = juce::jlimit<juce::int64> (1, n - 1, from);
    const auto e = juce::jlimit<juce::int64> (s, n - 1, s + (span >= 2 ? span : 1));

    for (auto i = s; i <= e; ++i)
        if ((x[i - 1] <= 0.0f && 0.0f < x[i]) || (x[i - 1] >= 0.0f && 0.0f > x[i]))
            return i;

    return s;
}

void deactivate (PlaybackEngine::Voice& v) noexcept
{
    v.active = false;
    v.releasing = false;
    v.held = false;
}

// One frame of the envelope; false when the release has ended the voice.
bool stepEnvelope (PlaybackEngine::Voice& v) noexcept
{
    if (v.releasing)
    {
        v.envelope -= v.releaseStep;
        if (v.envelope <= 0.0f)
        {
            deactivate (v);
            return false;
        }
    }
    else if (v.envelope < 1.0f)
    {
        v.envelope = std::min (1.0f, v.envelope + std::max (v.attackStep, 1.0e-6f));
    }
    return true;
}
} // namespace

//==============================================================================
float PlaybackEngine::BufferPlaybackSource::attackStepLocked() const noexcept
{
    const double a = attackEnabled ? attackMs / 1000.0 : 0.0;
    return (float) (1.0 / std::max (sampleRate * std::max (a, 0.003), 1.0));
}

float PlaybackEngine::BufferPlaybackSource::releaseStepLocked() const noexcept
{
    const double r = releaseEnabled ? std::max (releaseMs / 1000.0, 0.01) : 0.004;
    return (float) (1.0 / std::max (sampleRate * r, 1.0));
}

bool PlaybackEngine::BufferPlaybackSource::anyVoiceActive() const noexcept
{
    for (const auto& v : voices)
        if (v.active)
            return true;
    return false;
}

void PlaybackEngine::BufferPlaybackSource::clearVoicesLocked() noexcept
{
    for (auto& v : voices)
    {
        v.active = false;
        v.releasing = false;
        v.held = false;
        v.note = -1;
        v.sampleIndex = -1;
        v.position = 0.0;
        v.envelope = 0.0f;
    }
}

void PlaybackEngine::BufferPlaybackSource::releaseHeldVoicesLocked() noexcept
{
    const auto step = releaseStepLocked();
    for (auto& v : voices)
    {
        if (v.active && v.held)
        {
            v.held = false;
            v.releasing = true;
            v.releaseStep = step;
        }
    }
}

void PlaybackEngine::BufferPlaybackSource::noteOffLocked (int note, bool respectLatch) noexcept
{
    const auto step = releaseStepLocked();
    for (auto& v : voices)
    {
        if (! v.active || v.note != note || v.releasing)
            continue;

        if (respectLatch && latchOn)
        {
            v.held = true;
        }
        else
        {
            v.held = false;
            v.releasing = true;
            v.releaseStep = step;
        }
    }
}

bool PlaybackEngine::BufferPlaybackSource::wavetableReadyForNotesLocked() const noexcept
{
    return wavetableEnabled && wavetableTableCount > 0 && wavetableFrameLength >= 8 && liveEnabled;
}

void PlaybackEngine::BufferPlaybackSource::startWavetableVoiceLocked (int note, int velocity) noexcept
{
    if (voices.empty())
        return;

    for (auto& v : voices)
    {
        if (! v.active || v.releasing || ! v.wavetable || v.note != note)
            continue;
        if (! v.held)
            return;
        v.active = false;
        v.held = false;
    }

    auto* voice = &voices.front();
    for (auto& v : voices)
    {
        if (! v.active)
        {
            voice = &v;
            break;
        }
    }

    const auto n = juce::jlimit (0, 127, note);
    auto& v = *voice;
    v.active = true;
    v.releasing = false;
    v.held = false;
    v.wavetable = true;
    v.note = note;
    v.sampleIndex = -2;
    v.rootNote = note;
    v.position = 0.0;
    v.increment = 440.0 * std::pow (2.0, (n - 69) / 12.0) * wavetableFrameLength / std::max (sampleRate, 1.0);
    v.envelope = 0.0f;
    v.attackStep = attackStepLocked();
    v.releaseStep = 0.0f;
    v.gain = std::sqrt (juce::jlimit (0.0f, 1.0f, (float) velocity / 127.0f));
    v.hasLoop = true;
    v.loopAllowed = true;
    v.loopStart = 0;
    v.loopEnd = wavetableFrameLength;
}

void PlaybackEngine::BufferPlaybackSource::startSampleVoiceLocked (int note, const LiveNoteChoice& choice, int velocity) noexcept
{
    if (liveSamples == nullptr || liveSamples->empty() || choice.sampleIndex < 0)
        return;

    const auto& samples = *liveSamples;
    const auto index = juce::jlimit (0, (int) samples.size() - 1, takeRoundRobin (choice, roundRobinCounters));
    const auto& s = samples[(size_t) index];

    if (! s.includeInExport)
        return;

    const auto root = (s.rootNote >= 0 && s.rootNote <= 127) ? s.rootNote : choice.fallbackRoot;

    if (s.length < 2 || s.audio.getNumSamples() < 2 || voices.empty())
        return;

    for (auto& v : voices)
    {
        if (! v.active || v.releasing || v.note != note)
            continue;
        if (v.held)
        {
            v.active = false;
            v.held = false;
            continue;
        }
        if (v.sampleIndex == index)
            return; // already sounding: no retrigger
    }

    Voice* voice = nullptr;
    for (auto& v : voices)
    {
        if (! v.active)
        {
            voice = &v;
            break;
        }
    }

    if (voice == nullptr)
    {
        // Steal the quietest; a releasing voice counts at 35 % of its level.
        float lowest = 0.0f;
        for (auto& v : voices)
        {
            const auto level = v.envelope * (v.releasing ? 0.35f : 1.0f);
            if (voice == nullptr || level < lowest)
            {
                voice = &v;
                lowest = level;
            }
        }
    }

    const double t = s.importSfzTransposeSemitones + s.importSfzTuneCents / 100.0;
    const double k = sampleRate > 1.0 ? s.sampleRate / sampleRate : 1.0;
    const double increment = (note == root && std::abs (t) < 1.0e-6) ? k : std::pow (2.0, (note - root + t) / 12.0) * k;

    auto& v = *voice;
    v.active = true;
    v.releasing = false;
    v.held = false;
    v.wavetable = false;
    v.note = note;
    v.sampleIndex = index;
    v.rootNote = root;
    v.increment = increment;
    v.attackStep = attackStepLocked();
    v.envelope = 0.0f;
    v.releaseStep = 0.0f;

    const bool velocityLayer = choice.chosenByVelocity || (s.autosampleVelocity >= 0 && s.autosampleUsedVelocityLayers);
    v.gain = velocityLayer ? 1.0f : std::sqrt (juce::jlimit (0.0f, 1.0f, (float) velocity / 127.0f));

    const auto length = s.length;
    v.hasLoop = s.hasExistingLoop && s.loopStart + 1 < s.loopEnd;
    if (v.hasLoop)
    {
        v.loopStart = std::max<juce::int64> (0, std::min (s.loopStart, length - 2));
        v.loopEnd = std::max (std::min (s.loopEnd, length), v.loopStart + 1);
        v.loopAllowed = ! s.oneShot && livePlayMode != livePlayOneShot;
    }
    else
    {
        v.loopStart = 0;
        v.loopEnd = length - 1;
        v.loopAllowed = false;
    }

    const auto& b = voiceBuffer (s, livePlayMode);
    v.position = (double) (livePlayMode == livePlayLoopOnly && v.hasLoop ? firstZeroCrossing (b, v.loopStart, 96)
                                                                         : firstZeroCrossing (b, 1, 384));
}

//==============================================================================
void PlaybackEngine::BufferPlaybackSource::renderWavetableVoice (Voice& v, const juce::AudioSourceChannelInfo& info) noexcept
{
    const auto count = wavetableTableCount;
    const auto frameLength = wavetableFrameLength;

    if (! wavetableEnabled || count <= 0 || frameLength < 8
        || wavetableData.size() < (size_t) count * (size_t) frameLength)
    {
        deactivate (v);
        return;
    }

    auto t = juce::jlimit (0.0, (double) (count - 1), wavetablePosition);
    if (! wavetableGlide)
        t = std::round (t);
    const auto table = juce::jlimit (0, count - 1, (int) std::floor (t));
    const auto fraction = wavetableGlide ? (float) (t - table) : 0.0f;
    const auto* lower = wavetableData.data() + (size_t) table * (size_t) frameLength;
    const auto* upper = wavetableData.data() + (size_t) std::min (table + 1, count - 1) * (size_t) frameLength;
    const auto lowerGain = std::cos (fraction * juce::MathConstants<float>::halfPi);
    const auto upperGain = std::sin (fraction * juce::MathConstants<float>::halfPi);

    const auto readTable = [frameLength] (const float* x, double phase)
    {
        const auto i = std::min ((int) phase, frameLength - 1);
        const auto j = i + 1 < frameLength ? i + 1 : 0;
        return x[i] + (x[j] - x[i]) * (float) (phase - i);
    };

    const auto outChannels = std::min (info.buffer->getNumChannels(), maxOutputChannels);
    float* outs[maxOutputChannels] {};
    for (int ch = 0; ch < outChannels; ++ch)
        outs[ch] = info.buffer->getWritePointer (ch, info.startSample);

    for (int i = 0; i < info.numSamples; ++i)
    {
        auto phase = std::fmod (v.position, (double) frameLength);
        if (phase < 0.0)
            phase += frameLength;

        float value = readTable (lower, phase);
        if (fraction > 0.0f)
            value = value * lowerGain + readTable (upper, phase) * upperGain;

        value *= v.envelope * v.gain * wavetableVoiceGain;
        for (int ch = 0; ch < outChannels; ++ch)
            outs[ch][i] += value;

        v.position = phase + v.increment;

        if (! stepEnvelope (v))
            return;
    }
}

void PlaybackEngine::BufferPlaybackSource::renderSampleVoice (Voice& v, const juce::AudioSourceChannelInfo& info) noexcept
{
    // A voice whose sample left the set would never end by itself and would keep
    // the audition silent: free it.
    if (v.sampleIndex < 0 || v.sampleIndex >= (int) liveSamples->size())
    {
        deactivate (v);
        return;
    }

    const auto& s = (*liveSamples)[(size_t) v.sampleIndex];
    const auto& b = voiceBuffer (s, livePlayMode);
    const int frames = b.getNumSamples();
    const int channels = b.getNumChannels();

    if (frames < 2 || channels == 0)
    {
        deactivate (v);
        return;
    }

    const bool looping = v.hasLoop && v.loopAllowed;
    const auto loopA = juce::jlimit<juce::int64> (0, frames - 2, v.loopStart);
    const auto loopB = std::max (loopA + 1, std::min (v.loopEnd, (juce::int64) frames));
    const auto wrapLength = v.loopEnd - v.loopStart < 2 ? 1.0 : (double) (v.loopEnd - v.loopStart);
    const auto lastFrame = (double) (frames - 1);

    // Voices feed at most the first maxOutputChannels outputs.
    const auto outChannels = std::min (info.buffer->getNumChannels(), maxOutputChannels);
    float* outs[maxOutputChannels] {};
    for (int ch = 0; ch < outChannels; ++ch)
        outs[ch] = info.buffer->getWritePointer (ch, info.startSample);

    const bool mono = monoMonitoring && channels >= 2;
    const float monoScale = 1.0f / (float) channels;

    // Output channel k reads source channel min (k, channels - 1).
    const auto* const* in = b.getArrayOfReadPointers();
    const float* sourceOf[maxOutputChannels] {};
    for (int ch = 0; ch < outChannels; ++ch)
        sourceOf[ch] = in[std::min (ch, channels - 1)];

    const auto wrap = [&v, wrapLength] (double p)
    { return (double) v.loopStart + std::fmod (std::max (p - (double) v.loopStart, 0.0), wrapLength); };

    for (int i = 0; i < info.numSamples; ++i)
    {
        if (v.position >= lastFrame)
        {
            if (looping)
            {
                v.position = wrap (v.position);
            }
            else if (! v.releasing)
            {
                v.releasing = true;
                v.releaseStep = releaseStepLocked();
            }
            else if (v.envelope <= 0.0f)
            {
                deactivate (v);
                return;
            }
        }

        const auto p = juce::jlimit (0.0, lastFrame, v.position);
        juce::int64 index;
        juce::int64 next;
        float fraction;

        if (looping && p >= (double) v.loopStart)
        {
            // Unclamped: the loop's last frame may be the buffer's, and reads on
            // towards the loop start.
            auto q = std::max (v.position, p);
            if (q >= (double) loopB)
                q = (double) loopA + std::fmod (q - (double) loopA, (double) std::max<juce::int64> (loopB - loopA, 1));
            index = juce::jlimit<juce::int64> (loopA, loopB - 1, (juce::int64) q); // q >= 0
            fraction = (float) (q - (double) index);
            next = index + 1 >= loopB ? loopA : index + 1;
        }
        else
        {
            index = (juce::int64) p;
            fraction = (float) (p - (double) index);
            next = std::min<juce::int64> (index + 1, frames - 1);
        }

        const auto scale = v.envelope * v.gain;

        if (mono)
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += in[c][index] + (in[c][next] - in[c][index]) * fraction;
            const auto value = sum * monoScale * scale;
            for (int ch = 0; ch < outChannels; ++ch)
                outs[ch][i] += value;
        }
        else
        {
            for (int ch = 0; ch < outChannels; ++ch)
            {
                const auto* x = sourceOf[ch];
                outs[ch][i] += (x[index] + (x[next] - x[index]) * fraction) * scale;
            }
        }

        v.position += v.increment;
        if (looping && v.position >= (double) v.loopEnd)
            v.position = wrap (v.position);

        if (! stepEnvelope (v))
            return;
    }
}

void PlaybackEngine::BufferPlaybackSource::renderLive (const juce::AudioSourceChannelInfo& info, bool anyActive) noexcept
{
    info.clearActiveBufferRegion();

    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        if (v.wavetable)
            renderWavetableVoice (v, info);
        else
            renderSampleVoice (v, info);
    }

    if (anyActive)
        reverbTailFrames = (int) std::round (reverbSettingsFor (reverbLevel).tailSeconds * sampleRate);
    else
        reverbTailFrames = std::max (0, reverbTailFrames - info.numSamples);

    if (reverbLevel != 0 && info.buffer->getNumChannels() > 0)
        applyReverb (info);

    if (! info.buffer->hasBeenCleared())
        info.buffer->applyGain (info.startSample, info.numSamples, liveOutputScale);
}

void PlaybackEngine::BufferPlaybackSource::applyReverb (const juce::AudioSourceChannelInfo& info)
{
    const auto settings = reverbSettingsFor (reverbLevel);

    reverbParameters.roomSize = settings.roomSize;
    reverbParameters.damping = settings.damping;
    reverbParameters.wetLevel = 1.0f;
    reverbParameters.dryLevel = 0.0f;
    reverbParameters.width = 1.0f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);

    auto& out = *info.buffer;
    const auto n = info.numSamples;
    const auto stereo = out.getNumChannels() >= 2;
    const auto channels = stereo ? 2 : 1;

    // Only grows when the device hands a block longer than prepared.
    if (dryBuffer.getNumSamples() < n)
    {
        dryBuffer.setSize (2, n, false, false, true);
        wetBuffer.setSize (2, n, false, false, true);
    }

    for (int c = 0; c < channels; ++c)
    {
        if (out.hasBeenCleared())
            juce::FloatVectorOperations::clear (dryBuffer.getWritePointer (c), n);
        else
            juce::FloatVectorOperations::copy (dryBuffer.getWritePointer (c), out.getReadPointer (c, info.startSample), n);
        juce::FloatVectorOperations::copy (wetBuffer.getWritePointer (c), dryBuffer.getReadPointer (c), n);
    }

    if (stereo)
        reverb.processStereo (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), n);
    else
        reverb.processMono (wetBuffer.getWritePointer (0), n);

    const auto mix = settings.mix;
    const auto depth = settings.depth;
    const auto phaseStep = juce::MathConstants<float>::twoPi * settings.lfoRateHz / (float) std::max (sampleRate, 1.0);

    float* left = out.getWritePointer (0, info.startSample);
    float* right = stereo ? out.getWritePointer (1, info.startSample) : nullptr;
    const float* dryL = dryBuffer.getReadPointer (0);
    const float* dryR = dryBuffer.getReadPointer (1);
    const float* wetL = wetBuffer.getReadPointer (0);
    const float* wetR = wetBuffer.getReadPointer (1);

    for (int i = 0; i < n; ++i)
    {
        const auto s = std::sin (lfoPhase);
        left[i] = (1.0f + s * depth) * wetL[i] * mix + dryL[i] * (1.0f - mix);
        if (right != nullptr)
            right[i] = (1.0f - s * depth) * wetR[i] * mix + dryR[i] * (1.0f - mix);

        lfoPhase += phaseStep;
        if (lfoPhase > juce::MathConstants<float>::twoPi)
            lfoPhase -= juce::MathConstants<float>::twoPi;
    }
}
