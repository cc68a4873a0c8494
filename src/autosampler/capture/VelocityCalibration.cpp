/*
 * Measures how loud the chosen source plays at velocity 127 and turns the loudest peak into the
 * input gain, plus an onset latency for hardware. A click validates the source on the message
 * thread, copies the settings into a Job and starts a worker, which either plays and records a
 * synthesizer or renders the plug-in block by block. The worker touches no panel sink itself:
 * progress and results travel back as posted messages holding a weak pointer, so late ones do
 * nothing once the object is gone. Gain, latency and running flags are atomics shared between both
 * threads.
 */
#include "autosampler/capture/VelocityCalibration.h"

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/runtime/PluginBusLayout.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"

#include <chrono>
#include <cmath>

namespace
{
// 10^(-1/20), the linear amplitude of -1 dB relative to full scale.
constexpr float minusOneDb = 0.8912509f;

const char* const inputCheckTooltip =
    "Tests the lowest, middle, and highest notes of the selected MIDI range at velocity 127 (not every step), "
    "measures peaks, adjusts input trim toward -1 dBFS, and estimates latency. Click again to stop if it takes too "
    "long. Use if autosamples are too quiet or clip.";
const char* const calibrateTooltip =
    "Plays each note in the selected MIDI range at MIDI velocity 127, measures the instrument output (including a "
    "dual-layer mix if enabled), and sets input trim so peaks land near -1 dBFS. Run before autosampling if levels "
    "are much too low or hot.";

// The octave shift changes only the label: note 60 reads "c3" when middleCIs3 is set and "c4"
// otherwise; note 61 becomes "c#3" or "c#4".
juce::String noteName (int note, bool middleCIs3)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, middleCIs3 ? 3 : 4).toLowerCase();
}

// The floor keeps log10 away from zero, and the result is bounded at -100 dB as well. With a floor
// of 1e-8 a silent value would come to -160 dB and is shown as -100; a value of 0.5 gives about
// -6.0.
double decibelsAboveFloor (float value, float floor)
{
    return std::max (-100.0, 20.0 * std::log10 (std::max ((double)value, (double)floor)));
}
} // namespace

std::vector<int> inputCheckNotes (int rangeStart, int rangeEnd)
{
    const int lo = std::min (rangeStart, rangeEnd), hi = std::max (rangeStart, rangeEnd);
    // 36 and 96 give 36, 66, 96. Integer division rounds down, so the neighbours 36 and 37 give a
    // middle of 36, which the test below drops; a range of one note yields just that note.
    const int mid = (lo + hi) / 2;
    std::vector<int> notes { lo };
    if (mid != lo && mid != hi)
        notes.push_back (mid);
    if (hi != lo)
        notes.push_back (hi);
    return notes;
}

float calibrationGainForPeak (float peak)
{
    // A peak of 0.25 gives about x3.57. A peak of 0.05 would need x17.8 and is held at x8, so such
    // a quiet source stays below -1 dBFS. The test on the peak also prevents a division by zero.
    const float gain = peak > 1e-8f ? minusOneDb / peak : 1.0f;
    return juce::jlimit (0.125f, 8.0f, gain);
}

int captureOnset (const juce::AudioBuffer<float>& capture, float peak)
{
    // The absolute minimum takes over for quiet captures: a peak of 0.5 puts the threshold at
    // 0.015, while a peak of 0.01 would put it at 0.0003 and gets 0.0008 instead.
    const float threshold = std::max (0.03f * peak, 0.0008f);
    const int channels = std::min (2, capture.getNumChannels());
    const int length = capture.getNumSamples();
    // Whole chunks are screened with the vector search; only the chunk that
    // reaches the threshold is walked sample by sample.
    constexpr int chunk = 256;
    for (int start = 0; start < length; start += chunk)
    {
        // The last chunk may be short: 600 samples are screened as 256, 256 and 88, so the search
        // never reads past the end.
        const int count = std::min (chunk, length - start);
        bool reached = false;
        for (int c = 0; c < channels && ! reached; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (capture.getReadPointer (c, start), count);
            // The most negative sample counts as much as the most positive one, matching the
            // std::abs test in the walk below.
            reached = std::max (-range.getStart(), range.getEnd()) >= threshold;
        }
        if (! reached)
            continue;
        // Time is the outer loop, so the earliest sample wins whichever channel carries it. The
        // channel that passed the screening need not be the one that starts first within the
        // chunk.
        for (int i = start; i < start + count; ++i)
            for (int c = 0; c < channels; ++c)
                if (std::abs (capture.getSample (c, i)) >= threshold)
                    return i;
    }
    return 0;
}

