#pragma once

#include <juce_core/juce_core.h>

// One change applied to a plug-in at the start of a capture pass. Exactly one
// kind applies: a MIDI controller (isMidiCc), else a CLAP parameter by id
// (isClap), else a plug-in parameter by index.
struct RoundRobinParamTouch
{
    bool isClap = false;
    bool isMidiCc = false;
    int midiCc = -1;
    int midiCcValue = 0;
    int parameterIndex = -1;
    juce::uint32 clapParamId = 0;
    double clapPlainMin = 0.0;
    double clapPlainMax = 1.0;
    float normalizedValue = 0.0f;
    int layer = 1;
};
