#include "autosampler/EffectSlots.h"

#include "autosampler/PluginBusLayout.h"
#include "autosampler/PluginLoadPolicy.h"
#include "autosampler/PluginScanner.h"
#include "platform/RealtimeDeviceFormat.h"
#include "pluginbridge/PluginFormatRegistration.h"

#include <algorithm>

namespace
{
constexpr int noEffectItemId = 1;

bool isUsableVst3Bundle (const juce::String& path)
{
    const auto trimmed = path.trim();
    if (trimmed.isEmpty() || ! juce::File::isAbsolutePath (trimmed))
        return false;
    const juce::File bundle (trimmed);
    return bundle.exists() && bundle.hasFileExtension (".vst3");
}

bool readsAsEffect (const juce::PluginDescription& d)
{
    const auto text = (d.category + " " + d.name + " " + d.descriptiveName).toLowerCase();
    return text.contains ("audio effect") || text.contains ("|fx") || text.contains ("fx|");
}
} // namespace

std::optional<juce::PluginDescription> pickEffectClass (const juce::Array<juce::PluginDescription>& classes)
{
    for (const auto& d : classes)
        if (! d.isInstrument)
            return d;
    for (const auto& d : classes)
        if (readsAsEffect (d))
            return d;
    for (const auto& d : classes)
        if (looksLikeEffectName (d.name))
            return d;
    return std::nullopt;
}

EffectSlots::EffectSlots (AutosamplerRuntime& runtimeToUse, EffectCatalog& catalogToUse,
                          juce::AudioPluginFormatManager& formatManager, bool& formatsRegistered)
    : runtime (runtimeToUse), catalog (catalogToUse), pluginFormatManager (formatManager),
      pluginFormatsRegistered (formatsRegistered)
{
    for (int slot = 0; slot < slotCount; ++slot)
        fxSlotChoosers[(size_t)slot].onChange = [this, slot] { fxChooserChanged (slot); };
    listBundleClasses = [this] (const juce::String& bundlePath) -> juce::Array<juce::PluginDescription>
    {
        if (catalog.file() == juce::File())
            return {};
        return listBundleClassesInScanChild (bundlePath,
                                             pluginScanProgram != juce::File() ? pluginScanProgram : locatePluginScanHelper(),
                                             catalog.file().getParentDirectory());
    };
}

EffectSlots::~EffectSlots()
{
    for (auto& window : fxSlotEditorWindows)
        window.reset();
}

void EffectSlots::progress (const juce::String& text) const
{
    if (showProgress)
        showProgress (text);
}

void EffectSlots::diagnostics (const juce::String& line) const
{
    if (runtime.log != nullptr)
        runtime.log->appendPluginHostDiagnostics (line);
}

void EffectSlots::refreshSlot (int slot) const
{
    if (updateFxSlotControls)
        updateFxSlotControls (slot);
}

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

