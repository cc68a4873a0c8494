// The capture job's hardware pass on a fake input that plays a fake
// synthesizer in real time: the start's refusals and rate, latency trims,
// tail ends, controller steps, Mono, silence and device changes mid-run.
#include "HardwareTestRig.h"
#include "autosampler/capture/CaptureJob.h"
#include "autosampler/capture/HardwareCaptureStart.h"
#include "autosampler/capture/NoiseFloorAnalysis.h"
#include "autosampler/capture/VelocityCalibration.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using hardware_test::HardwareRig;
using testing_support::ScopedEnvironment;

namespace
{
// Fixture for whole capture runs. A test calls connect(), then prepare(), which fills `services`,
// then run(), which hands `args` and `services` to a new CaptureJob. Both stay in place between
// runs, so a test can change one field and run again without preparing anew.
struct HardwareCapture : HardwareRig
{
    // The base class is built before `env`, so rig.folder already exists when the log path is
    // formed. The variable sends the job's log into that folder, where a test can read it back.
    HardwareCapture()
        : env ({ { "BRINDLEX_OFFLINE_LOG", rig.folder.getChildFile ("offline.log").getFullPathName().toStdString() } })
    {
        args.sourceIsHardware = true;
        args.notes.add (60);
        args.velocities = { 100 };
        args.sustainSeconds = 0.15;
        args.shortTailFadeSeconds = 0.1;
        args.namingBase = "synth";
        synth.noise = 0.0001f; // a real input is never digital silence
    }
    // A destructor body runs before members and bases are destroyed, so the device stops calling
    // back while the analyses and the fake synth still exist.
    ~HardwareCapture() { hardwareManager.closeAudioDevice(); }

    // The output, the synth and the fake input must agree on the rate before the input opens, or
    // the synth would play at another speed than the capture counts. A failed ASSERT_TRUE leaves
    // only this function, and the calling test goes on.
    void connect (double rate = 48000.0)
    {
        rig.runtime.outputDeviceSampleRate = rate;
        synth.rate = rate;
        audio->reportedRate = rate;
        ASSERT_TRUE (openInput ("USB Interface"));
        chooseMidiOutput ("midi-a");
    }
    // Copies the current measurements and MIDI channel into `services`. Calling it again therefore
    // overwrites fields a test has set there by hand, such as the gain or the latency.
    HardwareCaptureStart prepare()
    {
        services.log = &rig.log;
        services.oneTimeCleanup = [] {};
        return prepareHardwareCapture (rig.runtime, input, previews, noiseFloor, calibration, tailStrictness, services);
    }
    // Runs the job on a worker, marked running as the runner does, while
    // `during` runs here.
    CaptureCompletion run (std::function<void()> during = {})
    {
        // Being optional, it tells a job that never reported from one that reported a default
        // completion. It is declared before the job, so the sink's reference stays valid for the
        // job's whole life.
        std::optional<CaptureCompletion> result;
        CaptureJobSinks sinks;
        sinks.noteReleased = [this] (int note)
        {
            released.push_back (note);
            if (onReleased)
                onReleased();
        };
        sinks.completion = [&result] (CaptureCompletion c) { result = std::move (c); };
        // Raised before the worker starts and lowered only after the join, so `during` cannot meet
        // a working job with the flag down. The refusal of device changes during a run depends on
        // it.
        rig.runtime.autosampleJobRunning = true;
        std::atomic<bool> done { false };
        CaptureJob job (args, services, std::move (sinks), cancel);
        std::thread worker ([&] {
            job.run();
            done = true;
        });
        // Runs on the calling thread beside the job. Nothing ties it to a particular note, so a
        // callback that needs one must do its own waiting.
        if (during)
            during();
        // The join makes the worker's writes to `result` and `released` visible here. The
        // completion has to arrive before job.run() returns, since nothing waits for a later one.
        worker.join();
        rig.runtime.autosampleJobRunning = false;
        EXPECT_TRUE (result.has_value());
        return result.has_value() ? std::move (*result) : CaptureCompletion {};
    }

