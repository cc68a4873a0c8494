#pragma once

#include <juce_core/juce_core.h>

// One of the panel's two round-robin slots: a plug-in parameter (or a CLAP
// parameter id, or a MIDI controller) stepped from one capture pass to the
// next over a MIDI value range, on layer 1 or 2. The defaults are the reset
// values, shown with the parameter label "(none)".
struct RoundRobinSlot
{
    int parameterIndex = -1;
    bool clapMapped = false;
    juce::uint32 clapParamId = 0;
    double clapPlainMin = 0.0;
    double clapPlainMax = 1.0;
    juce::String parameterName;
    int midiFrom = 0;
    int midiTo = 127;
    int steps = 1;
    int hardwareMidiCc = -1;
    int pluginMidiCc = -1;
    int targetLayer = 1;

    void reset() { *this = RoundRobinSlot {}; }
};
