#pragma once

// A plug-in data folder written as the program writes it: 2,000 instruments
// and 300 effects (each bundle a real folder), a stability entry for each,
// 50 quarantine lines and host flags that need no seeding.
#include "autosampler/pluginknowledge/PluginStores.h"

inline void writeLargePluginStores (const juce::File& dir)
{
    PluginStores stores (dir, {});
    juce::KnownPluginList instruments, effects;
    for (int i = 0; i < 2300; ++i)
    {
        juce::PluginDescription d;
        d.name = "Plugin " + juce::String (i);
        d.pluginFormatName = "VST3";
        d.manufacturerName = "Maker " + juce::String (i % 40);
        d.fileOrIdentifier = dir.getChildFile ("bundles/Plugin" + juce::String (i) + ".vst3").getFullPathName();
        juce::File (d.fileOrIdentifier).createDirectory();
        d.uniqueId = i + 1;
        d.isInstrument = i < 2000;
        (i < 2000 ? instruments : effects).addType (d);
        stores.stability.pluginStabilityStates.set (d.fileOrIdentifier, "ok");
        stores.stability.pluginStabilityReasons.set (d.fileOrIdentifier, "instrument-or-non-effect");
    }
    savePluginListCache (stores.instrumentCacheFile, instruments, {});
    savePluginListCache (stores.fxCacheFile, effects, {});
    stores.stability.savePluginStabilityStore();
    for (int i = 0; i < 50; ++i)
        stores.quarantine.quarantineEntries.add ("/q/Q" + juce::String (i) + ".vst3 | chosen by user");
    stores.quarantine.savePluginQuarantineList();
    PluginHostFlags flags;
    flags.pluginScanLastIncludedInstruments = flags.pluginScanLastIncludedFx = true;
    savePluginHostFlags (stores.hostFlagsFile, flags, {});
}
