// The panel's dual-layer table and split rows, and the run lock over them and
// the FX chain popup's slot controls.
#include "autosampler/AutosamplerComponent.h"

// Gives the dual-layer rows and the FX chain popup the same run lock and connects the rows to the
// panel. It has to run before wireSecondLayer, which takes its lock from dualLayer. The closing
// refresh brings the controls in line with the current run state.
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

void AutosamplerComponent::repreparePluginsForCaptureChannelLayout()
{
    // Plug-ins are not prepared again under a running capture or calibration, nor while the
    // hardware is the source; the call then returns without effect.
    if (runtime.sourceIsHardwareMode.load() || captureControl.isRunning() || captureControl.isRunActive()
        || velocityCalibration.isRunning())
        return;
    reprepareLayersForCaptureChannelLayout (runtime);
}