    ScopedEnvironment env;
    NoiseFloorAnalysis noiseFloor { rig.runtime, input, steps.poster() };
    VelocityCalibration calibration { rig.runtime, input, previews, steps.poster() };
    CaptureJobArguments args;
    CaptureJobServices services;
    float tailStrictness = 0.5f;
    // Shared by reference with the job and atomic because a release callback sets it from the
    // job's thread. run() does not clear it, so a cancelled run must come last or the test must
    // reset the flag.
    std::atomic<bool> cancel { false };
    // Filled on the job's thread and read only after run() has returned. It keeps growing over
    // several runs of one fixture.
    std::vector<int> released;
    std::function<void()> onReleased; // on the job's thread
};

// The first sample at which either channel reaches 3 % of the peak.
int onsetIn (const SampleModel& sample)
{
    // The threshold is relative to the loudest sample of either channel, so the gain does not move
    // the onset: a peak of 0.5 gives 0.015. The result is -1 for a buffer without samples.
    const auto& audio = sample.audio.read();
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = std::max (peak, audio.getMagnitude (c, 0, audio.getNumSamples()));
    // Frames are the outer loop, so the earliest frame wins whichever channel it is on. With the
    // loops swapped, a late onset on channel 0 would hide an earlier one on channel 1.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) >= 0.03f * peak)
                return i;
    return -1;
}
} // namespace

TEST (HardwareCapture, OnsetsAndLatencyTrims)
{
    // An onset at 1920 gives 1920 - 64 = 1856, and onsets of 64 or less give 0 instead of a
    // negative cut. A cut of 936 is made when it leaves 97 of 1033 samples, but not when it would
    // leave 32 of 968.
    struct Case
    {
        int onset, length, trim;
    };
    // 64 samples stay ahead of the onset; none is cut when too little follows.
    for (const auto& c : { Case { 1920, 48000, 1856 }, Case { 64, 48000, 0 }, Case { 30, 48000, 0 },
                           Case { -1, 48000, 0 }, Case { 1000, 1033, 936 }, Case { 1000, 968, 0 } })
        EXPECT_EQ (hardwareLatencyTrim (c.onset, c.length), c.trim) << c.onset << " " << c.length;

    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    EXPECT_EQ (hardwareOnset (buffer, 1000, 0), -1) << "silence has no onset";
    EXPECT_EQ (hardwareOnset (buffer, 1000, 300), 300) << "a stored latency wins";
    // Once the 0.5 peak is written the threshold is 0.015. The 0.01 at sample 300 stays under it
    // and the 0.02 at sample 400 reaches it, although the two lie on different channels.
    buffer.setSample (1, 400, 0.02f);
    buffer.setSample (0, 300, 0.01f); // below 3 %
    buffer.setSample (0, 500, 0.5f);
    EXPECT_EQ (hardwareOnset (buffer, 1000, 0), 400) << "either channel, 3 % of the peak";
    EXPECT_EQ (hardwareOnset (buffer, 1000, 120), 120);
}

TEST (HardwareCapture, TheStartRefusesBesideTheMeasurementsAndTakesTheInputsRate)
{
    HardwareCapture hw;
    // The preview output runs at 44.1 kHz; the input at 48 kHz.
    hw.rig.runtime.preparedSampleRate = 44100.0;
    hw.connect (48000.0);
    struct Case
    {
        // Points at the runtime's own flag, so each pass raises exactly one. It is lowered again
        // at the end of the pass, otherwise the next refusal could come from the previous case.
        std::atomic<bool>* flag;
        const char* text;
    };
    for (const auto& c : { Case { &hw.rig.runtime.velocityCalibrationRunning, "" },
                           Case { &hw.rig.runtime.noiseFloorRunning, "" },
                           Case { &hw.rig.runtime.hardwareDiagnosticsRunning, HardwareInput::diagnosticsRunningText } })
    {
        *c.flag = true;
        const auto start = hw.prepare();
        EXPECT_TRUE (start.refused);
        EXPECT_EQ (start.text, c.text);
        *c.flag = false;
    }

    // The results are written straight into the analyses, without a measurement. The values differ
    // from each other, so a field copied to the wrong place shows up below.
    hw.noiseFloor.noiseFloorValid = true;
    hw.noiseFloor.noiseFloorRms = 0.001f;
    hw.noiseFloor.noiseFloorPeak = 0.002f;
    hw.calibration.calibratedInputGain = 2.0f;
    hw.calibration.hardwareLatencySamples = 700;
    hw.previews.midiChannelItemId = 5;
    const auto start = hw.prepare();
    ASSERT_FALSE (start.refused) << start.text;
    EXPECT_EQ (hw.services.sampleRate, 48000.0);
    EXPECT_EQ (hw.services.blockSize, hw.input.currentFormat().blockSize);
    EXPECT_EQ (hw.services.midiChannel, 5);
    EXPECT_EQ (hw.services.calibrationGain, 2.0f);
    EXPECT_TRUE (hw.services.hardware.midi != nullptr);
    EXPECT_TRUE (hw.services.hardware.noiseFloorValid);
    EXPECT_EQ (hw.services.hardware.noiseFloorPeak, 0.002f);
    EXPECT_EQ (hw.services.hardware.latencySamples, 700);

    // No MIDI output, then no input.
    hw.previews.closeHardwareMidiOut();
    // Id 0 clears a ComboBox, and dontSendNotification keeps its change handler from running. The
    // input is still open here, so the refusal below can only be about the MIDI output.
    hw.input.midiOutCombo.setSelectedId (0, juce::dontSendNotification);
    EXPECT_EQ (hw.prepare().text, "Select a valid MIDI output device.");
    hw.chooseMidiOutput ("midi-a");
    // The devices, the combo items and the open device all have to go, so that neither a listed
    // nor an open input remains. The MIDI output was restored first, so it is not what gets
    // refused.
    hw.inputType->devices.clear();
    hw.input.fillHardwareDeviceCombos();
    hw.hardwareManager.closeAudioDevice();
    EXPECT_EQ (hw.prepare().text, "Select a valid audio input device.");
}

