#pragma once

#include "autosampler/pluginknowledge/PluginHostFlags.h"
#include "autosampler/pluginknowledge/PluginLoadHistory.h"
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"
#include "autosampler/pluginknowledge/PluginQuarantine.h"
#include "autosampler/pluginknowledge/PluginStabilityStore.h"
#include "autosampler/pluginknowledge/PluginUiSizes.h"

// The autosampler's plug-in stores, all in one folder (the program's data
// folder unless a test gives another). Every store reports a failed write
// through the one log.
class PluginStores
{
public:
    explicit PluginStores (PluginStoreLog log = {});
    PluginStores (const juce::File& folder, PluginStoreLog log);

    const juce::File folder;
    const juce::File hostFlagsFile;
    const juce::File instrumentCacheFile;
    const juce::File nativeUiAllowListFile;
    const juce::File fxCacheFile;

    PluginQuarantine quarantine;
    PluginStabilityStore stability;
    IsolatedHostList isolatedHosts;
    CrashRecoveryMarker crashRecoveryMarker;
    PluginFormatPreferences formatPreferences;
    PluginUiSizes uiSizes;
    PluginStoreLog log;
};
