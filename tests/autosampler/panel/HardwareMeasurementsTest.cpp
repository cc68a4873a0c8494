// Noise floor, input check and calibration, and the hardware test, on a fake
// input that plays a fake synthesizer (or a known noise) in real time.
#include "HardwareTestRig.h"
#include "autosampler/capture/HardwareDiagnostics.h"
#include "autosampler/capture/NoiseFloorAnalysis.h"
#include "autosampler/capture/VelocityCalibration.h"

#include <functional>
#include <gtest/gtest.h>

using hardware_test::HardwareRig;

namespace
{
// The rig with the three measurements and a log of what the panel is told,
// in order ("status: ...", "summary", "gain: ...").
struct Measurements : HardwareRig
{
    // The callbacks are set in the constructor body, when every member they reach through this
    // already exists. They all append to one list, so a test can check the order of texts and
    // refreshes across the three measurements as well as their wording.
    Measurements()
    {
        for (auto* sink : { &noiseFloor.showStatus, &calibration.showStatus })
            *sink = [this] (const juce::String& text) { events.add ("status: " + text); };
        for (auto* sink : { &noiseFloor.refreshCaptureSummary, &calibration.refreshCaptureSummary })
            *sink = [this]
            {
                // A refresh is both logged and counted: the log proves its place among the texts,
                // the count lets runUntilResult tell a new refresh from an earlier one.
                events.add ("summary");
                ++summaries;
            };
        calibration.showInputGain = [this] (const juce::String& text) { events.add ("gain: " + text); };
        diagnostics.showNotice = [this] (const juce::String& text) { events.add ("notice: " + text); };
        input.showStatus = [this] (const juce::String& text) { events.add ("status: " + text); };
    }
    // The destructor body runs before any member or the base rig is destroyed, so the device is
    // closed while everything its callback may use still exists.
    ~Measurements() { hardwareManager.closeAudioDevice(); }

    // Opens the USB input at 48 kHz with the synth's MIDI output chosen.
    void connect (double rate = 48000.0)
    {
        // By default the output and the synthesizer share one rate. A test that needs them to
        // differ has to set synth.rate again after this call, since it is overwritten here.
        rig.runtime.outputDeviceSampleRate = rate;
        synth.rate = rate;
        // ASSERT_TRUE leaves the function with a plain return, which is why this helper returns
        // void. It ends only the helper, not the test that called it.
        ASSERT_TRUE (openInput ("USB Interface"));
        chooseMidiOutput ("midi-a");
    }
    juce::String last() const { return events.isEmpty() ? juce::String() : events[events.size() - 1]; }
    // A measurement's worker clears its running flag before it posts the
    // result, so waiting for the flag alone can end before the result is
    // shown: the wait also needs the result's summary refresh.
    bool runUntilResult (const std::function<bool()>& running)
    {
        // Call this after the click that starts the measurement. A refresh made during the click
        // is then already in the count, and only a later one can end the wait.
        const int before = summaries;
        return runUntil ([&] { return ! running() && steps.size() == 0 && summaries > before; });
    }
    int noteOnsReceived()
    {
        // Counts note-ons on all channels and outputs together. JUCE does not treat a note-on with
        // velocity 0 as a note-on by default, so such note endings are left out.
        int count = 0;
        for (const auto& [id, message] : synth.received())
            count += message.isNoteOn() ? 1 : 0;
        return count;
    }

    // All three measurements share one runtime, one input and one step queue. The running flags in
    // the runtime are how each one learns that another is busy, so the refusal tests can set a
    // flag by hand instead of starting a real job.
    NoiseFloorAnalysis noiseFloor { rig.runtime, input, steps.poster() };
    VelocityCalibration calibration { rig.runtime, input, previews, steps.poster() };
    HardwareDiagnostics diagnostics { rig.runtime, input, previews, steps.poster() };
    juce::StringArray events;
    int summaries = 0;
};
} // namespace

