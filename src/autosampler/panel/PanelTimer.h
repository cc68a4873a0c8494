#pragma once

#include "autosampler/runtime/PluginLoadWatch.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

// The hardware input's level as the audio callback last measured it.
struct InputMeterReading
{
    float peak = 0.0f, rms = 0.0f; // linear, 1.0 = full scale
    int channels = 0;              // active input channels
    float calibratedGain = 1.0f;
};

// "Input meter: peak <dB> dBFS, rms <dB> dBFS, ch <n> | cal <dB> dB", each
// level at least -100.0 (silence never reads minus infinity).
juce::String inputMeterText (const InputMeterReading& reading);

// The panel's timer tick: a fixed series of short duties, each a seam the
// panel fills. A duty that ends the tick skips the later ones of that tick
// only. Message thread only.
//
//  1. the repaint gate (background work keeps the panel repainting)
//  2. the run's start or end shown on the controls
//  3. the scan queue's supervision while a scan runs
//  4. the round-robin learn (an aborted learn ends the tick)
//  5. the re-prepare crash marker
//  6. the isolated host's restarts (attempts used up end the tick)
//  7. the load watchdogs
//  8. the hardware input meter, every 8th tick; after the switch to the
//     plug-in source the calibrated input gain once
//  9. the plug-in path status line
class PanelTimer
{
public:
    // Wall-clock milliseconds; unset: juce::Time::currentTimeMillis.
    std::function<juce::int64()> clockMs;

    std::function<bool()> backgroundWorkRunning; // besides a load: scan, capture, calibration, noise floor
    std::function<void()> repaintPanel;
    std::function<void()> followRun;
    std::function<bool()> scanActive;
    std::function<void()> pollScan;
    std::function<bool()> pollLearn;        // false: the learn was aborted, the tick ends
    std::function<void()> followReprepareMarker;
    std::function<bool()> superviseRestart; // true: the tick ends
    std::function<void (const juce::String&)> diagnostics, showStatus;
    std::function<void()> refreshPluginChooserLists;
    std::function<void()> abandonLoad; // after the token moved: ends what still runs of the load
    std::function<bool()> hardwareSource;
    std::function<InputMeterReading()> readInputMeter;
    std::function<void (const juce::String&)> showInputMeter;
    std::function<void()> updatePluginPathStatusLabel;

    void tick();

    PluginLoadWatch loadWatch;
    int inputMeterTick = 0;
    // The row shows the hardware input's levels (not the calibrated gain).
    bool inputMeterShown = false;

private:
    juce::int64 now() const;
    void checkLoadWatchdogs();
    void updateInputMeter();
};
