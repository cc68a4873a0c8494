/*
 * Plays a test note through the chosen MIDI output while the audio input records, and turns what
 * arrived into one line of text. The click handler claims the running flag, opens the devices,
 * gathers a job by value and starts the worker. The worker arms the runtime's capture, plays,
 * waits, takes the buffer and posts the report, whose delivery lowers the flag. A refusal after
 * the flag is claimed must lower it itself, or every later test would be turned away.
 */
#include "autosampler/capture/HardwareDiagnostics.h"

#include "autosampler/runtime/AutosamplerRuntime.h"

#include <cmath>

int hardwareDiagnosticsCaptureLength (double rate, int blockSize)
{
    // At 48000 Hz with blocks of 512 this gives 124800 + 4096 = 128896 samples. The waits in run()
    // add up to 80 + 1200 + 900 = 2180 ms, so 2.6 s leave about 0.4 s to spare.
    const int measured = rate > 1000.0 && std::isfinite (rate) ? (int)std::lround (2.6 * rate) : 124800;
    return std::max (1, measured) + 8 * std::max (0, blockSize);
}

juce::String describeHardwareDiagnostics (const HardwareDiagnosticsFindings& f)
{
    // The inner floor keeps the logarithm finite on silence: a zero peak gives -180 dB, which the
    // outer limit shows as -100.0. A peak of 0.5 reads -6.0.
    const double level = std::max (-100.0, 20.0 * std::log10 (std::max ((double)f.peak, 1e-9)));
    auto report = "HW diag done: peak " + juce::String (level, 1) + " dBFS, captured " + juce::String (f.capturedSamples)
                  + " samples, active input channels " + juce::String (f.activeInputChannels) + ", best ch "
                  + juce::String (f.loudestChannel) + "/" + juce::String (f.secondLoudestChannel) + ", input: "
                  + (f.inputName.isNotEmpty() ? f.inputName : juce::String ("(none)")) + " [" + f.typeName + "]";
    // A peak of 1e-4 is -80 dBFS; anything quieter counts as no signal.
    if (f.peak < 1e-4f)
        report << " -> No usable signal. Check that the input is connected, free and allowed to record, and that the "
                  "synthesizer's audio reaches the selected input.";
    return report;
}

HardwareDiagnostics::HardwareDiagnostics (AutosamplerRuntime& r, HardwareInputDevices& i, NotePreviews& p,
                                          PostToMessageThread poster)
    : runtime (r), input (i), previews (p), post (std::move (poster)),
      self (std::make_shared<HardwareDiagnostics*> (this))
{
}

HardwareDiagnostics::~HardwareDiagnostics()
{
    // The token goes first, so a report still queued finds nothing to lock. The join has to come
    // before the members go, since the worker uses them.
    self.reset();
    stop();
}

void HardwareDiagnostics::notice (const juce::String& text)
{
    if (showNotice)
        showNotice (text);
    else if (input.showStatus)
        input.showStatus (text);
}

void HardwareDiagnostics::stop()
{
    keepRunning = false;
    // A thread cannot join itself, so the worker's own id is excluded.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
    // The report that clears the flag will not come.
    runtime.hardwareDiagnosticsRunning = false;
}

void HardwareDiagnostics::testMidiAudioClicked()
{
    // The exchange tests and claims the flag in one step, so two starts cannot both find it down.
    if (runtime.hardwareDiagnosticsRunning.exchange (true))
    {
        notice ("Hardware diagnostics already running...");
        return;
    }
    // Notes on every channel would land in their recording, and the test's
    // capture window would clear their buffer.
    if (runtime.autosampleJobRunning.load() || runtime.velocityCalibrationRunning.load()
        || runtime.noiseFloorRunning.load())
    {
        runtime.hardwareDiagnosticsRunning = false;
        notice ("Stop autosampling, calibration or the noise-floor analysis before testing the hardware.");
        return;
    }
    if (! input.openChosenMidiOutput())
    {
        runtime.hardwareDiagnosticsRunning = false;
        notice ("Hardware diagnostics failed: no MIDI output selected.");
        return;
    }
    if (! input.openHardwareInputDeviceFromSelection())
    {
        runtime.hardwareDiagnosticsRunning = false;
        return;
    }
    Job job;
    // The device managers are read here, on the message thread, and the worker gets copies. Its
    // share of the MIDI output keeps that object alive until the job is gone.
    job.channel = input.midiChannel();
    job.format = input.currentFormat();
    job.midi = previews.sharedHardwareMidiOut();
    if (auto* type = input.hardwareInputDeviceManager().getCurrentDeviceTypeObject())
        job.findings.typeName = type->getTypeName();
    if (auto* device = input.hardwareInputDeviceManager().getCurrentAudioDevice())
        job.findings.activeInputChannels = device->getActiveInputChannels().countNumberOfSetBits();
    job.findings.inputName = input.hardwareInputDeviceManager().getAudioDeviceSetup().inputDeviceName;

    notice ("Running hardware diagnostics (MIDI all channels + audio capture)...");
    // A worker that has finished is still joinable, and assigning over a joinable std::thread
    // would terminate the program.
    if (worker.joinable())
        worker.join();
    // Raised before the thread starts, because the waits in run() return at once while it is down.
    keepRunning = true;
    try
    {
        worker = std::thread ([this, job] { run (job); });
    }
    catch (const std::system_error&)
    {
        keepRunning = false;
        runtime.hardwareDiagnosticsRunning = false;
        notice ("Hardware diagnostics failed: the test could not start.");
    }
}

void HardwareDiagnostics::run (Job job)
{
    auto& midi = *job.midi;
    runtime.armCapture (hardwareDiagnosticsCaptureLength (job.format.sampleRate, job.format.blockSize));
    sendHardwareAllNotesOff (midi, job.channel);
    pauseWhile (keepRunning, 80);
    for (int channel = 1; channel <= 16; ++channel)
        midi.send (juce::MidiMessage::noteOn (channel, 60, (juce::uint8)110));
    pauseWhile (keepRunning, 1200);
    // Released even when stopped: nothing may keep sounding.
    for (int channel = 1; channel <= 16; ++channel)
        midi.send (juce::MidiMessage::noteOff (channel, 60, (juce::uint8)0));
    sendHardwareAllNotesOff (midi, job.channel);
    pauseWhile (keepRunning, 900);
    // The capture is ended on the stopped path too, so the runtime is not left recording for a
    // test that is over. The channel choice goes back to -1, which stands for none.
    const auto captured = runtime.finishCapture();
    runtime.captureChannelLeft = -1;
    runtime.captureChannelRight = -1;
    if (! keepRunning.load())
        return;

    auto findings = job.findings;
    findings.capturedSamples = captured.getNumSamples();
    findings.peak = bufferPeak (captured, findings.capturedSamples);
    findings.loudestChannel = runtime.loudestInputChannel.load();
    findings.secondLoudestChannel = runtime.secondLoudestInputChannel.load();
    std::weak_ptr<HardwareDiagnostics*> weak = self;
    post ([weak, report = describeHardwareDiagnostics (findings)]
    {
        auto alive = weak.lock();
        if (alive == nullptr)
            return;
        // Cleared first: the notice's refresh then offers the measurements again.
        (**alive).runtime.hardwareDiagnosticsRunning = false;
        (**alive).notice (report);
    });
}