TEST (HardwareCapture, ALatencyIsTrimmedToSixtyFourSamplesOrByTheStoredValue)
{
    HardwareCapture hw;
    hw.rig.runtime.preparedSampleRate = 44100.0;
    hw.connect (48000.0);
    // 40 ms at 48 kHz is 1920 samples. The trim takes 1856 of them, which puts the onset at sample
    // 64 of the result.
    hw.synth.latencyMs = 40.0;
    ASSERT_FALSE (hw.prepare().refused);
    auto done = hw.run();
    ASSERT_EQ (done.outcome, CaptureOutcome::completed) << done.statusText();
    ASSERT_EQ (done.results.size(), 1u);
    const auto& found = done.results[0];
    EXPECT_EQ (found.sampleRate, 48000.0) << "the input's rate, not the preview output's";
    // The trim comes off the sustain and the tail keeps its full 4800 samples, so the length has
    // to be compared with the sample's own sustain and not with 7200.
    EXPECT_NEAR (onsetIn (found), 64, 2);
    // Sustain then the 0.1 s short tail, at 48 kHz.
    EXPECT_EQ (found.length, found.autosampleSustainSamples + 4800);
    EXPECT_EQ (done.statusText(), "Autosampling complete. Starting loop analysis...");
    EXPECT_EQ (hw.released, std::vector<int> { 60 });
    const auto jobLog = hw.rig.folder.getChildFile ("offline.log").loadFileAsString();
    EXPECT_TRUE (jobLog.contains ("offlineRender: jobStart path=hardware sr=48000 sustainSec=0.150 sustainSamples=7200 "
                                  "offlineThrottle=0 interNotePauseSec=0.120"))
        << jobLog;

    // A stored latency of 1000 samples cuts exactly 936, wherever the onset is.
    hw.services.hardware.latencySamples = 1000;
    // The value is set after prepare(), which would have replaced it with the calibration's own.
    // The sustain shrinks to 7200 - 936 = 6264, while the synth still sounds 1920 samples late.
    done = hw.run();
    ASSERT_EQ (done.results.size(), 1u);
    EXPECT_EQ (done.results[0].autosampleSustainSamples, 7200 - 936);
}

