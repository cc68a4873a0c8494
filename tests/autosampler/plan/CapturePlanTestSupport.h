#pragma once

#include "autosampler/plan/CapturePlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace capture_plan_test
{
// Expert workflow with an in-process layer-1 instrument: the settings under
// which every plan option counts.
inline CapturePlanSettings expertPlugin()
{
    CapturePlanSettings s;
    s.easyWorkflowMode = false;
    s.layer1ProcessorLoaded = true;
    return s;
}

// Keyboard split in force at splitNote.
inline CapturePlanSettings withSplit (CapturePlanSettings s, int splitNote)
{
    s.pluginInstrumentLayerEnabled = true;
    s.dualLayerPlayMode = 1;
    s.layer2ProcessorLoaded = true;
    s.dualLayerSplitMidi = splitNote;
    return s;
}

inline RoundRobinSlot parameterSlot (int parameterIndex, int steps, int from = 0, int to = 127)
{
    RoundRobinSlot slot;
    slot.parameterIndex = parameterIndex;
    slot.steps = steps;
    slot.midiFrom = from;
    slot.midiTo = to;
    return slot;
}

inline std::vector<int> toVector (const juce::Array<int>& notes)
{
    return { notes.begin(), notes.end() };
}
} // namespace capture_plan_test
