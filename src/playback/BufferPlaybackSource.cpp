/*
 * Fills the device's blocks from live voices when they sound, otherwise from an audition of one
 * preview sample, and applies the output gain last. A start or an edit sets position, loop bounds,
 * windows and a declick ramp; renderAudition then advances that state one output frame at a time
 * and completes any stop that was begun as a fade. The audio callback and the control calls share
 * this state under one mutex. The methods named Locked, and startPlaybackMode, take no lock
 * themselves, so their caller must hold it.
 */
#include "playback/PlaybackEngine.h"

#include <cmath>

namespace
{
struct EffectiveLoop
{
    juce::int64 start = 0;
    juce::int64 end = 0;
};

// The loop the audition uses: the sample's own when it spans two frames or
// more, else the whole sample. The loop end is exclusive: a loop may end on
// the sample's last frame.
EffectiveLoop effectiveLoop (const SampleModel& s) noexcept
{
    const auto length = s.length;

    if (s.hasExistingLoop && s.loopStart + 1 < s.loopEnd)
    {
        // Clamped so that at least one frame remains even when the sample is shorter than its
        // stored loop: with length 1000, a loop of 999 to 1005 becomes 998 to 1000.
        const auto e = std::max<juce::int64> (0, std::min (s.loopStart, length - 2));
        const auto f = std::max (std::min (s.loopEnd, length), e + 1);
        return { e, f };
    }

    return { 0, length - 1 };
}

// Full is the mode left out: it plays once through and ignores the loop bounds.
bool isLoopingMode (int mode) noexcept
{
    return mode == (int) PlaybackMode::FromStart || mode == (int) PlaybackMode::Loop
           || mode == (int) PlaybackMode::Transition;
}
} // namespace

// Maps fade progress to a gain that rises from 0 to 1; x outside that range is clamped. Halfway,
// "linear" and "smooth" both give 0.5 and "late" about 0.08. A null sample or any other curve name
// gets the quarter sine, about 0.71 halfway, whose square and that of its mirror image add up to
// 1, so the power stays even.
float crossfadeCurveValue (const SampleModel* sample, float x) noexcept
{
    x = juce::jlimit (0.0f, 1.0f, x);

    // equalsIgnoreCase, not toLowerCase: this runs on the audio thread.
    if (sample != nullptr)
    {
        const auto& curve = sample->crossfadeCurve;
        if (curve.equalsIgnoreCase ("linear"))
            return x;
        if (curve.equalsIgnoreCase ("smooth"))
            return x * x * (3.0f - 2.0f * x);
        if (curve.equalsIgnoreCase ("late"))
            return std::pow (x, 3.6f);
    }

    return std::sin (x * juce::MathConstants<float>::halfPi);
}

// 3.5 ms in device frames, held between 24 and 192: 48000 Hz gives 168, while 96000 Hz would give
// 336 and is cut to 192.
int declickRampFrames (double deviceRate) noexcept
{
    return juce::jlimit (24, 192, (int) std::round (deviceRate * 0.0035));
}

//==============================================================================
PlaybackEngine::BufferPlaybackSource::BufferPlaybackSource() = default;
PlaybackEngine::BufferPlaybackSource::~BufferPlaybackSource() = default;

void PlaybackEngine::BufferPlaybackSource::prepareToPlay (int blockSize, double rate)
{
    // Locked although the device is not running yet: control calls on the
    // message thread read these members at any time.
    const std::lock_guard lock (mutex);

    sampleRate = rate > 1.0 ? rate : 48000.0;

    // Sized on the first call only, so a device restart keeps the voices as they are.
    if (voices.empty())
        voices.resize ((size_t) numVoices);

    const auto frames = std::max (blockSize, 512);
    dryBuffer.setSize (2, frames);
    wetBuffer.setSize (2, frames);

    reverb.reset();
    lfoPhase = 0.0f;
    reverbTailFrames = 0;
}

// Moves only the position, not the windows or the mode. A position at or past the sample's end
// stops a playing audition at the next frame it renders.
void PlaybackEngine::BufferPlaybackSource::setNextReadPosition (juce::int64 p)
{
    const std::lock_guard lock (mutex);
    position = (double) p;
}

juce::int64 PlaybackEngine::BufferPlaybackSource::getNextReadPosition() const
{
    const std::lock_guard lock (mutex);
    return (juce::int64) std::llround (position);
}