TEST (HardwareCapture, TailsEndOnSilenceOrAfterTheNoiseProfileHoldsQuiet)
{
    HardwareCapture hw;
    hw.connect();
    // With the short tail off, the pass listens for the end of the sound instead of stopping after
    // a fixed 0.1 s.
    hw.args.shortTailMode = false;
    ASSERT_FALSE (hw.prepare().refused);
    CaptureRunSettings settings = deriveCaptureRunSettings (hw.args, {}, 48000.0, hw.services.blockSize, 1, false, 1.0f);
    // Room for 20 s, far more than either pass should need. Both passes write into this buffer, so
    // the first one's audio is gone after the second.
    juce::AudioBuffer<float> buffer (2, 48000 * 20);
    CapturePass pass;
    pass.note = 60;
    pass.sustainSamples = 7200;
    pass.fadeSamples = 4800;
    // 7200 samples of sustain plus 80 ms (3840 samples) of release gives 11040, the earliest point
    // at which quiet may start to count.
    const int releaseMinimum = 7200 + 3840;

    // Silent input (a channel the synth does not play), no profile: four
    // quiet looks (about 32 ms) after the minimum release.
    hw.synth.listensOn = { 10 };
    {
        HardwareNotePass notePass (hw.rig.runtime, settings, hw.services.hardware, hw.cancel, {});
        // The note pass is driven directly here, without run(), so the running flag has to be
        // raised and lowered by hand.
        hw.rig.runtime.autosampleJobRunning = true;
        const auto result = notePass.renderPass (pass, {}, buffer);
        hw.rig.runtime.autosampleJobRunning = false;
        ASSERT_TRUE (result.produced);
        EXPECT_EQ (notePass.lastTailExit, "quiet");
        // Four looks that saw new blocks, well before the 800 ms limit.
        EXPECT_GE (notePass.lastTailEndSample, releaseMinimum + 3 * 512);
        // The accepted window runs from 11040 + 1536 = 12576 to 11040 + 9600 = 20640, which is 200
        // ms after the minimum release.
        EXPECT_LT (notePass.lastTailEndSample, releaseMinimum + 9600) << "not the 800 ms time limit";
        EXPECT_GT (result.length, notePass.lastTailEndSample) << "the capture runs on while the synth is silenced";
    }

    // A noise profile: the tail ends 420 ms after the synth fell below the
    // thresholds (5 x RMS, 4 x peak of a 0.001 noise).
    hw.synth.listensOn.clear();
    hw.synth.noise = 0.001f;
    hw.synth.decayMs = 40.0;
    // A copy, so the services keep the profile that prepare() gave them. The thresholds become
    // 0.005 for RMS and 0.004 for peak, both above the synth's 0.001 noise, which therefore counts
    // as quiet.
    auto profile = hw.services.hardware;
    profile.noiseFloorValid = true;
    profile.noiseFloorRms = 0.001f;
    profile.noiseFloorPeak = 0.001f;
    profile.tailStrictness = 0.5f;
    HardwareNotePass notePass (hw.rig.runtime, settings, profile, hw.cancel, {});
    hw.rig.runtime.autosampleJobRunning = true;
    const auto result = notePass.renderPass (pass, {}, buffer);
    hw.rig.runtime.autosampleJobRunning = false;
    ASSERT_TRUE (result.produced);
    EXPECT_EQ (notePass.lastTailExit, "quiet");
    // The synth fell below the peak threshold (0.004) at the last louder
    // sample; the tail ended 420 ms later, give or take a look and a block.
    const auto& captured = buffer;
    // Stays 0 if no sample is loud, which the bound of 7200 + 7200 = 14400 below then reports.
    int lastLoud = 0;
    for (int i = 0; i < result.length; ++i)
        if (std::abs (captured.getSample (0, i)) > 0.004f)
            lastLoud = i;
    EXPECT_GT (lastLoud, 7200 + 48 * 150) << "the decay sounded well into the tail";
    // 48 samples make one millisecond at 48 kHz. The tail end may lie between 400 and 500 ms after
    // the last loud sample, or 19200 to 24000 samples.
    const double quietMs = (notePass.lastTailEndSample - lastLoud) / 48.0;
    EXPECT_GT (quietMs, 420.0 - 20.0);
    EXPECT_LT (quietMs, 420.0 + 80.0);
}

TEST (HardwareCapture, ControllerStepsPrecedeEachNoteAndMonoGivesEqualChannels)
{
    HardwareCapture hw;
    // The second input channel carries half the first.
    hw.audio->inputSource = [&hw] (int channel, juce::int64 frame, int frames, float* samples)
    {
        hw.synth.fill (channel, frame, frames, samples);
        if (channel % 2 == 1)
            juce::FloatVectorOperations::multiply (samples, 0.5f, frames);
    };
    hw.connect();
    hw.previews.midiChannelItemId = 3;
    // Two rounds for one note give two samples. Controller 200 does not exist in MIDI and its step
    // is dropped, while the value 300 is sent as 127.
    hw.args.roundRobinCcSteps = { { { 20, 10 }, { 200, 5 }, { 21, 300 } }, { { 20, 90 } } };
    hw.args.roundRobinActive = true;
    ASSERT_FALSE (hw.prepare().refused);
    // Set after prepare(), which copies the calibrated gain over this field.
    hw.services.calibrationGain = 8.0f;
    auto done = hw.run();
    ASSERT_EQ (done.results.size(), 2u);
    EXPECT_EQ (done.results[1].fileName, "synth c3 rr02.wav");
    // Gain x8 on a 0.5 sine stays below full scale.
    for (const auto& sample : done.results)
        EXPECT_LE (sample.audio.read().getMagnitude (0, sample.length), 1.0f);
    const auto& stereo = done.results[0].audio.read();
    // Both channels must be held back by the same factor. Limited separately, 0.5 x 8 and 0.25 x 8
    // would both end at full scale and the ratio would be 1 instead of 0.5.
    EXPECT_NEAR (stereo.getMagnitude (1, 0, stereo.getNumSamples()), 0.5f * stereo.getMagnitude (0, 0, stereo.getNumSamples()),
                 0.05f);

    // Controllers from 120 up are MIDI's channel mode messages, such as All Sound Off. They are
    // left out so that the list holds just the steps and the notes, in sending order.
    std::vector<juce::String> sent;
    for (const auto& [id, message] : hw.synth.received())
    {
        if (message.isController() && message.getControllerNumber() < 120)
            sent.push_back ("cc" + juce::String (message.getControllerNumber()) + "=" + juce::String (message.getControllerValue()));
        else if (message.isNoteOn())
            sent.push_back ("on" + juce::String (message.getNoteNumber()) + "v" + juce::String (message.getVelocity())
                            + "ch" + juce::String (message.getChannel()));
    }
    EXPECT_EQ (sent, (std::vector<juce::String> { "cc20=10", "cc21=127", "on60v100ch3", "cc20=90", "on60v100ch3" }));

    hw.rig.runtime.hardwareMonoInput = true;
    // Without steps the note is captured once, even though roundRobinActive is still true.
    hw.args.roundRobinCcSteps.clear();
    done = hw.run();
    ASSERT_EQ (done.results.size(), 1u);
    const auto& mono = done.results[0].audio.read();
    ASSERT_EQ (mono.getNumChannels(), 2);
    // Every 97th sample is enough here, and ASSERT stops at the first difference instead of
    // printing thousands.
    for (int i = 0; i < mono.getNumSamples(); i += 97)
        ASSERT_EQ (mono.getSample (0, i), mono.getSample (1, i)) << i;
}

