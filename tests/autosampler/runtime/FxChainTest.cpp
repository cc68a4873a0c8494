/*
 * Drives the runtime's effect slots and its two-layer mix directly, using fake plug-ins that count
 * their blocks and can be told to throw or to put out NaN. Each test builds its own RuntimeRig and
 * places effects in numbered slots; the audio is mostly constant, so the expected sample is plain
 * arithmetic. The last argument of processFxChainSafely picks the target: 0 and 1 are the two
 * layers, 2 is their sum, which mixDualLayerBuffers sends through the chain itself. Failures are
 * counted while a block is processed, but a slot is emptied only by serviceRealtimeNotices, so the
 * order of those two calls matters.
 */
#include "RuntimeTestSupport.h"

#include <gtest/gtest.h>

using namespace runtime_test;

namespace
{
juce::AudioBuffer<float> filled (int channels, int n, float value)
{
    juce::AudioBuffer<float> b (channels, n);
    // AudioBuffer does not clear its samples when constructed, so each channel has to be filled
    // before use.
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, n);
    return b;
}

// Two layers loaded in keyboard-split conditions, so the route filter is on.
void twoLayerConditions (RuntimeRig& rig)
{
    // Easy mode switches the route filter off even with both instruments loaded; the route test
    // sets it back to true to show that.
    rig.runtime.easyWorkflowMode = false;
    rig.runtime.pluginInstrumentLayerEnabled = true;
    rig.instrument (0);
    rig.instrument (1, 0, false, FakePlugin::Kind::sineSynth, "Layer Two");
}
} // namespace

TEST (FxChain, WithoutEffectsNothingChanges)
{
    RuntimeRig rig;
    auto buffer = filled (2, 64, 0.3f);
    juce::MidiBuffer midi;
    // This event is only there to be counted at the end: running an empty chain and mixing must
    // leave the caller's MIDI alone.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)1), 3);
    rig.runtime.processFxChainSafely (buffer, midi, 0);
    // Compared exactly, not within a tolerance: with no effect loaded the samples must not pass
    // through any arithmetic.
    EXPECT_EQ (buffer.getSample (1, 63), 0.3f);
    auto layer2 = filled (2, 64, 0.1f);
    rig.runtime.mixDualLayerBuffers (buffer, layer2, midi, midi, 64, 0.4f, 0.5f);
    EXPECT_NEAR (buffer.getSample (0, 10), 0.3f * 0.4f + 0.1f * 0.5f, 1e-6); // levels 0.4 + 0.5: no headroom
    EXPECT_EQ (midi.getNumEvents(), 1);
}

// The blocks go fail, clean, fail, fail, so slot 0's failure count reads 1, 0, 1, 2. Only the step
// to 2 gets the slot removed, and both kinds of failure must take the same path.
TEST (FxChain, FailingSlotSilencesItsBlockAndGoesAfterTwoInARow)
{
    struct Case
    {
        const char* name;
        bool nan;
        const char* reason;
    };
    for (const auto& c : { Case { "throws", false, "runtime exception" }, Case { "NaN", true, "NaN/Inf output" } })
    {
        SCOPED_TRACE (c.name);
        RuntimeRig rig;
        rig.runtime.preparedBlockSize = 64;
        auto& first = rig.effect (0, FakePlugin::Kind::onePole);
        auto& later = rig.effect (2, FakePlugin::Kind::onePole);
        // Arms a single bad block in slot 0; the block after it is processed normally again.
        auto fail = [&] { (c.nan ? first.nanBlocks : first.throwBlocks) = 1; };

        fail();
        auto buffer = filled (2, 64, 0.5f);
        rig.runtime.processFxChainSafely (buffer, {}, 0);
        EXPECT_EQ (peakOf (buffer), 0.0f);
        EXPECT_EQ (later.blocks, 0); // the later slot did not run this block
        // Texts number the slots from 1, so index 0 appears as slot 1.
        EXPECT_EQ (rig.countLines (juce::String ("FX slot 1 failure #1: ") + c.reason), 1);

        buffer = filled (2, 64, 0.5f); // a clean block resets the count
        rig.runtime.processFxChainSafely (buffer, {}, 0);
        EXPECT_GT (peakOf (buffer), 0.0f);
        EXPECT_EQ (rig.runtime.fxSlotFailureCounts[0], 0);

        fail();
        rig.runtime.processFxChainSafely (buffer, {}, 0);
        // Servicing here shows that a count of 1 asks for no removal, even though the slot had
        // failed once before the clean block.
        rig.runtime.serviceRealtimeNotices();
        EXPECT_NE (rig.runtime.fxSlotPlugins[0], nullptr) << "one failure after a clean block keeps the slot";
        fail();
        rig.runtime.processFxChainSafely (buffer, {}, 0);
        EXPECT_EQ (rig.countLines ("FX slot 1 failure #2"), 1);
        EXPECT_NE (rig.runtime.fxSlotPlugins[0], nullptr) << "removed only on the message thread";
        rig.runtime.serviceRealtimeNotices();
        EXPECT_EQ (rig.runtime.fxSlotPlugins[0], nullptr);
        // The later slot was skipped in the failing blocks, and that is not held against it.
        EXPECT_NE (rig.runtime.fxSlotPlugins[2], nullptr);
        EXPECT_EQ (rig.progressTexts.joinIntoString ("|"),
                   "FX 1 was removed after repeated instability. Try another effect or slot.");
    }
}

