// The real panel's timer duties on an injected clock: a load past its
// watchdogs says so in the status line and is abandoned, and the hardware
// input meter shows the runtime's levels.
#include "autosampler/panel/AutosamplerComponent.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (AutosamplerPanelTimer, ALoadPastItsWatchdogsIsAbandonedAndTheMeterShowsSilence)
{
    AutosamplerComponent panel (AutosamplerComponentSetup { testing_support::makeTempFolder ("panel-timer"), {}, {} });
    juce::int64 clock = 100000;
    panel.panelTimer.clockMs = [&clock] { return clock; };

    auto& watch = panel.panelTimer.loadWatch;
    const auto marker = watch.runtimeStateFile;
    ASSERT_EQ (marker, panel.stores.crashRecoveryMarker.file());
    ASSERT_TRUE (marker.replaceWithText ("/plugins/Slow.vst3"));
    watch.loadingPluginKey = "/plugins/Slow.vst3";
    watch.pluginLoadStartMs = clock;
    watch.pluginLoadRunning = true;

    clock += 30000;
    panel.panelTimer.tick();
    EXPECT_EQ (panel.options.statusLabel.getText(), PluginLoadWatch::slowText);
    EXPECT_TRUE (watch.pluginLoadRunning.load());
    clock += 16000;
    panel.panelTimer.tick();
    EXPECT_EQ (panel.options.statusLabel.getText(), PluginLoadWatch::abandonText);
    EXPECT_FALSE (watch.pluginLoadRunning.load());
    EXPECT_FALSE (marker.exists());
    EXPECT_TRUE (watch.loadingPluginKey.isEmpty());

    // The meter shows with the hardware source only, every 8th tick.
    panel.runtime.inputPeakLevel = 0.0f;
    panel.runtime.inputRmsLevel = 0.0f;
    panel.runtime.inputChannelCount = 2;
    panel.options.inputMeterLabel.setText ("before", juce::dontSendNotification);
    for (int i = 0; i < 8; ++i)
        panel.panelTimer.tick();
    EXPECT_EQ (panel.options.inputMeterLabel.getText(), "before");
    panel.runtime.sourceIsHardwareMode = true;
    for (int i = 0; i < 8; ++i)
        panel.panelTimer.tick();
    EXPECT_EQ (panel.options.inputMeterLabel.getText(), "Input meter: peak -100.0 dBFS, rms -100.0 dBFS, ch 2 | cal 0.0 dB");
    panel.runtime.sourceIsHardwareMode = false;
}
