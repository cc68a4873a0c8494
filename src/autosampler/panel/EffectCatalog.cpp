/*
 * Keeps the four FX choosers in step with the effect catalog and translates between a chooser's
 * item ids and catalog entries. A rebuild notes each chooser's pick as an identifier string, takes
 * over the new catalog, refills the choosers where needed and selects the picks again at their new
 * positions. Reading goes the other way: item id to position in the slot's index list, then to the
 * entry in `fxCatalog`. The index lists and the catalog therefore belong together, and a chooser
 * must be refilled when the catalog changes. The load button's state is derived from the same
 * lookup.
 */
#include "autosampler/panel/EffectCatalog.h"

namespace
{
// JUCE reserves id 0 for "nothing selected", so "(none)" is a real choice with an id of its own.
// EffectSlots.cpp has its own constant for this id, and the two must stay equal.
constexpr int noneItemId = 1;
constexpr int firstEffectItemId = 2;

// What every FX chooser lists for the catalog: made once per rebuild and
// copied into each chooser that is refilled.
juce::PopupMenu chooserItems (const juce::Array<juce::PluginDescription>& catalog)
{
    // Makes the texts from the entries themselves, for the refill of a single chooser.
    // `builtChooserItems` uses the texts kept from the last build; both must number the items
    // alike, as the lookups do not know which one filled a chooser.
    juce::PopupMenu menu;
    menu.addItem (noneItemId, "(none)");
    for (int i = 0; i < catalog.size(); ++i)
        menu.addItem (i + firstEffectItemId, fxCatalogItemText (catalog.getReference (i)));
    return menu;
}

// Both catalogs give every position the same item text and identifier string.
bool sameChooserItems (const juce::Array<juce::PluginDescription>& a, const juce::Array<juce::PluginDescription>& b)
{
    if (a.size() != b.size())
        return false;
    // Compared position by position: the same effects in another order count as changed, because
    // item ids stand for positions.
    for (int i = 0; i < a.size(); ++i)
    {
        const auto& x = a.getReference (i);
        const auto& y = b.getReference (i);
        if (! (x.name == y.name && x.pluginFormatName == y.pluginFormatName && x.fileOrIdentifier == y.fileOrIdentifier
               && x.uniqueId == y.uniqueId && x.deprecatedUid == y.deprecatedUid))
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
    // With an item "Reverb" in the chooser, a loaded effect of that name becomes "Reverb
    // (loaded)". Plain "Reverb" would select the item, and the slot would no longer count as
    // having no selection.
    auto name = effect.getPluginDescription().name;
    if (name.isEmpty())
        name = effect.getName();
    if (name.isEmpty() || chooserHasItemText (chooser, name))
        name += " (loaded)";
    return name;
}
} // namespace

juce::PopupMenu EffectCatalog::builtChooserItems() const
{
    juce::PopupMenu menu;
    menu.addItem (noneItemId, "(none)");
    const int count = builtCatalogSize();
    for (int i = 0; i < count; ++i)
        menu.addItem (i + firstEffectItemId, builtItemText (i));
    return menu;
}

void EffectCatalog::rebuildPluginCatalogs (const juce::KnownPluginList& instrumentList, const juce::StringArray& quarantineEntries,
                                           const std::array<FxSlotView, fxSlotCount>& slots,
                                           const std::function<void (int)>& updateFxSlotControls)
{
    // The picks, by identifier, before the positions change.
    std::array<juce::String, fxSlotCount> picks;
    // Must come before `fxCatalog` is replaced, since the old ids only make sense against the old
    // entries. A pick at position 3 has id 5; if one new effect sorts in before it, the identifier
    // finds it at position 4 and selects id 6.
    for (size_t slot = 0; slot < slots.size(); ++slot)
        if (slots[slot].chooser != nullptr)
            picks[slot] = getSelectedFxIdentifier (*slots[slot].chooser, fxSlotCatalogIndices[slot]);

    bool itemsUnchanged = true;
    // An empty result leaves `fxCatalog` as it is and counts as unchanged; the selections are
    // still set again below.
    if (auto rebuilt = buildCatalog (instrumentList, quarantineEntries))
    {
        // The comparison needs the old catalog, so it precedes the move.
        itemsUnchanged = sameChooserItems (fxCatalog, *rebuilt);
        fxCatalog = std::move (*rebuilt);
    }
    // The items, made once for all four choosers and only when one of them
    // is refilled.
    bool refill = ! itemsUnchanged;
    // A chooser the last rebuild did not fill needs items even when the catalog is the same, as on
    // the first rebuild, when `filledChoosers` is all null.
    for (size_t slot = 0; slot < slots.size(); ++slot)
        refill = refill || (slots[slot].chooser != nullptr && slots[slot].chooser != filledChoosers[slot]);
    const auto items = refill ? builtChooserItems() : juce::PopupMenu();

    suppressFxChooserChange = true;
    for (size_t slot = 0; slot < slots.size(); ++slot)
        if (slots[slot].chooser != nullptr)
            fillFxSlotChooser (*slots[slot].chooser, fxSlotCatalogIndices[slot], slots[slot].effect, picks[slot],
                               itemsUnchanged && slots[slot].chooser == filledChoosers[slot], items);
    suppressFxChooserChange = false;
    // These pointers are only compared, not followed. A slot without a chooser stores null, so a
    // chooser that appears there later is filled.
    for (size_t slot = 0; slot < slots.size(); ++slot)
        filledChoosers[slot] = slots[slot].chooser;

    // Called for slots without a chooser too, and after the suppress flag is cleared, when the
    // choosers show their final state.
    if (updateFxSlotControls)
        for (int slot = 0; slot < fxSlotCount; ++slot)
            updateFxSlotControls (slot);
}

void EffectCatalog::refillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices,
                                         const juce::AudioPluginInstance* effect, const juce::String& pendingIdentifier) const
{
    // `filledChoosers` need not change: the new items list the current `fxCatalog`, so the next
    // rebuild may still keep them.
    fillFxSlotChooser (chooser, slotIndices, effect, pendingIdentifier, false, chooserItems (fxCatalog));
}

