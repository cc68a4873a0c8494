#pragma once

#include "model/SampleModel.h"

#include <cmath>

// Generated samples for the editor's export tests: a sine at the root note's
// pitch (or silence), optionally looped over [loopStart, loopEnd).
namespace export_ui_test
{
struct NoteSpec
{
    int frames = 24000;
    int channels = 1;
    double rate = 48000.0;
    int loopStart = 0, loopEnd = 0; // no loop when equal
    bool silent = false;
};

inline SampleModel makeNote (const juce::String& name, int root, const NoteSpec& spec = {})
{
    SampleModel s;
    s.fileName = name + ".wav";
    s.rootNote = root;
    s.sampleRate = spec.rate;
    s.numberOfChannels = spec.channels;
    s.length = spec.frames;
    s.audio.setSize (spec.channels, spec.frames);
    s.audio.clear();
    if (! spec.silent)
    {
        const double hz = 440.0 * std::pow (2.0, (root - 69) / 12.0);
        for (int c = 0; c < spec.channels; ++c)
            for (int i = 0; i < spec.frames; ++i)
                s.audio.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / spec.rate));
    }
    s.hasExistingLoop = spec.loopStart < spec.loopEnd;
    s.loopStart = spec.loopStart;
    s.loopEnd = spec.loopEnd;
    return s;
}
} // namespace export_ui_test