TEST (FxChain, RouteFilterRunsOnlyTheTargetsSlots)
{
    RuntimeRig rig;
    auto& l1 = rig.effect (0);
    auto& l2 = rig.effect (1);
    auto& both = rig.effect (3);
    // Routes run from 0 to 2 and stray values are pulled to the nearer end, so -5 acts as 0 and 9
    // as 2.
    rig.runtime.fxSlotLayerRoutes[0] = -5; // reads as L1
    rig.runtime.fxSlotLayerRoutes[1] = 1;
    rig.runtime.fxSlotLayerRoutes[3] = 9; // reads as Both

    auto buffer = filled (2, 32, 0.2f);
    rig.runtime.processFxChainSafely (buffer, {}, 0); // single layer: every slot runs
    EXPECT_EQ (l1.blocks + l2.blocks + both.blocks, 3);

    twoLayerConditions (rig);
    // With the filter on, target 0 runs slot 0 alone: its count goes from 1 to 2 while the other
    // two stay at 1.
    rig.runtime.processFxChainSafely (buffer, {}, 0);
    EXPECT_EQ (l1.blocks, 2);
    EXPECT_EQ (l2.blocks, 1);
    EXPECT_EQ (both.blocks, 1);
    rig.runtime.processFxChainSafely (buffer, {}, 2);
    EXPECT_EQ (both.blocks, 2);

    rig.runtime.easyWorkflowMode = true; // Easy mode: the filter is off again
    rig.runtime.processFxChainSafely (buffer, {}, 1);
    // The counts stood at 2 + 1 + 2 = 5 and an unfiltered pass adds one to each, giving 8. A
    // filtered pass for target 1 would have given 6.
    EXPECT_EQ (l1.blocks + l2.blocks + both.blocks, 8);
}