void EffectCatalog::fillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices,
                                       const juce::AudioPluginInstance* effect, const juce::String& pendingIdentifier,
                                       bool itemsUnchanged, const juce::PopupMenu& items) const
{
    // Items already listing this very catalog are kept; only the selection is set again.
    const bool keepItems = itemsUnchanged && chooser.getNumItems() == fxCatalog.size() + 1
                           && slotIndices.size() == fxCatalog.size();
    if (! keepItems)
    {
        chooser.clear (juce::dontSendNotification);
        *chooser.getRootMenu() = items;
        slotIndices.clearQuick();
        slotIndices.ensureStorageAllocated (fxCatalog.size());
        // Position and catalog index are equal after a refill, yet lookups still go through the
        // list.
        for (int i = 0; i < fxCatalog.size(); ++i)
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

    // A loaded effect takes precedence, and `pendingIdentifier` is ignored.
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
    // The name is only text and the selected id stays 0, the combination
    // `describeFxSlotLoadButton` reports as "Loaded".
    chooser.setText (loadedEffectText (chooser, *effect), juce::dontSendNotification);
}

juce::String EffectCatalog::getSelectedFxIdentifier (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices) const
{
    juce::PluginDescription selected;
    // A chooser with no selection gives an empty string just like "(none)". A pick that vanished
    // in one rebuild thus shows as "(none)" after the next, if the slot holds no effect.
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
    // No match also clears an earlier selection, and `notification` applies to that change as
    // well.
    chooser.setSelectedId (0, notification);
}

bool EffectCatalog::getSelectedFxDescription (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                              juce::PluginDescription& description) const
{
    // Id 5 is position 3. "(none)" gives -1 and no selection gives -2, so one test rejects both.
    // `description` is left untouched whenever the result is false.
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
        // Tested before the scan flag: a slot already holding the chosen effect reads "Loaded"
        // during a scan too.
        if (fxInstanceMatchesDescription (selected, effect))
            return { "Loaded", false };
        return { "Load", ! scanRunning };
    }
    // No item selected while an effect is loaded: the chooser names that effect.
    if (chooser.getSelectedId() == 0 && effect != nullptr)
        return { "Loaded", false };
    return { "Load", false };
}
