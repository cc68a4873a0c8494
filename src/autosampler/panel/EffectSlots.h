#pragma once

#include "autosampler/panel/EffectCatalog.h"
#include "autosampler/runtime/EffectSlotLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The four FX slots' choosers and editor windows over their loading: a
// chooser's pick loads through EffectSlotLoader, and a failed load leaves the
// chooser with the effect that worked. Message thread only.
class EffectSlots : public EffectSlotLoader
{
public:
    EffectSlots (AutosamplerRuntime& runtime, EffectCatalog& catalog, juce::AudioPluginFormatManager& formatManager,
                 bool& formatsRegistered);
    ~EffectSlots() override;

    // Rebuilds the catalog and refills the four choosers (picks follow their
    // effects by identifier).
    void rebuildPluginCatalogs (const juce::KnownPluginList& instrumentList, const juce::StringArray& quarantineEntries);
    // The chooser's change handler and the "Load" button.
    void fxChooserChanged (int slot);
    void loadSelectedPluginFx (int slot);
    bool getSelectedFxDescription (int slot, juce::PluginDescription& description) const;
    // A pick that arrives after the chooser was filled (the call-out), by the
    // identifier string it was offered under; it loads as a chooser change does.
    void pickFxSlotEffect (int slot, const juce::String& identifier);
    // Closes the slot's editor window, then empties the slot.
    void clearFxSlot (int slot);
    // Exchanges two slots with their editor windows and chooser picks.
    void swapFxSlots (int a, int b);

    EffectCatalog& catalog;
    std::array<juce::ComboBox, slotCount> fxSlotChoosers;
    std::array<std::unique_ptr<juce::DocumentWindow>, slotCount> fxSlotEditorWindows;

protected:
    void closeEffectEditor (int slot) override;
    void showLoadedEffect (int slot) override;

private:
    JUCE_DECLARE_NON_COPYABLE (EffectSlots)
};
