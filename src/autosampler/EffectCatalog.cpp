#include "autosampler/EffectCatalog.h"

#include "autosampler/PluginHostFlags.h"
#include "autosampler/PluginKeys.h"
#include "autosampler/PluginLoadPolicy.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr int noneItemId = 1;
constexpr int firstEffectItemId = 2;

bool isPermissiveScanPlaceholder (const juce::PluginDescription& d)
{
    return d.category.containsIgnoreCase ("permissive scan");
}

// The instrument entries by name and file (trimmed, upper-cased: equal exactly
// when equal ignoring case), so each effect is looked up, not compared with
// every instrument.
// The instrument entries by name and file (folded: equal exactly when equal
// ignoring case), so each effect is looked up, not compared with every
// instrument.
struct InstrumentTwins
{
    explicit InstrumentTwins (const juce::Array<juce::PluginDescription>& instrumentEntries)
    {
        // Files are folded only for names an effect shares: most never do.
        for (const auto& i : instrumentEntries)
            if (i.isInstrument)
                filesByName[foldPluginKeyCase (i.name)].push_back (&i.fileOrIdentifier);
    }

    // The instrument list holds T as an instrument (same name and file): a
    // bundle that reports both kinds is offered as an instrument only.
    bool isTwin (const juce::PluginDescription& t, const std::string& foldedName) const
    {
        const auto found = filesByName.find (foldedName);
        if (found == filesByName.end())
            return false;
        const auto file = foldPluginKeyCase (t.fileOrIdentifier.trim());
        const bool sameFile = std::any_of (found->second.begin(), found->second.end(), [&] (const juce::String* other)
                                           { return foldPluginKeyCase (other->trim()) == file; });
        return sameFile && ! isPermissiveScanPlaceholder (t) && ! t.name.containsIgnoreCase ("OB-Xd");
    }

    std::unordered_map<std::string, std::vector<const juce::String*>> filesByName;
};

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

juce::StringArray chooserItemTexts (const juce::Array<juce::PluginDescription>& catalog)
{
    juce::StringArray texts;
    texts.ensureStorageAllocated (catalog.size());
    for (const auto& entry : catalog)
        texts.add (chooserItemText (entry));
    return texts;
}

// Both catalogs give every position the same item text and identifier string.
bool sameChooserItems (const juce::Array<juce::PluginDescription>& a, const juce::Array<juce::PluginDescription>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
    {
        const auto& x = a.getReference (i);
        const auto& y = b.getReference (i);
        if (x.name != y.name || x.pluginFormatName != y.pluginFormatName || x.fileOrIdentifier != y.fileOrIdentifier
            || x.uniqueId != y.uniqueId || x.deprecatedUid != y.deprecatedUid)
            return false;
    }
    return true;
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
    const InstrumentTwins twins (instrumentEntries);
    const QuarantineKeyIndex quarantined (quarantineEntries);
    // Kept entries with their folded names, sorted by those, moving indices
    // rather than descriptions.
    std::vector<std::pair<std::string, int>> order;
    order.reserve ((size_t)fxEntries.size());
    for (int index = 0; index < fxEntries.size(); ++index)
    {
        const auto& t = fxEntries.getReference (index);
        auto name = foldPluginKeyCase (t.name);
        if (twins.isTwin (t, name))
            continue;
        if (t.isInstrument && ! instrumentFlaggedEntryIsEffect (t))
            continue;
        const auto trimmed = t.name.trim();
        if (quarantined.contains (t, trimmed.length() == t.name.length() ? name : foldPluginKeyCase (trimmed)))
            continue;
        if (formatSwitchedOff (t.pluginFormatName, switches))
            continue;
        order.emplace_back (std::move (name), index);
    }
    std::stable_sort (order.begin(), order.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    juce::Array<juce::PluginDescription> catalog;
    catalog.ensureStorageAllocated ((int)order.size());
    for (const auto& entry : order)
        catalog.add (fxEntries.getReference (entry.second));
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

    auto rebuilt = buildFxCatalog (fxList.getTypes(), instrumentList.getTypes(), quarantineEntries, formatSwitches);
    const bool itemsUnchanged = sameChooserItems (fxCatalog, rebuilt);
    fxCatalog = std::move (rebuilt);
    // The item texts, made once for all four choosers and only when one of
    // them is refilled.
    bool refill = ! itemsUnchanged;
    for (size_t slot = 0; slot < slots.size(); ++slot)
        refill = refill || (slots[slot].chooser != nullptr && slots[slot].chooser != filledChoosers[slot]);
    const auto itemTexts = refill ? chooserItemTexts (fxCatalog) : juce::StringArray();

    suppressFxChooserChange = true;
    for (size_t slot = 0; slot < slots.size(); ++slot)
        if (slots[slot].chooser != nullptr)
            fillFxSlotChooser (*slots[slot].chooser, fxSlotCatalogIndices[slot], slots[slot].effect, picks[slot],
                               itemsUnchanged && slots[slot].chooser == filledChoosers[slot], itemTexts);
    suppressFxChooserChange = false;
    for (size_t slot = 0; slot < slots.size(); ++slot)
        filledChoosers[slot] = slots[slot].chooser;

    if (updateFxSlotControls)
        for (int slot = 0; slot < fxSlotCount; ++slot)
            updateFxSlotControls (slot);
}

void EffectCatalog::refillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices,
                                         const juce::AudioPluginInstance* effect, const juce::String& pendingIdentifier) const
{
    fillFxSlotChooser (chooser, slotIndices, effect, pendingIdentifier, false, chooserItemTexts (fxCatalog));
}

void EffectCatalog::fillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices,
                                       const juce::AudioPluginInstance* effect, const juce::String& pendingIdentifier,
                                       bool itemsUnchanged, const juce::StringArray& itemTexts) const
{
    // Items already listing this very catalog are kept; only the selection is set again.
    const bool keepItems = itemsUnchanged && chooser.getNumItems() == fxCatalog.size() + 1
                           && slotIndices.size() == fxCatalog.size();
    if (! keepItems)
    {
        chooser.clear (juce::dontSendNotification);
        slotIndices.clearQuick();

        chooser.addItem ("(none)", noneItemId);
        for (int i = 0; i < fxCatalog.size(); ++i)
        {
            chooser.addItem (itemTexts.size() == fxCatalog.size() ? itemTexts[i] : chooserItemText (fxCatalog.getReference (i)),
                             i + firstEffectItemId);
            slotIndices.add (i);
        }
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
