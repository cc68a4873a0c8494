/*
 * Feeds the runtime's audio callback one block at a time and checks what it plays, holds back or
 * hands over. The usual path is to publish a fake plug-in, start the device, queue a note and ask
 * for a block; the fake's counters then tell what reached it. The callback does not re-prepare or
 * unload anything itself: it sets flags, and serviceRealtimeNotices acts on them. Many tests
 * therefore look at the state twice, before that call and after it. Plug-ins belong to the
 * runtime, so references to them end with an unload.
 */
#include "RuntimeTestSupport.h"

#include <gtest/gtest.h>

using namespace runtime_test;

namespace
{
// A started rig with one fake synth, its first callback already taken.
struct Playing : RuntimeRig
{
    explicit Playing (bool strict = false, int block = 512)
        : synth (instrument (0, 0, strict))
    {
        startDevice (48000.0, block);
        // The parameter hides the method of the same name, hence `this->`. The first callback
        // after a start is a special case that may be deferred, so it is used up here at the size
        // just prepared.
        this->block (block);
    }
    // Refers to a plug-in the runtime owns; once a bypass has been served it must not be used
    // again.
    FakePlugin& synth;
};
} // namespace

TEST (RuntimeCallback, EmptyBlockTouchesNothing)
{
    Playing rig;
    float samples[4] = { 7, 7, 7, 7 };
    float* outputs[] = { samples, samples };
    // Both channels point at the same four samples, and 7 is a value no clearing or rendering
    // would leave there. With zero frames nothing may be written, not even silence.
    rig.runtime.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 0, {});
    EXPECT_EQ (samples[0], 7.0f);
}

