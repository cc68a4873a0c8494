/*
 * Measures the level of an idle input and turns it into the thresholds that decide when a recorded
 * tail counts as silent. A click opens the input and starts a worker, which arms the shared
 * capture, waits for the window to fill, measures it and posts the result back.
 * runtime.noiseFloorRunning ties the two threads together: the click sets it before the worker
 * starts, clearing it cancels the wait, and the worker clears it when done. Posted messages reach
 * the object through a weak handle on self, so they must check that it still exists.
 */
#include "autosampler/capture/NoiseFloorAnalysis.h"

#include "autosampler/runtime/AutosamplerRuntime.h"

#include <cmath>

NoiseFloorWindow noiseFloorWindow (double rate, int blockSize)
{
    NoiseFloorWindow window;
    // A rate of 1 or less, or one that is not finite, falls back to 48000, since waitMs divides by
    // it.
    window.rate = rate > 1.0 && std::isfinite (rate) ? rate : 48000.0;
    window.measuredSamples = std::max (1024, (int)std::lround (2.5 * window.rate));
    // At 48000 Hz with blocks of 512, 120000 samples are measured, 122048 captured, 2580 ms
    // waited, and more than 19200 samples are needed for a result.
    window.captureSamples = window.measuredSamples + 4 * std::max (512, blockSize);
    window.waitMs = (int)std::lround (window.measuredSamples * 1000.0 / window.rate) + 80;
    window.minimumSamples = (int)(0.4 * window.rate);
    return window;
}

// Returns zeros when there is nothing to read. RMS and peak are each the maximum over the
// channels, so they may come from different ones.
NoiseFloorProfile measureNoiseFloor (const juce::AudioBuffer<float>& buffer, int samples)
{
    NoiseFloorProfile profile;
    const int n = std::min (samples, buffer.getNumSamples());
    if (n <= 0)
        return profile;
    for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
    {
        const float* data = buffer.getReadPointer (c);
        // Four sums keep the additions independent, so they pipeline.
        double sums[4] = {};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k)
                sums[k] += (double)data[i + k] * (double)data[i + k];
        // The remainder goes to the first sum: with n = 10, two rounds of four leave samples 8 and
        // 9 for this loop.
        for (; i < n; ++i)
            sums[0] += (double)data[i] * (double)data[i];
        const double sum = sums[0] + sums[1] + sums[2] + sums[3];
        const auto range = juce::FloatVectorOperations::findMinAndMax (data, n);
        profile.rms = std::max (profile.rms, (float)std::sqrt (sum / n));
        // The largest magnitude may be on the negative side: a range of -0.5 to 0.3 gives a peak
        // of 0.5.
        profile.peak = std::max (profile.peak, std::max (std::abs (range.getStart()), std::abs (range.getEnd())));
    }
    return profile;
}

juce::String describeNoiseFloor (float rms, float peak)
{
    auto level = [] (float value)
    {
        // The floor of 1e-9 keeps log10 away from zero; digital silence comes out as -180 dB and
        // is then shown as -120.
        const double db = 20.0 * std::log10 (std::max ((double)value, 1e-9));
        return db > -120.0 ? db : -120.0;
    };
    const double rmsDb = level (rms), peakDb = level (peak);
    // Compared as shown, so a level that reads -55.0 is "Medium noise".
    const double shown = std::round (rmsDb * 10.0) / 10.0;
    const char* noise = shown < -55.0 ? "Low noise" : shown > -35.0 ? "High noise" : "Medium noise";
    return juce::String ("Noise floor: ") + noise + " - RMS " + juce::String (rmsDb, 1) + " dBFS, peak "
           + juce::String (peakDb, 1) + " dBFS. True-zero tail uses this profile.";
}

NoiseTailThresholds noiseTailThresholds (float rms, float peak, float strictness)
{
    // A higher strictness lowers both thresholds. Strictness 0 or below gives 8 times the RMS and
    // 6 times the peak, 1 or above gives 2 times each. The fixed minimums keep a silent profile
    // from yielding thresholds of zero.
    const float k = strictness < 0.0f ? 1.0f : 1.0f - std::min (1.0f, strictness);
    return { std::max (rms * (6.0f * k + 2.0f), 1e-9f), std::max (peak * (4.0f * k + 2.0f), 5e-5f) };
}

NoiseFloorAnalysis::NoiseFloorAnalysis (AutosamplerRuntime& r, HardwareInputDevices& i, PostToMessageThread p)
    : runtime (r), input (i), post (std::move (p)), self (std::make_shared<NoiseFloorAnalysis*> (this))
{
}

NoiseFloorAnalysis::~NoiseFloorAnalysis()
{
    // Expires the weak handles in messages already posted, so that they find no object to call.
    // The worker is told to stop before the join, which would otherwise last for the whole window.
    self.reset();
    runtime.noiseFloorRunning = false;
    if (worker.joinable())
        worker.join();
}

