#include "RuntimeTestSupport.h"

#include "support/ResidentPages.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace runtime_test;

namespace
{
// Input channels holding constant values, through the hardware path.
struct Hardware : RuntimeRig
{
    Hardware() { runtime.sourceIsHardwareMode = true; }

    // Input block (each channel a constant, or a ramp from `frame` when
    // `ramp`), outputs returned.
    juce::AudioBuffer<float> io (const std::vector<float>& levels, int n, int outputs = 2, bool ramp = false,
                                 juce::int64 frame = 0)
    {
        juce::AudioBuffer<float> in ((int)levels.size(), n);
        for (int c = 0; c < (int)levels.size(); ++c)
            for (int i = 0; i < n; ++i)
                in.setSample (c, i, ramp ? (float)((frame + i) % 1000) / 1000.0f * levels[(size_t)c] : levels[(size_t)c]);
        juce::AudioBuffer<float> out (outputs, n);
        out.clear();
        runtime.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), in.getNumChannels(),
                                                  outputs > 0 ? out.getArrayOfWritePointers() : nullptr, outputs, n, {});
        return out;
    }
};
} // namespace

TEST (HardwareInput, MetersAndLatchesTheLoudestPair)
{
    Hardware hw;
    hw.io ({ 0.1f, 0.5f, -0.8f, 0.3f }, 64);
    EXPECT_FLOAT_EQ (hw.runtime.inputPeakLevel, 0.8f);
    EXPECT_NEAR (hw.runtime.inputRmsLevel, std::sqrt ((0.01 + 0.25 + 0.64 + 0.09) / 4.0), 1e-6);
    EXPECT_EQ (hw.runtime.inputChannelCount, 4);
    EXPECT_EQ (hw.runtime.loudestInputChannel, 2);
    EXPECT_EQ (hw.runtime.secondLoudestInputChannel, 1);
    // The first monitored block fixed the automatic pair.
    EXPECT_EQ (hw.runtime.selectedInputChannelLeft, 2);
    EXPECT_EQ (hw.runtime.selectedInputChannelRight, 1);
    const auto out = hw.io ({ 0.9f, 0.1f, 0.2f, 0.3f }, 64, 4);
    EXPECT_EQ (hw.runtime.loudestInputChannel, 0);
    EXPECT_EQ (hw.runtime.selectedInputChannelLeft, 2);
    // Direct monitoring: left, right and their average on further outputs.
    EXPECT_NEAR (out.getSample (0, 3), 0.2f * 0.92f, 1e-6);
    EXPECT_NEAR (out.getSample (1, 3), 0.1f * 0.92f, 1e-6);
    EXPECT_NEAR (out.getSample (2, 3), 0.15f * 0.92f, 1e-6);
    EXPECT_NEAR (out.getSample (3, 3), 0.15f * 0.92f, 1e-6);

    Hardware single;
    single.io ({ 0.4f }, 32);
    EXPECT_EQ (single.runtime.selectedInputChannelLeft, 0);
    EXPECT_EQ (single.runtime.selectedInputChannelRight, 0);

    // A stop forgets the pair.
    hw.runtime.audioDeviceStopped();
    EXPECT_EQ (hw.runtime.selectedInputChannelLeft, -1);
    EXPECT_EQ (hw.runtime.monitorRingWriteCount, 0);
}

TEST (HardwareInput, CaptureLatchesOnTheFirstAudibleBlockAndOverflows)
{
    {
        // Monitoring off, automatic pair, silence: undecided until audible.
        Hardware hw;
        hw.runtime.monitorEnabled = false;
        hw.runtime.armCapture (1000);
        hw.io ({ 0.0f, 0.0f, 0.0f, 0.0f }, 512);
        EXPECT_EQ (hw.runtime.captureChannelLeft, -1);
        EXPECT_EQ (hw.runtime.captureChannelRight, -1);
        hw.io ({ 0.1f, 0.0f, 0.7f, 0.3f }, 512);
        EXPECT_EQ (hw.runtime.captureChannelLeft, 2);
        EXPECT_EQ (hw.runtime.captureChannelRight, 3);
        EXPECT_TRUE (hw.runtime.captureOverflowed); // 512 + 488 of 1000
        hw.io ({ 0.1f, 0.0f, 0.7f, 0.3f }, 512);
        const auto captured = hw.runtime.finishCapture();
        ASSERT_EQ (captured.getNumSamples(), 1000);
        EXPECT_EQ (captured.getSample (0, 511), 0.0f);
        EXPECT_FLOAT_EQ (captured.getSample (0, 999), 0.7f);
        EXPECT_FLOAT_EQ (captured.getSample (1, 999), 0.3f);
    }
    {
        // Monitoring on: the pair the ring writer resolves is taken at once.
        Hardware hw;
        hw.runtime.armCapture (4096);
        hw.io ({ 0.0f, 0.0f, 0.0f, 0.0f }, 256);
        EXPECT_EQ (hw.runtime.captureChannelLeft, 0);
        EXPECT_EQ (hw.runtime.captureChannelRight, 1);
        EXPECT_FALSE (hw.runtime.captureOverflowed);
        EXPECT_EQ (hw.runtime.captureWritePosition, 256);
    }
}

