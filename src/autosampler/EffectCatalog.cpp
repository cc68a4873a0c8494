#include "autosampler/EffectCatalog.h"

#include "autosampler/PluginHostFlags.h"
#include "autosampler/PluginKeys.h"
#include "autosampler/PluginLoadPolicy.h"

#include <algorithm>

namespace
{
constexpr int noneItemId = 1;
constexpr int firstEffectItemId = 2;

bool isPermissiveScanPlaceholder (const juce::PluginDescription& d)
{
    return d.category.containsIgnoreCase ("permissive scan");
}

// The instrument list holds T as an instrument (same name and file): a bundle
// that reports both kinds is offered as an instrument only.
bool isInstrumentTwin (const juce::PluginDescription& t, const juce::Array<juce::PluginDescription>& instrumentEntries)
{
    if (isPermissiveScanPlaceholder (t) || t.name.containsIgnoreCase ("OB-Xd"))
        return false;
    const auto file = t.fileOrIdentifier.trim();
    return std::any_of (instrumentEntries.begin(), instrumentEntries.end(), [&] (const juce::PluginDescription& i)
                        { return i.isInstrument && i.name.equalsIgnoreCase (t.name) && i.fileOrIdentifier.trim().equalsIgnoreCase (file); });
}

// Many effects call themselves instruments; their category or name gives them away.
bool instrumentFlaggedEntryIsEffect (const juce::PluginDescription& t)
{
    const auto text = (t.category + " " + t.name + " " + t.manufacturerName).toLowerCase();
    for (const auto* marker : { "audio effect", "|fx", "fx|", "music effect" })
        if (text.contains (marker))
            return true;
    return looksLikeEffectName (t.name) && t.numInputChannels > 0;
}

bool formatSwitchedOff (const juce::String& format, const FxFormatSwitches& switches)
{
    return (format.equalsIgnoreCase ("VST3") && ! switches.vst3)
        || (format.equalsIgnoreCase ("AudioUnit") && ! switches.au)
        || (format.equalsIgnoreCase ("CLAP") && ! switches.clap);
}

juce::String chooserItemText (const juce::PluginDescription& d)
{
    return d.name + " (" + d.pluginFormatName + ")";
}

bool chooserHasItemText (const juce::ComboBox& chooser, const juce::String& text)
{
    for (int i = 0; i < chooser.getNumItems(); ++i)
        if (chooser.getItemText (i) == text)
            return true;
    return false;
}

// What an orphaned slot shows. ComboBox::setText selects an item with the same
// text, so a name that equals an item's text is marked as the loaded one.
juce::String loadedEffectText (const juce::ComboBox& chooser, const juce::AudioPluginInstance& effect)
{
    auto name = effect.getPluginDescription().name;
    if (name.isEmpty())
        name = effect.getName();
    if (name.isEmpty() || chooserHasItemText (chooser, name))
        name += " (loaded)";
    return name;
}
} // namespace

