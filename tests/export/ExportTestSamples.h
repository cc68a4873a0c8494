/*
 * Builds notes in memory, so that exports can be checked against known pitches, lengths and loops.
 * makeNoteSet picks each note's number and name and hands them to makeNote, which fills the buffer
 * with a steady sine and places the loop. The audio lives in the model alone; its file path is
 * only a label.
 */
#pragma once

#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// Generated notes for the export tests: a decaying sine at the note's pitch,
// optionally looped over whole periods.
namespace export_test
{
inline SampleModel makeNote (const juce::String& name, int rootNote, double rate, int frames, int channels, bool looped,
                             float amplitude = 0.5f)
{
    SampleModel s;
    s.fileName = name + ".wav";
    s.audioFile = juce::File ("/nonexistent/" + name + ".wav");
    s.rootNote = rootNote;
    s.sampleRate = rate;
    s.numberOfChannels = channels;
    s.length = frames;
    s.audio.setSize (channels, frames);

    const double hz = 440.0 * std::pow (2.0, (rootNote - 69) / 12.0);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            s.audio.setSample (c, i, amplitude * (c == 0 ? 1.0f : 0.8f)
                                         * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));

    if (looped)
    {
        const int period = static_cast<int> (std::lround (rate / hz));
        s.hasExistingLoop = true;
        s.loopStart = frames / 4;
        // The loop holds as many whole periods as fit in half the frames, at least one. Note 48 at
        // 48000 Hz with 9600 frames has a period of 367, so 13 periods run from 2400 to 7171, end
        // exclusive.
        s.loopEnd = s.loopStart + std::max (period, 2) * std::max ((frames / 2) / std::max (period, 2), 1);
    }
    return s;
}

// count notes from C3 upwards in whole tones, the last one a one-shot.
inline std::vector<SampleModel> makeNoteSet (const juce::String& prefix, int count, double rate, int frames, int channels)
{
    static const char* names[] = { "C", "D", "E", "F#", "G#", "A#" };
    std::vector<SampleModel> set;
    for (int i = 0; i < count; ++i)
    {
        const int note = 48 + 2 * i;
        // The octave goes up every six notes: i = 5 is A#3 (note 58), i = 6 is C4 (note 60).
        const auto name = prefix + " " + names[i % 6] + juce::String (3 + (2 * i) / 12);
        set.push_back (makeNote (name, note, rate, frames, channels, i != count - 1));
    }
    return set;
}
} // namespace export_test
