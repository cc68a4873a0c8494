/*
 * Runs the panel's periodic duties in a fixed order through hooks, most of which may be left
 * unset. Besides calling hooks it keeps state of its own: `checkLoadWatchdogs` times a running
 * plug-in load, first warning and later abandoning it, and `updateInputMeter` decides when the
 * meter row is rewritten.
 */
#include "autosampler/panel/PanelTimer.h"
#include "autosampler/capture/VelocityCalibration.h"
#include "autosampler/pluginknowledge/CallIfSet.h"

#include <cmath>
#include <utility>

namespace
{
juce::String decibelText (float linear)
{
    // The inner floor keeps the logarithm away from zero and the outer one limits the result: 0.5
    // reads -6.0, while 0 gives -180 and reads -100.0.
    const double db = juce::jmax (-100.0, 20.0 * std::log10 (juce::jmax ((double)linear, 1.0e-9)));
    return juce::String (db, 1);
}

} // namespace

juce::String inputMeterText (const InputMeterReading& r)
{
    const auto cal = r.calibratedGain > 0.0f ? decibelText (r.calibratedGain) : juce::String (-100.0, 1);
    return "Input meter: peak " + decibelText (r.peak) + " dBFS, rms " + decibelText (r.rms) + " dBFS, ch "
           + juce::String (r.channels) + " | cal " + cal + " dB";
}

juce::int64 PanelTimer::now() const
{
    return clockMs ? clockMs() : juce::Time::currentTimeMillis();
}

void PanelTimer::tick()
{
    if (loadWatch.pluginLoadRunning.load() || (backgroundWorkRunning && backgroundWorkRunning()))
        callIfSet (repaintPanel);
    callIfSet (followRun);
    if (scanActive && scanActive())
        callIfSet (pollScan);
    if (pollLearn && ! pollLearn())
        return;
    callIfSet (followReprepareMarker);
    if (superviseRestart && superviseRestart())
        return;
    checkLoadWatchdogs();
    updateInputMeter();
    callIfSet (updatePluginPathStatusLabel);
}

void PanelTimer::checkLoadWatchdogs()
{
    auto& w = loadWatch;
    if (! w.pluginLoadRunning.load())
        return;
    const auto elapsed = now() - w.pluginLoadStartMs.load();
    // `exchange` returns the old value, so the warning goes out once until the flag is cleared
    // again.
    if (elapsed > PluginLoadWatch::slowWarningMs && ! w.pluginLoadSlowWarned.exchange (true))
    {
        if (diagnostics)
            diagnostics (PluginLoadWatch::slowDiagnostic);
        if (showStatus)
            showStatus (PluginLoadWatch::slowText);
    }
    if (elapsed > PluginLoadWatch::abandonMs)
    {
        // The worker sees the token move and drops whatever it makes.
        ++w.pluginLoadToken;
        // The token has already moved at this point, so a late result no longer counts as current
        // once the load is marked as ended.
        w.pluginLoadRunning = false;
        callIfSet (abandonLoad);
        if (diagnostics)
            diagnostics (PluginLoadWatch::abandonDiagnostic);
        if (showStatus)
            showStatus (PluginLoadWatch::abandonText);
        w.loadingPluginKey.clear();
        // A default-constructed `juce::File` means that no state file was set for this load.
        if (w.runtimeStateFile != juce::File())
            w.runtimeStateFile.deleteFile();
        callIfSet (refreshPluginChooserLists);
    }
}

void PanelTimer::updateInputMeter()
{
    if (! hardwareSource || ! hardwareSource())
    {
        // The plug-in path uses no input: the row reads the calibrated gain
        // again in place of the hardware input's last levels.
        if (std::exchange (inputMeterShown, false) && readInputMeter && showInputMeter)
            showInputMeter (describeInputGain (readInputMeter().calibratedGain));
        return;
    }
    // The counter advances only while the hardware source is active, so starting from 0 the first
    // reading appears on the eighth such tick.
    if (++inputMeterTick % 8 != 0 || ! readInputMeter)
        return;
    if (showInputMeter)
    {
        showInputMeter (inputMeterText (readInputMeter()));
        // Arms the single write of the calibrated gain that follows a switch to the plug-in
        // source.
        inputMeterShown = true;
    }
}