juce::String describeInputGain (float gain)
{
    // Unity gain reads "Input gain: 0.0 dB (x1.00)".
    return "Input gain: " + juce::String (decibelsAboveFloor (gain, 1e-5f), 1) + " dB (x" + juce::String (gain, 2) + ")";
}

MeasurementButtons describeMeasurementButtons (bool hardware, bool calibrationRunning, bool noiseFloorRunning,
                                               bool captureRunning, bool diagnosticsRunning)
{
    MeasurementButtons buttons;
    buttons.calibrationText = calibrationRunning ? "Stop" : hardware ? "Input Check" : "Calibrate v127";
    buttons.calibrationTooltip = hardware ? inputCheckTooltip : calibrateTooltip;
    buttons.noiseFloorText = noiseFloorRunning ? "Stop" : "Noise floor";
    // A measurement that would be refused is not offered: the hardware test
    // plays into the input, so it holds both back.
    buttons.calibrationEnabled = calibrationRunning
                                 || ! (captureRunning || (hardware && (noiseFloorRunning || diagnosticsRunning)));
    buttons.noiseFloorEnabled = hardware
                                && (noiseFloorRunning || ! (calibrationRunning || captureRunning || diagnosticsRunning));
    return buttons;
}

VelocityCalibration::VelocityCalibration (AutosamplerRuntime& r, HardwareInputDevices& i, NotePreviews& p,
                                          PostToMessageThread poster)
    : runtime (r), input (i), previews (p), post (std::move (poster)),
      self (std::make_shared<VelocityCalibration*> (this))
{
}

VelocityCalibration::~VelocityCalibration()
{
    // Must come before the stop: messages already queued then find an expired weak pointer, and
    // the stop below sees the null pointer and posts no button refresh.
    self.reset();
    stopVelocityCalibration();
}

bool VelocityCalibration::isRunning() const
{
    return runtime.velocityCalibrationRunning.load();
}

void VelocityCalibration::status (const juce::String& text)
{
    if (showStatus)
        showStatus (text);
}

void VelocityCalibration::serveMessageThreadWork()
{
    // The work is taken out under the lock but run outside it, so the mutex is not held during a
    // slow plug-in preparation. Taking it also empties the slot: when both a stop and the posted
    // message come here, the second one finds nothing and returns.
    std::function<void()> work;
    {
        const std::lock_guard lock (workMutex);
        work = std::move (messageThreadWork);
        messageThreadWork = nullptr;
    }
    if (work)
        work();
}

// Hands over one piece of work and blocks the calling worker until it has run. There is a single
// slot, which suffices because the worker cannot submit again before the wait ends. The work must
// not throw: the signal would be skipped and the wait has no timeout.
void VelocityCalibration::onMessageThread (std::function<void()> work)
{
    // Shared with the queued lambda, so the event lives as long as either side still uses it.
    auto done = std::make_shared<juce::WaitableEvent>();
    {
        const std::lock_guard lock (workMutex);
        messageThreadWork = [work = std::move (work), done]
        {
            work();
            done->signal();
        };
    }
    // Served by this message, or by a stop waiting for the worker (which
    // also runs on the message thread and would otherwise block this one).
    std::weak_ptr<VelocityCalibration*> weak = self;
    post ([weak]
    {
        if (auto alive = weak.lock())
            (**alive).serveMessageThreadWork();
    });
    done->wait (-1);
}

