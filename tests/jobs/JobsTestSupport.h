/*
 * Builds the test signals and wraps them into SampleModel objects, so that a test can state its
 * input as a few numbers. A signal comes from one of the make functions, goes through makeSample,
 * which fills in rate, channels and length, and gets loop points from withLoop if needed.
 * loopInside is the matching check on the result. The fixture writes user settings that outlive a
 * single test, so its TearDown has to remove them again.
 */
#pragma once

// Signals, samples and a settings fixture for the loop-finding function tests.

#include "settings/AppSettings.h"
#include "jobs/LoopFindingFunctions.h"
#include "model/SampleModel.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <initializer_list>
#include <ostream>

namespace jobs_test
{
// Constant levels: {frames, level} pieces one after the other. Constant pieces
// keep the envelope arithmetic exact.
struct Piece
{
    int frames;
    float level;
};

// The buffer is sized from the sum of the pieces, because JUCE does not clear a new buffer; this
// way each frame is written by one piece. {24000, 0.3} and {9600, 0} fill frames 0..23999 and
// 24000..33599.
inline juce::AudioBuffer<float> makeLevels (std::initializer_list<Piece> pieces, int channels = 1)
{
    int total = 0;
    for (const auto& p : pieces)
        total += p.frames;
    juce::AudioBuffer<float> buffer (channels, total);
    int at = 0;
    for (const auto& p : pieces)
    {
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch, at), p.level, p.frames);
        at += p.frames;
    }
    return buffer;
}

// A sine of an exact period in frames, phase 0 at frame 0.
inline juce::AudioBuffer<float> makeSine (int frames, double periodFrames, float amplitude = 0.5f, int channels = 1)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    // The phase is computed from the frame index and not added up, so rounding errors do not grow
    // along the signal.
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * M_PI * i / periodFrames));
    return buffer;
}

// A plucked-string-like note: 10 ms attack, exponential decay, a few partials.
inline juce::AudioBuffer<float> makeDecayingTone (double frequency, double rate, double seconds, int channels, double decaySeconds)
{
    const int n = (int) std::lround (seconds * rate);
    juce::AudioBuffer<float> buffer (channels, n);
    const double attack = 0.01 * rate;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double env = std::exp (-t / decaySeconds);
        // A linear ramp over the first 10 ms, 441 frames at 44100 Hz. Frame 0 is therefore exactly
        // zero.
        if (i < attack)
            env *= i / attack;
        const double phase = 2.0 * M_PI * frequency * t;
        for (int ch = 0; ch < channels; ++ch)
        {
            // The offset of 0.2 per channel makes the channels differ. The partials add up to 0.95
            // at most, times 0.8, so the signal stays below full scale.
            const double v = 0.6 * std::sin (phase + 0.2 * ch) + 0.25 * std::sin (2.0 * phase) + 0.1 * std::sin (3.0 * phase + 0.5);
            buffer.setSample (ch, i, (float) (0.8 * env * v));
        }
    }
    return buffer;
}

inline SampleModel makeSample (juce::AudioBuffer<float> audio, double rate)
{
    SampleModel s;
    s.sampleRate = rate;
    // Channels and length are read before the buffer is moved away below; afterwards the argument
    // no longer holds them.
    s.numberOfChannels = audio.getNumChannels();
    s.length = audio.getNumSamples();
    s.audio = std::move (audio);
    return s;
}

// Works on its own copy and does not check the bounds, so a test can also build an empty loop such
// as 5000..5000.
inline SampleModel withLoop (SampleModel s, juce::int64 start, juce::int64 end, int authority = 0)
{
    s.loopStart = start;
    s.loopEnd = end;
    s.hasExistingLoop = true;
    s.loopBoundsAuthority = authority;
    return s;
}

inline bool loopInside (const SampleModel& s)
{
    // The end is exclusive and may equal the length. Both the length and the audio are checked
    // because a model can hold different values for them.
    return s.loopStart >= 0 && s.loopStart < s.loopEnd && s.loopEnd <= s.length && s.loopEnd <= s.audio.getNumSamples();
}

// Tests that write the easy-range settings; the test HOME keeps them private.
class EasyRangeSettings : public ::testing::Test
{
protected:
    // A void value skips the write and leaves the setting as it was. ASSERT_NE returns from this
    // function only; the calling test goes on.
    static void setPercents (const juce::var& start, const juce::var& end)
    {
        auto* settings = getUserSettings();
        ASSERT_NE (settings, nullptr);
        if (! start.isVoid())
            settings->setValue (HelixEasyRangeKeys::startPercent, start);
        if (! end.isVoid())
            settings->setValue (HelixEasyRangeKeys::endPercent, end);
    }

    void TearDown() override
    {
        if (auto* settings = getUserSettings())
        {
            settings->removeValue (HelixEasyRangeKeys::startPercent);
            settings->removeValue (HelixEasyRangeKeys::endPercent);
        }
        appProperties().closeFiles();
    }
};
} // namespace jobs_test

// Kept outside jobs_test, since Google Test finds the operator through the namespace of
// LoopWindows.
inline bool operator== (const LoopWindows& a, const LoopWindows& b)
{
    return a.startLow == b.startLow && a.startHigh == b.startHigh && a.endLow == b.endLow && a.endHigh == b.endHigh;
}

inline std::ostream& operator<< (std::ostream& os, const LoopWindows& w)
{
    return os << "{" << w.startLow << ", " << w.startHigh << ", " << w.endLow << ", " << w.endHigh << "}";
}
