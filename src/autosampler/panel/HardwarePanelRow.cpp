/*
 * Connects the hardware row's controls to the input, the hardware test, the noise-floor
 * measurement and the calibration, and passes what those report on to the panel's sinks. The
 * lambdas set in wire() look a sink up when they run, so a sink may be set later or left empty.
 * The states of the two measurement buttons are worked out in one place from the runtime's flags
 * and the running measurements, and whatever may change these calls that update again. A capture
 * start gets the same collaborators along with the row's tail strictness.
 */
#include "autosampler/panel/HardwarePanelRow.h"
#include "looks/ComponentColours.h"

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/capture/HardwareCaptureStart.h"
#include "autosampler/panel/HardwareInput.h"
#include "autosampler/capture/NoiseFloorAnalysis.h"
#include "autosampler/runtime/SoundSourceSwitch.h"
#include "autosampler/capture/VelocityCalibration.h"

// The hardware test is declared before the reference members and so is built first: it must be
// given the constructor's parameters, as the references are not bound yet.
HardwarePanelRow::HardwarePanelRow (AutosamplerRuntime& r, HardwareSourceControls& c, HardwareInput& i, NotePreviews& p,
                                    NoiseFloorAnalysis& n, VelocityCalibration& v, PostToMessageThread post)
    : diagnostics (r, i, p, std::move (post)), runtime (r), controls (c), input (i), previews (p), noiseFloor (n),
      calibration (v)
{
}

void HardwarePanelRow::status (const juce::String& text)
{
    if (showStatus)
        showStatus (text);
}

// The tooltip repeats the text, so a notice too long for the label can still be read in full.
void HardwarePanelRow::notice (const juce::String& text)
{
    controls.microphonePermissionLabel.setText (text, juce::dontSendNotification);
    controls.microphonePermissionLabel.setTooltip (text);
}

void HardwarePanelRow::wire (SoundSourceSwitch& sourceSwitch)
{
    // A refused change puts the control back to the value in force.
    controls.monitorToggle.onClick = [this]
    {
        // The toggle has already flipped when this runs, so the state passed is the one asked for.
        // Putting it back without notification keeps the handler from running a second time.
        if (! input.monitorClicked (controls.monitorToggle.getToggleState()))
            controls.monitorToggle.setToggleState (runtime.monitorEnabled.load(), juce::dontSendNotification);
    };
    controls.monoInputToggle.onClick = [this]
    {
        if (! input.monoClicked (controls.monoInputToggle.getToggleState()))
            controls.monoInputToggle.setToggleState (runtime.hardwareMonoInput.load(), juce::dontSendNotification);
    };
    controls.midiChannelBox.onChange = [this]
    {
        if (! input.midiChannelChosen (controls.midiChannelBox.getSelectedId()))
            controls.midiChannelBox.setSelectedId (previews.midiChannelItemId, juce::dontSendNotification);
    };
    // Listening only: it stays live during a run.
    controls.monitorVolumeSlider.onValueChange = [this]
    {
        // With no gain target there is nothing to write to, and the panel is not told of a change
        // either. Otherwise the slider is scaled by 8: a position of 0.5 stores a gain of 4.0.
        auto* target = runtime.hardwareLivePreviewGainSource.load();
        if (target == nullptr)
            return;
        const float gain = (float)controls.monitorVolumeSlider.getValue() * monitorGainPerSliderUnit;
        target->store (gain);
        if (monitorGainChanged)
            monitorGainChanged (gain);
    };
    controls.refreshDevicesButton.onClick = [this] { input.refreshDevicesClicked(); };
    controls.testMidiAudioButton.onClick = [this]
    {
        // The test's running flag is one of the inputs for the measurement buttons, so they are
        // refreshed right after the click and again with each notice the test shows.
        diagnostics.testMidiAudioClicked();
        updateCalibrationAndNoiseFloorButtons();
    };
    controls.noiseFloorButton.onClick = [this] { noiseFloor.noiseFloorClicked(); };
    controls.calibrationButton.onClick = [this]
    {
        // The settings are copied before the click is handled, so the calibration works with the
        // panel's present note range and naming.
        if (copyCalibrationSettings)
            copyCalibrationSettings (calibration);
        calibration.calibrationClicked();
    };
    controls.tailStrictnessSlider.onValueChange = [this]
    { tailStrictness = (float)controls.tailStrictnessSlider.getValue(); };

    input.showStatus = [this] (const juce::String& text) { status (text); };
    input.showPermissionNotice = [this] (const juce::String& text) { notice (text); };
    diagnostics.showNotice = [this] (const juce::String& text)
    {
        notice (text);
        updateCalibrationAndNoiseFloorButtons();
    };
    // The source-mode refresh comes last because it lays out and repaints: the button states and
    // the round-robin step are settled by then.
    input.postSwitchRefresh = [this]
    {
        if (startButton != nullptr)
        {
            setColours (*startButton, { { juce::TextButton::buttonColourId, juce::Colour (0xff2872cc) },
                                        { juce::TextButton::textColourOffId, juce::Colours::white },
                                        { juce::TextButton::textColourOnId, juce::Colours::white } });
        }
        updateCalibrationAndNoiseFloorButtons();
        if (refreshRoundRobinAfterSourceSwitch)
            refreshRoundRobinAfterSourceSwitch();
        if (refreshSourceMode)
            refreshSourceMode();
    };

    noiseFloor.showStatus = [this] (const juce::String& text) { status (text); };
    calibration.showStatus = [this] (const juce::String& text) { status (text); };
    // Both measurements have a sink of the same type, so one lambda is assigned through a pointer
    // to each.
    for (auto* sink : { &noiseFloor.showProgress, &calibration.showProgress })
        *sink = [this] (double fraction)
        {
            if (showProgress)
                showProgress (fraction);
        };
    for (auto* sink : { &noiseFloor.refreshButtons, &calibration.refreshButtons })
        *sink = [this] { updateCalibrationAndNoiseFloorButtons(); };
    for (auto* sink : { &noiseFloor.refreshCaptureSummary, &calibration.refreshCaptureSummary })
        *sink = [this]
        {
            if (refreshCaptureSummary)
                refreshCaptureSummary();
        };
    calibration.showInputGain = [this] (const juce::String& text)
    {
        if (showInputGain)
            showInputGain (text);
    };
    calibration.showScanStatus = [this] (const juce::String& text)
    {
        if (showScanStatus)
            showScanStatus (text);
    };
    calibration.flushPluginStateAfterCalibrationSilence = [this]
    {
        if (flushPluginStateAfterCalibrationSilence)
            flushPluginStateAfterCalibrationSilence();
    };
    // Without a sink the calibration gets an empty note list.
    calibration.captureNoteList = [this] { return captureNoteList ? captureNoteList() : std::vector<int> {}; };

    // Both switches end in a source-mode refresh; the buttons follow the source.
    for (auto* refresh : { &sourceSwitch.showPluginSourceControls, &sourceSwitch.showHardwareSourceControls })
        *refresh = [this, previous = *refresh]
        {
            // The function found on the switch at wiring time is kept in the lambda and runs
            // first. One assigned to the switch after wire() would replace this wrapper, and the
            // buttons would no longer follow the source.
            if (previous)
                previous();
            updateCalibrationAndNoiseFloorButtons();
        };
    updateCalibrationAndNoiseFloorButtons();
}