void VelocityCalibration::stopVelocityCalibration()
{
    // Cleared first, so the worker's loops and pauses end early while the code below waits for it.
    keepRunning = false;
    // A thread cannot join itself, hence the check on the id.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
    {
        // A plain join here could deadlock: the worker may be waiting for work that this very
        // thread has to run. Polling once per millisecond serves such requests, including those
        // made after the stop, until the worker reports its end; the join is then short.
        while (! workerDone.load())
        {
            serveMessageThreadWork();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        worker.join();
    }
    std::weak_ptr<VelocityCalibration*> weak = self;
    if (self != nullptr)
        post ([weak]
        {
            if (auto alive = weak.lock())
                if ((**alive).refreshButtons)
                    (**alive).refreshButtons();
        });
}

bool VelocityCalibration::refuseToStart()
{
    // Refuses without a status text, unlike the two cases below.
    if (runtime.autosampleJobRunning.load())
        return true;
    if (runtime.noiseFloorRunning.load())
    {
        status ("Stop noise-floor analysis before running calibration.");
        return true;
    }
    // The hardware test plays every channel into the input and shares the
    // capture buffer.
    if (runtime.hardwareDiagnosticsRunning.load())
    {
        status (HardwareInputDevices::diagnosticsRunningText);
        return true;
    }
    return false;
}

void VelocityCalibration::calibrationClicked()
{
    // Tested before the refusals, so that a second click can stop a run whatever else is active.
    if (runtime.velocityCalibrationRunning.load())
    {
        stopVelocityCalibration();
        return;
    }
    if (refuseToStart())
        return;

    Job job;
    // The source is read once into the job; switching it during the run does not change which path
    // the worker takes.
    job.hardware = runtime.sourceIsHardwareMode.load();
    job.middleCIs3 = middleCIs3;
    if (job.hardware)
    {
        if (! input.openChosenMidiOutput())
        {
            status ("Select a valid MIDI output device first.");
            return;
        }
        if (! input.openHardwareInputDeviceFromSelection())
        {
            status ("Select a valid audio input device first.");
            return;
        }
        job.notes = inputCheckNotes (rangeStart, rangeEnd);
        const auto format = input.currentFormat();
        // The rate converts seconds into sample counts in the worker, so a device that reports
        // none gets 48000 instead of zero.
        job.rate = format.sampleRate > 0.0 ? format.sampleRate : 48000.0;
        job.block = format.blockSize;
        job.channel = input.midiChannel();
        // The job holds a shared pointer, which keeps the MIDI output object alive until the
        // worker has finished with it.
        job.midi = previews.sharedHardwareMidiOut();
        if (job.midi == nullptr)
        {
            status ("Select a valid MIDI output device first.");
            return;
        }
    }
    else
    {
        {
            // The layer pointers are examined under the lock the worker holds while it renders.
            // The scope ends before the note list is built and the thread started.
            const juce::ScopedLock scoped (runtime.pluginAudioLock);
            auto* layer1 = runtime.layer1Instance.get();
            if (layer1 == nullptr)
            {
                status ("Load an instrument plugin first.");
                return;
            }
            // The easy workflow overrides the layer switch: with it on, a missing Layer 2
            // instrument does not block the start. runPlugin applies the same rule.
            const bool secondLayer = ! runtime.easyWorkflowMode.load() && runtime.pluginInstrumentLayerEnabled.load();
            if (secondLayer && runtime.layer2Instance == nullptr)
            {
                const juce::String text = "Cannot start: Second Layer is on, but no Layer 2 instrument is loaded. Load a "
                                          "plugin in Layer 2, or turn Second Layer off.";
                status (text);
                if (showScanStatus)
                    showScanStatus (text);
                return;
            }
            if (secondLayer
                && (dynamic_cast<BrindlexPhClapAudioPluginInstance*> (layer1) != nullptr
                    || runtime.isolatedRequested.load()))
            {
                status ("Second layer calibration: in-process VST3/AU only (not CLAP, isolated host, or AVAudioEngine).");
                return;
            }
        }
        if (captureNoteList)
            job.notes = captureNoteList();
        job.rate = runtime.preparedSampleRate > 0.0 ? runtime.preparedSampleRate : 44100.0;
        // At least one sample, because renderPhase advances by blocks and would never finish with
        // a block size of zero.
        job.block = std::max (1, runtime.preparedBlockSize);
    }

    // A worker that ended by itself is still joinable, and assigning a new thread over a joinable
    // one terminates the program. The running flag is already clear here, so that thread has at
    // most its final message and flag left to do.
    if (worker.joinable())
        worker.join();
    // Both flags are raised before the thread exists: the worker's loops test keepRunning at once,
    // and the button refresh below should already find the calibration running.
    runtime.velocityCalibrationRunning = true;
    keepRunning = true;
    if (showProgress)
        showProgress (0.0);
    if (refreshButtons)
        refreshButtons();
    if (refreshCaptureSummary)
        refreshCaptureSummary();
    status (job.hardware ? "Running hardware input check over selected notes..." : "Calibrating v127 over selected notes...");
    // Cleared before the start. Cleared afterwards, it could overwrite the end mark of a very
    // short run, and a later stop would wait forever.
    workerDone = false;
    try
    {
        worker = std::thread ([this, job] { run (job); });
    }
    catch (const std::system_error&)
    {
        // No thread was created, so the state raised above is rolled back here; otherwise the
        // calibration would count as running with nobody to end it.
        workerDone = true;
        keepRunning = false;
        runtime.velocityCalibrationRunning = false;
        if (refreshButtons)
            refreshButtons();
        status ("Calibration failed: nothing was measured.");
    }
}

// Called on the worker. It captures plain values and a weak pointer, so the sinks are used only on
// the thread that handles the post.
void VelocityCalibration::postProgress (int index, int count, int note, bool middle, bool hardware)
{
    std::weak_ptr<VelocityCalibration*> weak = self;
    post ([weak, index, count, note, middle, hardware]
    {
        auto alive = weak.lock();
        if (alive == nullptr)
            return;
        auto& owner = **alive;
        owner.status (juce::String (hardware ? "Calibrating HW v127: " : "Calibrating v127: ") + juce::String (index + 1)
                      + "/" + juce::String (count) + " (" + noteName (note, middle) + ")");
        // The fraction counts notes already finished: three notes show 0, 0.33 and 0.67, and
        // finish() supplies the 1.0.
        if (owner.showProgress)
            owner.showProgress (count > 0 ? (double)index / count : 0.0);
    });
}

void VelocityCalibration::run (Job job)
{
    auto result = job.hardware ? runHardware (job) : runPlugin (job);
    result.hardware = job.hardware;
    result.gain = calibrationGainForPeak (result.peak);
    // Nothing measured (silence, or a stop before the first note) keeps the
    // gain and latency of the last calibration that measured something.
    result.measured = job.hardware ? result.peak >= 1e-5f : result.peak > 1e-8f;
    if (result.measured)
    {
        calibratedInputGain = result.gain;
        if (job.hardware)
            hardwareLatencySamples = result.latency;
    }
    // The result carries the gain in force, so the panel shows the retained value when nothing was
    // measured.
    result.gain = calibratedInputGain.load();
    // The order matters: gain and latency are stored before the running flag falls, so whoever
    // sees the flag clear can read them. workerDone comes last because a stop waits on it before
    // joining.
    keepRunning = false;
    runtime.velocityCalibrationRunning = false;
    std::weak_ptr<VelocityCalibration*> weak = self;
    post ([weak, result]
    {
        if (auto alive = weak.lock())
            (**alive).finish (result);
    });
    workerDone = true;
}

VelocityCalibration::Result VelocityCalibration::runHardware (const Job& job)
{
    Result result;
    const double r = job.rate;
    // At 48000 Hz the hold is 38400 samples (800 ms) and the release 9600 (200 ms, waited as 220
    // ms).
    const int hold = std::max (1, (int)std::lround (0.8 * r));
    const int release = std::max (1, (int)std::lround (0.2 * r));
    const int holdMs = (int)std::lround (hold / r * 1000.0);
    const int releaseMs = (int)std::lround (release / r * 1000.0) + 20;
    const int count = (int)job.notes.size();
    result.notes = count;
    auto& midi = *job.midi;
    const auto start = juce::Time::getMillisecondCounter();
    juce::int64 latencySum = 0;
    int measured = 0;
    for (int i = 0; i < count && keepRunning.load(); ++i)
    {
        // Checked between notes only, so a note in progress is completed first. The unsigned
        // subtraction stays correct when the millisecond counter wraps around. Peaks of earlier
        // notes are kept in the result.
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32)hardwareTimeoutMs)
        {
            keepRunning = false;
            result.timedOut = true;
            break;
        }
        const int note = job.notes[(size_t)i];
        postProgress (i, count, note, job.middleCIs3, true);
        sendHardwareAllNotesOff (midi, job.channel);
        pauseWhile (keepRunning, 12);
        // Armed directly before the note-on, so that sample positions in the capture count from
        // about that moment and the onset can serve as latency. Four extra blocks give room beyond
        // the nominal length: 48000 + 4 x 512 = 50048 samples.
        runtime.armCapture (hold + release + 4 * job.block);
        midi.send (juce::MidiMessage::noteOn (job.channel, note, (juce::uint8)127));
        bool whole = holdMs <= 0 || pauseWhile (keepRunning, holdMs);
        // Sent even if the hold was interrupted, as are the all-notes-off and finishCapture()
        // below, so that a stop leaves neither a hanging note nor an armed capture.
        midi.send (juce::MidiMessage::noteOff (job.channel, note, (juce::uint8)0));
        whole = whole && pauseWhile (keepRunning, releaseMs);
        sendHardwareAllNotesOff (midi, job.channel);
        const auto capture = runtime.finishCapture();
        // A note cut short by Stop is not measured.
        if (! whole)
            break;
        const int k = capture.getNumSamples();
        if (k >= 1)
        {
            // The loudest note decides the gain, whereas the latency is an average over the notes.
            const float peak = bufferPeak (capture, k);
            result.peak = std::max (result.peak, peak);
            latencySum += peak > 1e-7f ? captureOnset (capture, peak) : 0;
            ++measured;
        }
        pauseWhile (keepRunning, 10);
    }
    result.latency = measured > 0 ? (int)std::max<juce::int64> (0, latencySum / measured) : 0;
    return result;
}

