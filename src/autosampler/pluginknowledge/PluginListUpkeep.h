#pragma once

#include "autosampler/pluginknowledge/EffectList.h"
#include "autosampler/pluginknowledge/PluginStores.h"

#include <functional>

// Keeps the instrument and effect lists honest between scans.

// Removes instrument entries whose file field (untrimmed) begins with "/" and
// names nothing that exists, one log line each; when any went, saves the
// instrument cache once and calls `afterRemoval` (the owner posts its chooser
// refresh from there). Does nothing while a scan runs. Returns how many went.
int validateStoredPlugins (juce::KnownPluginList& instruments, bool scanRunning, const juce::File& instrumentCacheFile,
                           const PluginStoreLog& log, const std::function<void()>& afterRemoval);

// Takes quarantined plug-ins out of the instrument list, keeping the order;
// the cache is written only when the count changed.
void applyPersistedQuarantineToKnownPluginList (juce::KnownPluginList& instruments, const juce::StringArray& quarantineEntries,
                                                const juce::File& instrumentCacheFile, const PluginStoreLog& log);

// Seeds a known plug-in's bundle time into the stability store's time map
// unless the key already has one. Nothing is saved.
void recordKnownPluginFileTime (PluginStabilityStore& stability, const juce::PluginDescription& description);

// Works out the two last-included scan flags from the lists, seeds every
// known bundle's time, then saves the host flags and the stability store.
// The stability store must have been loaded first, or its entries are lost.
void refreshStoredPluginScanFlags (bool scanIncludeFx, const juce::KnownPluginList& instruments,
                                   const juce::KnownPluginList& effects, PluginHostFlags& flags, PluginStores& stores);

// Calls onTick (when set) every period; stops with its owner.
class PluginCacheValidationTicker : public juce::Timer
{
public:
    ~PluginCacheValidationTicker() override { stopTimer(); }
    void timerCallback() override
    {
        if (onTick)
            onTick();
    }
    std::function<void()> onTick;
};

constexpr int pluginCacheValidationIntervalMs = 60000;

// What the panel loads its plug-in state into at start.
struct PluginStartupState
{
    PluginStartupState (PluginStores& s, juce::KnownPluginList& i, EffectList& e, PluginHostFlags& f)
        : stores (s), instruments (i), effects (e), flags (f)
    {
    }

    PluginStores& stores;
    juce::KnownPluginList& instruments;
    EffectList& effects;
    PluginHostFlags& flags;
    juce::StringArray nativeUiAllowList;
    // The scan program's leftover "plugin-scan-state.txt".
    juce::File scanStateFile;
    // The effect catalog rebuild with the panel's slot choosers; run only
    // when the FX list is not empty.
    std::function<void()> rebuildPluginCatalogs;
    // Posted after validation removed entries.
    std::function<void()> afterValidationRemoval;
    // The crash-recovery status text, empty when there was nothing to recover.
    juce::String statusText;
};

// The start-up load, in an order where nothing saves a store before it was
// read: isolated-host list, native-UI allow list, quarantine (legacy entries
// purged), leftover scan state removed, both caches (FX migration and dedupe,
// catalog rebuild), validation, the quarantine applied, stability store,
// format preferences, host flags (seeding the scan flags when the file lacks
// them), crash-recovery marker.
void loadPluginStoresAtStartup (PluginStartupState& state);