bool EffectSlots::resolveVst3Effect (juce::PluginDescription& description, const juce::String& chosenName)
{
    const auto entries = catalog.fxList.getTypes();
    juce::String bundle = description.fileOrIdentifier.trim();
    if (! isUsableVst3Bundle (bundle))
    {
        bundle = {};
        for (const auto& entry : entries)
            if (entry.name.equalsIgnoreCase (description.name) && entry.pluginFormatName.equalsIgnoreCase ("VST3")
                && isUsableVst3Bundle (entry.fileOrIdentifier))
            {
                bundle = entry.fileOrIdentifier.trim();
                break;
            }
    }
    if (bundle.isEmpty())
    {
        progress ("FX load failed: VST3 bundle not found for " + chosenName);
        diagnostics ("loadSelectedPluginFx: VST3 bundle missing for " + chosenName + " id=" + description.fileOrIdentifier);
        return false;
    }
    bundle = juce::File (bundle).getFullPathName();

    // The bundle's classes as the scan recorded them. When none of them is an
    // effect class a scan child lists the bundle: listing it here would create
    // every class of the bundle in this process.
    juce::Array<juce::PluginDescription> classes;
    for (const auto& entry : entries)
        if (entry.pluginFormatName.equalsIgnoreCase ("VST3") && isUsableVst3Bundle (entry.fileOrIdentifier)
            && juce::File (entry.fileOrIdentifier.trim()) == juce::File (bundle))
            classes.add (entry);
    const bool recordedEffectClass = std::any_of (classes.begin(), classes.end(),
                                                  [] (const juce::PluginDescription& d) { return ! d.isInstrument; });
    if (! recordedEffectClass && listBundleClasses)
    {
        const auto listed = listBundleClasses (bundle);
        if (! listed.isEmpty())
            classes = listed;
        else
            diagnostics ("loadSelectedPluginFx: no classes listed for " + bundle + "; loading " + chosenName + " as chosen");
    }
    if (const auto picked = pickEffectClass (classes))
    {
        description = *picked;
        description.isInstrument = false;
    }
    description.fileOrIdentifier = bundle;
    description.pluginFormatName = "VST3";
    return true;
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
    if (! getSelectedFxDescription (slot, chosen))
        return;
    if (fxInstanceMatchesDescription (chosen, runtime.fxSlotPlugins[index].get()))
    {
        refreshSlot (slot);
        return;
    }

    // Created and prepared while the slot keeps its effect: the callback
    // cannot see the new instance until the swap below.
    const double creationRate = runtime.preparedSampleRate > 1000.0 ? runtime.preparedSampleRate : 44100.0;
    const int creationBlock = runtime.preparedBlockSize > 0 ? runtime.preparedBlockSize : 512;
    auto description = chosen;
    if (description.pluginFormatName.equalsIgnoreCase ("VST3") && ! resolveVst3Effect (description, chosen.name))
    {
        showLoadedEffect (slot);
        return;
    }
    registerPluginFormats (pluginFormatManager, pluginFormatsRegistered);

    juce::String error;
    auto instance = pluginFormatManager.createPluginInstance (description, creationRate, creationBlock, error);
    if (instance == nullptr)
    {
        progress ("FX load failed: " + error);
        diagnostics ("loadSelectedPluginFx: create failed " + chosen.name + " (" + chosen.pluginFormatName + "): " + error);
        showLoadedEffect (slot);
        return;
    }

    double rate = runtime.preparedSampleRate;
    int block = runtime.preparedBlockSize;
    int channels = 2;
    if (auto* device = previewDeviceManager != nullptr ? previewDeviceManager->getCurrentAudioDevice() : nullptr)
    {
        rate = realtimePrepareSampleRate (device->getCurrentSampleRate());
        block = realtimePrepareBlockSize (device->getCurrentBufferSizeSamples(), device->getAvailableBufferSizes());
        channels = juce::jmax (1, device->getActiveOutputChannels().countNumberOfSetBits());
    }
    const double prepareRate = rate > 1000.0 ? rate : 44100.0;
    const int prepareBlock = juce::jmax (1, block);
    try
    {
        applyEffectBusLayout (*instance, channels);
        instance->setPlayConfigDetails (juce::jmax (0, instance->getTotalNumInputChannels()),
                                        juce::jlimit (1, 2, instance->getTotalNumOutputChannels()), prepareRate, prepareBlock);
        instance->prepareToPlay (prepareRate, prepareBlock);
    }
    catch (...)
    {
        progress ("FX load failed: prepare-for-realtime failed (" + chosen.name + ")");
        diagnostics ("loadSelectedPluginFx: prepare failed " + chosen.name);
        showLoadedEffect (slot);
        return;
    }

    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        runtime.preparedSampleRate = rate;
        runtime.preparedBlockSize = block;
        auto& layer2 = runtime.layer2RenderBuffer;
        if (layer2.getNumChannels() != 2 || layer2.getNumSamples() < prepareBlock)
            layer2.setSize (2, prepareBlock, false, false, true);
        old = std::move (runtime.fxSlotPlugins[index]);
        runtime.fxSlotPlugins[index] = std::move (instance);
        runtime.fxSlotDescriptions[index] = description;
        runtime.fxSlotFailureCounts[index] = 0;
    }
    // The old effect goes as a cleared slot's does: its editor first.
    fxSlotEditorWindows[index].reset();
    if (old != nullptr)
        old->releaseResources();
    old.reset();

    progress ("FX loaded: " + chosen.name);
    refreshSlot (slot);
    if (updateFxChainButtonTooltip)
        updateFxChainButtonTooltip();
    if (updateFxChainButtonColours)
        updateFxChainButtonColours();
}

void EffectSlots::clearFxSlot (int slot)
{
    if (slot < 0 || slot >= slotCount)
        return;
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
    const auto idA = chooserA.getSelectedId(), idB = chooserB.getSelectedId();
    runtime.swapFxSlots (a, b);
    std::swap (fxSlotEditorWindows[(size_t)a], fxSlotEditorWindows[(size_t)b]);
    catalog.suppressFxChooserChange = true;
    chooserA.setSelectedId (idB, juce::dontSendNotification);
    chooserB.setSelectedId (idA, juce::dontSendNotification);
    catalog.suppressFxChooserChange = false;
    for (int slot = 0; slot < slotCount; ++slot)
        refreshSlot (slot);
    if (updateFxChainButtonTooltip)
        updateFxChainButtonTooltip();
}
