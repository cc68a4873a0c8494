/*
 * Finds where a quiet start gives way to sound and cuts it off, moving the sample's positions to
 * match. removeLeadingSilence takes its cut from findLeadingSilenceOnset, limits it, shortens the
 * audio and then shifts loop, sustain and marks by the frames actually removed. Positions are
 * corrected after the audio because they are clamped to the new length.
 */
#include "import/LeadingSilence.h"

#include <cmath>

namespace
{
constexpr float minus78Db = 0.00012589252f;

int roundHalfAway (double x)
{
    return (int) std::lround (x);
}

double effectiveRate (double sampleRate)
{
    return sampleRate > 1000.0 ? sampleRate : 48000.0;
}

float framePeak (const juce::AudioBuffer<float>& audio, int frame)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = std::max (peak, std::abs (audio.getSample (ch, frame)));
    return peak;
}
} // namespace

std::optional<int> findLeadingSilenceOnset (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int frames = audio.getNumSamples();
    if (audio.getNumChannels() < 1 || frames < 33 || audio.hasBeenCleared())
        return std::nullopt;

    const double r = effectiveRate (sampleRate);
    const int minLead = std::max (48, roundHalfAway (r * 0.0005));
    const int limit = std::min (frames - 32, roundHalfAway (r * 2.5));
    // At 48000 Hz the minimum lead is 48 frames, so the limit must reach 52 and the sample needs
    // at least 84 frames.
    if (limit < minLead + 4)
        return std::nullopt;

    // The onset is the first of three loud frames in a row, all before the limit.
    int run = 0;
    for (int f = 0; f < limit; ++f)
    {
        run = framePeak (audio, f) > minus78Db ? run + 1 : 0;
        if (run == 3)
        {
            // The run is counted at its third frame: loud frames 100, 101 and 102 give onset 100.
            // Only the first run decides; if it comes too early, no later one is looked for.
            const int onset = f - 2;
            if (onset >= minLead && frames - onset >= 32)
                return onset;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

int removeLeadingSilence (SampleModel& sample)
{
    const auto onset = findLeadingSilenceOnset (sample.audio, sample.sampleRate);
    if (! onset)
        return 0;

    const int frames = sample.audio.getNumSamples();
    const int maxCut = roundHalfAway (1.2 * effectiveRate (sample.sampleRate));
    // At 48000 Hz an onset at 100000 is cut by 57600 frames only, so some of the quiet start
    // remains.
    const int cut = std::min ({ *onset, maxCut, frames });
    if (maxCut < 1 || cut < 1 || frames - cut < 32)
        return 0;

    const int newLength = frames - cut;
    // No second buffer of the whole sound: audio held alone is moved down in
    // place, audio shared with other samples is only viewed from the onset.
    sample.audio.keepFrames (cut, newLength, false);
    sample.length = newLength;
    sample.renderedLoop.setSize (0, 0);

    if (sample.hasExistingLoop && sample.loopStart < sample.loopEnd)
    {
        const juce::int64 last = std::max (0, newLength - 1);
        // With a cut of 1000, a loop 500..5000 becomes 0..4000. A loop 200..900 lies wholly in the
        // cut, becomes 0..1 and is dropped below.
        const auto start = std::min (last, std::max<juce::int64> (0, sample.loopStart - cut));
        // Loop ends are exclusive: a loop may end at the last frame's end.
        const auto end = std::min<juce::int64> (newLength, std::max (sample.loopEnd - cut, start + 1));
        sample.loopStart = start;
        sample.loopEnd = end;
        if (start + 1 >= end)
        {
            sample.hasExistingLoop = false;
            sample.preserveExistingLoop = false;
            sample.crossfadeSamples = 0;
            sample.loopStart = sample.loopEnd = 0;
        }
    }

    // Values of 0 or less are left as they are; positive ones shrink by the cut, down to 0 at the
    // least.
    for (auto* value : { &sample.autosampleSustainSamples, &sample.autosampleLockedOutputSamples })
        if (*value > 0)
            *value = std::max (0, *value - cut);

    sample.trimStartPreview = 0;
    sample.trimEndPreview = juce::jlimit (0, std::max (0, newLength - 1), sample.trimEndPreview);

    // A mark that fell inside the removed part becomes -1, as does one that was already -1.
    for (auto* mark : { &sample.helixLastActionLoopStart, &sample.helixLastActionLoopEnd })
        if (*mark >= 0)
            *mark = *mark - cut >= 0 ? *mark - cut : -1;

    return cut;
}