TEST (RuntimeCallback, BlockSizeChangesAreDeferredToTheMessageThread)
{
    // `deferred` is the expected outcome. A block up to the prepared size renders at once unless
    // the plug-in is strict or the callback is the first after the start; a larger one is put off
    // in any case.
    struct Case
    {
        const char* name;
        bool strict;
        bool firstCallback;
        int deviceBlock;
        bool deferred;
    };
    const Case cases[] = {
        { "256 on 512 renders", false, false, 256, false },
        { "256 on 512, strict", true, false, 256, true },
        { "256 on 512, first callback", false, true, 256, true },
        { "1024 on 512", false, false, 1024, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RuntimeRig rig;
        auto& synth = rig.instrument (0, 0, c.strict);
        rig.startDevice (48000.0, 512);
        if (! c.firstCallback)
            rig.block (512);
        // Publishing and starting may have prepared the synth already, so only the difference
        // counts.
        const int preparesBefore = synth.prepares;
        rig.note (69);
        auto out = rig.block (c.deviceBlock);
        // Sound and deferral exclude each other: the note must be heard in this very block or not
        // at all.
        EXPECT_EQ (peakOf (out) > 0.0f, ! c.deferred);
        if (! c.deferred)
        {
            EXPECT_EQ (synth.lastBlockLength, c.deviceBlock);
            continue;
        }
        // Silent, the note kept, and one deferred re-prepare however many
        // blocks come before it runs; no prepare on the audio thread.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (peakOf (rig.block (c.deviceBlock)), 0.0f);
        EXPECT_EQ (synth.prepares, preparesBefore);
        // After four silent blocks the note is still queued once, so putting it back neither loses
        // nor doubles it.
        EXPECT_EQ (rig.runtime.pendingPreviewEventCount(), 1);
        EXPECT_EQ (rig.countLines ("deferred to message thread"), 1);
        EXPECT_TRUE (rig.runtime.deferredReprepareQueued);
        rig.runtime.serviceRealtimeNotices();
        // The four deferred blocks lead to a single prepare, at the size the device really uses.
        EXPECT_EQ (synth.prepares, preparesBefore + 1);
        EXPECT_EQ (synth.preparedBlock, c.deviceBlock);
        EXPECT_FALSE (rig.runtime.deferredReprepareQueued);
        EXPECT_FALSE (rig.runtime.rePrepareInProgress);
        EXPECT_GT (peakOf (rig.block (c.deviceBlock)), 0.0f);
        // Status 0x90 is a note-on. Exactly one shows that the note survived being put back
        // several times without repeating.
        EXPECT_EQ (synth.countEvents (0x90, 69), 1);
    }
}

TEST (RuntimeCallback, SettleWindowHoldsNotesOnTheMonotonicClock)
{
    RuntimeRig rig;
    // The second argument asks for a settle window of 150 ms, which the next check finds on the
    // runtime's clock.
    auto& synth = rig.instrument (0, 150);
    // The window ends on the monotonic clock: a wall-clock step cannot move it.
    const auto now = AutosamplerRuntime::monotonicMs();
    EXPECT_NEAR ((double)rig.runtime.settleUntilMs.load(), (double)(now + 150), 100.0);
    rig.startDevice (48000.0, 256, 2, 0, true); // the start opens the policy's 200 ms
    rig.note (69, true, 1000); // beyond the block
    EXPECT_EQ (peakOf (rig.block (256)), 0.0f);
    EXPECT_EQ (rig.runtime.pendingPreviewEventCount(), 1);
    // Longer than the 200 ms window, so the next block is free to play the held note.
    std::this_thread::sleep_for (std::chrono::milliseconds (260));
    rig.block (256);
    ASSERT_EQ (synth.countEvents (0x90, 69), 1);
    // The asked position 1000 lies outside a 256-frame block and is moved to its last sample, 255.
    EXPECT_EQ (synth.events[0].position, 255);
}

TEST (RuntimeCallback, NonFiniteAndExceptionsBypassAfterTheirRuns)
{
    struct Case
    {
        const char* name;
        bool nan;
        // The longest run that is still tolerated: the sixth NaN block or the third exception in a
        // row trips the bypass.
        int badBlocksBeforeBypass;
        const char* notice;
    };
    const Case cases[] = {
        { "NaN", true, 5, "Plugin output became unstable (NaN/Inf). Plugin was bypassed for safety." },
        { "exceptions", false, 2, "Plugin runtime exceptions detected repeatedly. Plugin was bypassed for safety." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Playing rig;
        // Sets how many of the coming blocks go wrong. The loops below ask for exactly that many,
        // so the block after each loop is clean unless the fault is set again.
        auto& fault = c.nan ? rig.synth.nanBlocks : rig.synth.throwBlocks;
        // A clean block in between restarts the count.
        fault = c.badBlocksBeforeBypass;
        for (int i = 0; i < c.badBlocksBeforeBypass; ++i)
            EXPECT_EQ (peakOf (rig.block (512)), 0.0f);
        rig.note (60);
        // The clean block. Without the restart the five NaN blocks that follow would make ten, and
        // the bypass would come too early.
        rig.block (512);
        EXPECT_FALSE (rig.runtime.pluginAutoBypassed[0]);
        // The exception re-queues its MIDI; a non-finite block drops it.
        fault = c.badBlocksBeforeBypass;
        rig.note (64);
        for (int i = 0; i < c.badBlocksBeforeBypass; ++i)
            rig.block (512);
        EXPECT_EQ (rig.runtime.pendingPreviewEventCount(), c.nan ? 0 : 1);
        EXPECT_FALSE (rig.runtime.pluginAutoBypassed[0]);
        // One more bad block directly after the tolerated run, with no clean one in between.
        fault = 1;
        rig.block (512);
        EXPECT_TRUE (rig.runtime.pluginAutoBypassed[0]);
        // The layer is silent as soon as the flag is set, before the message thread has served
        // anything.
        EXPECT_EQ (peakOf (rig.block (512)), 0.0f);

        // Copied while the synth still exists, because serving the notice unloads it.
        const auto description = rig.synth.description();
        rig.runtime.serviceRealtimeNotices();
        rig.runtime.serviceRealtimeNotices(); // one notice only
        EXPECT_EQ (rig.statusTexts, juce::StringArray (c.notice));
        EXPECT_EQ (rig.runtime.layer1RealtimeProcessor.load(), nullptr);
        // The flag goes down with the unload, so it does not mark an empty layer as bypassed.
        EXPECT_FALSE (rig.runtime.pluginAutoBypassed[0]);
        // The fault outlasts the plug-in: it is entered in the stability history, and the
        // identifier joins those meant for an isolated host.
        EXPECT_TRUE (rig.stores.stability.getPluginStabilityReason (description).contains ("history-crash"));
        EXPECT_TRUE (rig.stores.isolatedHosts.isolatedHostPlugins.contains (description.createIdentifierString()));
    }
}

TEST (RuntimeCallback, TheInstrumentIsBlamedNotTheEffectAfterIt)
{
    Playing rig;
    auto& fx = rig.effect (0);
    // Six is one more than the five tolerated blocks, just enough for the bypass.
    rig.synth.nanBlocks = 6;
    for (int i = 0; i < 6; ++i)
        rig.block (512);
    EXPECT_TRUE (rig.runtime.pluginAutoBypassed[0]);
    EXPECT_EQ (rig.runtime.fxSlotFailureCounts[0], 0);
    // The effect was added after the rig's first block, so zero means that it was given none of
    // the bad blocks.
    EXPECT_EQ (fx.blocks, 0);
    EXPECT_EQ (rig.countLines ("FX slot"), 0);
    rig.runtime.serviceRealtimeNotices();
    EXPECT_NE (rig.runtime.fxSlotPlugins[0], nullptr);
}

TEST (RuntimeCallback, ASecondLayersFaultsUnloadOnlyThatLayer)
{
    Playing rig;
    auto& second = rig.instrument (1, 0, false, FakePlugin::Kind::sineSynth, "Layer Two");
    rig.note (69);
    rig.block (512);
    // Far more than the six blocks played, so the second layer does not recover within the loop.
    // Its output has to be kept out of the sum for layer 1 to stay audible.
    second.nanBlocks = 100;
    for (int i = 0; i < 6; ++i)
        EXPECT_GT (peakOf (rig.block (512)), 0.0f) << "layer 1 plays on";
    EXPECT_TRUE (rig.runtime.pluginAutoBypassed[1]);
    EXPECT_FALSE (rig.runtime.pluginAutoBypassed[0]);
    // The counts are kept per layer; a shared one would have blamed the healthy synth too.
    EXPECT_EQ (rig.runtime.consecutiveNonFiniteBlocks[0], 0);
    const auto description = second.description();
    rig.runtime.serviceRealtimeNotices();
    EXPECT_EQ (rig.runtime.layer2RealtimeProcessor.load(), nullptr);
    EXPECT_EQ (rig.runtime.layer1RealtimeProcessor.load(), &rig.synth);
    EXPECT_TRUE (rig.stores.stability.getPluginStabilityReason (description).contains ("history-crash"));
    EXPECT_FALSE (rig.stores.stability.getPluginStabilityReason (rig.synth.description()).contains ("history-crash"));
    EXPECT_GT (peakOf (rig.block (512)), 0.0f);
}

TEST (RuntimeCallback, LayerTwoRendersExactlyTheDeviceBlock)
{
    RuntimeRig rig;
    rig.instrument (0);
    auto& second = rig.instrument (1, 0, false, FakePlugin::Kind::sineSynth, "Layer Two");
    rig.startDevice (48000.0, 512);
    rig.block (512);
    rig.startDevice (48000.0, 256);
    rig.block (256);
    rig.runtime.serviceRealtimeNotices(); // the first callback after a start re-prepares
    rig.block (256);
    // The 512-frame blocks from the first start remain the maximum, so the last length is what
    // shows that the layer follows the device down to 256.
    EXPECT_EQ (second.lastBlockLength, 256);
    EXPECT_EQ (second.maxBlockLength, 512);

    // Both layers hold the same sine; the sum stays continuous across blocks.
    rig.note (69);
    const auto played = playBlocks (rig, 8, 256);
    EXPECT_EQ (second.lastBlockLength, 256);
    // The steepest step of a sine is its peak times 2 pi f / rate. One layer peaks at 0.25 * 100 /
    // 127 = 0.197, two at 0.394, and times 0.0576 that gives 0.0227 per sample. After the halving
    // and 5 % of tolerance the limit is about 0.0119. A layer rendering more or less than one
    // device block would jump in phase at a block edge and exceed it.
    const float maxStep = 2.0f * 0.25f * 100.0f / 127.0f * 2.0f * juce::MathConstants<float>::pi * 440.0f / 48000.0f;
    float largest = 0.0f;
    for (size_t i = 1; i < played.size(); ++i)
        largest = std::max (largest, std::abs (played[i] - played[i - 1]));
    EXPECT_GT (largest, 0.0f);
    EXPECT_LE (largest, maxStep * 0.5f * 1.05f); // headroom halves the two layers' sum
}

TEST (RuntimeCallback, OutputsGainsAndGates)
{
    {
        // A stereo result on six outputs: outputs 3 to 6 repeat the right channel.
        RuntimeRig rig;
        auto& synth = rig.instrument (0, 0, false, FakePlugin::Kind::constant);
        synth.constantValue = 0.5f;
        rig.runtime.layer1Pan = 0.5f;
        rig.startDevice (48000.0, 128, 6);
        const auto out = rig.block (128, 6);
        // Equal-power panning: halfway to the right is an angle of 67.5 degrees, with cosine
        // 0.3827 for the left and sine 0.9239 for the right. The constant 0.5 thus becomes 0.191
        // and 0.462.
        EXPECT_NEAR (out.getSample (0, 5), 0.5f * 0.3827f, 1e-4);
        for (int c = 1; c < 6; ++c)
            EXPECT_NEAR (out.getSample (c, 5), 0.5f * 0.9239f, 1e-4) << c;
    }
    {
        // The editor's preview gain: 1 leaves the output, 5 counts as 4.
        RuntimeRig rig;
        auto& synth = rig.instrument (0, 0, false, FakePlugin::Kind::constant);
        synth.constantValue = 0.1f;
        rig.startDevice (48000.0, 64);
        std::atomic<float> gain { 1.0f };
        rig.runtime.editorPreviewGainSource = &gain;
        EXPECT_FLOAT_EQ (rig.block (64).getSample (0, 3), 0.1f);
        gain = 5.0f;
        EXPECT_FLOAT_EQ (rig.block (64).getSample (0, 3), 0.4f);
        // A negative gain counts as 0 and does not invert the signal.
        gain = -1.0f;
        EXPECT_FLOAT_EQ (rig.block (64).getSample (0, 3), 0.0f);
    }
    {
        // An instrument with four inputs renders into four channels.
        RuntimeRig rig;
        auto plugin = std::make_unique<FakePlugin> (
            FakePlugin::Kind::constant,
            FakePlugin::Buses().withInput ("In", juce::AudioChannelSet::discreteChannels (4), true)
                               .withOutput ("Out", juce::AudioChannelSet::stereo(), true));
        // Refuses any layout without four main inputs, so the runtime cannot fall back to stereo
        // and has to supply four channels, although there are just two outputs.
        plugin->acceptsLayout = [] (const juce::AudioProcessor::BusesLayout& l) { return l.getMainInputChannels() == 4; };
        auto& ref = *plugin;
        rig.runtime.publishInstrument (0, std::move (plugin), ref.description(), {});
        rig.startDevice (48000.0, 64);
        rig.runtime.settleUntilMs = 0;
        rig.block (64);
        EXPECT_EQ (ref.lastChannels, 4);
    }
    {
        // A capture job owns the plug-in: silence, and the MIDI waits.
        Playing rig;
        rig.runtime.autosampleJobRunning = true;
        rig.note (60);
        EXPECT_EQ (peakOf (rig.block (512)), 0.0f);
        EXPECT_EQ (rig.runtime.pendingPreviewEventCount(), 1);
        // Cleared before the other flag is set, to show that either one alone keeps the plug-in
        // silent.
        rig.runtime.autosampleJobRunning = false;
        rig.runtime.velocityCalibrationRunning = true;
        EXPECT_EQ (peakOf (rig.block (512)), 0.0f);
        EXPECT_EQ (rig.runtime.pendingPreviewEventCount(), 1);
    }
    {
        // A null output channel is logged once per start, not every block.
        Playing rig;
        juce::AudioBuffer<float> out (2, 64);
        float* outputs[] = { out.getWritePointer (0), nullptr };
        for (int i = 0; i < 5; ++i)
            rig.runtime.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 64, {});
        EXPECT_EQ (rig.countLines ("nullptr output channel pointer at ch=1 - skipping processBlock."), 1);
    }
}

TEST (RuntimeCallback, CallbacksNeverWaitAndRequeuedNotesArriveLater)
{
    Playing rig (true);
    {
        const LockHolder plugins (rig.runtime.pluginAudioLock);
        rig.note (60);
        EXPECT_EQ (peakOf (rig.block (512)), 0.0f); // returns at once, silent
        EXPECT_EQ (rig.runtime.pendingPreviewEventCount(), 1);
    }
    // The lock is free again, so the note that was put back arrives now, and once.
    rig.block (512);
    EXPECT_EQ (rig.synth.countEvents (0x90, 60), 1);

    // A note-off put back waits in the callback's own carry-over: blocks go
    // on while a producer holds the queue's lock, and it still arrives.
    rig.note (60, false);
    EXPECT_EQ (peakOf (rig.block (256)), 0.0f); // strict: a smaller block is deferred
    EXPECT_EQ (rig.runtime.carryOverEventCount, 1);
    {
        const LockHolder queue (rig.runtime.midiQueueMutex);
        EXPECT_EQ (peakOf (rig.block (256)), 0.0f);
        // With the queue locked the event cannot go back there, so it stays in the carry-over and
        // is not counted twice.
        EXPECT_EQ (rig.runtime.carryOverEventCount, 1);
        // The re-prepare at 256 frames goes through while the queue's lock is held elsewhere, so
        // it must not come to depend on that lock.
        rig.runtime.serviceRealtimeNotices();
        rig.block (256);
        EXPECT_EQ (rig.synth.countEvents (0x80, 60), 1);
    }
    EXPECT_EQ (rig.runtime.pendingPreviewEventCount(), 0);
    EXPECT_EQ (rig.runtime.droppedPreviewEvents, 0);
}
