#pragma once

#include "autosampler/pluginknowledge/EffectList.h"
#include "autosampler/pluginknowledge/PluginStores.h"

#include <functional>
#include <optional>

// What the panel has loaded and how it lets go of it: the layer-1 and layer-2
// instruments and the four FX slots, each known by the identifier string of
// its plug-in (empty when nothing is loaded there). Every function may be
// empty: nothing is loaded there, or nothing can be unloaded yet.
struct LoadedPluginSeam
{
    std::function<juce::String()> layer1Identifier, layer2Identifier;
    std::function<void()> unloadPlugin, unloadLayer2Plugin;
    // The identifier string of the slot's instance, as the instance reports it.
    std::function<juce::String (int slot)> fxSlotIdentifier;
    std::function<void (int slot)> clearFxSlot;
};

// The quarantine list entry written for a plug-in the user hides:
// key + " | " + time + " | " + name + " (" + format + ")" + " | Hide plugins dialog".
juce::String userQuarantineEntry (const juce::PluginDescription& description, const juce::Time& when);

// "plugin-quarantine-descriptions.xml": one PLUGIN_DESC child per quarantined
// path (first spelling kept, paths compared ignoring case), each holding the
// plug-in's PLUGIN element, so a restore needs no scan. A file that parses
// keeps its root, whatever its tag; a missing or unparsable one starts a new
// QUARANTINED_PLUGINS root. The file is written once, and only when a child
// was added; false (and a log line) when that write failed.
bool addQuarantinedDescriptions (const juce::File& file, const juce::Array<juce::PluginDescription>& descriptions,
                                 const PluginStoreLog& log);

// The first stored description of the path (its "file" attribute compared
// ignoring case), if the file holds one that reads.
// A file that cannot be read is kept beside (keepDamagedStoreBeside).
std::optional<juce::PluginDescription> findQuarantinedDescription (const juce::File& file, const juce::String& path,
                                                                   const PluginStoreLog& log = {});

// Hiding chosen plug-ins, restoring one and clearing the quarantine, over the
// panel's stores and lists. Message thread only.
class PluginQuarantineActions
{
public:
    PluginQuarantineActions (PluginStores& stores, juce::KnownPluginList& instruments, EffectList& effects);

    // Quarantines the selection (each plug-in once, those without a file field
    // skipped): the quarantine list and the descriptions file are each written
    // once, the plug-ins leave both lists and are unloaded wherever they play.
    // With at least one, both caches are saved and the panel refreshed. The
    // status text says how many went. Returns that count.
    int quarantineSelectedPlugins (juce::Array<juce::PluginDescription> selection);

    // Takes the path's entries out of the quarantine and brings its stored
    // description back: an instrument to the instrument list, an effect to the
    // FX list (replacing an entry listed meanwhile) and the effect catalog.
    // False, changing nothing, when the path has no entry.
    bool restoreQuarantinedPlugin (const juce::String& path);

    // "Clear Quarantine": empties the list; the descriptions file, the
    // stability store and the scan failures stay.
    void clearQuarantine();

    const juce::File descriptionsFile;
    LoadedPluginSeam seam;

    // The panel's parts these reach. Each may be empty.
    std::function<void (const juce::String&)> showStatus, showProgress;
    std::function<void()> refreshPluginChooserLists, rebuildPluginCatalogs, updateLoadPluginButton, layoutPanel;
    // The scan-failures file once a scan or retry has set it; empty before.
    std::function<juce::File()> scanFailuresFile;
    // The local time of quarantining.
    std::function<juce::Time()> now = [] { return juce::Time::getCurrentTime(); };

private:
    PluginStores& stores;
    juce::KnownPluginList& instruments;
    EffectList& effects;
};
