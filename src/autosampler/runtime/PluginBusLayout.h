#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Asks a hosted plug-in for one main output bus of the wanted width (stereo
// above one channel, else mono), its other output buses off. Plug-ins accept
// very different layouts, so each call walks a fixed cascade of requests and
// keeps the first one accepted; a plug-in that accepts none keeps its layout.

// Instruments: inputs disabled first, then as they were.
void applyPluginBusLayout (juce::AudioProcessor& plugin, int outputChannels);

// Effects: a stereo, then a mono main input with the wanted output, else the
// instrument cascade.
void applyEffectBusLayout (juce::AudioProcessor& plugin, int outputChannels);

// One request: `start` with output bus 0 set to `outputSet`, the further
// output buses disabled and, with `disableInputs`, every input bus disabled.
// Applied only when the plug-in reports it supported.
bool tryOutputBusLayout (juce::AudioProcessor& plugin, const juce::AudioProcessor::BusesLayout& start,
                         const juce::AudioChannelSet& outputSet, bool disableInputs);
