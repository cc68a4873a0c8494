#pragma once

#include "autosampler/AutosamplerRuntime.h"
#include "autosampler/EffectCatalog.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// The four FX slots' choosers and their loading: a chosen effect is
// resolved (a VST3 to an existing bundle and its effect class), created and
// prepared while the audio callback keeps playing the old chain, and swapped
// in under `pluginAudioLock` only at the end. A failed load leaves the slot
// and its chooser with the effect that worked. Message thread only.
class EffectSlots
{
public:
    static constexpr int slotCount = EffectCatalog::fxSlotCount;

    // The formats are registered on first need unless `formatsRegistered`
    // (the owner's flag) says they are.
    EffectSlots (AutosamplerRuntime& runtime, EffectCatalog& catalog, juce::AudioPluginFormatManager& formatManager,
                 bool& formatsRegistered);
    ~EffectSlots();

    // ---- seams the owner fills ----
    juce::AudioDeviceManager* previewDeviceManager = nullptr;
    std::function<void (const juce::String&)> showProgress; // the scan row's progress label
    // Refreshers of the panel's rows and the "FX Chain..." button.
    std::function<void (int slot)> updateFxSlotControls;
    std::function<void()> updateFxChainButtonTooltip, updateFxChainButtonColours;
    // The classes of a VST3 bundle whose FX list entries name no effect
    // class, listed outside this process. By default a scan child of
    // `pluginScanProgram` (empty: the one beside the executable) lists them,
    // its result file beside the FX list's cache; nothing without that file.
    std::function<juce::Array<juce::PluginDescription> (const juce::String& bundlePath)> listBundleClasses;
    juce::File pluginScanProgram;

    // ---- the slots ----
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

    AutosamplerRuntime& runtime;
    EffectCatalog& catalog;
    juce::AudioPluginFormatManager& pluginFormatManager;
    bool& pluginFormatsRegistered;
    std::array<juce::ComboBox, slotCount> fxSlotChoosers;
    std::array<std::unique_ptr<juce::DocumentWindow>, slotCount> fxSlotEditorWindows;

private:
    void progress (const juce::String& text) const;
    void diagnostics (const juce::String& line) const;
    void refreshSlot (int slot) const;
    // After a failed load the chooser shows the effect that still plays.
    void showLoadedEffect (int slot);
    // Resolves a VST3 description to a usable bundle and its effect class;
    // false (after the failure text) when no bundle is found.
    bool resolveVst3Effect (juce::PluginDescription& description, const juce::String& chosenName);

    JUCE_DECLARE_NON_COPYABLE (EffectSlots)
};

// The class of a bundle that is its effect: the first not marked as an
// instrument, else the first whose category, name and descriptive name read
// as an effect, else the first whose name does; none when nothing fits.
std::optional<juce::PluginDescription> pickEffectClass (const juce::Array<juce::PluginDescription>& classes);
