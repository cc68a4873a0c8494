#pragma once

#include "autosampler/pluginknowledge/PluginStores.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The content of the two instrument choosers: which scanned instruments may
// be chosen (no effects, no quarantined plug-ins, only the formats the
// filters let through, matching the search field), in which order, with
// which stability tag, and which entry each chooser selects after a rebuild.
// Both choosers share one list; each has its own index map (item id k + 2
// stands for list entry map[k]) filtered by its layer's own search text.

// The name, the format in brackets and " [warn]" or " [unstable]": a "warn"
// whose reason holds only scan and probe tags shows none, unless one of them
// says the scan found the plug-in broken or the program ended with it (it is
// then never offered untagged).
juce::String pluginChooserItemText (const juce::PluginDescription& description, const juce::String& stabilityState,
                                    const juce::String& stabilityReason);

// The text a chooser shows while nothing is selected.
juce::String pluginChooserPlaceholderText (bool hasSearchText, int count, bool nothingSelected, const juce::String& defaultText);
// Sets it, repainting only when it changed.
void updateChooserPlaceholderText (juce::ComboBox& chooser, bool hasSearchText, int count, const juce::String& defaultText);

// The list's order: names ignoring case, then the plug-in's preferred format
// (by its lower-cased trimmed name), VST3, AudioUnit, CLAP, VST / VST2 and
// any other format, then the format names ignoring case.
bool comparePluginEntries (const juce::PluginDescription& a, const juce::PluginDescription& b,
                           const juce::StringPairArray& formatPreferences);

// The chooser's format switches ("VST" and "VST2" never pass; other formats always).
struct ChooserFormatFilters
{
    bool vst3 = true, au = true, clap = true;
    bool operator== (const ChooserFormatFilters& other) const
    {
        return vst3 == other.vst3 && au == other.au && clap == other.clap;
    }
};
bool passesChooserFormatFilters (const juce::String& formatName, const ChooserFormatFilters& filters);

// Whether a key could be the identifier string of the description (its
// format, "-" and its name lead it, ignoring case); a cheap test before the
// identifier string is made.
bool identifierMayName (const juce::String& identifierKey, const juce::PluginDescription& description);

class PluginChooserLists
{
public:
    // What one rebuild reads besides the scanned list and the stores.
    struct Inputs
    {
        juce::String listSearchText;                     // the search field's text, filters the whole list
        juce::String layer1SearchText, layer2SearchText; // each layer's own search
        juce::String layer1LoadedKey, layer2LoadedKey;   // identifier strings of the loaded instruments
        ChooserFormatFilters formats;
    };

    // The list and the layer-1 map are written into the given arrays (the
    // loader's catalog reads them). The list holds every eligible instrument;
    // the search field's filter shows in the index maps, which offer only the
    // entries it keeps.
    PluginChooserLists (const juce::KnownPluginList& instrumentKnownPluginList, const PluginStores& stores,
                        juce::ComboBox& layer1Chooser, juce::ComboBox& layer2Chooser,
                        juce::Array<juce::PluginDescription>& instrumentPluginList, juce::Array<int>& layer1ChooserIndexMap);

    // Rebuilds the list, both maps and both choosers without notifications.
    // Returns false when neither chooser offers an entry.
    bool refreshPluginChooserLists (const Inputs& inputs);

    // List indices whose name, format and maker hold the trimmed lower-cased text (all when empty).
    juce::Array<int> buildChooserIndexMap (const juce::String& searchText) const;
    // The loaded instrument first in the map when the list holds it and the map does not.
    void keepLoadedPluginListed (juce::Array<int>& indexMap, const juce::String& loadedKey) const;
    void addChooserItems (juce::ComboBox& chooser, const juce::Array<int>& indexMap) const;
    // The entry with the previous key, else the loaded one, else none (ignoring case).
    void restoreChooserSelection (juce::ComboBox& chooser, const juce::Array<int>& indexMap, const juce::String& previousKey,
                                  const juce::String& loadedKey) const;
    // The list entry a chooser selects; null for "No Plugin", nothing, or an id out of range.
    const juce::PluginDescription* selectedDescription (const juce::ComboBox& chooser, const juce::Array<int>& indexMap) const;
    const juce::PluginDescription* selectedDescription (int layer) const;
    juce::String itemIdentifier (int layer, int itemId) const;

    const juce::KnownPluginList& instrumentKnownPluginList;
    const PluginStores& stores;
    juce::ComboBox &layer1Chooser, &layer2Chooser;
    juce::Array<juce::PluginDescription>& instrumentPluginList;
    juce::Array<int>& layer1ChooserIndexMap;
    juce::Array<int> layer2ChooserIndexMap;

private:
    int findListIndex (const juce::String& identifierKey) const;
    // instrumentPluginList: the scanned list's eligible instruments, sorted,
    // with the lower-cased texts the searches look through, rebuilt only when
    // the scanned list, the quarantine, the format switches or the format
    // preferences changed.
    void updateEligible (const Inputs& inputs);
    juce::String itemTextOf (int listIndex) const;

    struct EligibleTexts
    {
        juce::String listSearch, layerSearch;
        mutable juce::String item;
        mutable juce::uint64 itemStates = 0, itemReasons = 0; // the stability maps' change counts it was made at
        mutable bool itemMade = false;
    };
    bool eligibleValid = false;
    juce::Array<juce::PluginDescription> eligibleFrom; // the scanned list the eligible list was made from
    juce::StringArray eligibleQuarantine;
    ChooserFormatFilters eligibleFormats;
    juce::StringPairArray eligiblePreferences;
    // Per entry of instrumentPluginList: its search texts, and whether the
    // search field's text is in them.
    std::vector<EligibleTexts> eligibleTexts;
    std::vector<char> listMatches;
};
