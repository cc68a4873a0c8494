/*
 * Registers the plug-in formats as soon as a loader is built, and provides two free functions that
 * judge a live plug-in instance by the description it reports.
 */
#include "autosampler/InstrumentLoader.h"

#include "pluginbridge/PluginFormatRegistration.h"

bool pluginInstanceMatchesIdentifier (const juce::PluginDescription& description, const juce::AudioPluginInstance* instance)
{
    // Identifier strings are compared, not objects, so two instances of the same plug-in both
    // match. A null instance matches nothing.
    return instance != nullptr
           && instance->getPluginDescription().createIdentifierString() == description.createIdentifierString();
}

bool isRolandPluginInstance (const juce::AudioPluginInstance* instance)
{
    // The search is a case-sensitive substring match on the manufacturer name, so longer names
    // that contain it count too. Null gives false.
    return instance != nullptr && instance->getPluginDescription().manufacturerName.contains ("Roland");
}

InstrumentLoader::InstrumentLoader (AutosamplerRuntime& r, RuntimeHostClient& host, PluginStores& s, PluginHostLog& l)
    : runtime (r), runtimeHost (host), stores (s), log (l)
{
    registerPluginFormats (pluginFormatManager, pluginFormatsRegistered);
}

InstrumentLoader::~InstrumentLoader() = default;

void InstrumentLoader::loadSelectedPlugin (int) {}

void InstrumentLoader::applyLoadedPluginInstance (std::unique_ptr<juce::AudioPluginInstance>, const juce::PluginDescription&,
                                                  const juce::PluginDescription&, const juce::String&)
{
}

void InstrumentLoader::runStartupWarmup (juce::AudioPluginInstance&, int, int, const PluginLoadPolicy&) {}

void InstrumentLoader::unloadPlugin() {}

void InstrumentLoader::unloadLayer2Plugin() {}

juce::PluginDescription InstrumentLoader::findLoadedPluginDescription() const
{
    return {};
}

bool InstrumentLoader::rearmPluginAfterEditorClose()
{
    return false;
}
