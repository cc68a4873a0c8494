// The panel's dual-layer table and split rows, and the run lock over them and
// the FX chain popup's slot controls.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/runtime/SplitRestore.h"

// Hooks are filled before dualLayer.configure runs. The lock state is applied last, so the freshly
// configured controls start out matching whatever capture or measurement is running at that
// moment.
void AutosamplerComponent::wireDualLayerAndFx()
{
    RunLockSeam runLock;
    runLock.runActive = [this] { return isCaptureOrMeasurementRunning(); };
    runLock.showStatus = [this] (const juce::String& text) { showStatus (text); };
    dualLayer.runLock = runLock;
    fxChainPopup.runLock = runLock;
    dualLayer.setDualLayerPlayMode = [this] (int mode) { setDualLayerPlayMode (mode); };
    dualLayer.repreparePluginsForCaptureChannelLayout = [this] { repreparePluginsForCaptureChannelLayout(); };
    dualLayer.updateCaptureSummary = [this] { updateCaptureSummary(); };
    dualLayer.configure (autoLookAndFeel);

    updateRunLockedControls();
}

void AutosamplerComponent::updateRunLockedControls()
{
    dualLayer.applyRunLock (isCaptureOrMeasurementRunning());
    fxChainPopup.updateFxChainButtonTooltip();
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
        updateFxSlotControls (slot);
}

void AutosamplerComponent::setDualLayerPlayMode (int mode)
{
    secondLayer.setDualLayerPlayMode (mode);
}

// Takes the split note, sustain and loop mode from samples that restoreSplitFromSamples accepts.
// Without a result the panel stays as it was.
void AutosamplerComponent::adoptSingleAutosampledNote (const std::vector<SampleModel>& samples)
{
    const auto restored = restoreSplitFromSamples (samples, ! plan.middleCIs3());
    if (! restored.has_value())
        return;
    setDualLayerPlayMode (1);
    // A run keeps the mode it renders with.
    if (runtime.dualLayerPlayMode.load() != 1)
        return;
    runtime.dualLayerSplitMidi = restored->splitNote;
    dualLayer.showSplitNote();
    for (size_t layer = 0; layer < restored->layers.size(); ++layer)
    {
        auto& row = splitRows.rows[layer];
        const auto& from = restored->layers[layer];
        // A value the samples did not yield leaves the row's control alone. No notification is
        // sent: the refreshers after the loop bring the dependent controls up to date once for all
        // rows.
        if (from.sustainSeconds.has_value())
            row.sustain.setValue (*from.sustainSeconds, juce::dontSendNotification);
        if (from.loop.has_value())
        {
            row.loop.setToggleState (*from.loop, juce::dontSendNotification);
            // One Shot is set as the opposite of Loop, so a restore cannot leave both toggles on.
            row.oneShot.setToggleState (! *from.loop, juce::dontSendNotification);
        }
    }
    dualLayer.showPlayMode();
    dualLayer.styleLoopModeButtons();
    updateSplitCaptureRows();
    updateSustainAndTailControls();
    updateCaptureSummary();
    resized();
}

void AutosamplerComponent::repreparePluginsForCaptureChannelLayout()
{
    // Returns early for a hardware source, and while a capture run or velocity calibration is
    // under way, so neither has its layers re-prepared in the middle.
    if (runtime.sourceIsHardwareMode.load() || captureControl.isRunning() || captureControl.isRunActive()
        || velocityCalibration.isRunning())
        return;
    reprepareLayersForCaptureChannelLayout (runtime);
}
