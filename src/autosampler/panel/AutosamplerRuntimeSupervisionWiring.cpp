// The panel's supervision of the hosted instrument: the host's end, its
// restarts and the re-prepare marker, with the loader's look-ups.
#include "autosampler/panel/AutosamplerComponent.h"

void AutosamplerComponent::wireRuntimeSupervision()
{
    auto& supervision = runtimeSupervision;
    // A run that failed because the host went stays told: what the
    // supervision says next follows the failure.
    supervision.showStatus = [this] (const juce::String& text) { showStatus (captureControl.followingShownRunFailure (text)); };
    supervision.diagnostics = [this] (const juce::String& line) { hostLog.appendPluginHostDiagnostics (line); };
    supervision.findLoadedPluginDescription = [this] { return loader.findLoadedPluginDescription(); };
    supervision.findRestartDescription = [this]
    {
        return findRestartablePluginDescription (loader.instrumentCatalog, knownPluginList, runtime.loadedPluginIdentifier,
                                                 loader.loadedPluginName, loader.loadedPluginFormat,
                                                 runtime.layer1Instance != nullptr);
    };
    supervision.loadStartPending = [this] { return loader.isolatedStartPending(); };
    loader.resetRuntimeHostRestarts = [this] { runtimeSupervision.resetRestartCount(); };
    loader.isolatedHostGaveUp = [this] { return runtimeSupervision.restartsGaveUp(); };
    // The ticks end before the path line from now on: it is told here.
    supervision.restartsEnded = [this]
    {
        updateLoadPluginButton();
        updatePluginPathStatusLabel();
    };
    loader.runtimeHostEnded = [this] (const juce::String&) { runtimeSupervision.hostEnded(); };
}
