/*
 * Fills the caller's format manager, which then owns the added formats; the flag must stay paired
 * with that manager.
 */
#include "pluginbridge/PluginFormatRegistration.h"

#include "pluginbridge/BrindlexClapPluginFormat.h"

void registerPluginFormats (juce::AudioPluginFormatManager& manager, bool& pluginFormatsRegistered)
{
    if (pluginFormatsRegistered)
        return;
    pluginFormatsRegistered = true;
    manager.addDefaultFormats();
    manager.addFormat (new BrindlexClapPluginFormat());
}
