// The last phase of the panel's construction: the plug-in stores, the source
// the host flags remember, the scan area, the first state of the controls,
// the devices, the capture buffer and the microphone check.
#include "autosampler/AutosamplerComponent.h"

#include "pluginbridge/PluginFormatRegistration.h"

namespace
{
constexpr int captureBufferChannels = 2, captureBufferSamples = 262144;

// One initialise, and a second try when the first reports an error.
void initialiseWithRetry (juce::AudioDeviceManager& manager, int inputs, int outputs,
                          const juce::AudioDeviceManager::AudioDeviceSetup& preferred)
{
    if (manager.initialise (inputs, outputs, nullptr, false, {}, &preferred).isNotEmpty())
        manager.initialise (inputs, outputs, nullptr, false, {}, &preferred);
}
} // namespace

void AutosamplerComponent::runStartupPhase()
{
    registerPluginFormats (loader.pluginFormatManager, loader.pluginFormatsRegistered);
    loadStoresAtStartup();

    // Scan paths and the instrument chooser; the scan area opens by itself
    // while no instrument is known (a first start).
    scanRow.resetPluginScanPaths();
    refreshPluginChooserLists();
    pluginControls.pluginScanSectionVisible = knownPluginList.getNumTypes() == 0;
    pluginControls.setScanAreaButtonText();
    scanRow.refresh();

    // The first state of the controls.
    options.showLoopMode (loopRenderMode = true);
    applyReleaseTailMode();
    updateLoopAlgorithmButtons();
    refreshSourceModeUi();
    noteRange.updateCustomNoteSelectionControls();
    noteRange.syncRangeCombosFromSlider();
    applyThemeColours();
    updateCaptureSummary();
    updatePluginPathStatusLabel();

    openStartupDevices();

    // The hardware capture buffer at its resting size (a run sizes it for
    // itself); nothing captures yet, so the callback never reads it here.
    auto& capture = runtime.captureBuffer;
    if (capture.getNumChannels() != captureBufferChannels || capture.getNumSamples() != captureBufferSamples)
        capture.setSize (captureBufferChannels, captureBufferSamples);
    if (! capture.hasBeenCleared())
        capture.clear();
    runtime.captureWritePosition.store (0);
    // Listing the devices is slow (ALSA opens each one to test it); the
    // hidden hardware row's lists fill when the hardware source is chosen.
    if (runtime.sourceIsHardwareMode.load())
        hardwareInput.fillHardwareDeviceCombos();

    checkMicrophoneAtStartup();
    lookAndFeelChanged();
    startTimer (33);
}

void AutosamplerComponent::loadStoresAtStartup()
{
    PluginStartupState startup (stores, knownPluginList, effectCatalog, hostFlags);
    startup.scanStateFile = scanner.getStateFile();
    startup.afterValidationRemoval = [this] { postChooserRefresh(); };
    startup.rebuildPluginCatalogs = [this] { effectSlots.rebuildPluginCatalogs (knownPluginList, stores.quarantine.quarantineEntries); };
    loadPluginStoresAtStartup (startup);
    nativeUiAllowList = startup.nativeUiAllowList;
    runtime.nativeUiAllowList = nativeUiAllowList;
    // The crash-recovery text shows in the scan row's status line.
    scanner.statusText = startup.statusText;

    // The source the host flags remember.
    runtime.sourceIsHardwareMode = hostFlags.sourceIsHardwareMode;
    header.showSource (hostFlags.sourceIsHardwareMode);
    styleStateButtons();
    hardwareRow.updateCalibrationAndNoiseFloorButtons();

    pluginCacheValidationTicker.onTick = [this]
    {
        validateStoredPlugins (knownPluginList, scanner.isScanning(), stores.instrumentCacheFile, stores.log,
                               [this] { postChooserRefresh(); });
    };
    pluginCacheValidationTicker.startTimer (pluginCacheValidationIntervalMs);
}

void AutosamplerComponent::openStartupDevices()
{
    // The editor's engine holds the output device, and a driver that opens
    // devices exclusively (ALSA's hw:) would refuse it to the editor, or to
    // the panel, whichever came second. So the preview device opens nothing
    // here and follows the editor's output when the panel is first shown,
    // and the hardware device opens for input only. The preview's device
    // types are listed when it first opens, not here.
    sourceSwitch.detachPreviewCallback();
    sourceSwitch.detachHardwareCallback();

    juce::AudioDeviceManager::AudioDeviceSetup preferred;
    preferred.sampleRate = 48000.0;
    preferred.bufferSize = 0;
    preferred.useDefaultInputChannels = true;
    preferred.useDefaultOutputChannels = false;
    initialiseWithRetry (hardwareInputDeviceManager, 2, 0, preferred);

    if (runtime.sourceIsHardwareMode.load())
        sourceSwitch.attachHardwareCallback();
    else
        sourceSwitch.attachPreviewCallback();
}

void AutosamplerComponent::checkMicrophoneAtStartup()
{
    if (! runtime.sourceIsHardwareMode.load())
        return;
    const auto status = microphoneAccess.status();
    if (status == platform::MicrophonePermissionStatus::granted)
        return;
    if (status != platform::MicrophonePermissionStatus::undetermined)
    {
        sourceSwitch.finishHardwareSourceSwitchDeferredIoBody();
        return;
    }
    hardware.microphonePermissionLabel.setText (SoundSourceSwitch::microphoneQuestionText, juce::dontSendNotification);
    const int generation = sourceSwitch.sourceSwitchGeneration.load();
    std::weak_ptr<bool> weak = alive;
    microphoneAccess.requestMicrophoneAccess ([this, weak, generation] (bool)
    {
        // On the message thread, and only for the source the question was asked for.
        if (const auto owner = weak.lock(); owner == nullptr || ! *owner)
            return;
        if (sourceSwitch.sourceSwitchGeneration.load() == generation && runtime.sourceIsHardwareMode.load())
            sourceSwitch.finishHardwareSourceSwitchDeferredIoBody();
    });
}
