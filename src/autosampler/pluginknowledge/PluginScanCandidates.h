#pragma once

#include "autosampler/pluginknowledge/PluginStabilityStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What a scan's candidate selection reads: the scan row's boxes and folder
// text, the two plug-in lists, the stability store, the quarantine and the
// scan-failures file.
struct PluginScanCandidateInputs
{
    juce::String searchPathText;
    juce::File home;
    bool includeInstruments = true, includeFx = true;
    bool formatVst3 = true, formatAu = false, formatClap = true;
    const juce::KnownPluginList* instruments = nullptr;
    const juce::KnownPluginList* effects = nullptr;
    const PluginStabilityStore* stability = nullptr;
    bool lastIncludedInstruments = false, lastIncludedFx = false;
    juce::StringArray quarantineEntries;
    juce::File failuresFile;
};

// The bundles to scan, in scan order: every search folder is walked once
// (each real folder once however many links or search folders reach it, so a
// link to a parent ends no walk in a loop), bundles are never descended into
// except for the ".clap" bundles inside them when the "CLAP" box is on. An
// incremental scan keeps only new, modified or not fully classified bundles;
// quarantined bundles are never selected; bundles in the scan-failures file
// come last, in their order. A bundle reached twice is selected once.
juce::Array<juce::File> collectPluginScanCandidates (const PluginScanCandidateInputs& inputs, bool fullRescan);
