/*
 * Plays one note on a MIDI synthesizer, follows its recording by polling a write position, then
 * trims and fades the copy. A pass depends on its order: silence, arm, controllers, note-on, hold,
 * note-off, tail watch, silence, finishCapture, cuts. The runtime's capture buffer and atomic
 * write position are shared with the audio callback; hold and release normally end on sample
 * counts, with clock limits behind them. Once the capture is armed, a cancelled pass still runs on
 * through the note-off and finishCapture.
 */
#include "autosampler/capture/HardwareNotePass.h"

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/capture/NoiseFloorAnalysis.h"
#include "autosampler/runtime/NotePreviews.h"
#include "autosampler/capture/VelocityCalibration.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
int roundedMs (int samples, double sr)
{
    return (int)std::llround ((double)samples * 1000.0 / sr);
}

// Drops the first `count` samples of every channel.
void dropFront (juce::AudioBuffer<float>& buffer, int length, int count)
{
    // The ranges overlap, hence memmove. `count` must not exceed `length`, and the last `count`
    // samples keep their old contents, so each caller shortens its length by the same amount.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* data = buffer.getWritePointer (c);
        std::memmove (data, data + count, sizeof (float) * (size_t)(length - count));
    }
}
} // namespace

int hardwareOnset (const juce::AudioBuffer<float>& buffer, int length, int storedLatency)
{
    if (storedLatency > 0)
        return storedLatency;
    // The view borrows the channel pointers without copying, so the const has to be cast away; it
    // limits the search to two channels and to the `length` samples in use.
    const juce::AudioBuffer<float> view (const_cast<float* const*> (buffer.getArrayOfReadPointers()),
                                         std::min (2, buffer.getNumChannels()), length);
    const float peak = bufferPeak (view, length);
    return peak < 1.0e-7f ? -1 : captureOnset (view, peak);
}

int hardwareLatencyTrim (int onset, int length)
{
    if (onset < 0)
        return 0;
    // An onset of 1000 gives a trim of 936, which puts the note at sample 64; an onset of 64 or
    // less cuts nothing. The length test refuses a trim that would leave 32 samples or fewer.
    const int kept = std::max (onset, 64);
    const int trim = kept - 64;
    return trim > 0 && kept - 32 < length ? trim : 0;
}

HardwareNotePass::HardwareNotePass (AutosamplerRuntime& r, const CaptureRunSettings& s, HardwareCaptureProfile p,
                                    const std::atomic<bool>& c, std::function<void (int)> released)
    : runtime (r), settings (s), profile (std::move (p)), cancel (c), noteReleased (std::move (released))
{
}

bool HardwareNotePass::pause (int ms) const
{
    const auto end = AutosamplerRuntime::monotonicMs() + ms;
    while (! cancel.load())
    {
        const auto left = end - AutosamplerRuntime::monotonicMs();
        if (left <= 0)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (std::min<juce::int64> (left, holdPollMs)));
    }
    return false;
}

void HardwareNotePass::allNotesOff()
{
    if (profile.midi != nullptr)
        sendHardwareAllNotesOff (*profile.midi, settings.midiChannel);
}

