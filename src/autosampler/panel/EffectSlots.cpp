/*
 * Connects the four FX choosers to the runtime's effect slots and to the effects' editor windows.
 * A change in a chooser reaches `fxChooserChanged` and then `loadSelectedPluginFx`, which empties
 * the slot or passes the chosen description to `loadEffect`. The catalog translates between
 * selections and effects, and its suppress flag keeps programmatic changes from loading anything.
 * Slot number, chooser, index list, plugin and window share one index.
 */
#include "autosampler/panel/EffectSlots.h"

namespace
{
// Has to equal the id EffectCatalog.cpp gives its "(none)" item.
constexpr int noEffectItemId = 1;
} // namespace

EffectSlots::EffectSlots (AutosamplerRuntime& runtimeToUse, EffectCatalog& catalogToUse,
                          juce::AudioPluginFormatManager& formatManager, bool& formatsRegistered)
    : EffectSlotLoader (runtimeToUse, catalogToUse, formatManager, formatsRegistered), catalog (catalogToUse)
{
    // `slot` is captured by value, so each chooser reports its own number; `this` ties the
    // callbacks to this object's address.
    for (int slot = 0; slot < slotCount; ++slot)
        fxSlotChoosers[(size_t)slot].onChange = [this, slot] { fxChooserChanged (slot); };
}

EffectSlots::~EffectSlots()
{
    // Closes the windows while the rest of the object is still whole.
    for (auto& window : fxSlotEditorWindows)
        window.reset();
}

void EffectSlots::closeEffectEditor (int slot)
{
    fxSlotEditorWindows[(size_t)slot].reset();
}

// Passes no pending pick, so an empty slot goes back to "(none)". The slot number is not checked
// here and must be 0 to 3.
void EffectSlots::showLoadedEffect (int slot)
{
    const auto index = (size_t)slot;
    catalog.refillFxSlotChooser (fxSlotChoosers[index], catalog.fxSlotCatalogIndices[index],
                                 runtime.fxSlotPlugins[index].get());
    refreshSlot (slot);
}

void EffectSlots::rebuildPluginCatalogs (const juce::KnownPluginList& instrumentList, const juce::StringArray& quarantineEntries)
{
    std::array<EffectCatalog::FxSlotView, slotCount> views;
    // The plugin pointers are borrowed for this call and taken anew each time, since the slots'
    // plugins change.
    for (size_t slot = 0; slot < views.size(); ++slot)
        views[slot] = { &fxSlotChoosers[slot], runtime.fxSlotPlugins[slot].get() };
    catalog.rebuildPluginCatalogs (instrumentList, quarantineEntries, views, updateFxSlotControls);
}

bool EffectSlots::getSelectedFxDescription (int slot, juce::PluginDescription& description) const
{
    if (slot < 0 || slot >= slotCount)
        return false;
    return catalog.getSelectedFxDescription (fxSlotChoosers[(size_t)slot], catalog.fxSlotCatalogIndices[(size_t)slot],
                                             description);
}

void EffectSlots::pickFxSlotEffect (int slot, const juce::String& identifier)
{
    if (slot < 0 || slot >= slotCount)
        return;
    // The synchronous notification runs `fxChooserChanged` before this returns. Picking the entry
    // already shown is no change for the ComboBox, so nothing is loaded again.
    catalog.selectFxByIdentifier (fxSlotChoosers[(size_t)slot], catalog.fxSlotCatalogIndices[(size_t)slot], identifier,
                                  juce::sendNotificationSync);
}

void EffectSlots::fxChooserChanged (int slot)
{
    // No selection (a pick that vanished) changes nothing.
    if (catalog.suppressFxChooserChange || slot < 0 || slot >= slotCount || fxSlotChoosers[(size_t)slot].getSelectedId() == 0)
        return;
    loadSelectedPluginFx (slot);
}

void EffectSlots::loadSelectedPluginFx (int slot)
{
    if (slot < 0 || slot >= slotCount)
        return;
    const auto index = (size_t)slot;
    if (fxSlotChoosers[index].getSelectedId() == noEffectItemId)
    {
        clearFxSlot (slot);
        if (updateFxChainButtonTooltip)
            updateFxChainButtonTooltip();
        return;
    }
    juce::PluginDescription chosen;
    // Reached without a selection when called directly; the slot then keeps its effect.
    if (! getSelectedFxDescription (slot, chosen))
        return;
    loadEffect (slot, chosen);
}

void EffectSlots::clearFxSlot (int slot)
{
    if (slot < 0 || slot >= slotCount)
        return;
    // The window goes first, because a JUCE editor must be deleted before its processor.
    fxSlotEditorWindows[(size_t)slot].reset();
    runtime.clearFxSlot (slot);
    refreshSlot (slot);
    if (updateFxChainButtonColours)
        updateFxChainButtonColours();
}

void EffectSlots::swapFxSlots (int a, int b)
{
    if (a < 0 || a >= slotCount || b < 0 || b >= slotCount || a == b)
        return;
    auto& chooserA = fxSlotChoosers[(size_t)a];
    auto& chooserB = fxSlotChoosers[(size_t)b];
    // Both ids are read before either is set. They can be exchanged as they are because both
    // choosers list the same catalog: ids 4 and 1 become 1 and 4.
    const auto idA = chooserA.getSelectedId(), idB = chooserB.getSelectedId();
    runtime.swapFxSlots (a, b);
    // An open editor window moves along with its plugin instead of closing.
    std::swap (fxSlotEditorWindows[(size_t)a], fxSlotEditorWindows[(size_t)b]);
    // The plugins have already changed places, so a load started by the new selections would be
    // wrong; the flag makes `fxChooserChanged` return at once.
    catalog.suppressFxChooserChange = true;
    chooserA.setSelectedId (idB, juce::dontSendNotification);
    chooserB.setSelectedId (idA, juce::dontSendNotification);
    catalog.suppressFxChooserChange = false;
    for (int slot = 0; slot < slotCount; ++slot)
        refreshSlot (slot);
    if (updateFxChainButtonTooltip)
        updateFxChainButtonTooltip();
}
