#pragma once

#include "autosampler/pluginknowledge/PluginStabilityStore.h"

// How carefully one plug-in is hosted, worked out afresh for every load or
// editor window from its description, bundle size, stability reasons and the
// fixed maker and product word lists below. Never stored.
struct PluginLoadPolicy
{
    int risk = 1; // 0 low, 1 medium, 2 high
    int settleMs = 500;
    int warmupBlocks = 8;
    bool isolated = false;
    bool requireIsolated = false;
    bool genericEditor = false;
    bool pauseDeviceOnUiOpen = false;
    bool pauseDeviceOnUiClose = false;
    bool skipWarmupProcessBlock = false;
    bool requireAudioThreadForWarmup = false;
    bool strictBlockSizeMatch = false;
    bool useAVAudioEngineRendering = false;
    bool noPersistUiBounds = false;
    bool simpleUiEmbed = false;
};

PluginLoadPolicy makePluginLoadPolicy (const juce::PluginDescription& description, const PluginStabilityStore& stability,
                                       const juce::StringArray& nativeUiAllowList);

// "low", "medium" or "high"; anything else reads "medium".
juce::String describePluginRisk (int risk);

// The allow list entries: "Name|Maker" (contained, lower-cased, an empty side
// matches all) or a whole identifier string (ignoring case); blank and "#"
// lines match nothing.
bool isNativeUiAllowListed (const juce::StringArray& nativeUiAllowList, const juce::PluginDescription& description);

// Reads "plugin-native-ui-allow-list.txt". With no entries the list is
// "MiniFreak|Arturia" and "Vital|", and those lines with their two comment
// lines are appended to the file (created when missing).
juce::StringArray loadNativeUiAllowList (const juce::File& file, const PluginStoreLog& log);

// Audio Unit or CLAP plug-ins whose file or identifier string holds "extrabold".
bool isExtraBoldPlugin (const juce::PluginDescription& description);

// The text (lower-cased by the caller) names one of the Roland models.
bool matchesRolandModelList (const juce::String& lowerText);

// The bytes of the files below a bundle folder (or of a bundle file), 0 when
// missing. The walk follows no folder links, skips links to the bundle's own
// files and stops once past `stopAbove`.
juce::int64 pluginBundleBytes (const juce::String& path, juce::int64 stopAbove);

// True for names of typical effect plug-ins ("eq" as a word, "reverb",
// "limiter", ...).
bool looksLikeEffectName (const juce::String& text);
