// One instance of the program's plug-in stores on a shared data folder, as a
// second running Brindlex would hold them: it loads every store as the panel
// does at start, then adds `count` entries of its own to each, saving after
// each as the panel does. Run two at once: StoreSaver <folder> <tag> <count>.
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"
#include "autosampler/pluginknowledge/PluginQuarantineActions.h"
#include "autosampler/pluginknowledge/PluginScanResults.h"
#include "autosampler/pluginknowledge/PluginStores.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: StoreSaver <folder> <tag> <count>\n");
        return 2;
    }
    const auto folder = juce::File (juce::String (juce::CharPointer_UTF8 (argv[1])));
    const juce::String tag (argv[2]);
    const int count = juce::String (argv[3]).getIntValue();
    bool failed = false;
    PluginStores stores (folder, [&failed] (const juce::String& line)
    {
        std::fprintf (stderr, "%s\n", line.toRawUTF8());
        failed = true;
    });

    // What the panel reads at start.
    stores.quarantine.loadPluginQuarantineList();
    stores.isolatedHosts.loadIsolatedHostList();
    loadNativeUiAllowList (stores.nativeUiAllowListFile, stores.log);
    stores.stability.loadPluginStabilityStore();
    stores.formatPreferences.loadPluginFormatPreferences();
    juce::KnownPluginList instruments, effects;
    loadPluginListCache (stores.instrumentCacheFile, instruments, stores.log);
    loadPluginListCache (stores.fxCacheFile, effects, stores.log);
    PluginHostFlags flags;
    readPluginHostFlags (stores.hostFlagsFile, flags, stores.log);
    const auto descriptions = folder.getChildFile ("plugin-quarantine-descriptions.xml");
    const auto failures = folder.getChildFile ("plugin-scan-failures.txt");

    for (int i = 0; i < count; ++i)
    {
        const auto name = tag + "-" + juce::String (i);
        juce::PluginDescription d;
        d.name = d.descriptiveName = name;
        d.pluginFormatName = "VST3";
        d.manufacturerName = tag;
        d.fileOrIdentifier = "/p/" + name + ".vst3";
        d.uniqueId = d.fileOrIdentifier.hashCode();
        d.isInstrument = true;

        stores.stability.recordPluginStabilityOutcome (d, "ok", "tag-" + tag);
        stores.formatPreferences.rememberLoadedFormat (d);
        stores.uiSizes.savePluginUiSize (true, "VST3-" + name, { i, i, 300 + i, 200 + i });
        stores.quarantine.quarantineEntries.add (d.fileOrIdentifier + " | " + tag);
        stores.quarantine.savePluginQuarantineList();
        addQuarantinedDescriptions (descriptions, { d }, stores.log);
        stores.isolatedHosts.addToIsolatedHostList (name + "|" + tag);
        instruments.addType (d);
        savePluginListCache (stores.instrumentCacheFile, instruments, stores.log);
        d.isInstrument = false;
        effects.addType (d);
        savePluginListCache (stores.fxCacheFile, effects, stores.log);
        removePathFromListFile (failures, d.fileOrIdentifier, stores.log);
        // Each instance turns on a switch of its own, again and again.
        (tag == "A" ? flags.scanPluginFilterVst2 : flags.minimalAuHostUiForAll) = true;
        savePluginHostFlags (stores.hostFlagsFile, flags, stores.log);
    }
    return failed ? 1 : 0;
}