juce::int64 PlaybackEngine::BufferPlaybackSource::getTotalLength() const
{
    const std::lock_guard lock (mutex);
    return previewSample != nullptr ? previewSample->length : 0;
}

//==============================================================================
void PlaybackEngine::BufferPlaybackSource::setPreviewSampleLocked (SampleModel* sample)
{
    previewSample = sample;
    const auto length = sample != nullptr ? sample->length : 0;

    position = 0.0;
    loopStart = 0;
    loopEnd = length;
    windowStart = 0;
    windowEnd = length;
    secondStart = 0;
    secondEnd = length;
    inSecondWindow = false;
    editInProgress = false;
    resumeAfterEdit = false;
    resumeMode = 0;
    declickGain = 1.0f;
    declickTarget = 1.0f;
    declickFramesLeft = 0;
    stopAfterDeclick = false;
}

// The two stretches heard around the loop seam: up to 80 ms (at least 512 frames) before the loop
// end f, then as much from the loop start e. At 48000 Hz that is 3840 frames, so a loop of 20000
// to 100000 plays 96160 to 100000 and then 20000 to 23840. The clamps keep both windows inside the
// sample and the second at least one frame long.
void PlaybackEngine::BufferPlaybackSource::setTransitionWindows (const SampleModel& s, juce::int64 e, juce::int64 f) noexcept
{
    const auto length = s.length;
    const auto g = std::max<juce::int64> (512, (juce::int64) (0.08 * s.sampleRate));

    windowStart = std::max<juce::int64> (0, std::min (f - g, length - 2));
    windowEnd = f;
    secondStart = e;
    secondEnd = std::max (e + 1, std::min (e + g, length));
    inSecondWindow = false;
}

void PlaybackEngine::BufferPlaybackSource::startPlaybackMode (PlaybackMode m)
{
    auto* s = previewSample;

    // With nothing to play, this also ends an audition that was still marked as playing.
    if (s == nullptr || s->length < 1)
    {
        playing = false;
        mode = 0;
        return;
    }

    const auto length = s->length;
    const auto loop = effectiveLoop (*s);
    loopStart = loop.start;
    loopEnd = loop.end;

    if (m == PlaybackMode::Transition)
    {
        setTransitionWindows (*s, loop.start, loop.end);
        position = (double) windowStart;
    }
    else
    {
        windowStart = 0;
        windowEnd = length - 1;
        secondStart = 0;
        secondEnd = length - 1;
        inSecondWindow = false;
        // FromStart and Full begin at frame 0; FromStart enters the loop only when it reaches the
        // loop's end.
        position = m == PlaybackMode::Loop ? (double) loop.start : 0.0;
    }

    mode = (int) m;
    playing = true;
    // The first frame is silent and the gain climbs from there, so starting in the middle of a
    // waveform makes no click.
    declickGain = 0.0f;
    declickTarget = 1.0f;
    declickFramesLeft = rampLengthLocked();
    stopAfterDeclick = false;
}

// A sounding audition fades out over the declick ramp (from the gain it has
// reached) and then stops; anything else stops at once.
void PlaybackEngine::BufferPlaybackSource::fadeOutOrStopLocked() noexcept
{
    if (playing && previewSample != nullptr && previewSample->length >= 1)
    {
        // playing stays true here: renderAudition has to render the ramp first and clears it when
        // the gain reaches zero.
        declickTarget = 0.0f;
        declickFramesLeft = rampLengthLocked();
        stopAfterDeclick = true;
    }
    else
    {
        playing = false;
        mode = 0;
        stopAfterDeclick = false;
        declickGain = 1.0f;
        declickTarget = 1.0f;
        declickFramesLeft = 0;
    }
}

void PlaybackEngine::BufferPlaybackSource::stopPreviewLocked()
{
    fadeOutOrStopLocked();

    // Forgetting the edit makes a later setEditInProgressLocked (false) return at once instead of
    // restarting what was stopped.
    editInProgress = false;
    resumeAfterEdit = false;
    resumeMode = 0;
    clearVoicesLocked();
}

void PlaybackEngine::BufferPlaybackSource::setEditInProgressLocked (bool on)
{
    if (on)
    {
        // A repeated call must not record again: by then the fade may have cleared playing, and
        // the audition would not resume.
        if (editInProgress)
            return;

        editInProgress = true;
        // Recorded before the fade-out call, which may clear mode at once.
        resumeAfterEdit = playing;
        resumeMode = mode;

        fadeOutOrStopLocked();
        return;
    }

    if (! editInProgress)
        return;

    editInProgress = false;

    if (resumeAfterEdit)
    {
        stopAfterDeclick = false;
        const auto m = resumeMode != 0 ? (PlaybackMode) resumeMode : PlaybackMode::Loop;
        startPlaybackMode (m);

        // FromStart thus resumes at the loop, not at frame 0, so the edited loop is heard straight
        // away.
        if (isLoopingMode ((int) m))
            position = (double) loopStart;
    }

    resumeAfterEdit = false;
    resumeMode = 0;
}

