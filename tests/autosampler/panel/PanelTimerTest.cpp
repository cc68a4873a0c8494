// The panel timer's tick: its duties in their order, the load watchdogs and
// the input meter on an injected clock, and the scan queue driven through it
// with a stand-in scan program for children.
#include "autosampler/pluginknowledge/ScanTestFixture.h"
#include "autosampler/panel/PanelTimer.h"
#include "autosampler/pluginknowledge/PluginScanner.h"

#include <chrono>
#include <thread>

namespace
{
// A timer whose every duty writes its name into `steps`.
struct RecordingTimer
{
    // The callbacks capture this, so the object must stay where it was built: a copy's callbacks
    // would still write into the first one. Duties go into steps, while diagnostics, status and
    // meter texts have lists of their own and never show up in the order being compared.
    RecordingTimer()
    {
        t.clockMs = [this] { return clock; };
        t.backgroundWorkRunning = [this] { return busy; };
        t.repaintPanel = [this] { steps.add ("repaint"); };
        t.followRun = [this] { steps.add ("run"); };
        t.scanActive = [this] { return scanning; };
        t.pollScan = [this] { steps.add ("scan"); };
        t.pollLearn = [this]
        {
            steps.add ("learn");
            // The two ending duties answer with opposite senses: false from pollLearn ends the
            // tick, while true from superviseRestart ends it.
            return ! learnAborts;
        };
        t.followReprepareMarker = [this] { steps.add ("marker"); };
        t.superviseRestart = [this]
        {
            steps.add ("restart");
            return restartsUsedUp;
        };
        t.diagnostics = [this] (const juce::String& line) { diagnostics.add (line); };
        t.showStatus = [this] (const juce::String& text) { status.add (text); };
        t.refreshPluginChooserLists = [this] { steps.add ("choosers"); };
        t.hardwareSource = [this] { return hardware; };
        t.readInputMeter = [this] { return meter; };
        t.showInputMeter = [this] (const juce::String& text) { meterTexts.add (text); };
        t.updatePluginPathStatusLabel = [this] { steps.add ("path"); };
    }

    juce::StringArray tick()
    {
        // Cleared first, so the returned list holds the duties of this one tick and not those of
        // earlier ones.
        steps.clear();
        t.tick();
        return steps;
    }

    PanelTimer t;
    juce::int64 clock = 0;
    bool busy = false, scanning = false, learnAborts = false, restartsUsedUp = false, hardware = false;
    InputMeterReading meter;
    juce::StringArray steps, diagnostics, status, meterTexts;
};
} // namespace

TEST (PanelTimer, RunsItsDutiesInOrderAndAnEndingDutySkipsOnlyTheLaterOnes)
{
    // Each row sets the switches and gives the duty names expected from one tick, joined by
    // spaces. In the last two rows the ending duty is still listed itself, and what would follow
    // it is missing: "path" after used-up restarts, and "marker restart path" after an aborted
    // learn.
    struct Case
    {
        const char* label;
        bool busy, scanning, learnAborts, restartsUsedUp;
        const char* steps;
    } const cases[] = {
        { "idle", false, false, false, false, "run learn marker restart path" },
        { "background work repaints first", true, false, false, false, "repaint run learn marker restart path" },
        { "a scan is polled after the run", false, true, false, false, "run scan learn marker restart path" },
        { "an aborted learn ends the tick", false, true, true, false, "run scan learn" },
        { "used-up restarts end the tick", true, false, false, true, "repaint run learn marker restart" },
    };
    for (const auto& c : cases)
    {
        RecordingTimer r;
        r.busy = c.busy;
        r.scanning = c.scanning;
        r.learnAborts = c.learnAborts;
        r.restartsUsedUp = c.restartsUsedUp;
        EXPECT_EQ (r.tick().joinIntoString (" "), c.steps) << c.label;
    }

    // A running load repaints too, and used-up restarts hold its watchdogs back.
    RecordingTimer r;
    // Set with busy still false, so the leading "repaint" can come only from the running load.
    r.t.loadWatch.pluginLoadRunning = true;
    r.restartsUsedUp = true;
    r.clock = 60000;
    EXPECT_EQ (r.tick().joinIntoString (" "), "repaint run learn marker restart");
    // The tick ended at "restart", ahead of the watchdogs, so even at 60000 ms the load is neither
    // warned about nor abandoned.
    EXPECT_TRUE (r.t.loadWatch.pluginLoadRunning.load());
    EXPECT_TRUE (r.status.isEmpty());
}