bool NoiseFloorAnalysis::isRunning() const
{
    return runtime.noiseFloorRunning.load();
}

void NoiseFloorAnalysis::stopNoiseFloorAnalysis()
{
    runtime.noiseFloorRunning = false;
    // A thread cannot join itself, hence the id check.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
    std::weak_ptr<NoiseFloorAnalysis*> weak = self;
    post ([weak]
    {
        if (auto alive = weak.lock())
            if ((**alive).refreshButtons)
                (**alive).refreshButtons();
    });
}

void NoiseFloorAnalysis::noiseFloorClicked()
{
    auto status = [this] (const juce::String& text)
    {
        if (showStatus)
            showStatus (text);
    };
    if (runtime.noiseFloorRunning.load())
    {
        stopNoiseFloorAnalysis();
        return;
    }
    if (! runtime.sourceIsHardwareMode.load())
        return;
    if (runtime.autosampleJobRunning.load() || runtime.velocityCalibrationRunning.load())
    {
        status ("Stop autosampling / calibration before analyzing noise floor.");
        return;
    }
    // The test plays notes into the recording and shares the capture buffer.
    if (runtime.hardwareDiagnosticsRunning.load())
    {
        status (HardwareInputDevices::diagnosticsRunningText);
        return;
    }
    if (! input.openHardwareInputDeviceFromSelection())
    {
        status ("Select a valid audio input device first.");
        return;
    }
    // A worker that ended by itself is still joinable, and assigning to a joinable std::thread
    // terminates the program.
    if (worker.joinable())
        worker.join();
    const auto format = input.currentFormat();
    // Set before the thread starts, because run leaves its loop as soon as it finds the flag
    // cleared.
    runtime.noiseFloorRunning = true;
    if (refreshButtons)
        refreshButtons();
    if (showProgress)
        showProgress (0.0);
    status ("Analyzing noise floor: keep hands off the keys (~2.5 s)...");
    try
    {
        worker = std::thread ([this, window = noiseFloorWindow (format.sampleRate, format.blockSize)] { run (window); });
    }
    catch (const std::system_error&)
    {
        // Without a worker nothing else would clear the flag, and the next click would be taken as
        // a stop.
        runtime.noiseFloorRunning = false;
        if (refreshButtons)
            refreshButtons();
        status ("Noise-floor capture failed or was cancelled (not enough audio data).");
    }
}

void NoiseFloorAnalysis::run (NoiseFloorWindow window)
{
    std::weak_ptr<NoiseFloorAnalysis*> weak = self;
    runtime.armCapture (window.captureSamples);
    int elapsed = 0;
    while (runtime.noiseFloorRunning.load())
    {
        juce::Thread::sleep (10);
        // Counts the sleeps and not the clock, so the real wait is somewhat longer than waitMs,
        // which gives the capture more time to fill.
        elapsed += 10;
        const double fraction = std::min (1.0, (double)elapsed / window.waitMs);
        post ([weak, fraction]
        {
            if (auto alive = weak.lock())
                if ((**alive).showProgress)
                    (**alive).showProgress (0.95 * fraction);
        });
        if (elapsed >= window.waitMs)
            break;
    }
    // Also called after a cancel, so the capture armed above is ended either way.
    const auto captured = runtime.finishCapture();
    const int n = captured.getNumSamples();
    // A flag still set means the wait was not cancelled. Otherwise, or with too little audio, an
    // earlier profile stays in force.
    const bool measured = runtime.noiseFloorRunning.load() && n > window.minimumSamples;
    NoiseFloorProfile profile;
    if (measured)
    {
        profile = measureNoiseFloor (captured, n);
        noiseFloorRms = profile.rms > 1e-12f ? profile.rms : 1e-12f;
        noiseFloorPeak = profile.peak > 1e-12f ? profile.peak : 1e-12f;
        // Set after both levels, so a reader that sees it true finds them stored.
        noiseFloorValid = true;
    }
    // Cleared before the message is posted, so that refreshButtons sees the analysis as ended.
    runtime.noiseFloorRunning = false;
    post ([weak, measured, profile]
    {
        auto alive = weak.lock();
        if (alive == nullptr)
            return;
        auto& owner = **alive;
        if (owner.showProgress)
            owner.showProgress (1.0);
        if (owner.refreshButtons)
            owner.refreshButtons();
        // The summary refresh rewrites the status line: it goes first, so the
        // result stays readable.
        if (owner.refreshCaptureSummary)
            owner.refreshCaptureSummary();
        if (owner.showStatus)
            owner.showStatus (measured ? describeNoiseFloor (profile.rms, profile.peak)
                                       : juce::String ("Noise-floor capture failed or was cancelled (not enough audio data)."));
    });
}