void HardwarePanelRow::updateCalibrationAndNoiseFloorButtons()
{
    const auto buttons = describeMeasurementButtons (runtime.sourceIsHardwareMode.load(), calibration.isRunning(),
                                                     noiseFloor.isRunning(),
                                                     captureRunning ? captureRunning() : runtime.autosampleJobRunning.load(),
                                                     runtime.hardwareDiagnosticsRunning.load());
    const auto apply = [] (juce::Button& button, const juce::String& text, bool enabled)
    {
        // The text is set and repainted only when it differs, as this runs on many events; the
        // enabled state is set every time.
        if (button.getButtonText() != text)
        {
            button.setButtonText (text);
            button.repaint();
        }
        button.setEnabled (enabled);
    };
    apply (controls.calibrationButton, buttons.calibrationText, buttons.calibrationEnabled);
    controls.calibrationButton.setTooltip (buttons.calibrationTooltip);
    apply (controls.noiseFloorButton, buttons.noiseFloorText, buttons.noiseFloorEnabled);
    controls.tailStrictnessSlider.setEnabled (false);
    controls.tailCaption.setEnabled (false);
}

void HardwarePanelRow::showMonitorGain (float gain)
{
    // The inverse of the slider's handler: a gain of 4 shows as 0.5. No notification is sent, so
    // the value, which the slider limits to its range and rounds to its step, is not written back
    // over the gain.
    controls.monitorVolumeSlider.setValue (gain / monitorGainPerSliderUnit, juce::dontSendNotification);
}

HardwareCaptureStart HardwarePanelRow::prepareCapture (CaptureJobServices& services)
{
    return prepareHardwareCapture (runtime, input, previews, noiseFloor, calibration, tailStrictness, services);
}

void HardwarePanelRow::fillCaptureServices (CaptureJobServices& services)
{
    fillHardwareCaptureServices (runtime, input, previews, noiseFloor, calibration, tailStrictness, services);
}
