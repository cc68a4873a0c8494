#pragma once

#include "pluginhost/PluginTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The VST3 test synth's description, as a scan of its installed bundle lists it.
inline juce::PluginDescription vst3TestSynthDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::String (plugintest::installedVst3()));
    for (auto* d : found)
        if (d->isInstrument && d->name.containsIgnoreCase ("Synth") && ! d->name.containsIgnoreCase ("Note"))
            return *d;
    ADD_FAILURE() << "no VST3 test synth";
    return {};
}