VelocityCalibration::Result VelocityCalibration::runPlugin (const Job& job)
{
    Result result;
    const double r = job.rate;
    const int blockSize = job.block;
    const int hold = std::max (1, (int)std::lround (0.8 * r));
    const int release = std::max (1, (int)std::lround (0.2 * r));
    result.notes = std::max (1, (int)job.notes.size());

    auto& lock = runtime.pluginAudioLock;
    // Entered by hand rather than with a scoped lock, because reprepare releases it in the middle
    // of the run. Every return from here on has to leave it.
    lock.enter();
    if (runtime.layer1Instance == nullptr)
    {
        lock.exit();
        return result;
    }
    // Decided once for the whole run, while the instance pointers are read again for each block,
    // since they may change whenever the lock is released.
    const bool dual = ! runtime.easyWorkflowMode.load() && runtime.pluginInstrumentLayerEnabled.load()
                      && runtime.layer2Instance != nullptr;
    runtime.layer1Instance->reset();
    if (runtime.layer2Instance != nullptr)
        runtime.layer2Instance->reset();
    // processBlock works in place, so the buffer must hold the larger of the input and output
    // counts. Two is the minimum, which gives a mono instrument a stereo buffer.
    const int channels = std::max (2, std::max (runtime.layer1Instance->getTotalNumInputChannels(),
                                                runtime.layer1Instance->getTotalNumOutputChannels()));
    juce::AudioBuffer<float> buffer (channels, blockSize), second (channels, blockSize);
    juce::MidiBuffer midi, empty, layer1Midi, layer2Midi;
    DualLayerNoteRoutes routes;

    // Renders one block through the levels, the pan and the effects, and raises the run's peak.
    // The events are consumed: they are cleared at the end, which also removes MIDI a plug-in
    // wrote into the buffer and keeps `empty` empty for the next block.
    auto renderBlock = [&] (int samples, juce::MidiBuffer& events)
    {
        auto* layer1 = runtime.layer1Instance.get();
        auto* layer2 = dual ? runtime.layer2Instance.get() : nullptr;
        buffer.setSize (channels, samples, false, false, true);
        buffer.clear();
        if (layer1 == nullptr)
            return;
        try
        {
            const float level1 = runtime.layer1Level.load(), level2 = runtime.layer2Level.load();
            if (layer2 != nullptr)
            {
                runtime.splitMidiForDualLayers (events, layer1Midi, layer2Midi, level1, level2, routes);
                layer1->processBlock (buffer, layer1Midi);
                second.setSize (channels, samples, false, false, true);
                second.clear();
                layer2->processBlock (second, layer2Midi);
                runtime.mixDualLayerBuffers (buffer, second, layer1Midi, layer2Midi, samples, level1, level2);
            }
            else
            {
                layer1->processBlock (buffer, events);
                if (level1 != 1.0f)
                    AutosamplerRuntime::applyBufferGain (buffer, level1);
                const float pan = runtime.layer1Pan.load();
                if (std::abs (pan) >= 1e-6f && buffer.getNumChannels() >= 2)
                    AutosamplerRuntime::applyEqualPowerPan (buffer, samples, pan);
                runtime.processFxChainSafely (buffer, events, 1);
            }
        }
        catch (...)
        {
            // A block that throws counts as silence: partial output must not raise the peak, and
            // the run goes on with the next block.
            buffer.clear();
        }
        AutosamplerRuntime::applyOutputPeakCeiling (buffer);
        // Read after the output ceiling, so the gain refers to the signal as it leaves the whole
        // chain.
        result.peak = std::max (result.peak, bufferPeak (buffer, samples));
        events.clear();
    };
    // The message sits at sample 0 of the first block. At 44100 Hz with blocks of 512, a hold of
    // 35280 samples takes 68 full blocks and one of 464. After a stop the loop renders nothing, so
    // the message may not be delivered.
    auto renderPhase = [&] (const juce::MidiMessage& message, int length)
    {
        midi.clear();
        midi.addEvent (message, 0);
        for (int rendered = 0; rendered < length && keepRunning.load();)
        {
            const int samples = std::min (length - rendered, blockSize);
            renderBlock (samples, rendered == 0 ? midi : empty);
            rendered += samples;
        }
    };
    // Deactivation and activation belong on the message thread (CLAP asks
    // for it); the lock is let go meanwhile, and the device callback still
    // leaves the instruments alone while the calibration runs.
    auto reprepare = [&]
    {
        // The lock has to be free while this thread waits, or message-thread code that wants it
        // would block and the work would never run. Afterwards the instances may have changed, so
        // callers must check them again.
        lock.exit();
        onMessageThread ([this, dual, r, blockSize]
        {
            for (auto* plugin : { runtime.layer1Instance.get(), dual ? runtime.layer2Instance.get() : nullptr })
            {
                if (plugin == nullptr)
                    continue;
                // Caught for each plug-in, so that one failing does not skip the other, and no
                // exception keeps onMessageThread from signalling the waiting worker.
                try
                {
                    plugin->reset();
                    // Resources are released before the bus layout changes, and prepareToPlay
                    // comes last, so that it sees the final layout, rate and block size.
                    plugin->releaseResources();
                    applyPluginBusLayout (*plugin, 2);
                    // Outputs are limited to one or two: an instrument with 16 output channels is
                    // set up with 2.
                    plugin->setPlayConfigDetails (std::max (0, plugin->getTotalNumInputChannels()),
                                                  juce::jlimit (1, 2, plugin->getTotalNumOutputChannels()), r, blockSize);
                    plugin->prepareToPlay (r, blockSize);
                }
                catch (...)
                {
                }
            }
        });
        lock.enter();
    };

    for (int i = 0; i < (int)job.notes.size() && keepRunning.load(); ++i)
    {
        const int note = job.notes[(size_t)i];
        postProgress (i, result.notes, note, job.middleCIs3, false);
        renderPhase (juce::MidiMessage::noteOn (1, note, (juce::uint8)127), hold);
        renderPhase (juce::MidiMessage::noteOff (1, note, (juce::uint8)0), release);
        midi.clear();
        // All notes off (123), then all sound off (120). The eight blocks run regardless of
        // keepRunning: after a stop during the hold, the note-off above was not rendered, and
        // these controllers end the note instead.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 0);
        for (int b = 0; b < 8; ++b)
            renderBlock (blockSize, b == 0 ? midi : empty);
        reprepare();
        // The lock was open during the preparation, so the instrument may have been unloaded;
        // there is nothing left to play then.
        if (runtime.layer1Instance == nullptr)
            break;
    }
    reprepare();
    {
        // Preview notes still waiting are dropped while the plug-in lock is held, so they do not
        // sound once the lock is released.
        const juce::ScopedLock queue (runtime.midiQueueMutex);
        runtime.pendingPreviewMidi.clear();
    }
    lock.exit();
    return result;
}

