#pragma once

#include "autosampler/pluginknowledge/PluginDescriptionMatch.h"
#include "autosampler/pluginknowledge/PluginStoreFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

// How two effect descriptions are recognised as one plug-in, and the
// lower-cased path of an existing bundle a file field names (empty when it
// names none). The owner hands in the shared matching rules; without them the
// FX list is never deduplicated.
struct PluginDescriptionMatching
{
    std::function<bool (const juce::PluginDescription&, const juce::PluginDescription&)> descriptionsMatch = pluginDescriptionsMatch;
    std::function<juce::String (const juce::String&)> normalisedBundlePath = ::normalisedBundlePath;
};

// The three effect format switches; they narrow only the effect catalog.
struct FxFormatSwitches
{
    bool vst3 = true;
    bool au = true;
    bool clap = true;
};

// The effects the FX list offers after leaving out instrument twins, plain
// instruments, quarantined plug-ins and switched-off formats, sorted by name
// ignoring case (equal names keep the list's order).
juce::Array<juce::PluginDescription> buildFxCatalog (const juce::Array<juce::PluginDescription>& fxEntries,
                                                     const juce::Array<juce::PluginDescription>& instrumentEntries,
                                                     const juce::StringArray& quarantineEntries,
                                                     const FxFormatSwitches& switches);

// True when the instance's own description has the description's identifier
// string, ignoring case; false without an instance.
bool fxInstanceMatchesDescription (const juce::PluginDescription& description, const juce::AudioPluginInstance* effect);

// The text an FX catalog entry is listed under: "<name> (<format>)".
juce::String fxCatalogItemText (const juce::PluginDescription& description);

// The effect list ("FX list"), mirrored in "plugin-fx-cache.xml", and the
// catalog built from it for the four FX slots. The choosers that offer the
// catalog are the panel's (EffectCatalog). Message thread only.
class EffectList
{
public:
    static constexpr int fxSlotCount = 4;

    // `log` takes the diagnostics lines (dedupe, migration, failed writes).
    EffectList (juce::File fxCacheFile, PluginStoreLog log, PluginDescriptionMatching matching);
    ~EffectList();

    // Fills the FX list from its cache, clears placeholders that permissive
    // scans of older versions left there (saving and logging when any went)
    // and removes duplicates. The caller then rebuilds the catalog when the
    // list is not empty.
    void loadKnownPluginListCache();

    // Writes the FX list to its cache file; false (and a log line) when the
    // write failed, and nothing happens without a file.
    bool saveKnownPluginListCache() const;

    // Removes duplicate entries from the FX list, keeping in each group the
    // entry whose bundle exists, then one with a unique id, then the newest
    // file. Saves and logs the counts only when something went.
    void dedupeFxCatalog();

    const juce::File& file() const noexcept { return fxCacheFile; }

    juce::KnownPluginList fxList;
    juce::Array<juce::PluginDescription> fxCatalog;
    FxFormatSwitches formatSwitches;

protected:
    // The catalog built from the FX list, the instrument list, the
    // quarantine and the switches; nothing when none of them changed since
    // the last build and fxCatalog still holds what it built.
    std::optional<juce::Array<juce::PluginDescription>> buildCatalog (const juce::KnownPluginList& instrumentList,
                                                                      const juce::StringArray& quarantineEntries);

    // The entries the last build offered, and the text of the one at each
    // catalog position (made once per entry and kept with it).
    int builtCatalogSize() const;
    const juce::String& builtItemText (int position) const;

private:
    void replaceFxListEntries (const juce::Array<juce::PluginDescription>& entries);

    // What the last build read, its indexes and its catalog.
    struct BuildCache;
    std::unique_ptr<BuildCache> buildCache;
    void writeLog (const juce::String& line) const;

    juce::File fxCacheFile;
    PluginStoreLog log;
    PluginDescriptionMatching matching;
};