// Covers the pure calculations, with no device or thread involved.
TEST (NoiseFloor, WindowsLevelsAndThresholds)
{
    struct Window
    {
        double rate;
        int block, measured, capture, waitMs, minimum;
    };
    // The measured part is 2.5 s and the minimum 0.4 s: at 48 kHz 120000 and 19200 samples. The
    // capture adds four blocks, so 512 gives 122048 and 1024 gives 124096. The last row has no
    // rate and a block of 256: it is treated as 48 kHz, and its four blocks still count as 512
    // samples each.
    for (const auto& w : { Window { 48000.0, 512, 120000, 122048, 2580, 19200 },
                           Window { 96000.0, 512, 240000, 242048, 2580, 38400 },
                           Window { 48000.0, 1024, 120000, 124096, 2580, 19200 },
                           Window { 0.0, 256, 120000, 122048, 2580, 19200 } })
    {
        const auto window = noiseFloorWindow (w.rate, w.block);
        EXPECT_EQ (window.measuredSamples, w.measured) << w.rate;
        EXPECT_EQ (window.captureSamples, w.capture) << w.rate;
        EXPECT_EQ (window.waitMs, w.waitMs) << w.rate;
        EXPECT_EQ (window.minimumSamples, w.minimum) << w.rate;
    }

    auto fromDb = [] (double db) { return (float)std::pow (10.0, db / 20.0); };
    struct Level
    {
        double rmsDb, peakDb;
        const char* text;
    };
    // The RMS alone picks the word, and both limits belong to the medium range: -55.0 and -35.0
    // are medium, while -55.1 is low and -34.9 is high. Only the start of the text is compared, so
    // the rows need not repeat its ending.
    for (const auto& l : { Level { -78.4, -61.2, "Low noise - RMS -78.4 dBFS, peak -61.2 dBFS" },
                           Level { -55.0, -40.0, "Medium noise - RMS -55.0 dBFS, peak -40.0 dBFS" },
                           Level { -35.0, -20.0, "Medium noise - RMS -35.0 dBFS, peak -20.0 dBFS" },
                           Level { -55.1, -40.0, "Low noise - RMS -55.1 dBFS" },
                           Level { -34.9, -20.0, "High noise - RMS -34.9 dBFS" } })
        EXPECT_TRUE (describeNoiseFloor (fromDb (l.rmsDb), fromDb (l.peakDb)).startsWith ("Noise floor: " + juce::String (l.text)))
            << describeNoiseFloor (fromDb (l.rmsDb), fromDb (l.peakDb));
    // Digital silence has no finite level in dB, so it is shown as -120 dBFS.
    EXPECT_EQ (describeNoiseFloor (0.0f, 0.0f),
               "Noise floor: Low noise - RMS -120.0 dBFS, peak -120.0 dBFS. True-zero tail uses this profile.");

    struct Thresholds
    {
        float strictness, rms, peak;
    };
    // Strictness runs from 0 to 1 and is clamped. RMS is multiplied by 8 down to 2, peak by 6 down
    // to 2. At 0.5 the factors are 5 and 4, so 0.001 and 0.002 become 0.005 and 0.008. The row
    // with -1 gets the factors for 0, the row with 2 those for 1.
    for (const auto& t : { Thresholds { 0.5f, 0.005f, 0.008f }, Thresholds { -1.0f, 0.008f, 0.012f },
                           Thresholds { 1.0f, 0.002f, 0.004f }, Thresholds { 2.0f, 0.002f, 0.004f } })
    {
        const auto thresholds = noiseTailThresholds (0.001f, 0.002f, t.strictness);
        EXPECT_NEAR (thresholds.rms, t.rms, 1e-7f) << t.strictness;
        EXPECT_NEAR (thresholds.peak, t.peak, 1e-7f) << t.strictness;
    }
    // With a profile of zero any factor would give zero, so each threshold has a lower bound of
    // its own.
    const auto floors = noiseTailThresholds (0.0f, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ (floors.rms, 1e-9f);
    EXPECT_FLOAT_EQ (floors.peak, 5e-5f);

    // RMS and peak: the louder channel's each.
    juce::AudioBuffer<float> buffer (2, 1000);
    // Channel 0 has the higher RMS (0.1) and channel 1 the higher peak (0.5). The single pulse
    // gives channel 1 an RMS of only about 0.016, so the expected pair can come only from judging
    // RMS and peak separately per channel.
    for (int i = 0; i < 1000; ++i)
    {
        buffer.setSample (0, i, (i % 2) != 0 ? 0.1f : -0.1f);
        buffer.setSample (1, i, i == 500 ? 0.5f : 0.0f);
    }
    const auto profile = measureNoiseFloor (buffer, 1000);
    EXPECT_NEAR (profile.rms, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ (profile.peak, 0.5f);
}

TEST (NoiseFloor, MeasuresAKnownNoiseAndShowsItAfterTheSummary)
{
    Measurements hw;
    // The preview output runs at 44.1 kHz; the input can only run at 48 kHz.
    hw.audio->reportedRate = 48000.0;
    // The rates have to be set before connect opens the input. A window based on 44.1 kHz would be
    // 110250 + 2048 = 112298 samples, clearly different from the 122048 expected below.
    hw.rig.runtime.preparedSampleRate = 44100.0;
    hw.connect (44100.0);
    // connect has just set the synthesizer to 44.1 kHz, so it is put back to the rate the input
    // runs at.
    hw.synth.rate = 48000.0;
    hw.synth.noise = 0.001f; // a square wave: RMS and peak -60 dBFS
    hw.noiseFloor.noiseFloorClicked();
    EXPECT_TRUE (hw.rig.runtime.noiseFloorRunning);
    EXPECT_EQ (hw.last(), "status: Analyzing noise floor: keep hands off the keys (~2.5 s)...");
    ASSERT_TRUE (hw.runUntilResult ([&] { return hw.noiseFloor.isRunning(); }));
    ASSERT_GE (hw.events.size(), 2);
    // The order matters because the summary refresh may write to the same status line; a result
    // shown before it could be overwritten.
    EXPECT_EQ (hw.events[hw.events.size() - 2], "summary") << "the result is shown after the summary refresh";
    EXPECT_EQ (hw.last(), "status: Noise floor: Low noise - RMS -60.0 dBFS, peak -60.0 dBFS. True-zero tail uses this "
                          "profile.");
    EXPECT_TRUE (hw.noiseFloor.noiseFloorValid);
    // 2.5 s and four blocks at the input's rate, not the output's.
    EXPECT_EQ (hw.rig.runtime.captureBuffer.getNumSamples(), noiseFloorWindow (48000.0, 512).captureSamples);
    EXPECT_NEAR (hw.noiseFloor.noiseFloorRms, 0.001f, 1e-6f);
    EXPECT_NEAR (hw.noiseFloor.noiseFloorPeak, 0.001f, 1e-6f);

    // Stop during the wait: the failure text, the profile kept.
    hw.synth.noise = 0.1f;
    // The noise is now a hundred times louder, so a profile replaced by the cancelled run would
    // show up as 0.1 instead of 0.001. After 100 ms about 4800 samples can have arrived, well
    // below the minimum of 19200, so the second click leaves too little to measure.
    hw.noiseFloor.noiseFloorClicked();
    juce::Thread::sleep (100);
    hw.noiseFloor.noiseFloorClicked();
    EXPECT_FALSE (hw.noiseFloor.isRunning());
    // The second click has already ended the run, but its failure text is a posted step and
    // appears only when the queue is run.
    hw.steps.runAll();
    EXPECT_EQ (hw.last(), "status: Noise-floor capture failed or was cancelled (not enough audio data).");
    EXPECT_NEAR (hw.noiseFloor.noiseFloorRms, 0.001f, 1e-6f);
}

TEST (NoiseFloor, RefusesBesideOtherMeasurementsAndWithThePluginSource)
{
    Measurements hw;
    hw.connect();
    struct Case
    {
        std::atomic<bool>* flag;
        const char* text;
    };
    // The table holds pointers because an atomic cannot be copied. Each flag is cleared again
    // before the next row, so every refusal has exactly one cause.
    for (const auto& c : { Case { &hw.rig.runtime.autosampleJobRunning, "Stop autosampling / calibration before analyzing noise floor." },
                           Case { &hw.rig.runtime.velocityCalibrationRunning, "Stop autosampling / calibration before analyzing noise floor." },
                           Case { &hw.rig.runtime.hardwareDiagnosticsRunning, HardwareInput::diagnosticsRunningText } })
    {
        *c.flag = true;
        hw.noiseFloor.noiseFloorClicked();
        EXPECT_FALSE (hw.rig.runtime.noiseFloorRunning);
        EXPECT_EQ (hw.last(), "status: " + juce::String (c.text));
        *c.flag = false;
    }
    // With the plugin as source the click is ignored without any text, which is why the number of
    // events is compared instead of the last one.
    hw.rig.runtime.sourceIsHardwareMode = false;
    const int events = hw.events.size();
    hw.noiseFloor.noiseFloorClicked();
    EXPECT_FALSE (hw.rig.runtime.noiseFloorRunning);
    EXPECT_EQ (hw.events.size(), events);
}

TEST (InputCheck, NotesGainsOnsetsAndButtons)
{
    // The notes are the two ends and the middle, sorted and without duplicates. For 60 to 61 the
    // middle falls on an end, so two notes remain; a reversed range gives the same notes as the
    // ordered one.
    EXPECT_EQ (inputCheckNotes (60, 60), (std::vector<int> { 60 }));
    EXPECT_EQ (inputCheckNotes (60, 61), (std::vector<int> { 60, 61 }));
    EXPECT_EQ (inputCheckNotes (48, 72), (std::vector<int> { 48, 60, 72 }));
    EXPECT_EQ (inputCheckNotes (72, 48), (std::vector<int> { 48, 60, 72 }));

    struct Gain
    {
        float peak;
        const char* text;
    };
    // The gain brings the peak to 0.8912509, which is -1 dBFS, and stays between 1/8 and 8. A peak
    // of 0.2511886 gives 3.55; 0.05 would need 17.8 and gets 8; 8.0 would need 0.11 and gets
    // 0.125, printed as x0.12. A peak of zero gives 1 instead of a division by zero.
    for (const auto& g : { Gain { 0.2511886f, "Input gain: 11.0 dB (x3.55)" }, Gain { 0.05f, "Input gain: 18.1 dB (x8.00)" },
                           Gain { 0.0f, "Input gain: 0.0 dB (x1.00)" }, Gain { 0.8912509f, "Input gain: 0.0 dB (x1.00)" },
                           Gain { 8.0f, "Input gain: -18.1 dB (x0.12)" } })
        EXPECT_EQ (describeInputGain (calibrationGainForPeak (g.peak)), g.text) << g.peak;

    juce::AudioBuffer<float> capture (2, 2048);
    capture.clear();
    capture.setSample (1, 512, 0.03f);
    capture.setSample (0, 1000, 1.0f);
    // The onset is the first sample on either channel that reaches a threshold tied to the peak.
    // Here 0.03 on channel 1 already counts against a peak of 1.0, well before the peak itself at
    // 1000.
    EXPECT_EQ (captureOnset (capture, 1.0f), 512);
    capture.clear();
    capture.setSample (0, 100, 0.0007f);
    capture.setSample (0, 700, 0.0008f);
    capture.setSample (0, 900, 0.01f);
    EXPECT_EQ (captureOnset (capture, 0.01f), 700) << "never below 0.0008";
    capture.clear();
    // Silence gives 0, which is also a valid position, so the result alone does not tell whether a
    // sound was found.
    EXPECT_EQ (captureOnset (capture, 0.01f), 0);

    // The flags are, in order: hardware source, calibration running, noise floor running,
    // autosampling running, hardware test running. A running measurement turns its own button into
    // an enabled Stop and locks the other; the hardware test locks both.
    const auto idle = describeMeasurementButtons (true, false, false, false, false);
    EXPECT_EQ (idle.calibrationText, "Input Check");
    EXPECT_EQ (idle.noiseFloorText, "Noise floor");
    EXPECT_TRUE (idle.calibrationEnabled && idle.noiseFloorEnabled);
    const auto measuring = describeMeasurementButtons (true, false, true, false, false);
    EXPECT_EQ (measuring.noiseFloorText, "Stop");
    EXPECT_TRUE (measuring.noiseFloorEnabled);
    EXPECT_FALSE (measuring.calibrationEnabled);
    const auto testing = describeMeasurementButtons (true, false, false, false, true);
    EXPECT_FALSE (testing.calibrationEnabled || testing.noiseFloorEnabled);
    const auto plugin = describeMeasurementButtons (false, true, false, false, false);
    EXPECT_EQ (plugin.calibrationText, "Stop");
    EXPECT_TRUE (plugin.calibrationEnabled);
    EXPECT_FALSE (plugin.noiseFloorEnabled);
    EXPECT_TRUE (plugin.calibrationTooltip.startsWith ("Plays each note"));
}

TEST (InputCheck, MeasuresGainAndLatencyOnALoopBack)
{
    Measurements hw;
    hw.connect();
    hw.synth.latencyMs = 40.0;
    hw.synth.level = 0.5f;
    // Equal ends give a single note, hence 1/1 in the status and one capture to wait for.
    hw.calibration.rangeStart = 60;
    hw.calibration.rangeEnd = 60;
    hw.calibration.calibrationClicked();
    EXPECT_TRUE (hw.calibration.isRunning());
    ASSERT_TRUE (hw.runUntilResult ([&] { return hw.calibration.isRunning(); }));
    EXPECT_TRUE (hw.events.contains ("status: Calibrating HW v127: 1/1 (c3)"));
    // 0.8912509 / 0.5 is about 1.78, or 5.0 dB, matching the gain text expected below.
    EXPECT_NEAR (hw.calibration.calibratedInputGain, 0.8912509f / 0.5f, 0.01f);
    // Hold, release and four blocks at 48 kHz.
    EXPECT_EQ (hw.rig.runtime.captureBuffer.getNumSamples(), 38400 + 9600 + 4 * 512);
    // 40 ms at 48 kHz, give or take the block the note-on fell into.
    EXPECT_NEAR (hw.calibration.hardwareLatencySamples, 1920, 600);
    EXPECT_EQ (hw.events[hw.events.size() - 2], "summary");
    // The comparison stops before the latency figure, which varies from run to run with the
    // position of the note-on within a block.
    EXPECT_TRUE (hw.last().startsWith ("status: Input check done across 1 notes. Measured peak: -6.0 dBFS @ v127. Latency: "))
        << hw.last();
    EXPECT_TRUE (hw.events.contains ("gain: Input gain: 5.0 dB (x1.78)"));
    bool noteOn = false;
    for (const auto& [id, message] : hw.synth.received())
        noteOn = noteOn || (message.isNoteOn() && message.getNoteNumber() == 60 && message.getVelocity() == 127);
    EXPECT_TRUE (noteOn);
}

TEST (InputCheck, NothingMeasuredKeepsTheLastGainAndLatency)
{
    Measurements hw;
    hw.connect();
    hw.synth.listensOn = { 10 }; // a wrong MIDI channel: silence comes back
    // Recognizable values are set first, so that a failed run resetting them to defaults would be
    // noticed.
    hw.calibration.calibratedInputGain = 2.0f;
    hw.calibration.hardwareLatencySamples = 300;
    hw.calibration.rangeStart = 60;
    hw.calibration.rangeEnd = 60;
    hw.calibration.calibrationClicked();
    ASSERT_TRUE (hw.runUntilResult ([&] { return hw.calibration.isRunning(); }));
    EXPECT_EQ (hw.last(), "status: Input check failed: no input signal detected. Check audio routing/input channels.");
    EXPECT_EQ (hw.calibration.calibratedInputGain, 2.0f);
    EXPECT_EQ (hw.calibration.hardwareLatencySamples, 300);

    // Stop before the first note was measured.
    hw.synth.listensOn.clear();
    hw.calibration.calibrationClicked();
    hw.calibration.calibrationClicked();
    EXPECT_FALSE (hw.calibration.isRunning());
    hw.steps.runAll();
    EXPECT_EQ (hw.calibration.calibratedInputGain, 2.0f);
    EXPECT_EQ (hw.calibration.hardwareLatencySamples, 300);
}

TEST (InputCheck, RefusesBesideTheOtherJobs)
{
    Measurements hw;
    hw.connect();
    hw.rig.runtime.noiseFloorRunning = true;
    hw.calibration.calibrationClicked();
    EXPECT_EQ (hw.last(), "status: Stop noise-floor analysis before running calibration.");
    hw.rig.runtime.noiseFloorRunning = false;
    hw.rig.runtime.hardwareDiagnosticsRunning = true;
    hw.calibration.calibrationClicked();
    EXPECT_EQ (hw.last(), "status: " + juce::String (HardwareInput::diagnosticsRunningText));
    hw.rig.runtime.hardwareDiagnosticsRunning = false;
    // Beside a running autosampling job the click does nothing and shows no text, unlike the two
    // refusals above.
    hw.rig.runtime.autosampleJobRunning = true;
    const int events = hw.events.size();
    hw.calibration.calibrationClicked();
    EXPECT_EQ (hw.events.size(), events);
    EXPECT_FALSE (hw.calibration.isRunning());
}

TEST (CalibrateV127, RendersThePlannedNotesAndReprepresOnTheMessageThread)
{
    struct Case
    {
        float level;
        const char* status;
        const char* gain;
    };
    // The gain follows the same limits as the input check. The third row shows the ceiling: 0.95
    // is about -0.4 dBFS, yet it is reported as -1.0 dBFS with a gain of 1. The silent row keeps
    // the earlier gain, 1.4125376, and shows it as 3.0 dB.
    for (const auto& c : { Case { 0.2511886f, "status: Calibration done across 2 notes. Measured peak: -12.0 dBFS @ v127.", "gain: Input gain: 11.0 dB (x3.55)" },
                           Case { 0.05f, "status: Calibration done across 2 notes. Measured peak: -26.0 dBFS @ v127.", "gain: Input gain: 18.1 dB (x8.00)" },
                           Case { 0.95f, "status: Calibration done across 2 notes. Measured peak: -1.0 dBFS @ v127.", "gain: Input gain: 0.0 dB (x1.00)" },
                           Case { 0.0f, "status: Calibration failed: nothing was measured.", "gain: Input gain: 3.0 dB (x1.41)" } })
    {
        // A new rig for each row keeps gains, events and prepare counts from carrying over.
        Measurements hw;
        hw.rig.runtime.sourceIsHardwareMode = false;
        hw.rig.runtime.preparedSampleRate = 48000.0;
        hw.rig.runtime.preparedBlockSize = 256;
        auto& synth = hw.rig.instrument (0, 0, false, runtime_test::FakePlugin::Kind::constant);
        synth.constantValue = c.level;
        hw.calibration.calibratedInputGain = 1.4125376f;
        hw.calibration.captureNoteList = [] { return std::vector<int> { 48, 60 }; };
        int flushes = 0;
        hw.calibration.flushPluginStateAfterCalibrationSilence = [&flushes] { ++flushes; };
        // Taken after the instrument is set up, so preparing it for the test is not counted.
        const int prepares = synth.prepares;
        hw.calibration.calibrationClicked();
        EXPECT_EQ (hw.last(), "status: Calibrating v127 over selected notes...");
        ASSERT_TRUE (hw.runUntilResult ([&] { return hw.calibration.isRunning(); }));
        EXPECT_EQ (hw.last(), juce::String (c.status)) << c.level;
        EXPECT_TRUE (hw.events.contains (c.gain)) << c.level;
        // Two notes make two prepares, and one more follows at the end.
        EXPECT_EQ (synth.prepares - prepares, 3) << "after each note and at the end";
        // The posted steps run on this test's thread, which stands in for the message thread. A
        // prepare called directly by the worker would leave another thread id here.
        EXPECT_EQ (synth.lastPrepareThread.load(), juce::Thread::getCurrentThreadId());
        EXPECT_EQ (flushes, 1);
    }

    Measurements empty;
    empty.rig.runtime.sourceIsHardwareMode = false;
    empty.calibration.calibrationClicked();
    EXPECT_EQ (empty.last(), "status: Load an instrument plugin first.");
    empty.rig.instrument();
    // Now an instrument is loaded, but the second layer blocks the start. This refusal goes to two
    // places, the status and the scan status; the latter is stored without the "status: " prefix
    // that the log adds.
    empty.rig.runtime.easyWorkflowMode = false;
    empty.rig.runtime.pluginInstrumentLayerEnabled = true;
    juce::String scanText;
    empty.calibration.showScanStatus = [&scanText] (const juce::String& text) { scanText = text; };
    empty.calibration.calibrationClicked();
    EXPECT_TRUE (empty.last().startsWith ("status: Cannot start: Second Layer is on"));
    EXPECT_TRUE (scanText.startsWith ("Cannot start: Second Layer is on"));
}

TEST (HardwareTest, WindowsAndReports)
{
    // The capture is 2.6 s plus eight blocks: 124800 + 4096 at 48 kHz. A rate of 0 or an
    // implausibly low one such as 1000 is treated as 48 kHz. Unlike the noise-floor window, a
    // block of 256 counts as it is: 8 * 256 = 2048.
    EXPECT_EQ (hardwareDiagnosticsCaptureLength (48000.0, 512), 124800 + 4096);
    EXPECT_EQ (hardwareDiagnosticsCaptureLength (96000.0, 512), 249600 + 4096);
    EXPECT_EQ (hardwareDiagnosticsCaptureLength (0.0, 512), 124800 + 4096);
    EXPECT_EQ (hardwareDiagnosticsCaptureLength (1000.0, 256), 124800 + 2048);

    HardwareDiagnosticsFindings found { 0.5f, 124000, 4, 2, 3, "USB Interface", "ALSA" };
    EXPECT_EQ (describeHardwareDiagnostics (found), "HW diag done: peak -6.0 dBFS, captured 124000 samples, active input "
                                                    "channels 4, best ch 2/3, input: USB Interface [ALSA]");
    // Here silence is shown as -100 dBFS, not -120 as for the noise floor, and the advice on what
    // to check is added.
    HardwareDiagnosticsFindings silent { 0.0f, 0, 2, 0, 1, "", "JACK" };
    EXPECT_EQ (describeHardwareDiagnostics (silent),
               "HW diag done: peak -100.0 dBFS, captured 0 samples, active input channels 2, best ch 0/1, input: (none) "
               "[JACK] -> No usable signal. Check that the input is connected, free and allowed to record, and that the "
               "synthesizer's audio reaches the selected input.");
}

TEST (HardwareTest, PlaysEveryChannelAndReportsWhatCameBack)
{
    Measurements hw;
    hw.connect();
    // The list only decides which channel makes a sound; the synthesizer still logs every message.
    // So one channel is heard while all 16 note-ons can be counted.
    hw.synth.listensOn = { 10 };
    hw.previews.midiChannelItemId = 0; // nothing chosen: channel 1
    hw.diagnostics.testMidiAudioClicked();
    EXPECT_EQ (hw.last(), "notice: Running hardware diagnostics (MIDI all channels + audio capture)...");
    // A second click does not stop the test, unlike the other two measurements; it only says that
    // it is running.
    hw.diagnostics.testMidiAudioClicked();
    EXPECT_EQ (hw.last(), "notice: Hardware diagnostics already running...");
    // The devices and the other measurements wait for it.
    hw.noiseFloor.noiseFloorClicked();
    EXPECT_FALSE (hw.noiseFloor.isRunning());
    // Waiting for the flag alone is right here. The hardware test has no summary refresh to count,
    // so runUntilResult would never see its condition met.
    ASSERT_TRUE (hw.runUntil ([&] { return ! hw.rig.runtime.hardwareDiagnosticsRunning; }));
    EXPECT_TRUE (hw.last().startsWith ("notice: HW diag done: peak -6.0 dBFS, captured ")) << hw.last();
    EXPECT_TRUE (hw.last().endsWith ("active input channels 4, best ch 0/1, input: USB Interface [ALSA]")) << hw.last();
    EXPECT_EQ (hw.noteOnsReceived(), 16);
    const auto received = hw.synth.received();
    // The last message is controller 120, All Sound Off, on the chosen channel, so no note hangs
    // after the test.
    EXPECT_TRUE (received.back().second.isControllerOfType (120));
    EXPECT_EQ (received.back().second.getChannel(), 1);
}

TEST (HardwareTest, RefusedBesideACaptureAndEndedQuicklyWithThePanel)
{
    Measurements hw;
    hw.connect();
    hw.rig.runtime.autosampleJobRunning = true;
    hw.diagnostics.testMidiAudioClicked();
    EXPECT_EQ (hw.last(), "notice: Stop autosampling, calibration or the noise-floor analysis before testing the hardware.");
    EXPECT_FALSE (hw.rig.runtime.hardwareDiagnosticsRunning);
    EXPECT_EQ (hw.noteOnsReceived(), 0);
    hw.rig.runtime.autosampleJobRunning = false;

    // Both the open output and the selection in the box are removed, so there is nothing left to
    // send to.
    hw.previews.closeHardwareMidiOut();
    hw.input.midiOutCombo.setSelectedId (0, juce::dontSendNotification);
    hw.diagnostics.testMidiAudioClicked();
    EXPECT_EQ (hw.last(), "notice: Hardware diagnostics failed: no MIDI output selected.");
    EXPECT_FALSE (hw.rig.runtime.hardwareDiagnosticsRunning);

    // A test still going when the panel goes: its notes end, and it is gone
    // within 100 ms.
    hw.chooseMidiOutput ("midi-a");
    // Held by pointer so that it can be destroyed in the middle of its run, as happens when the
    // panel closes. The pause lets the worker get going; a full run captures for more than 2.5 s,
    // so the 100 ms limit fails if the destructor waits for the end.
    auto test = std::make_unique<HardwareDiagnostics> (hw.rig.runtime, hw.input, hw.previews, hw.steps.poster());
    test->testMidiAudioClicked();
    juce::Thread::sleep (300);
    const auto before = juce::Time::getMillisecondCounterHiRes();
    test.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 100.0);
    EXPECT_FALSE (hw.rig.runtime.hardwareDiagnosticsRunning);
    int noteOffs = 0;
    for (const auto& [id, message] : hw.synth.received())
        noteOffs += message.isNoteOff() && message.getNoteNumber() == 60 ? 1 : 0;
    // At least one note-off for each of the 16 channels; a channel may receive more than one.
    EXPECT_GE (noteOffs, 16);
    // Steps posted by the destroyed test may still be queued. Running them now checks that they do
    // not touch the object that is gone.
    hw.steps.runAll();
}
