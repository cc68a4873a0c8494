#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The velocity layers of a set whose busiest note has layerCount distinct
// velocities: (low, high) pairs that tile 1..127. Empty below two layers.
std::vector<std::pair<int, int>> bitwigVelocityLayers (int layerCount);

// A real number in fixed-point notation with the given decimals, correctly
// rounded (ties to even) and with "." whatever the locale.
juce::String formatFixed (double value, int decimals);

// The "multisample.xml" of a Bitwig multisample: one sample element per
// record object. Empty text for an empty list.
juce::String writeBitwigMultisampleXml (const juce::Array<juce::var>& regions, const juce::String& multisampleName);