TEST (HardwareCapture, SilenceIsReportedAndNeverKept)
{
    HardwareCapture hw;
    hw.connect();
    // With noise, an unheard note would still carry a signal. Zero noise makes it digitally
    // silent.
    hw.synth.noise = 0.0f;
    hw.args.notes.add (62);
    ASSERT_FALSE (hw.prepare().refused);
    // The second note goes to a channel the synth does not play.
    hw.onReleased = [&hw] { hw.synth.listensOn = { 10 }; };
    // Note 60 is heard. Its release then moves the synth to channel 10, so note 62 brings nothing,
    // yet one kept sample is enough for a completed run.
    auto done = hw.run();
    ASSERT_EQ (done.outcome, CaptureOutcome::completed);
    EXPECT_EQ (done.results.size(), 1u);
    EXPECT_EQ (done.silentNotes, 1);
    EXPECT_EQ (done.statusText(), "Autosampling complete (1 silent note(s) left out: check the MIDI channel and the audio "
                                  "input). Starting loop analysis...");

    // All silent: nothing is handed over.
    hw.onReleased = nullptr;
    // The synth is still on channel 10, so both notes are silent. The count starts afresh with
    // each run: 2, not 3.
    done = hw.run();
    EXPECT_EQ (done.outcome, CaptureOutcome::aborted);
    EXPECT_TRUE (done.results.empty());
    EXPECT_EQ (done.silentNotes, 2);
    EXPECT_EQ (done.statusText(), "No signal captured: check the MIDI channel and the audio input.");

    // A cancel mid-note still silences the synth.
    hw.synth.listensOn.clear();
    hw.onReleased = [&hw] { hw.cancel = true; };
    done = hw.run();
    EXPECT_EQ (done.outcome, CaptureOutcome::cancelled);
    // Controller 120 is All Sound Off. It has to be the last message sent, or a note could hang
    // after the cancel.
    EXPECT_TRUE (hw.synth.received().back().second.isControllerOfType (120));
}

TEST (HardwareCapture, DevicesChangedMidRunAreRefusedAndTheRunEndsNormally)
{
    HardwareCapture hw;
    hw.connect();
    hw.args.notes.add (64);
    ASSERT_FALSE (hw.prepare().refused);
    const auto done = hw.run ([&hw]
    {
        // 100 ms is shorter than the first note's 150 ms sustain, and a second note follows, so
        // the changes below fall inside the run.
        juce::Thread::sleep (100);
        hw.chooseMidiOutput ("midi-b");
        hw.input.refreshDevicesClicked();
        hw.runUntil ([] { return false; }, 100);
    });
    ASSERT_EQ (done.outcome, CaptureOutcome::completed) << done.statusText();
    EXPECT_EQ (done.results.size(), 2u);
    EXPECT_TRUE (hw.notices.contains (HardwareInput::devicesBusyText)) << hw.notices.joinIntoString ("\n");
    // A port swapped during the run would show up as "midi-b" on the second note.
    for (const auto& [id, message] : hw.synth.received())
        EXPECT_EQ (id, "midi-a") << "every note went to the output the run started with";
}