//==============================================================================
void PlaybackEngine::BufferPlaybackSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const std::lock_guard lock (mutex);

    // Read once per block, so the whole block gets one gain; without a source it is 1.
    const float gain = gainSource != nullptr ? juce::jlimit (0.0f, 4.0f, gainSource->load (std::memory_order_relaxed)) : 1.0f;
    const bool anyActive = anyVoiceActive();

    // Sounding voices take precedence over an audition. A reverb tail alone does not: it is
    // rendered only while no audition plays.
    if (liveEnabled && liveSamples != nullptr
        && (anyActive || (reverbLevel != 0 && reverbTailFrames > 0 && ! playing)))
    {
        renderLive (info, anyActive);
    }
    else if (playing && previewSample != nullptr && previewSample->length >= 1)
    {
        renderAudition (info);
    }
    else
    {
        info.clearActiveBufferRegion();
    }

    // applyGain skips a buffer flagged as cleared.
    if (std::abs (gain - 1.0f) > 1e-6f)
        info.buffer->applyGain (info.startSample, info.numSamples, gain);
}

// Called at the start of each audition block, so loop points moved during playback take effect
// without a restart. The position is kept where it still fits the new bounds and otherwise goes
// back to the loop start, or to the first window in Transition.
void PlaybackEngine::BufferPlaybackSource::followLoopEdits (const SampleModel& s) noexcept
{
    const auto m = mode.load();
    if (! isLoopingMode (m))
        return;

    const auto loop = effectiveLoop (s);
    if (loop.start == loopStart && loop.end == loopEnd)
        return;

    loopStart = loop.start;
    loopEnd = loop.end;

    if (m == (int) PlaybackMode::Loop)
    {
        if (position < (double) loopStart || position >= (double) loopEnd)
            position = (double) loopStart;
    }
    else if (m == (int) PlaybackMode::Transition)
    {
        setTransitionWindows (s, loopStart, loopEnd);
        if (position < (double) windowStart || position >= (double) loopEnd)
            position = (double) windowStart;
    }
    else if (! s.oneShot && position >= (double) loopEnd)
    {
        position = (double) loopStart;
    }
}

// Linear interpolation between neighbouring frames: p = 10.25 gives three quarters of frame 10 and
// one quarter of frame 11. The last frame has no successor and is paired with itself, and p is
// clamped first, so a position outside the buffer reads its nearest end.
float PlaybackEngine::BufferPlaybackSource::readFrame (const juce::AudioBuffer<float>& b, int channel, double p) const noexcept
{
    const auto frames = b.getNumSamples();
    if (frames <= 0)
        return 0.0f;

    p = juce::jlimit (0.0, (double) (frames - 1), p);
    const auto i = (int) p;
    const auto j = std::min (i + 1, frames - 1);
    const auto* x = b.getReadPointer (channel);
    return x[i] + (x[j] - x[i]) * (float) (p - i);
}

// One output value before the declick factor: a channel, or the average of
// all channels when channel is -1.
float PlaybackEngine::BufferPlaybackSource::readValue (const juce::AudioBuffer<float>& b, int channel, double p) const noexcept
{
    if (channel >= 0)
        return readFrame (b, channel, p);

    // renderAudition asks for the average only with two channels or more, so its calls never
    // divide by zero.
    const auto channels = b.getNumChannels();
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
        sum += readFrame (b, c, p);
    return sum / (float) channels;
}

