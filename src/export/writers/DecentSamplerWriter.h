#pragma once

#include <juce_core/juce_core.h>

// The XML text of a Decent Sampler ".dspreset": a fixed effect chain and
// one-page interface, then one group per velocity layer with one sample per
// note (or per note and round-robin position). Empty text for an empty list.
// The interface names "Images/ds_background.png"; the export adds it.
juce::String writeDecentSamplerPreset (const juce::Array<juce::var>& regions);