TEST (PanelTimer, LoadWatchdogsWarnOnceAfter20sAndAbandonAfter45s)
{
    // Both limits are exclusive. A load of 20000 ms gets no warning and one of 20001 ms does;
    // 45000 ms is still tolerated, and the 50000 ms load is given up before it could end on its
    // own.
    struct Case
    {
        juce::int64 loadMs; // the load ends (the worker clears the flag) after this long
        int warnings;
        bool abandoned;
    } const cases[] = {
        { 20000, 0, false }, // exactly 20 s: no warning yet
        { 20001, 1, false },
        { 30000, 1, false },
        { 45000, 1, false },
        { 50000, 1, true },
    };
    for (const auto& c : cases)
    {
        RecordingTimer r;
        // A real file, because abandoning the load has to delete it from disk.
        const auto runtimeState = testing_support::makeTempFolder ("watchdog").getChildFile ("plugin-runtime-state.txt");
        ASSERT_TRUE (runtimeState.replaceWithText ("/plugins/Slow.vst3"));
        auto& w = r.t.loadWatch;
        w.runtimeStateFile = runtimeState;
        w.loadingPluginKey = "/plugins/Slow.vst3";
        w.pluginLoadStartMs = 1000;
        w.pluginLoadRunning = true;
        // Kept to compare with later: the token must change when the load is abandoned and stay
        // the same when it ends on its own.
        const int token = w.pluginLoadToken.load();
        int chooserRefreshes = 0;
        // A tick every millisecond until the load ends on its own (the last
        // tick it sees is at loadMs) or is abandoned.
        for (r.clock = 1000; w.pluginLoadRunning.load(); ++r.clock)
        {
            if (r.clock - 1000 > c.loadMs)
                w.pluginLoadRunning = false;
            chooserRefreshes += r.tick().contains ("choosers") ? 1 : 0;
        }
        const auto label = juce::String (c.loadMs) + " ms";
        // This tells only whether the slow line was logged at all. That the warning is not
        // repeated follows from the next check, which counts the status texts: the 50000 ms case
        // has two, and one of them is the abandon text.
        EXPECT_EQ (r.diagnostics.indexOf (PluginLoadWatch::slowDiagnostic) >= 0 ? 1 : 0, c.warnings) << label;
        EXPECT_EQ (r.status.size() - (c.abandoned ? 1 : 0), c.warnings) << label << ": " << r.status.joinIntoString (" / ");
        if (c.warnings > 0)
        {
            EXPECT_EQ (r.status[0], PluginLoadWatch::slowText) << label;
        }
        EXPECT_EQ (w.pluginLoadToken.load() != token, c.abandoned) << label;
        // The runtime state file and the loading key outlive a load that ends by its flag alone;
        // only abandoning it removes the file and empties the key.
        EXPECT_EQ (runtimeState.exists(), ! c.abandoned) << label;
        EXPECT_EQ (w.loadingPluginKey.isEmpty(), c.abandoned) << label;
        EXPECT_EQ (chooserRefreshes, c.abandoned ? 1 : 0) << label;
        if (c.abandoned)
        {
            // Ended in the first tick past 45 s, with the 45 s text last.
            EXPECT_EQ (r.status.strings.getLast(), PluginLoadWatch::abandonText) << label;
            EXPECT_EQ (r.diagnostics.strings.getLast(), PluginLoadWatch::abandonDiagnostic) << label;
            // The loop adds one to the clock after the tick that abandons the load, hence the
            // extra 1 taken off. The clock stops at 46002, and 46002 - 1 - 1000 = 45001, the first
            // millisecond past the limit.
            EXPECT_EQ (r.clock - 1 - 1000, PluginLoadWatch::abandonMs + 1) << label;
        }
    }
}