TEST (HardwareInput, CaptureTakesEveryBlockWhileTheJobHoldsItsLock)
{
    // The capture buffer changes hands by atomics: a job busy under
    // captureLock costs the audio thread no wait and no block.
    Hardware hw;
    hw.runtime.armCapture (2048);
    {
        const LockHolder job (hw.runtime.captureLock);
        for (int b = 0; b < 4; ++b)
            hw.io ({ 0.25f, 0.5f }, 256);
    }
    EXPECT_EQ (hw.runtime.captureWritePosition, 1024);
    const auto captured = hw.runtime.finishCapture();
    ASSERT_EQ (captured.getNumSamples(), 1024);
    EXPECT_FLOAT_EQ (captured.getSample (0, 1023), 0.5f);
    EXPECT_FLOAT_EQ (captured.getSample (1, 1023), 0.25f);
    hw.io ({ 0.25f, 0.5f }, 256); // disarmed: nothing more is written
    EXPECT_EQ (hw.runtime.captureWritePosition, 1024);
}

TEST (HardwareInput, SplitDevicesMonitorThroughTheRing)
{
    {
        // Output-only callbacks before any input: silence.
        Hardware hw;
        EXPECT_EQ (peakOf (hw.io ({}, 256)), 0.0f);
    }
    for (const juce::int64 start : { (juce::int64)0, (juce::int64)2147483647 - 10000 })
    {
        // Counters preset just below 2^31 cross it: the output is the input,
        // delayed, and the reader settles at max(1024, 3N) behind the writer.
        SCOPED_TRACE (start);
        Hardware hw;
        hw.runtime.inputDeviceSampleRate = 48000.0;
        hw.runtime.outputDeviceSampleRate = 48000.0;
        hw.runtime.monitorRingWriteCount = start;
        hw.runtime.monitorRingReadIndex = start;
        hw.runtime.monitorRingReadPosition = (double)start;
        const int n = 256;
        juce::int64 frame = 0;
        std::vector<float> played;
        for (int b = 0; b < 4; ++b, frame += n) // the output device starts a little later
            hw.io ({ 1.0f }, n, 0, true, frame);
        for (int b = 0; b < 600; ++b)
        {
            hw.io ({ 1.0f }, n, 0, true, frame); // the input device
            frame += n;
            const auto out = hw.io ({}, n, 2);  // the output device
            played.insert (played.end(), out.getReadPointer (0), out.getReadPointer (0) + n);
        }
        const double behind = (double)hw.runtime.monitorRingWriteCount.load() - hw.runtime.monitorRingReadPosition.load();
        EXPECT_NEAR (behind, std::max (1024, 3 * n), 64.0);
        // The last block is a (fractionally) delayed copy of the ramp.
        int matching = 0;
        for (size_t i = played.size() - (size_t)n; i + 1 < played.size(); ++i)
        {
            const float step = played[i + 1] - played[i];
            matching += (std::abs (step - 0.001f * 0.92f) < 2e-4f || played[i + 1] < played[i]) ? 1 : 0;
        }
        EXPECT_GE (matching, n - 2);
        EXPECT_GT (*std::max_element (played.end() - n, played.end()), 0.5f);
        EXPECT_GT (hw.runtime.monitorRingWriteCount.load(), start);
    }
}

// The capture buffer at rest reads silent; a capture of the same length
// records into it, one of another length gets its own memory, and a second
// capture of the resting length starts from silence again.
TEST (HardwareInput, TheRestingCaptureBufferIsSilentAndCapturesOfAnyLengthRecord)
{
    constexpr int resting = 262144;
    Hardware hw;
    hw.runtime.useRestingCaptureBuffer (resting);
    auto& buffer = hw.runtime.captureBuffer;
    ASSERT_EQ (buffer.getNumChannels(), 2);
    ASSERT_EQ (buffer.getNumSamples(), resting);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (buffer.findMinMax (c, 0, resting), juce::Range<float>()) << c;

    for (const int length : { resting, 3000, resting })
    {
        SCOPED_TRACE (length);
        hw.runtime.armCapture (length);
        EXPECT_EQ (buffer.getNumSamples(), length);
        EXPECT_EQ (buffer.findMinMax (0, 0, length), juce::Range<float>()) << "cleared before it is armed";
        hw.io ({ 0.25f, 0.5f }, 512);
        hw.io ({ 0.25f, 0.5f }, 512);
        const auto captured = hw.runtime.finishCapture();
        ASSERT_EQ (captured.getNumSamples(), 1024);
        // The louder input is the left side.
        EXPECT_FLOAT_EQ (captured.getSample (0, 0), 0.5f);
        EXPECT_FLOAT_EQ (captured.getSample (1, 1023), 0.25f);
    }
}

// The monitor ring reads silent without being cleared, costs no memory while
// nothing monitors, and is backed when an input device starts, before its
// callback writes into it from the audio thread.
TEST (HardwareInput, TheMonitorRingIsBackedWhenAnInputDeviceStarts)
{
    using testing_support::residentPages;
    const auto pages = 2 * sizeof (float) * (size_t)AutosamplerRuntime::monitorRingLength / testing_support::pageSize();
    {
        Hardware output;
        EXPECT_TRUE (output.runtime.monitorRingSilent);
        output.startDevice (48000.0, 256);
        EXPECT_EQ (residentPages (output.runtime.monitorRingPages), 0u) << "an output device writes nothing there";
    }
    Hardware input;
    input.startDevice (48000.0, 256, 0, 2);
    EXPECT_EQ (residentPages (input.runtime.monitorRingPages), pages);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (input.runtime.monitorRing.findMinMax (c, 0, AutosamplerRuntime::monitorRingLength), juce::Range<float>());
}