// Runs on the message thread after the worker has cleared the running flag, so the refreshed
// buttons show the idle state.
void VelocityCalibration::finish (Result result)
{
    if (refreshButtons)
        refreshButtons();
    if (showProgress)
        showProgress (1.0);
    if (! result.hardware && flushPluginStateAfterCalibrationSilence)
        flushPluginStateAfterCalibrationSilence();
    if (showInputGain)
        showInputGain (describeInputGain (result.gain));
    // The summary refresh rewrites the status line: it goes first, so the
    // result stays readable.
    if (refreshCaptureSummary)
        refreshCaptureSummary();
    // Comes before the check for a signal, so a timeout is reported as such even if notes had been
    // measured; the gain from those notes has already been stored.
    if (result.timedOut)
    {
        status ("Input check stopped (took too long). Adjust routing or use Stop next time.");
        return;
    }
    if (! result.measured)
    {
        status (result.hardware ? "Input check failed: no input signal detected. Check audio routing/input channels."
                                : "Calibration failed: nothing was measured.");
        return;
    }
    auto text = juce::String (result.hardware ? "Input check done across " : "Calibration done across ")
                + juce::String (result.notes) + " notes. Measured peak: " + juce::String (decibelsAboveFloor (result.peak, 1e-8f), 1)
                + " dBFS @ v127.";
    if (result.hardware)
        text << " Latency: " << result.latency << " samples.";
    status (text);
}