TEST (PanelTimer, InputMeterReadsDecibelsWithAFloorEveryEighthHardwareTick)
{
    // Levels are 20 * log10 of the linear value, floored at -100 dB. So 0.5 reads -6.0, 0.01 reads
    // -40.0, and 1.0e-6, which would be -120, reads -100.0. The floor also covers zero, whose
    // logarithm has no finite value, and it holds for the calibration gain as well.
    struct Case
    {
        InputMeterReading reading;
        const char* text;
    } const cases[] = {
        { { 0.0f, 0.0f, 2, 1.0f }, "Input meter: peak -100.0 dBFS, rms -100.0 dBFS, ch 2 | cal 0.0 dB" },
        { { 1.0f, 0.5f, 1, 2.0f }, "Input meter: peak 0.0 dBFS, rms -6.0 dBFS, ch 1 | cal 6.0 dB" },
        { { 1.0e-7f, 1.0e-6f, 4, 0.0f }, "Input meter: peak -100.0 dBFS, rms -100.0 dBFS, ch 4 | cal -100.0 dB" },
        { { 0.1f, 0.01f, 2, 1.0e-6f }, "Input meter: peak -20.0 dBFS, rms -40.0 dBFS, ch 2 | cal -100.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (inputMeterText (c.reading), c.text);

    RecordingTimer r;
    r.meter = { 0.0f, 0.0f, 2, 1.0f };
    for (int i = 0; i < 16; ++i)
        r.tick();
    EXPECT_TRUE (r.meterTexts.isEmpty()) << "plug-in source: no meter";
    // The counter must not run on the plug-in source, or the first hardware reading below would
    // come before the eighth tick.
    EXPECT_EQ (r.t.inputMeterTick, 0);
    r.hardware = true;
    for (int i = 1; i <= 16; ++i)
    {
        r.tick();
        // Whole-number division gives the expected count: 0 for ticks 1 to 7, 1 from tick 8 and 2
        // at tick 16.
        EXPECT_EQ (r.meterTexts.size(), i / 8) << "tick " << i;
    }
    EXPECT_EQ (r.meterTexts[0], "Input meter: peak -100.0 dBFS, rms -100.0 dBFS, ch 2 | cal 0.0 dB");

    // Back on the plug-in source: the calibrated gain once, in place of the
    // input's last levels, and nothing more.
    r.meter.calibratedGain = 2.0f;
    // Sixteen ticks follow the switch, yet a single text is expected, so the gain belongs to the
    // change of source and not to a repeating tick.
    r.hardware = false;
    r.meterTexts.clear();
    for (int i = 0; i < 16; ++i)
        r.tick();
    EXPECT_EQ (r.meterTexts, juce::StringArray ({ "Input gain: 6.0 dB (x2.00)" }));
    // Leaving the hardware source before its first reading leaves the row alone.
    r.hardware = true;
    // One hardware tick is short of the eighth, so no reading has been shown. The list is cleared
    // after it, so the last check looks only at what the tick back on the plug-in source writes.
    r.tick();
    r.hardware = false;
    r.meterTexts.clear();
    r.tick();
    EXPECT_TRUE (r.meterTexts.isEmpty());
}

namespace
{
// The scanner on the stand-in scan program, polled by the panel timer; both
// read the same injected clock.
struct TimedScan : ScanFixture
{
    // Sets just the callbacks a scan needs and leaves the others as PanelTimer makes them. The
    // lambdas capture this, so the fixture must not move. Its base outlives its members, so the
    // targets handed to the scanner are still there when the scanner is destroyed.
    TimedScan()
    {
        PluginScannerSettings settings;
        settings.program = juce::File (BRINDLEX_FAKE_PLUGIN_SCAN);
        settings.clockMs = [this] { return clock; };
        scanner = std::make_unique<PluginScanner> (targets, settings);
        scanner->onDisplayChanged = [this]
        {
            // Records a text only when it differs from the last one, with the clock at that
            // moment. Repeated notifications with unchanged text therefore do not count as new
            // progress.
            if (shown.empty() || shown.back().text != scanner->progressText)
                shown.push_back ({ clock, scanner->progressText });
        };
        timer.clockMs = settings.clockMs;
        timer.scanActive = [this] { return scanner->isScanning(); };
        timer.pollScan = [this] { scanner->tick(); };
    }

    juce::File fakeBundle (const juce::String& name, const juce::String& commands) const
    {
        const auto file = bundle (name, false);
        file.replaceWithText (commands);
        return file;
    }

    // 33 ms of the clock per tick; a little real time too, so children can end.
    bool runToEnd (double seconds = 60.0)
    {
        // The deadline uses real time, not the injected clock, so a scan that never ends makes
        // this return false instead of hanging the test. The two clocks run at very different
        // speeds: 15 s of the injected clock is 455 ticks, which sleep for only about a quarter of
        // a second.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (scanner->isScanning() && std::chrono::steady_clock::now() < deadline)
        {
            clock += 33;
            timer.tick();
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
        return ! scanner->isScanning();
    }

    struct Shown
    {
        juce::int64 at;
        juce::String text;
    };
    juce::int64 clock = 0;
    std::unique_ptr<PluginScanner> scanner;
    PanelTimer timer;
    std::vector<Shown> shown;
};

// Gives the output of a scan that went well, one "write key=value" command per line. Further
// commands such as a sleep can be put in front, provided they end in a newline.
juce::String resultCommands (const juce::String& name, int uniqueId)
{
    return "write status=ok\nwrite instrument=true\nwrite name=" + name + "\nwrite format=VST3\nwrite uniqueId="
           + juce::String (uniqueId) + "\nwrite numOutputs=2\nwrite preflight=ok\n";
}
} // namespace

TEST (PanelTimerScan, ProgressAtMostEvery250msAndNeverPastTheCandidateCount)
{
    TimedScan f;
    juce::Array<juce::File> queue;
    for (int i = 1; i <= 12; ++i)
    {
        // Padding to two digits gives Synth01 to Synth12, so the names keep their numeric order
        // when sorted as text.
        const auto name = "Synth" + juce::String (i).paddedLeft ('0', 2);
        // Some end at once, some after a while, one only by the time-out.
        const auto commands = i == 7 ? juce::String ("sleep 60000")
                                     : (i % 3 == 0 ? "sleep 150\n" : juce::String()) + resultCommands (name, i);
        queue.add (f.fakeBundle (name + ".vst3", commands));
    }
    ASSERT_TRUE (f.scanner->startQueue (queue, false, true, false));
    ASSERT_TRUE (f.runToEnd());

    // Far enough below zero that the first progress text passes the 250 ms check even at clock 0.
    juce::int64 lastProgressAt = -1000;
    // Ticks fall on multiples of 33 ms, so a gap of at least 250 ms becomes 8 * 33 = 264 ms. The
    // time-out alone must therefore bring 15000 / 264 = 56 texts, and since shown drops repeats,
    // these are texts that changed.
    int progressTexts = 0;
    for (const auto& s : f.shown)
    {
        // "Scan <n>/12: ..." only.
        if (! s.text.startsWith ("Scan ") || ! s.text.substring (5).upToFirstOccurrenceOf ("/", false, false).containsOnly ("0123456789"))
            continue;
        ++progressTexts;
        const int position = s.text.fromFirstOccurrenceOf ("Scan ", false, false).upToFirstOccurrenceOf ("/", false, false).getIntValue();
        EXPECT_TRUE (s.text.startsWith ("Scan " + juce::String (position) + "/12: Synth")) << s.text;
        EXPECT_GE (position, 1) << s.text;
        EXPECT_LE (position, 12) << s.text;
        // Measured from the last progress text of any bundle, so moving on to the next candidate
        // may not break the spacing either.
        EXPECT_GE (s.at - lastProgressAt, 250) << s.text;
        lastProgressAt = s.at;
    }
    // The time-out alone runs for 15 s of the clock: the progress shows meanwhile.
    EXPECT_GE (progressTexts, 15000 / 264);
    // The timed-out bundle stays in the instrument list as a placeholder, which is why the next
    // check expects twelve entries.
    EXPECT_TRUE (std::any_of (f.shown.begin(), f.shown.end(), [] (const TimedScan::Shown& s)
                              { return s.text == "Scan timeout - Synth07.vst3 still listed; try Load or rescan."; }));
    EXPECT_EQ (f.instruments.getNumTypes(), 12) << "eleven scanned, one listed anyway";
    // The one the scan found broken is counted as the chooser tags it.
    EXPECT_TRUE (f.scanner->progressText.contains ("(1 warn)")) << f.scanner->progressText;
}

TEST (PanelTimerScan, BothQueueEndsShowTheirTextsAndSetTheirFlags)
{
    // An instrument scan.
    {
        TimedScan f;
        ASSERT_TRUE (f.scanner->startQueue ({ f.fakeBundle ("Good.vst3", resultCommands ("Good", 1)) }, false, true, false));
        ASSERT_TRUE (f.runToEnd());
        EXPECT_EQ (f.scanner->progressText, "Plugin scan complete: 1 instruments, 0 FX (0 warn) from 1 candidates.");
        EXPECT_EQ (f.scanner->statusText, "Scanned VST3/AU/CLAP successfully.");
        EXPECT_TRUE (f.flags.pluginScanLastIncludedInstruments);
        EXPECT_FALSE (f.flags.pluginScanLastIncludedFx);
        EXPECT_FALSE (f.scanner->skipVisible || f.scanner->skipEnabled);
        EXPECT_FALSE (f.scanner->getStateFile().exists());
    }
    // An effects scan: a timed-out bundle is logged, never listed as an
    // instrument, and the effects flag is set even with the FX box off.
    {
        TimedScan f;
        const auto stuck = f.fakeBundle ("Stuck Delay.vst3", "sleep 60000");
        // Seeds the failures file with this bundle and an unrelated one. After the scan the
        // unrelated line must be the only one left, so a scan takes out the lines of its own
        // candidates and no others.
        f.targets.failuresFile.replaceWithText (stuck.getFullPathName() + "\n/other/Thing.vst3\n");
        ASSERT_TRUE (f.scanner->startQueue ({ stuck }, false, false, false, true));
        // The child was started at clock 0, so this tick sees exactly 15000 ms and must leave it
        // running. The first step of runToEnd moves the clock to 15033, which is past the limit.
        f.clock = 15000;
        f.timer.tick();
        EXPECT_TRUE (f.scanner->isChildRunning()) << "15000 ms is not past the limit";
        ASSERT_TRUE (f.runToEnd());
        EXPECT_TRUE (std::any_of (f.shown.begin(), f.shown.end(), [] (const TimedScan::Shown& s)
                                  { return s.text == "Scan timeout - Stuck Delay.vst3 not added to FX list."; }));
        EXPECT_TRUE (f.logged.contains ("FX scan skip (no placeholder): Stuck Delay.vst3 [sandbox-timeout]"))
            << f.logged.joinIntoString ("\n");
        EXPECT_EQ (f.instruments.getNumTypes(), 0);
        EXPECT_EQ (f.targets.failuresFile.loadFileAsString().trim(), "/other/Thing.vst3");
        EXPECT_EQ (f.scanner->progressText, "Plugin scan complete: 0 instruments, 0 FX (0 warn) from 1 candidates.");
        EXPECT_TRUE (f.flags.pluginScanLastIncludedFx);
        EXPECT_FALSE (f.flags.pluginScanLastIncludedInstruments);
        // The flag must also reach the host flags file, or the next start would not know that
        // effects had been scanned.
        EXPECT_TRUE (f.stores.hostFlagsFile.loadFileAsString().contains ("pluginScanLastIncludedFx=\"1\""));
    }
}

TEST (PanelTimerScan, AChildKilledBySigkillReachesTheReaderAs137)
{
    TimedScan f;
    ASSERT_TRUE (f.scanner->startQueue ({ f.fakeBundle ("Killed.vst3", "kill") }, false, true, false));
    ASSERT_TRUE (f.runToEnd());
    // 137 is 128 + 9, the shell's way of reporting a process ended by signal 9, SIGKILL.
    EXPECT_EQ (f.scanner->getLastExitCode(), 137);
    const auto listed = ScanFixture::find (f.instruments, "Killed");
    ASSERT_TRUE (listed.has_value());
    // The child died without writing any result, yet the bundle is still listed under its file
    // name, and the stability store keeps the reason.
    EXPECT_EQ (f.stores.stability.getPluginStabilityReason (*listed), "no-scan-output");
}
