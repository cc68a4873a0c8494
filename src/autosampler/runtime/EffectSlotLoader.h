#pragma once

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/pluginknowledge/EffectList.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

// Loading an effect into one of the four FX slots: a chosen effect is
// resolved (a VST3 to an existing bundle and its effect class), created and
// prepared while the audio callback keeps playing the old chain, and swapped
// in under `pluginAudioLock` only at the end. A failed load leaves the slot
// with the effect that worked. The slots' choosers and editor windows are the
// owner's (EffectSlots, the panel's). Message thread only.
class EffectSlotLoader
{
public:
    static constexpr int slotCount = EffectList::fxSlotCount;

    // The formats are registered on first need unless `formatsRegistered`
    // (the owner's flag) says they are.
    EffectSlotLoader (AutosamplerRuntime& runtime, EffectList& effects, juce::AudioPluginFormatManager& formatManager,
                      bool& formatsRegistered);
    virtual ~EffectSlotLoader();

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

    // Loads the chosen effect into the slot; nothing changes when the slot
    // already holds it.
    void loadEffect (int slot, const juce::PluginDescription& chosen);

    AutosamplerRuntime& runtime;
    juce::AudioPluginFormatManager& pluginFormatManager;
    bool& pluginFormatsRegistered;

protected:
    // The slot's editor window goes before its effect does.
    virtual void closeEffectEditor (int slot) = 0;
    // After a failed load the slot shows the effect that still plays.
    virtual void showLoadedEffect (int slot) = 0;

    void progress (const juce::String& text) const;
    void diagnostics (const juce::String& line) const;
    void refreshSlot (int slot) const;

private:
    // Resolves a VST3 description to a usable bundle and its effect class;
    // false (after the failure text) when no bundle is found.
    bool resolveVst3Effect (juce::PluginDescription& description, const juce::String& chosenName);

    EffectList& effects;

    JUCE_DECLARE_NON_COPYABLE (EffectSlotLoader)
};

// The class of a bundle that is its effect: the first not marked as an
// instrument, else the first whose category, name and descriptive name read
// as an effect, else the first whose name does; none when nothing fits.
std::optional<juce::PluginDescription> pickEffectClass (const juce::Array<juce::PluginDescription>& classes);
