// The panel timer's duties, in the order PanelTimer runs them.
#include "autosampler/panel/AutosamplerComponent.h"

// Fills the panel timer's hooks with lambdas that capture only the component, so each reads
// scanner, capture and runtime state at the moment the timer calls it. Two links are plain data:
// the loader gets a pointer to the timer's loadWatch, and loadWatch gets the file of the crash
// recovery marker.
void AutosamplerComponent::wirePanelTimer()
{
    auto& t = panelTimer;
    t.backgroundWorkRunning = [this]
    {
        // Both capture tests are needed: isRunning turns false as soon as Stop is clicked, while
        // isRunActive stays true until the stopped worker has really ended.
        return scanner.isScanning() || captureControl.isRunning() || captureControl.isRunActive()
               || runtime.velocityCalibrationRunning.load() || runtime.noiseFloorRunning.load();
    };
    // The painting turns the spinners of these runs.
    t.repaintPanel = [this] { repaint(); };
    t.followRun = [this]
    {
        followRunForPluginControls();
        syncSourceButtonsWithRun();
    };
    t.scanActive = [this] { return scanner.isScanning(); };
    t.pollScan = [this] { scanner.tick(); };
    t.pollLearn = [this] { return roundRobinLearn.pollRoundRobinLearn(); };
    t.followReprepareMarker = [this] { runtimeSupervision.followReprepareMarker(); };
    t.superviseRestart = [this] { return runtimeSupervision.superviseRestart(); };
    t.diagnostics = [this] (const juce::String& line) { hostLog.appendPluginHostDiagnostics (line); };
    t.showStatus = [this] (const juce::String& text) { showStatus (text); };
    t.refreshPluginChooserLists = [this] { refreshPluginChooserLists(); };
    t.abandonLoad = [this] { loader.abandonWatchedLoad(); };
    // The loader keeps the address of a member of panelTimer, so the timer must outlive the
    // loader's use of it.
    loader.loadWatch = &t.loadWatch;
    t.updatePluginPathStatusLabel = [this]
    {
        showPreviewOutputProblem();
        updatePluginPathStatusLabel();
    };
    t.loadWatch.runtimeStateFile = stores.crashRecoveryMarker.file();
    t.hardwareSource = [this] { return runtime.sourceIsHardwareMode.load(); };
    t.readInputMeter = [this]
    {
        // Each value is loaded on its own, so peak and RMS may stem from slightly different
        // moments.
        InputMeterReading r;
        r.peak = runtime.inputPeakLevel.load();
        r.rms = runtime.inputRmsLevel.load();
        r.channels = runtime.inputChannelCount.load();
        r.calibratedGain = velocityCalibration.calibratedInputGain.load();
        return r;
    };
    t.showInputMeter = [this] (const juce::String& text) { options.inputMeterLabel.setText (text, juce::dontSendNotification); };
}