void PlaybackEngine::BufferPlaybackSource::renderAudition (const juce::AudioSourceChannelInfo& info) noexcept
{
    const auto& s = *previewSample;
    followLoopEdits (s);

    const auto m = mode.load();
    // The rendered loop is used only when there is one and the sample really loops; Full and
    // one-shot samples play the raw audio.
    const bool useRaw = m == (int) PlaybackMode::Full || s.oneShot || s.renderedLoop.getNumSamples() == 0;
    const auto& b = useRaw ? s.audio : s.renderedLoop;
    const auto sourceChannels = b.getNumChannels();
    const auto outChannels = info.buffer->getNumChannels();
    const bool mono = monoMonitoring && sourceChannels >= 2;

    // Source frames per output frame: a 44100 Hz sample on a 48000 Hz device advances 0.91875 each
    // time. An unusable rate leaves the step at 1.
    double step = 1.0;
    if (sampleRate > 1.0)
    {
        const auto r = s.sampleRate > 1.0 ? s.sampleRate : sampleRate;
        const auto q = r / sampleRate;
        if (std::isfinite (q) && q > 0.0)
            step = q;
    }

    // Transition plays the same buffer as Loop, so the seam sounds as the loop
    // plays it (a crossfade is already baked into the rendered loop). Only the
    // jump from the second window back to the first is foreign to the sound:
    // it fades out and in over a declick ramp.
    const bool transition = m == (int) PlaybackMode::Transition;
    // In source frames, because it is compared with distances between positions; times the step,
    // the ramp lasts the same number of output frames at any sample rate.
    const double wrapRamp = (double) rampLengthLocked() * step;

    for (int i = 0; i < info.numSamples; ++i)
    {
        const auto frame = info.startSample + i;

        // Checked before reading, since a seek or a shorter sample may have left the position past
        // the end. The rest of the block is then written as silence, as the buffer may hold old
        // data.
        if (position >= (double) s.length)
        {
            playing = false;
            mode = 0;
        }

        if (! playing)
        {
            for (int ch = 0; ch < outChannels; ++ch)
                info.buffer->setSample (ch, frame, 0.0f);
            continue;
        }

        const auto p = position;
        float gainHere = declickGain;
        if (transition)
        {
            // Distance to the foreign jump: what is left of the second window, or what has passed
            // of the first. The seam between first and second window gets no fade.
            const auto edge = inSecondWindow ? (double) secondEnd - p : p - (double) windowStart;
            gainHere *= (float) juce::jlimit (0.0, 1.0, edge / wrapRamp);
        }

        for (int ch = 0; ch < outChannels; ++ch)
        {
            float value = 0.0f;

            // Outputs beyond the source's channels repeat its last one, so a mono sample reaches
            // both sides of a stereo device.
            if (sourceChannels > 0)
                value = readValue (b, mono ? -1 : std::min (ch, sourceChannels - 1), p);

            info.buffer->setSample (ch, frame, value * gainHere);
        }

        position += step;

        if (m == (int) PlaybackMode::Full)
        {
            if (position >= (double) s.length)
            {
                playing = false;
                mode = 0;
            }
        }
        else if (m == (int) PlaybackMode::FromStart || m == (int) PlaybackMode::Loop)
        {
            if (s.oneShot)
            {
                if (position >= (double) (s.length - 1))
                {
                    playing = false;
                    mode = 0;
                }
            }
            else if (position >= (double) loopEnd)
            {
                // Carries the overshoot over, so the loop's length stays exact at fractional
                // steps: with a loop of 100 to 200, position 200.5 becomes 100.5. The modulo also
                // handles a step longer than the loop, and the minimum of 1 an empty one.
                position = (double) loopStart
                           + std::fmod (std::max (position - (double) loopStart, 0.0),
                                        (double) std::max<juce::int64> (loopEnd - loopStart, 1));
            }
        }
        else if (m == (int) PlaybackMode::Transition)
        {
            if (inSecondWindow)
            {
                if (position >= (double) secondEnd)
                {
                    position = (double) windowStart;
                    inSecondWindow = false;
                }
            }
            else if (position >= (double) windowEnd)
            {
                position = (double) secondStart;
                inSecondWindow = true;
            }
        }

        if (declickFramesLeft > 0)
        {
            // An even ramp from whatever gain was reached: from 0 to 1 in four frames it gives
            // 0.25, 0.5, 0.75 and 1. The last step sets the target itself, so no rounding error
            // remains.
            declickGain += (declickTarget - declickGain) / (float) declickFramesLeft;
            if (--declickFramesLeft == 0)
                declickGain = declickTarget;
        }

        // The fade begun by fadeOutOrStopLocked ends here. The gain goes back to 1 for the idle
        // state, and the frames left in the block are silent because playing is now false.
        if (declickFramesLeft == 0 && stopAfterDeclick && declickTarget <= 1.0e-4f)
        {
            playing = false;
            mode = 0;
            stopAfterDeclick = false;
            declickGain = 1.0f;
            declickTarget = 1.0f;
        }
    }
}
