// The panel's hardware row: its handlers, the measurement buttons and the
// measurements' sinks.
#include "autosampler/AutosamplerComponent.h"

// Connects the hardware row to the panel by filling its callbacks, then lets it wire itself to the
// source switch and fills the device lists. The callbacks go in first, so they are in place when
// wire runs. Those that need capture settings read them anew on each call, so a note list or a
// calibration follows the controls as they stand then. Progress and source changes also repaint
// the panel, and a source change refreshes visibility before laying out.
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
        refreshVisibility();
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
    row.wire (sourceSwitch);
    hardwareInput.fillHardwareDeviceCombos();
}
