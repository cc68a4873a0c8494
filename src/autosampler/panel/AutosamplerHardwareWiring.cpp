// The panel's hardware row: its handlers, the measurement buttons and the
// measurements' sinks, and the hardware part of a capture start.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/capture/HardwareCaptureStart.h"

void AutosamplerComponent::wireHardwareRow()
{
    auto& row = hardwareRow;
    row.startButton = &options.startAutosamplingButton;
    row.showStatus = [this] (const juce::String& text) { showStatus (text); };
    row.showScanStatus = [this] (const juce::String& text)
    {
        scanner.statusText = text;
        scanRow.refresh();
    };
    row.showInputGain = [this] (const juce::String& text)
    { options.inputMeterLabel.setText (text, juce::dontSendNotification); };
    row.showProgress = [this] (double fraction)
    {
        options.captureProgress = fraction;
        repaint();
    };
    row.refreshCaptureSummary = [this] { updateCaptureSummary(); };
    row.refreshSourceMode = [this]
    {
        refreshSourceModeUi();
        layoutPanel();
        repaint();
    };
    row.captureNoteList = [this]
    {
        const auto notes = buildCaptureNoteList (captureSettings());
        return std::vector<int> (notes.begin(), notes.end());
    };
    row.copyCalibrationSettings = [this] (VelocityCalibration& calibration)
    {
        const auto settings = captureSettings();
        calibration.rangeStart = roundedRangeNote (settings.rangeStart);
        calibration.rangeEnd = roundedRangeNote (settings.rangeEnd);
        calibration.middleCIs3 = settings.middleCIs3;
    };
    // The completion refreshes the buttons before its worker has quite ended:
    // the run's own flag, cleared first, is what they follow.
    row.captureRunning = [this] { return captureControl.isRunning(); };
    hardwareInput.runActive = [this] { return isCaptureOrMeasurementRunning(); };
    row.monitorGainChanged = [this] (float gain)
    {
        if (onMonitorGainChanged)
            onMonitorGainChanged (gain);
    };
    row.flushPluginStateAfterCalibrationSilence = [this] { captureControl.flushPluginStateAfterCalibrationSilence(); };
    row.wire (sourceSwitch);

    // A hardware run opens its devices before it is marked running, and
    // records at the input's rate with the measured profile.
    auto& capture = captureControl;
    capture.updateCalibrationAndNoiseFloorButtons = [this] { hardwareRow.updateCalibrationAndNoiseFloorButtons(); };
    capture.checkHardwareSource = [this]
    {
        CaptureJobServices opened;
        const auto start = hardwareRow.prepareCapture (opened);
        if (! start.refused)
            return juce::String();
        return start.text.isNotEmpty() ? start.text
                                       : juce::String ("Stop the noise-floor analysis or the input check first.");
    };
    capture.readControlServices = [this, controls = capture.readControlServices] (CaptureJobServices& services)
    {
        if (controls)
            controls (services);
        if (runtime.sourceIsHardwareMode.load())
            hardwareRow.fillCaptureServices (services);
    };
}
