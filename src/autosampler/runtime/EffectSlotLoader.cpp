/*
 * Puts a chosen effect into one of the runtime's slots without interrupting what the slot already
 * plays. A VST3 choice is first resolved to an existing bundle and, where one can be found, to an
 * effect class inside it. The instance is then created and prepared outside the audio lock. Only
 * the swap into the slot takes `pluginAudioLock`, and the replaced effect is torn down after it is
 * released. A failure before the swap reports itself and returns with the slot's earlier effect in
 * place.
 */
#include "autosampler/runtime/EffectSlotLoader.h"

#include "autosampler/runtime/PluginBusLayout.h"
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"
#include "autosampler/pluginknowledge/PluginScanner.h"
#include "platform/RealtimeDeviceFormat.h"
#include "pluginbridge/PluginFormatRegistration.h"

#include <algorithm>

namespace
{
// Accepts a bundle that is a single file or a folder, since `exists` is true for both. The
// absolute-path test comes first because `juce::File` expects a full path, while an identifier may
// be any text.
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
    // The bar keeps "fx" tied to a category list: "Instrument|Fx" matches through "|fx" and
    // "Fx|Reverb" through "fx|", but a bare "Fx" does not.
    const auto text = (d.category + " " + d.name + " " + d.descriptiveName).toLowerCase();
    return text.contains ("audio effect") || text.contains ("|fx") || text.contains ("fx|");
}
} // namespace

// Each pass covers the whole list before a weaker test is tried, so a class not flagged as an
// instrument wins even when an earlier one has an effect-like name. An empty list gives nullopt.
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

EffectSlotLoader::EffectSlotLoader (AutosamplerRuntime& runtimeToUse, EffectList& effectsToUse,
                                    juce::AudioPluginFormatManager& formatManager, bool& formatsRegistered)
    : runtime (runtimeToUse), pluginFormatManager (formatManager), pluginFormatsRegistered (formatsRegistered),
      effects (effectsToUse)
{
    listBundleClasses = [this] (const juce::String& bundlePath) -> juce::Array<juce::PluginDescription>
    {
        // The scan child is given the directory of the effect list's file, so without such a file
        // nothing is listed. The caller treats the empty result as "keep the recorded classes".
        if (effects.file() == juce::File())
            return {};
        return listBundleClassesInScanChild (bundlePath,
                                             pluginScanProgram != juce::File() ? pluginScanProgram : locatePluginScanHelper(),
                                             effects.file().getParentDirectory());
    };
}

EffectSlotLoader::~EffectSlotLoader() = default;

void EffectSlotLoader::progress (const juce::String& text) const
{
    if (showProgress)
        showProgress (text);
}

void EffectSlotLoader::diagnostics (const juce::String& line) const
{
    if (runtime.log != nullptr)
        runtime.log->appendPluginHostDiagnostics (line);
}

void EffectSlotLoader::refreshSlot (int slot) const
{
    if (updateFxSlotControls)
        updateFxSlotControls (slot);
}

// Returns false only when no bundle exists on disk, and `description` is then unchanged. Finding
// no effect class is not a failure: the chosen class stays, with its path and format name
// normalised.
bool EffectSlotLoader::resolveVst3Effect (juce::PluginDescription& description, const juce::String& chosenName)
{
    const auto entries = effects.fxList.getTypes();
    juce::String bundle = description.fileOrIdentifier.trim();
    if (! isUsableVst3Bundle (bundle))
    {
        bundle = {};
        // The stored path may no longer exist, so the first VST3 entry of the same name, ignoring
        // case, whose bundle does exist stands in for it.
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
    // Also false when the scan recorded nothing for this bundle, so an unknown bundle is listed by
    // the child too.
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
        // This replaces the whole description, so the class loaded can differ from the one chosen;
        // messages therefore keep using the chosen name. The flag is cleared because the text and
        // name passes can pick a class marked as an instrument.
        description = *picked;
        description.isInstrument = false;
    }
    description.fileOrIdentifier = bundle;
    description.pluginFormatName = "VST3";
    return true;
}

void EffectSlotLoader::loadEffect (int slot, const juce::PluginDescription& chosen)
{
    if (slot < 0 || slot >= slotCount)
        return;
    const auto index = (size_t)slot;
    // Choosing the effect the slot already holds keeps the running instance, and with it its
    // current settings.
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

    // An open device decides the format; otherwise the runtime's last prepared values stand. A
    // rate of 1000 or less, such as 0, is prepared as 44100.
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
        // The layout must be applied before the channel counts are read for the play
        // configuration. Outputs are limited to one or two, so an effect reporting six is
        // configured with two.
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

    // Declared outside the locked scope so that the old effect outlives it: the lock then covers
    // the exchange, not the plug-in's teardown.
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        runtime.preparedSampleRate = rate;
        runtime.preparedBlockSize = block;
        auto& layer2 = runtime.layer2RenderBuffer;
        // Grows but never shrinks the length: with 512 samples allocated, a block of 1024 resizes
        // it and one of 256 leaves it alone. Old content is not kept or cleared.
        if (layer2.getNumChannels() != 2 || layer2.getNumSamples() < prepareBlock)
            layer2.setSize (2, prepareBlock, false, false, true);
        old = std::move (runtime.fxSlotPlugins[index]);
        runtime.fxSlotPlugins[index] = std::move (instance);
        runtime.fxSlotDescriptions[index] = description;
        // Failures counted against the previous effect must not count against the new one.
        runtime.fxSlotFailureCounts[index] = 0;
    }
    // The old effect goes as a cleared slot's does: its editor first.
    closeEffectEditor (slot);
    // The callback can no longer reach this instance, as the slot already holds the new one. It is
    // null when the slot was empty.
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