void HardwareNotePass::watchTail (int sustainSamples)
{
    const double sr = settings.sr;
    // The clock limit covers a device that stops delivering samples, when the write position would
    // not reach `limit`. It is at least 800 ms even for a very short tail.
    const auto maxTailMs = std::max<juce::int64> (800, std::llround (settings.maxTailSamples * 1000.0 / sr));
    const int limit = settings.maxTailSamples + sustainSamples;
    const auto thresholds = noiseTailThresholds (profile.noiseFloorRms, profile.noiseFloorPeak, profile.tailStrictness);
    const auto start = AutosamplerRuntime::monotonicMs();
    juce::int64 quietSince = -1;
    int quietLooks = 0;
    // Judging starts at the end of the hold, so the sustained part never counts for or against
    // silence.
    int looked = sustainSamples;
    while (true)
    {
        if (cancel.load())
        {
            lastTailExit = "cancelled";
            return;
        }
        const int written = runtime.captureWritePosition.load();
        if (written >= limit)
        {
            lastTailExit = "maxTail";
            return;
        }
        const auto now = AutosamplerRuntime::monotonicMs();
        if (now - start >= maxTailMs)
        {
            lastTailExit = "timeout";
            return;
        }
        // The samples before the write position are complete and stay put
        // while the capture is armed (the buffer is never resized then).
        if (written > looked)
        {
            const int count = written - looked;
            double sum = 0.0;
            float peak = 0.0f;
            const auto& capture = runtime.captureBuffer;
            const int channels = std::min (2, capture.getNumChannels());
            for (int c = 0; c < channels; ++c)
            {
                const float* data = capture.getReadPointer (c, looked);
                for (int i = 0; i < count; ++i)
                    sum += (double)data[i] * (double)data[i];
                const auto range = juce::FloatVectorOperations::findMinAndMax (data, count);
                peak = std::max (peak, std::max (-range.getStart(), range.getEnd()));
            }
            const float rms = channels > 0 ? (float)std::sqrt (sum / ((double)count * channels)) : 0.0f;
            looked = written;
            if (profile.noiseFloorValid)
            {
                // Both levels must hold for 420 ms without a break: one louder look clears
                // quietSince and the time starts again. A look that finds no new samples skips
                // this test and leaves the state as it was.
                if (rms <= thresholds.rms && peak <= thresholds.peak)
                {
                    if (quietSince < 0)
                        quietSince = now;
                    if (now - quietSince >= quietTailMs)
                    {
                        lastTailExit = "quiet";
                        return;
                    }
                }
                else
                    quietSince = -1;
            }
            else
            {
                // Without a profile, four looks in a row with a peak below 0.0002 end the tail.
                // Only looks with new samples count, so a stalled input is not taken for silence.
                quietLooks = peak < 0.0002f ? quietLooks + 1 : 0;
                if (quietLooks >= quietLooksWithoutProfile)
                {
                    lastTailExit = "quiet";
                    return;
                }
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (tailLookMs));
    }
}

CapturePassResult HardwareNotePass::renderPass (const CapturePass& pass,
                                                const std::vector<std::pair<int, int>>& controllerSteps,
                                                juce::AudioBuffer<float>& noteBuffer)
{
    CapturePassResult result;
    if (profile.midi == nullptr)
        return result;
    auto& midi = *profile.midi;
    const double sr = settings.sr;
    const int channel = juce::jlimit (1, 16, settings.midiChannel);
    const int sustain = pass.sustainSamples;
    const int sustainMs = roundedMs (sustain, sr);
    // Clock limits for the two waits below: a 1000 ms hold may take 1500 ms, and its release 1400
    // ms, before the pass moves on without the samples.
    const int noteOnWaitMs = sustainMs + 500;
    const int releaseWaitMs = std::max (sustainMs, 100) + 400;

    sendHardwareAllNotesOff (midi, channel);
    // A cancel here leaves before anything is armed, so there is no capture to finish.
    if (! pause (70))
        return result;

    // Sized and cleared before arming: the callback never waits for it.
    runtime.armCapture (settings.maxTailSamples + sustain + 8 * settings.bs);

    // Controllers go out before the note-on so that the note starts with their values. A
    // controller number outside 0 to 127 is skipped, while a value is clamped.
    for (const auto& [controller, value] : controllerSteps)
        if (controller >= 0 && controller <= 127)
            midi.send (juce::MidiMessage::controllerEvent (channel, controller, juce::jlimit (0, 127, value)));
    // The velocity is kept at 1 or more, since a MIDI note-on with velocity 0 means note-off.
    midi.send (juce::MidiMessage::noteOn (channel, pass.note, (juce::uint8)juce::jlimit (1, 127, pass.velocity)));
    auto start = AutosamplerRuntime::monotonicMs();
    while (! cancel.load() && runtime.captureWritePosition.load() < sustain
           && AutosamplerRuntime::monotonicMs() - start < noteOnWaitMs)
        std::this_thread::sleep_for (std::chrono::milliseconds (holdPollMs));

    // Reached on cancel and on time-out as well, so the key is not left down.
    midi.send (juce::MidiMessage::noteOff (channel, pass.note, (juce::uint8)0));
    if (noteReleased)
        noteReleased (pass.note);

    // The release gets one block or 80 ms, whichever is longer, before the tail is judged: 3840
    // samples at 48 kHz with blocks of 512.
    const int releaseTarget = sustain + std::max (settings.bs, (int)std::lround (sr * 0.08));
    start = AutosamplerRuntime::monotonicMs();
    while (! cancel.load() && runtime.captureWritePosition.load() < releaseTarget
           && AutosamplerRuntime::monotonicMs() - start < releaseWaitMs)
        std::this_thread::sleep_for (std::chrono::milliseconds (holdPollMs));

    watchTail (sustain);
    lastTailEndSample = runtime.captureWritePosition.load();

    // The synthesizer goes quiet before the capture is let go, whatever
    // ended the tail.
    sendHardwareAllNotesOff (midi, channel);
    std::this_thread::sleep_for (std::chrono::milliseconds (60));
    const auto captured = runtime.finishCapture();
    runtime.captureChannelLeft = -1;
    runtime.captureChannelRight = -1;

    int length = std::min (captured.getNumSamples(), noteBuffer.getNumSamples());
    const int channels = std::min (noteBuffer.getNumChannels(), 2);
    for (int c = 0; c < channels; ++c)
        noteBuffer.copyFrom (c, 0, captured, std::min (c, captured.getNumChannels() - 1), 0, length);

    int sustainIndex = sustain;
    if (const int trim = hardwareLatencyTrim (hardwareOnset (noteBuffer, length, profile.latencySamples), length); trim > 0)
    {
        dropFront (noteBuffer, length, trim);
        length -= trim;
        // The cut moves the note forward, so the sustain index moves with it: a hold of 48000 with
        // a trim of 936 ends at 47064.
        sustainIndex = std::max (1, sustain - trim);
    }
    if (length >= 33)
    {
        // Counts frames that are exactly zero in each channel, so even faint noise stops it. The
        // search ends 32 samples before the end, and a wholly silent note keeps those 32 instead
        // of becoming empty.
        int zeros = 0;
        while (zeros < length - 32)
        {
            bool allZero = true;
            for (int c = 0; c < channels && allZero; ++c)
                allZero = noteBuffer.getSample (c, zeros) == 0.0f;
            if (! allZero)
                break;
            ++zeros;
        }
        if (zeros > 0)
        {
            dropFront (noteBuffer, length, zeros);
            length -= zeros;
            sustainIndex = std::max (1, sustainIndex - zeros);
        }
    }
    if (settings.shortTailMode)
        length = capture_shaping::applyFixedShortTail (noteBuffer, length, sustainIndex, pass.fadeSamples, fadeCurve);

    sendHardwareAllNotesOff (midi, channel);
    if (! cancel.load())
        pause (std::max (80, roundedMs (settings.interNotePauseSamples, sr)));

    // A cancel during the closing pause also discards the note. The length counts what is left
    // after the cuts, not the buffer's size.
    result.produced = ! cancel.load() && length > 0;
    result.length = length;
    result.sustainIndex = sustainIndex;
    return result;
}
