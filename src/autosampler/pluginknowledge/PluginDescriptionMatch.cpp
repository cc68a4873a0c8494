/*
 * Judges whether two plug-in descriptions are one plug-in, testing ids before bundle paths, names
 * and makers, and swaps effect list entries by that verdict.
 */
#include "autosampler/pluginknowledge/PluginDescriptionMatch.h"

juce::String normalisedBundlePath (const juce::String& fileOrIdentifier)
{
    const auto path = fileOrIdentifier.trim();
    // juce::File expects an absolute path, so other identifiers stop here.
    if (! path.startsWith ("/"))
        return {};
    const juce::File file (path);
    return file.exists() ? file.getFullPathName().toLowerCase() : juce::String();
}

bool pluginDescriptionsMatch (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    if (! a.pluginFormatName.equalsIgnoreCase (b.pluginFormatName))
        return false;

    // Two zeros mean both lack an id, not that they share one.
    if (a.uniqueId != 0 && a.uniqueId == b.uniqueId)
        return true;
    if (a.deprecatedUid != 0 && a.deprecatedUid == b.deprecatedUid)
        return true;
    if ((a.uniqueId != 0 && a.uniqueId == b.deprecatedUid) || (b.uniqueId != 0 && b.uniqueId == a.deprecatedUid))
        return true;

    // The bundle paths only matter for entries of the same name, and finding
    // them asks the file system, which a pairwise dedupe would do per pair.
    if (a.name.equalsIgnoreCase (b.name))
    {
        const auto pa = normalisedBundlePath (a.fileOrIdentifier);
        const auto pb = normalisedBundlePath (b.fileOrIdentifier);
        if (pa.isNotEmpty() && pa == pb)
            return true;

        const bool noIds = a.uniqueId == 0 && b.uniqueId == 0 && a.deprecatedUid == 0 && b.deprecatedUid == 0;
        // Unique ids 5 and 7 match here if just one bundle exists, but not if both exist at
        // different paths.
        if (a.manufacturerName.isNotEmpty() && a.manufacturerName.equalsIgnoreCase (b.manufacturerName)
            && ((pa.isEmpty() != pb.isEmpty()) || noIds))
            return true;
    }

    // Equal non-zero ids have returned already, so this succeeds only for entries without ids
    // whose file text is identical.
    return a.fileOrIdentifier == b.fileOrIdentifier && a.uniqueId == b.uniqueId && a.deprecatedUid == b.deprecatedUid;
}

void replaceKnownEffectEntry (juce::KnownPluginList& effectList, const juce::PluginDescription& description)
{
    // getTypes() returns a copy, so removing entries does not disturb the loop.
    for (const auto& entry : effectList.getTypes())
        if (pluginDescriptionsMatch (entry, description))
            effectList.removeType (entry);
    effectList.addType (description);
}
