// The panel's "Start Autosampling" button and the capture run behind it: what
// the run reads from the panel's controls and what it refreshes there.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/AutosamplerSettingsTable.h"

// Only stores callbacks; nothing is read here, so a run sees the controls as they stand when it
// asks for them. Each lambda captures the panel itself, so the capture must have ended before the
// panel goes: the panel's destructor joins the capture thread ahead of its other teardown steps.
void AutosamplerComponent::wireCapture()
{
    auto& capture = captureControl;
    capture.readSettings = [this] { return captureSettings(); };
    capture.readStartControls = [this]
    {
        CaptureStartControls c;
        for (const auto& setting : autosamplerSettings())
            if (setting.start)
                setting.start (*this, c);
        return c;
    };
    capture.readControlServices = [this] (CaptureJobServices& services)
    {
        // An id of 0, a combo box's value for no selection, becomes channel 1; 17 becomes 16.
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