TEST (FxChain, MixAppliesMonoLevelsPanHeadroomThenBoth)
{
    RuntimeRig rig;
    twoLayerConditions (rig);
    rig.runtime.dualLayerPlayMode = 1;
    rig.runtime.dualLayerSplitMonoL1 = true;
    // A constant "effect" on Both shows what reaches the sum's slot: it
    // replaces the block, so the sum must be measured before it.
    auto layer1 = filled (2, 16, 0.0f);
    layer1.setSample (0, 4, 0.8f); // channel 0 only: the mono switch copies it into channel 1
    auto layer2 = filled (1, 16, 0.4f); // one channel: only channel 0 is summed
    rig.runtime.layer1Pan = 0.5f;
    rig.runtime.mixDualLayerBuffers (layer1, layer2, {}, {}, 16, 1.0f, 1.0f);
    // Headroom 0.5 for levels 1 + 1; pan 0.5 gives 0.3827 / 0.9239.
    EXPECT_NEAR (layer1.getSample (0, 4), (0.8f * 0.3827f + 0.4f) * 0.5f, 1e-4);
    // Layer 2 has no second channel, so only layer 1's share arrives here: 0.8 * 0.9239 * 0.5 =
    // 0.3696.
    EXPECT_NEAR (layer1.getSample (1, 4), 0.8f * 0.9239f * 0.5f, 1e-4);
    EXPECT_NEAR (layer1.getSample (1, 5), 0.0f, 1e-6);

    auto& sumSlot = rig.effect (3, FakePlugin::Kind::onePole);
    rig.runtime.fxSlotLayerRoutes[3] = 2;
    sumSlot.onePoleCoefficient = 1.0f; // passes the sum unchanged
    auto a = filled (2, 16, 0.6f);
    auto b = filled (2, 16, 0.6f);
    juce::MidiBuffer m1, m2;
    m1.addEvent (juce::MidiMessage::controllerEvent (1, 7, 1), 0);
    m2.addEvent (juce::MidiMessage::controllerEvent (1, 7, 2), 15);
    m2.addEvent (juce::MidiMessage::controllerEvent (1, 7, 3), 16); // outside the block: not in the sum's MIDI
    rig.runtime.fxSlotDescriptions[3].isInstrument = true; // so the slot is handed the MIDI
    rig.runtime.dualLayerSplitMonoL1 = false;
    rig.runtime.layer1Pan = 0.0f;
    rig.runtime.mixDualLayerBuffers (a, b, m1, m2, 16, 1.0f, 1.0f);
    // The slot routed to Both runs once, on the finished sum, and not once per layer.
    EXPECT_EQ (sumSlot.blocks, 1);
    // A block of 16 samples holds positions 0 to 15, so the events at 0 and 15 from the two layers
    // are merged and the one at 16 is left out.
    EXPECT_EQ (sumSlot.eventCount, 2);
    // Pan 0 leaves layer 1 at full gain, so the sum is 0.6 + 0.6 = 1.2 and the headroom of 0.5
    // brings it back to 0.6.
    EXPECT_NEAR (a.getSample (0, 8), 0.6f, 1e-6);
}

TEST (FxChain, SwapMovesWholeSlotsAndClearKeepsRouteAndCount)
{
    RuntimeRig rig;
    auto& a = rig.effect (0, FakePlugin::Kind::onePole, "A");
    rig.effect (1, FakePlugin::Kind::onePole, "B");
    rig.runtime.fxSlotLayerRoutes[0] = 1;
    rig.runtime.fxSlotFailureCounts[0] = 1;
    rig.runtime.fxSlotChooserSearchTexts[0] = "warm";
    rig.runtime.swapFxSlots (0, 1);
    // Comparing addresses shows that the instance itself moved and was not created anew.
    EXPECT_EQ (rig.runtime.fxSlotPlugins[1].get(), &a);
    EXPECT_EQ (rig.runtime.fxSlotLayerRoutes[1], 1);
    EXPECT_EQ (rig.runtime.fxSlotFailureCounts[1], 1);
    EXPECT_EQ (rig.runtime.fxSlotChooserSearchTexts[1], "warm");
    EXPECT_EQ (rig.runtime.fxSlotFailureCounts[0], 0);
    // A swap of a slot with itself and one with index 4, past the last slot, must both change
    // nothing.
    rig.runtime.swapFxSlots (1, 1);
    rig.runtime.swapFxSlots (1, 4);
    EXPECT_EQ (rig.runtime.fxSlotPlugins[1].get(), &a);
    rig.runtime.clearFxSlot (1);
    EXPECT_EQ (rig.runtime.fxSlotPlugins[1], nullptr);
    // Clearing takes out the plug-in but leaves the route that came along with the swap.
    EXPECT_EQ (rig.runtime.fxSlotLayerRoutes[1], 1);
}

TEST (FxChain, PreparesAtTheStoredFormatOr44100)
{
    RuntimeRig rig;
    rig.runtime.preparedSampleRate = 0.0;
    rig.runtime.preparedBlockSize = 0;
    auto& fx = rig.effect (0);
    // A stored rate of 0 falls back to 44100, and a stored block size of 0 is raised to 1.
    EXPECT_EQ (fx.preparedRate, 44100.0);
    EXPECT_EQ (fx.preparedBlock, 1);
    rig.runtime.preparedSampleRate = 96000.0;
    rig.runtime.preparedBlockSize = 128;
    fx.throwOnPrepare = true; // a throwing slot does not keep the next from being prepared
    auto& next = rig.effect (1);
    EXPECT_EQ (next.preparedRate, 96000.0);
    // Throwing while being prepared does not empty the slot.
    EXPECT_NE (rig.runtime.fxSlotPlugins[0], nullptr);
}
