// The last phase of the panel's construction: the plug-in stores, the source
// the host flags remember, the scan area, the first state of the controls,
// the devices, the capture buffer and the microphone check.
#include "autosampler/panel/AutosamplerComponent.h"

#include "pluginbridge/PluginFormatRegistration.h"

#include <utility>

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
    const auto recoveredText = loadStoresAtStartup();

    // The instrument chooser (the scan row filled the scan paths when it was
    // built); the scan area opens by itself while no instrument is known (a
    // first start).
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
    // The capture summary shares the status line and is written again by
    // every setting the editor hands over before the panel is first shown:
    // the recovery text is shown then, once.
    startupNotice = recoveredText;
    if (startupNotice.isNotEmpty())
        showStatus (startupNotice);

    // The hardware capture buffer at its resting size (a run sizes it for
    // itself); nothing captures yet, so the callback never reads it here.
    // Zeroed pages count as cleared.
    auto& capture = runtime.captureBuffer;
    if (capture.getNumChannels() != captureBufferChannels || capture.getNumSamples() != captureBufferSamples)
        runtime.useRestingCaptureBuffer (captureBufferSamples);
    else if (! capture.hasBeenCleared())
        capture.clear();
    runtime.captureWritePosition.store (0);

    lookAndFeelChanged();
    startTimer (33);

    // Opening a device lists the driver's devices first, and ALSA opens each
    // one to test it: that waits for the first turn of the message loop, so
    // the window the panel is built for shows without it.
    startupSourceSwitchGeneration = sourceSwitch.sourceSwitchGeneration.load();
    std::weak_ptr<bool> weak = alive;
    juce::MessageManager::callAsync ([this, weak]
    {
        if (const auto owner = weak.lock(); owner != nullptr && *owner)
            openDevicesAfterStart();
    });
}

void AutosamplerComponent::showStartupNoticeOnceShown()
{
    if (startupNotice.isEmpty() || ! isVisible())
        return;
    // Posted: the editor's settings for the opened panel come in the same turn.
    std::weak_ptr<bool> weak = alive;
    juce::MessageManager::callAsync ([this, weak, notice = std::exchange (startupNotice, {})]
    {
        if (const auto owner = weak.lock(); owner != nullptr && *owner)
            showStatus (notice);
    });
}

void AutosamplerComponent::openDevicesAfterStart()
{
    if (startupDevicesOpened)
        return;
    startupDevicesOpened = true;
    // A source switch in the meantime did the device work for its source.
    if (sourceSwitch.sourceSwitchInProgress.load()
        || sourceSwitch.sourceSwitchGeneration.load() != startupSourceSwitchGeneration)
        return;
    openStartupDevices();
    // Listing the devices is slow; the hidden hardware row's lists fill when
    // the hardware source is chosen.
    if (runtime.sourceIsHardwareMode.load())
        hardwareInput.fillHardwareDeviceCombos();
    checkMicrophoneAtStartup();
}

juce::String AutosamplerComponent::loadStoresAtStartup()
{
    PluginStartupState startup (stores, knownPluginList, effectCatalog, hostFlags);
    startup.scanStateFile = scanner.getStateFile();
    startup.afterValidationRemoval = [this] { postChooserRefresh(); };
    startup.rebuildPluginCatalogs = [this] { effectSlots.rebuildPluginCatalogs (knownPluginList, stores.quarantine.quarantineEntries); };
    loadPluginStoresAtStartup (startup);
    nativeUiAllowList = startup.nativeUiAllowList;
    runtime.nativeUiAllowList = nativeUiAllowList;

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
    return startup.statusText;
}

void AutosamplerComponent::openStartupDevices()
{
    // The editor's engine holds the output device, and a driver that opens
    // devices exclusively (ALSA's hw:) would refuse it to the editor, or to
    // the panel, whichever came second. So the preview device opens nothing
    // here and follows the editor's output when the panel is first shown,
    // and the hardware device opens for input only. The preview's device
    // types are made when it first follows the editor's output, not here.
    sourceSwitch.detachPreviewCallback();
    sourceSwitch.detachHardwareCallback();

    juce::AudioDeviceManager::AudioDeviceSetup preferred;
    preferred.sampleRate = 48000.0;
    preferred.bufferSize = 0;
    preferred.useDefaultInputChannels = true;
    preferred.useDefaultOutputChannels = false;
    // An input opened in the meantime (the Preferences page's) is kept.
    if (hardwareInputDeviceManager.getCurrentAudioDevice() == nullptr)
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
