/*
 * Builds the file paths of the plug-in stores inside one folder and gives each store object its
 * path and a copy of the log.
 */
#include "autosampler/pluginknowledge/PluginStores.h"

#include "settings/AppSettings.h"

PluginStores::PluginStores (PluginStoreLog logTo)
    : PluginStores (getAppDataDirectory(), std::move (logTo))
{
}

// Members are built in declaration order: folder comes first because the paths derive from it, and
// log comes last, so moving logTo there cannot empty it before the stores have copied it.
PluginStores::PluginStores (const juce::File& storeFolder, PluginStoreLog logTo)
    : folder (storeFolder),
      hostFlagsFile (folder.getChildFile ("plugin-host-flags.xml")),
      instrumentCacheFile (folder.getChildFile ("plugin-cache.xml")),
      nativeUiAllowListFile (folder.getChildFile ("plugin-native-ui-allow-list.txt")),
      fxCacheFile (folder.getChildFile ("plugin-fx-cache.xml")),
      quarantine (folder.getChildFile ("plugin-quarantine.txt"), logTo),
      stability (folder.getChildFile ("plugin-stability.xml"), logTo),
      isolatedHosts (folder.getChildFile ("plugin-isolated-host-list.txt"), logTo),
      crashRecoveryMarker (folder.getChildFile ("plugin-runtime-state.txt"), logTo),
      formatPreferences (folder.getChildFile ("plugin-format-preferences.xml"), logTo),
      uiSizes (folder.getChildFile ("plugin-ui-sizes.xml"), logTo),
      log (std::move (logTo))
{
}
