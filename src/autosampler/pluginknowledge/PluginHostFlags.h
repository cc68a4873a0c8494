#pragma once

#include "autosampler/pluginknowledge/PluginStoreFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string>

// The panel's plug-in switches kept in "plugin-host-flags.xml". The values
// here are the panel's construction values; the "AU" box starts as the panel
// shows it, so the caller sets scanPluginFilterAu before reading.
struct PluginHostFlags
{
    bool experimentalVst3LoadGate = true;
    bool experimentalVst3InitWorker = false;
    bool sourceIsHardwareMode = false;
    bool minimalAuHostUiForAll = false;
    bool scanPluginFilterVst3 = true;
    bool scanPluginFilterAu = true;
    bool scanPluginFilterClap = true;
    bool scanPluginFilterVst2 = false;
    bool scanIncludeInstruments = true;
    bool scanIncludeFx = true;
    bool pluginScanLastIncludedInstruments = false;
    bool pluginScanLastIncludedFx = false;
};

// The document written for the flags: one PLUGIN_HOST_FLAGS element, the
// twelve attributes in the order above, each "1" or "0".
std::unique_ptr<juce::XmlElement> createPluginHostFlagsXml (const PluginHostFlags& flags);

bool savePluginHostFlags (const juce::File& file, const PluginHostFlags& flags, const PluginStoreLog& log);

// Reads the flags file over `flags`. When the stored last-included flags have
// to be worked out from the plug-in lists instead (no usable file, or a file
// without either of them), returns the argument to do that with; the caller
// then runs that refresh, which saves the flags.
std::optional<bool> readPluginHostFlags (const juce::File& file, PluginHostFlags& flags, const PluginStoreLog& log = {});

// The plug-in list caches ("plugin-cache.xml" for instruments,
// "plugin-fx-cache.xml" for effects): the list's own XML, in the list's order.
// Loading keeps the file's order (JUCE's addType puts each description first,
// so they are added from the last one up).
bool savePluginListCache (const juce::File& file, const juce::KnownPluginList& list, const PluginStoreLog& log);
// The cache file's bytes: those formatPluginStoreXml gives for the list's
// createXml(), written straight from the descriptions (building the XML
// first took longer than writing the file).
std::string formatPluginListCache (const juce::KnownPluginList& list);
bool saveInstrumentPluginListCache (const juce::File& file, const juce::KnownPluginList& list, const PluginStoreLog& log);
void loadPluginListCache (const juce::File& file, juce::KnownPluginList& list, const PluginStoreLog& log = {});

// Takes every entry `leaves` picks out of the list in one pass (each entry is
// asked once, in order), keeping the order of the rest; returns how many went.
// Message thread only: the entries are moved in place.
int removeKnownPlugins (juce::KnownPluginList& list, const std::function<bool (const juce::PluginDescription&)>& leaves);