juce::Array<juce::PluginDescription> buildFxCatalog (const juce::Array<juce::PluginDescription>& fxEntries,
                                                     const juce::Array<juce::PluginDescription>& instrumentEntries,
                                                     const juce::StringArray& quarantineEntries,
                                                     const FxFormatSwitches& switches)
{
    juce::Array<juce::PluginDescription> catalog;
    for (const auto& t : fxEntries)
    {
        if (isInstrumentTwin (t, instrumentEntries))
            continue;
        if (t.isInstrument && ! instrumentFlaggedEntryIsEffect (t))
            continue;
        if (listContainsPluginKey (quarantineEntries, t))
            continue;
        if (formatSwitchedOff (t.pluginFormatName, switches))
            continue;
        catalog.add (t);
    }
    std::stable_sort (catalog.begin(), catalog.end(), [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
                      { return a.name.compareIgnoreCase (b.name) < 0; });
    return catalog;
}

bool fxInstanceMatchesDescription (const juce::PluginDescription& description, const juce::AudioPluginInstance* effect)
{
    return effect != nullptr
        && effect->getPluginDescription().createIdentifierString().equalsIgnoreCase (description.createIdentifierString());
}

EffectCatalog::EffectCatalog (juce::File cacheFile, PluginStoreLog logTo, PluginDescriptionMatching matchingRules)
    : fxCacheFile (std::move (cacheFile)), log (std::move (logTo)), matching (std::move (matchingRules))
{
}

void EffectCatalog::writeLog (const juce::String& line) const
{
    if (log)
        log (line);
    else
        juce::Logger::writeToLog (line);
}

void EffectCatalog::replaceFxListEntries (const juce::Array<juce::PluginDescription>& entries)
{
    fxList.clear();
    // addType inserts at the front: adding from the last entry up keeps the order.
    for (int i = entries.size(); --i >= 0;)
        fxList.addType (entries.getReference (i));
}

void EffectCatalog::loadKnownPluginListCache()
{
    loadPluginListCache (fxCacheFile, fxList);

    const auto entries = fxList.getTypes();
    juce::Array<juce::PluginDescription> kept;
    for (const auto& entry : entries)
        if (! isPermissiveScanPlaceholder (entry))
            kept.add (entry);
    if (kept.size() < entries.size())
    {
        writeLog ("FX cache migration: clearing " + juce::String (entries.size() - kept.size())
                  + " permissive placeholders (use Plugin Scan with FX enabled).");
        replaceFxListEntries (kept);
        saveKnownPluginListCache();
    }
    dedupeFxCatalog();
}

bool EffectCatalog::saveKnownPluginListCache() const
{
    return savePluginListCache (fxCacheFile, fxList, log);
}

void EffectCatalog::dedupeFxCatalog()
{
    const auto entries = fxList.getTypes();
    if (entries.size() < 2 || ! matching.descriptionsMatch)
        return;

    const auto bundlePath = [this] (const juce::String& file)
    { return matching.normalisedBundlePath ? matching.normalisedBundlePath (file) : juce::String(); };

    juce::Array<juce::PluginDescription> kept;
    for (const auto& t : entries)
    {
        const auto k = std::find_if (kept.begin(), kept.end(), [&] (const juce::PluginDescription& candidate)
                                     { return matching.descriptionsMatch (candidate, t); });
        if (k == kept.end())
        {
            kept.add (t);
            continue;
        }

        // The entry whose bundle exists wins, then one with a unique id, then the newer file.
        const auto keptHasBundle = bundlePath (k->fileOrIdentifier).isNotEmpty();
        const auto newHasBundle = bundlePath (t.fileOrIdentifier).isNotEmpty();
        bool replace;
        if (keptHasBundle != newHasBundle)
            replace = newHasBundle;
        else if ((k->uniqueId == 0) != (t.uniqueId == 0))
            replace = k->uniqueId == 0;
        else
            replace = k->lastFileModTime < t.lastFileModTime;
        if (replace)
            *k = t;
    }

    if (kept.size() == entries.size())
        return;
    replaceFxListEntries (kept);
    saveKnownPluginListCache();
    writeLog ("FX catalog dedupe: " + juce::String (entries.size()) + " -> " + juce::String (kept.size()));
}

void EffectCatalog::rebuildPluginCatalogs (const juce::KnownPluginList& instrumentList, const juce::StringArray& quarantineEntries,
                                           const std::array<FxSlotView, fxSlotCount>& slots,
                                           const std::function<void (int)>& updateFxSlotControls)
{
    // The picks, by identifier, before the positions change.
    std::array<juce::String, fxSlotCount> picks;
    for (size_t slot = 0; slot < slots.size(); ++slot)
        if (slots[slot].chooser != nullptr)
            picks[slot] = getSelectedFxIdentifier (*slots[slot].chooser, fxSlotCatalogIndices[slot]);

    fxCatalog = buildFxCatalog (fxList.getTypes(), instrumentList.getTypes(), quarantineEntries, formatSwitches);

    suppressFxChooserChange = true;
    for (size_t slot = 0; slot < slots.size(); ++slot)
        if (slots[slot].chooser != nullptr)
            refillFxSlotChooser (*slots[slot].chooser, fxSlotCatalogIndices[slot], slots[slot].effect, picks[slot]);
    suppressFxChooserChange = false;

    if (updateFxSlotControls)
        for (int slot = 0; slot < fxSlotCount; ++slot)
            updateFxSlotControls (slot);
}

void EffectCatalog::refillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices,
                                         const juce::AudioPluginInstance* effect, const juce::String& pendingIdentifier) const
{
    chooser.clear (juce::dontSendNotification);
    slotIndices.clearQuick();

    chooser.addItem ("(none)", noneItemId);
    for (int i = 0; i < fxCatalog.size(); ++i)
    {
        chooser.addItem (chooserItemText (fxCatalog.getReference (i)), i + firstEffectItemId);
        slotIndices.add (i);
    }

    if (effect == nullptr)
    {
        if (pendingIdentifier.isEmpty())
            chooser.setSelectedId (noneItemId, juce::dontSendNotification);
        else
            selectFxByIdentifier (chooser, slotIndices, pendingIdentifier, juce::dontSendNotification);
        return;
    }

    const auto loadedIdentifier = effect->getPluginDescription().createIdentifierString();
    for (int position = 0; position < slotIndices.size(); ++position)
    {
        if (fxCatalog.getReference (slotIndices.getUnchecked (position)).createIdentifierString().equalsIgnoreCase (loadedIdentifier))
        {
            chooser.setSelectedId (position + firstEffectItemId, juce::dontSendNotification);
            return;
        }
    }

    // The effect left the catalog but stays loaded: name it, select nothing.
    chooser.setSelectedId (0, juce::dontSendNotification);
    chooser.setText (loadedEffectText (chooser, *effect), juce::dontSendNotification);
}

