#pragma once

#include "autosampler/pluginknowledge/EffectList.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The state of an FX slot's "Load" button.
struct FxSlotLoadButton
{
    juce::String text;
    bool enabled = false;
};

// The FX catalog as the four FX slot choosers offer it. A chooser's item id 1
// is "(none)"; item id k + 2 stands for fxCatalog[fxSlotCatalogIndices[slot][k]].
// Message thread only.
class EffectCatalog : public EffectList
{
public:
    using EffectList::EffectList;

    struct FxSlotView
    {
        juce::ComboBox* chooser = nullptr; // may be null: that slot is skipped
        const juce::AudioPluginInstance* effect = nullptr;
    };

    // Rebuilds fxCatalog from the FX list and refills the four choosers (no
    // change notification reaches a chooser's listener: suppressFxChooserChange
    // is set meanwhile), then calls updateFxSlotControls for slots 0 to 3.
    void rebuildPluginCatalogs (const juce::KnownPluginList& instrumentList, const juce::StringArray& quarantineEntries,
                                const std::array<FxSlotView, fxSlotCount>& slots,
                                const std::function<void (int)>& updateFxSlotControls);

    // Refills one chooser from fxCatalog without notification. A slot holding
    // an effect selects that effect's catalog entry; when the effect has left
    // the catalog the chooser shows the effect's own name with no item
    // selected (an old id would now name another effect). Otherwise the
    // entry with `pendingIdentifier` (the pick the chooser showed before the
    // refill) is selected again, nothing when that entry is gone, and
    // "(none)" without a pick. Item ids are catalog positions, which every
    // rebuild shifts: a pick is carried over by its identifier string.
    void refillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices, const juce::AudioPluginInstance* effect,
                              const juce::String& pendingIdentifier = {}) const;

    // The catalog entry the chooser selects; false for "(none)", for no
    // selection and for an id outside the slot's index list.
    bool getSelectedFxDescription (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                   juce::PluginDescription& description) const;

    // The identifier string of the entry the chooser selects; empty when it
    // selects none.
    juce::String getSelectedFxIdentifier (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices) const;

    // Selects the entry with this identifier string (ignoring case), or
    // nothing when the catalog no longer offers it. For picks that arrive
    // after the chooser was filled (a call-out answers later).
    void selectFxByIdentifier (juce::ComboBox& chooser, const juce::Array<int>& slotIndices, const juce::String& identifier,
                               juce::NotificationType notification) const;

    // The slot's "Load" button: "Loaded" and disabled when the slot's effect is
    // what the chooser shows (its catalog entry, or its own name once it left
    // the catalog); "Load" and enabled for another effect; "Load" and disabled
    // for "(none)", for no selection, or while a scan runs.
    FxSlotLoadButton describeFxSlotLoadButton (const juce::ComboBox& chooser, const juce::Array<int>& slotIndices,
                                               const juce::AudioPluginInstance* effect, bool scanRunning) const;

    std::array<juce::Array<int>, fxSlotCount> fxSlotCatalogIndices;
    bool suppressFxChooserChange = false;

private:
    // The refill; `itemsUnchanged` (the rebuild found the same catalog and
    // filled this chooser last time) keeps the items and sets the selection,
    // otherwise the chooser takes a copy of `items` (the catalog's menu).
    void fillFxSlotChooser (juce::ComboBox& chooser, juce::Array<int>& slotIndices, const juce::AudioPluginInstance* effect,
                            const juce::String& pendingIdentifier, bool itemsUnchanged, const juce::PopupMenu& items) const;

    // The chooser items of the catalog the last build made (fxCatalog after
    // a rebuild), their texts kept with the entries they name.
    juce::PopupMenu builtChooserItems() const;

    // The choosers the last rebuild filled.
    std::array<const juce::ComboBox*, fxSlotCount> filledChoosers {};
};
