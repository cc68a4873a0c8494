// The panel's "Start Autosampling" button and the capture run behind it: what
// the run reads from the panel's controls and what it refreshes there.
#include "autosampler/panel/AutosamplerComponent.h"

void AutosamplerComponent::wireCapture()
{
    auto& capture = captureControl;
    capture.readSettings = [this] { return captureSettings(); };
    capture.readStartControls = [this]
    {
        CaptureStartControls c;
        c.baseName = plan.baseNameField.getText();
        c.separatorId = plan.separatorBox.getSelectedId();
        c.suffixId = plan.suffixBox.getSelectedId();
        c.loopAlgorithmId = options.loopAlgorithmChoiceId();
        c.splitFadeSecondsL1 = splitRows.rows[0].fade.getValue();
        c.splitFadeSecondsL2 = splitRows.rows[1].fade.getValue();
        return c;
    };
    capture.readControlServices = [this] (CaptureJobServices& services)
    {
        services.midiChannel = juce::jlimit (1, 16, notePreviews.midiChannelItemId);
        services.legacy095Only = options.legacyMidiToggle.getToggleState();
        services.calibrationGain = velocityCalibration.calibratedInputGain.load();
    };
    capture.measurementRunning = [this] { return velocityCalibration.isRunning() || noiseFloor.isRunning(); };
    capture.showScanStatus = [this] (const juce::String& text)
    {
        scanner.statusText = text;
        scanRow.refresh();
    };
    capture.refreshPluginControls = [this] { refreshPluginControls(); };
    options.startAutosamplingButton.onClick = [this] { captureControl.startAutosampling(); };
}