juce::String EffectCatalog::getSelectedFxIdentifier (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices) const
{
    juce::PluginDescription selected;
    return getSelectedFxDescription (chooser, slotIndices, selected) ? selected.createIdentifierString() : juce::String();
}

void EffectCatalog::selectFxByIdentifier (juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                          const juce::String& identifier, juce::NotificationType notification) const
{
    for (int position = 0; position < slotIndices.size(); ++position)
    {
        const auto index = slotIndices.getUnchecked (position);
        if (index >= 0 && index < fxCatalog.size()
            && fxCatalog.getReference (index).createIdentifierString().equalsIgnoreCase (identifier))
        {
            chooser.setSelectedId (position + firstEffectItemId, notification);
            return;
        }
    }
    chooser.setSelectedId (0, notification);
}

bool EffectCatalog::getSelectedFxDescription (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                              juce::PluginDescription& description) const
{
    const auto position = chooser.getSelectedId() - firstEffectItemId;
    if (position < 0 || position >= slotIndices.size())
        return false;
    const auto index = slotIndices.getUnchecked (position);
    if (index < 0 || index >= fxCatalog.size())
        return false;
    description = fxCatalog.getReference (index);
    return true;
}

FxSlotLoadButton EffectCatalog::describeFxSlotLoadButton (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                                          const juce::AudioPluginInstance* effect, bool scanRunning) const
{
    juce::PluginDescription selected;
    if (getSelectedFxDescription (chooser, slotIndices, selected))
    {
        if (fxInstanceMatchesDescription (selected, effect))
            return { "Loaded", false };
        return { "Load", ! scanRunning };
    }
    // No item selected while an effect is loaded: the chooser names that effect.
    if (chooser.getSelectedId() == 0 && effect != nullptr)
        return { "Loaded", false };
    return { "Load", false };
}
