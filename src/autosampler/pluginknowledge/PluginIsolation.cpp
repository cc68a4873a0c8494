/*
 * Decides from list entries and the plug-in's format whether the isolated host should run it.
 * isolatedHostEntryForm strips an entry to the form that can be matched and reports the mandatory
 * mark; anyEntryNames feeds that form to pluginEntryFormMatches and stops at the first hit. The
 * two isolation tests differ in whether unmarked entries count. Nothing here keeps state between
 * calls.
 */
#include "autosampler/pluginknowledge/PluginIsolation.h"

#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"

juce::String isolatedHostEntryForm (const juce::String& entry, bool& mandatory)
{
    auto form = entry.trim();
    mandatory = false;
    // The colon form is taken off before the "!", so "require: !Synth|Maker" gives "Synth|Maker",
    // while "!require:Synth" keeps "require:Synth" as its form.
    if (form.startsWithIgnoreCase ("require:"))
    {
        form = form.fromFirstOccurrenceOf (":", false, false).trim();
        mandatory = true;
    }
    if (form.startsWith ("!"))
    {
        form = form.substring (1).trim();
        mandatory = true;
    }
    return form;
}

namespace
{
bool anyEntryNames (const juce::PluginDescription& description, const juce::StringArray& entries, bool mandatoryOnly)
{
    for (const auto& entry : entries)
    {
        bool mandatory = false;
        const auto form = isolatedHostEntryForm (entry, mandatory);
        if ((mandatory || ! mandatoryOnly) && form.isNotEmpty() && pluginEntryFormMatches (form, description))
            return true;
    }
    return false;
}
} // namespace

bool isIsolationMandatory (const juce::PluginDescription& description, const juce::StringArray& isolatedHostPlugins)
{
    return anyEntryNames (description, isolatedHostPlugins, true);
}

bool shouldUseIsolatedHost (const juce::PluginDescription& description, const juce::StringArray& isolatedHostPlugins,
                            const juce::StringArray& nativeUiAllowList)
{
    if (description.pluginFormatName.equalsIgnoreCase ("CLAP"))
        return false;
    // For an allow-listed plug-in the entry "Synth|Maker" gives false here; the same entry written
    // "!Synth|Maker" overrides the allow list.
    if (isNativeUiAllowListed (nativeUiAllowList, description) && ! isIsolationMandatory (description, isolatedHostPlugins))
        return false;
    return anyEntryNames (description, isolatedHostPlugins, false);
}

bool isLargePluginForCompat (const juce::String& name, const juce::String& maker)
{
    const auto text = (name + " " + maker).toLowerCase();
    for (const auto* word : { "spectrasonics", "omnisphere", "keyscape", "trilian", "kontakt", "komplete kontrol", "falcon", "halion" })
        if (text.contains (word))
            return true;
    return false;
}
