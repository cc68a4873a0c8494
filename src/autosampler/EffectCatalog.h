#pragma once

#include "autosampler/PluginDescriptionMatch.h"
#include "autosampler/PluginStoreFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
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

// The state of an FX slot's "Load" button.
struct FxSlotLoadButton
{
    juce::String text;
    bool enabled = false;
};

// The effect list ("FX list"), mirrored in "plugin-fx-cache.xml", and the
// catalog the four FX slot choosers offer. A chooser's item id 1 is "(none)";
// item id k + 2 stands for fxCatalog[fxSlotCatalogIndices[slot][k]].
// Message thread only.
class EffectCatalog
{
public:
    static constexpr int fxSlotCount = 4;

    // `log` takes the diagnostics lines (dedupe, migration, failed writes).
    EffectCatalog (juce::File fxCacheFile, PluginStoreLog log, PluginDescriptionMatching matching);
    ~EffectCatalog();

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

    struct FxSlotView
    {
        juce::ComboBox* chooser = nullptr; // may be null: that slot is skipped
        const juce::AudioPluginInstance* effect = nullptr;
    };

    // Rebuilds fxCatalog from the FX list and refills the four choosers (no
    // change notification reaches a chooser's listener: suppressFxChooserChange
    // is set meanwhile), then calls updateFxSlotControls for slots 0 to 3.
    void rebuildPluginCatalogs (const juce::KnownPluginList& instrumentList, const juce::StringArray& quarantineEntries,
                                const std::array<FxSlotView, fxSlotCount>& slots,
                                const std::function<void (int)>& updateFxSlotControls);

    // Refills one chooser from fxCatalog without notification. A slot holding
    // an effect selects that effect's catalog entry; when the effect has left
    // the catalog the chooser shows the effect's own name with no item
    // selected (an old id would now name another effect). Otherwise the
    // entry with `pendingIdentifier` (the pick the chooser showed before the
    // refill) is selected again, nothing when that entry is gone, and
    // "(none)" without a pick. Item ids are catalog positions, which every
    // rebuild shifts: a pick is carried over by its identifier string.
    void refillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices, const juce::AudioPluginInstance* effect,
                              const juce::String& pendingIdentifier = {}) const;

    // The catalog entry the chooser selects; false for "(none)", for no
    // selection and for an id outside the slot's index list.
    bool getSelectedFxDescription (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                   juce::PluginDescription& description) const;

    // The identifier string of the entry the chooser selects; empty when it
    // selects none.
    juce::String getSelectedFxIdentifier (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices) const;

    // Selects the entry with this identifier string (ignoring case), or
    // nothing when the catalog no longer offers it. For picks that arrive
    // after the chooser was filled (a call-out answers later).
    void selectFxByIdentifier (juce::ComboBox& chooser, const juce::Array<int>& slotIndices, const juce::String& identifier,
                               juce::NotificationType notification) const;

    // The slot's "Load" button: "Loaded" and disabled when the slot's effect is
    // what the chooser shows (its catalog entry, or its own name once it left
    // the catalog); "Load" and enabled for another effect; "Load" and disabled
    // for "(none)", for no selection, or while a scan runs.
    FxSlotLoadButton describeFxSlotLoadButton (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                               const juce::AudioPluginInstance* effect, bool scanRunning) const;

    const juce::File& file() const noexcept { return fxCacheFile; }

    juce::KnownPluginList fxList;
    juce::Array<juce::PluginDescription> fxCatalog;
    std::array<juce::Array<int>, fxSlotCount> fxSlotCatalogIndices;
    bool suppressFxChooserChange = false;
    FxFormatSwitches formatSwitches;

private:
    void replaceFxListEntries (const juce::Array<juce::PluginDescription>& entries);
    // The refill; `itemsUnchanged` (the rebuild found the same catalog and
    // filled this chooser last time) keeps the items and sets the selection,
    // otherwise the chooser takes a copy of `items` (the catalog's menu).
    void fillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices, const juce::AudioPluginInstance* effect,
                            const juce::String& pendingIdentifier, bool itemsUnchanged, const juce::PopupMenu& items) const;
    // The catalog built from the FX list, the instrument list, the
    // quarantine and the switches; nothing when none of them changed since
    // the last build and fxCatalog still holds what it built.
    std::optional<juce::Array<juce::PluginDescription>> buildCatalog (const juce::KnownPluginList& instrumentList,
                                                                      const juce::StringArray& quarantineEntries);

    // The chooser items of the catalog the last build made (fxCatalog after
    // a rebuild), their texts kept with the entries they name.
    juce::PopupMenu builtChooserItems() const;

    // The choosers the last rebuild filled.
    std::array<const juce::ComboBox*, fxSlotCount> filledChoosers {};
    // What the last build read, its indexes and its catalog.
    struct BuildCache;
    std::unique_ptr<BuildCache> buildCache;
    void writeLog (const juce::String& line) const;

    juce::File fxCacheFile;
    PluginStoreLog log;
    PluginDescriptionMatching matching;
};
