/*
 * Checks how a runtime divides a block's MIDI between two instrument layers and how its helpers
 * pan, limit and size audio buffers. The routing tests build a short MIDI buffer, send it through
 * a split fixture and compare each layer's events as plain numbers. That fixture keeps its note
 * routes from one call to the next, so a release can be checked after the split point or the mode
 * has changed. The audio tests call the helpers directly on small buffers with known samples.
 */
#include "FakePlugins.h"

#include "autosampler/runtime/AutosamplerRuntime.h"

#include <gtest/gtest.h>

using namespace runtime_test;

namespace
{
struct Routed
{
    std::vector<int> layer1, layer2; // status byte * 1000 + note of each event, in order
};

// Note-on for key 59 on channel 1 becomes 0x90 * 1000 + 59 = 144059. Data bytes stay below 128, so
// two different pairs never share a number. Velocity is left out, so a note-on with velocity 0
// still reads as `on`.
std::vector<int> codes (const juce::MidiBuffer& midi)
{
    std::vector<int> out;
    for (const auto m : midi)
        out.push_back (m.data[0] * 1000 + (m.numBytes > 1 ? m.data[1] : 0));
    return out;
}

// A runtime in keyboard-split conditions with a layer-2 instrument.
struct SplitRuntime
{
    // Sets all the conditions for split mode together; the tests then change one of them to leave
    // it.
    SplitRuntime (int splitNote)
    {
        runtime.easyWorkflowMode = false;
        runtime.pluginInstrumentLayerEnabled = true;
        runtime.dualLayerPlayMode = 1;
        runtime.dualLayerSplitMidi = splitNote;
        runtime.layer2RealtimeProcessor = &layer2;
    }
    // `layer2` is declared after `runtime` and so is destroyed first; the pointer is cleared
    // before that, so the runtime never holds a dead one.
    ~SplitRuntime() { runtime.layer2RealtimeProcessor = nullptr; }

    Routed split (const juce::MidiBuffer& in, float level1 = 1.0f, float level2 = 1.0f)
    {
        juce::MidiBuffer a, b;
        runtime.splitMidiForDualLayers (in, a, b, level1, level2, routes);
        return { codes (a), codes (b) };
    }

    AutosamplerRuntime runtime;
    FakePlugin layer2 { FakePlugin::Kind::sineSynth };
    // Remembers where held notes went. It belongs to the fixture and not to a single call, because
    // a release often comes in a later block than its note-on.
    DualLayerNoteRoutes routes;
};

// Gives each event its own sample position, 0, 1, 2 and so on, so the order in the list is the
// order in the buffer.
juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : messages)
        midi.addEvent (m, position++);
    return midi;
}

// Status bytes for channel 1; add the key or controller number to get the value that codes()
// returns.
constexpr int on = 0x90 * 1000, off = 0x80 * 1000, cc = 0xb0 * 1000;
} // namespace

TEST (RealtimeRender, KeyboardSplitRoutesNotesAndSharesControllers)
{
    {
        SplitRuntime s (60);
        const auto r = s.split (events ({ juce::MidiMessage::noteOn (1, 59, (juce::uint8)100),
                                          juce::MidiMessage::noteOn (1, 60, (juce::uint8)100),
                                          juce::MidiMessage::controllerEvent (1, 64, 127),
                                          juce::MidiMessage::noteOn (1, 72, (juce::uint8)0) }));
        EXPECT_EQ (r.layer1, (std::vector<int> { on + 59, cc + 64 }));
        // The split key itself belongs to layer 2. The velocity 0 event for key 72 has no earlier
        // note-on to follow, so it goes by the split as well.
        EXPECT_EQ (r.layer2, (std::vector<int> { on + 60, cc + 64, on + 72 }));
    }
    {
        SplitRuntime s (200); // reads as 127
        const auto r = s.split (events ({ juce::MidiMessage::noteOn (1, 126, (juce::uint8)100),
                                          juce::MidiMessage::noteOn (1, 127, (juce::uint8)100) }));
        // Taken as 200, the split would put both keys on layer 1; held to 127, it leaves only the
        // top key to layer 2.
        EXPECT_EQ (r.layer1, (std::vector<int> { on + 126 }));
        EXPECT_EQ (r.layer2, (std::vector<int> { on + 127 }));
    }
    {
        SplitRuntime s (-1); // every note on layer 2
        const auto r = s.split (events ({ juce::MidiMessage::noteOn (1, 10, (juce::uint8)100) }));
        EXPECT_TRUE (r.layer1.empty());
        EXPECT_EQ (r.layer2, (std::vector<int> { on + 10 }));
    }
    {
        SplitRuntime s (60); // a silent layer 2 gets no new notes, but its note-offs and controllers
        const auto r = s.split (events ({ juce::MidiMessage::noteOn (1, 70, (juce::uint8)100),
                                          juce::MidiMessage::noteOff (1, 71),
                                          juce::MidiMessage::controllerEvent (1, 1, 5) }),
                                1.0f, 0.0f);
        // Key 70 is missing because its note-on would start a sound nobody hears. The release of
        // 71 still passes, so a note held from before cannot hang.
        EXPECT_EQ (r.layer2, (std::vector<int> { off + 71, cc + 1 }));
    }
    {
        SplitRuntime s (60); // not in split mode: both layers get everything
        s.runtime.dualLayerPlayMode = 0;
        // Key 40 lies below the split and would reach layer 1 alone in split mode.
        const auto r = s.split (events ({ juce::MidiMessage::noteOn (1, 40, (juce::uint8)100) }));
        EXPECT_EQ (r.layer1, r.layer2);
        EXPECT_EQ (r.layer1.size(), 1u);
    }
}

TEST (RealtimeRender, SilentLayerCopyKeepsEverythingButNewNotes)
{
    // A pitch wheel value of 100 fits in the low seven bits, which are sent first, so codes() sees
    // 100 as its data byte.
    const auto in = events ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), juce::MidiMessage::noteOn (1, 61, (juce::uint8)0),
                              juce::MidiMessage::noteOff (1, 62), juce::MidiMessage::pitchWheel (1, 100) });
    juce::MidiBuffer out;
    AutosamplerRuntime::copyLayerMidi (in, 0.000009f, out);
    EXPECT_EQ (codes (out), (std::vector<int> { on + 61, off + 62, 0xe0 * 1000 + 100 }));
    // The level 0.00001 already counts as audible, so all four events pass. The count is 4 and not
    // 3 + 4 = 7, so the copy replaces what the buffer held.
    AutosamplerRuntime::copyLayerMidi (in, 0.00001f, out);
    EXPECT_EQ (out.getNumEvents(), 4);
}

TEST (RealtimeRender, NoteOffFollowsItsNoteOnWhenTheSplitMoves)
{
    SplitRuntime s (60);
    EXPECT_EQ (s.split (events ({ juce::MidiMessage::noteOn (1, 62, (juce::uint8)100) })).layer2,
               (std::vector<int> { on + 62 }));
    s.runtime.dualLayerSplitMidi = 70; // key 62 now belongs to layer 1
    // By the new split, key 62 would go to layer 1, which never started it, and layer 2 would keep
    // sounding. The stored route sends the release to layer 2.
    const auto released = s.split (events ({ juce::MidiMessage::noteOff (1, 62) }));
    EXPECT_TRUE (released.layer1.empty());
    EXPECT_EQ (released.layer2, (std::vector<int> { off + 62 }));
    // Held from "both layers" mode, released in split mode: both hear the release.
    s.runtime.dualLayerPlayMode = 0;
    s.split (events ({ juce::MidiMessage::noteOn (1, 50, (juce::uint8)100) }));
    s.runtime.dualLayerPlayMode = 1;
    // A release written as a note-on with velocity 0. Key 50 is below the split at 70, so without
    // the stored route only layer 1 would hear it.
    const auto both = s.split (events ({ juce::MidiMessage::noteOn (1, 50, (juce::uint8)0) }));
    EXPECT_EQ (both.layer1, (std::vector<int> { on + 50 }));
    EXPECT_EQ (both.layer2, (std::vector<int> { on + 50 }));
}

TEST (RealtimeRender, MonoCaptureFollowsSourceAndSplitSwitches)
{
    AutosamplerRuntime r;
    // Both switches stay on for the whole test, so each change in the answers comes from the mode
    // or the source.
    r.pluginOfflineMono = true;
    r.dualLayerSplitMonoL2 = true;
    EXPECT_TRUE (r.isMonoCaptureForLayer (1));
    EXPECT_TRUE (r.isMonoCaptureForLayer (2));
    r.easyWorkflowMode = false;
    r.pluginInstrumentLayerEnabled = true;
    r.dualLayerPlayMode = 1;
    // In split mode layer 1 is not mono although `pluginOfflineMono` is on; layer 2 still is, with
    // its own switch on.
    EXPECT_FALSE (r.isMonoCaptureForLayer (1));
    EXPECT_TRUE (r.isMonoCaptureForLayer (2));
    r.sourceIsHardwareMode = true;
    EXPECT_FALSE (r.isMonoCaptureForLayer (2));
}

TEST (RealtimeRender, PanGainAndCeiling)
{
    struct PanCase
    {
        float pan, left, right;
    };
    // The gains are the cosine and sine of (pan + 1) * 45 degrees: 0.5 gives 67.5 degrees, so
    // 0.3827 left and 0.9239 right. Values outside -1 to 1 are held to the ends. Exactly 0 leaves
    // the buffer alone at gain 1, while the smallest step off centre gives 0.7071 on both sides.
    for (const auto& c : { PanCase { -2.0f, 1.0f, 0.0f }, PanCase { 0.5f, 0.3827f, 0.9239f },
                           PanCase { -0.5f, 0.9239f, 0.3827f }, PanCase { 0.01f, 0.7015f, 0.7126f },
                           PanCase { 0.0f, 1.0f, 1.0f }, PanCase { 0.000001f, 0.7071f, 0.7071f },
                           PanCase { 3.0f, 0.0f, 1.0f } })
    {
        juce::AudioBuffer<float> b (3, 4);
        b.clear();
        for (int ch = 0; ch < 3; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, 4);
        AutosamplerRuntime::applyEqualPowerPan (b, 4, c.pan);
        EXPECT_NEAR (b.getSample (0, 3), c.left, 1e-4) << c.pan;
        EXPECT_NEAR (b.getSample (1, 3), c.right, 1e-4) << c.pan;
        EXPECT_EQ (b.getSample (2, 3), 1.0f); // further channels untouched
    }

    struct CeilingCase
    {
        float peak, scale;
    };
    // The ceiling is about 0.89125, so a peak of 1.5 gives 0.89125 / 1.5 = 0.594167, and 0.89 lies
    // just below it and is not scaled. A negative peak counts by its size.
    for (const auto& c : { CeilingCase { 0.9f, 0.99028f }, CeilingCase { 0.89f, 1.0f }, CeilingCase { 1.5f, 0.594167f },
                           CeilingCase { -1.5f, 0.594167f } })
    {
        juce::AudioBuffer<float> b (2, 8);
        b.clear();
        b.setSample (1, 5, c.peak);
        b.setSample (0, 2, 0.25f);
        AutosamplerRuntime::applyOutputPeakCeiling (b);
        // The peak sits in channel 1 and the sample read here in channel 0, so one gain must apply
        // to the whole buffer. For 1.5 it becomes 0.25 * 0.594167 = 0.14854.
        EXPECT_NEAR (b.getSample (0, 2), 0.25f * c.scale, 1e-5) << c.peak;
    }

    juce::AudioBuffer<float> cleared (2, 8);
    cleared.clear();
    AutosamplerRuntime::applyBufferGain (cleared, 2.0f);
    // Gain on silence must not drop JUCE's cleared mark, which taking a write pointer would do.
    EXPECT_TRUE (cleared.hasBeenCleared());
}

TEST (RealtimeRender, LayerTwoBufferIsExactlyTheBlock)
{
    AutosamplerRuntime r;
    r.ensureLayer2RenderBufferSize (2, 512);
    r.ensureLayer2RenderBufferSize (2, 256);
    // A smaller block shrinks the buffer's reported length, so code that goes by its sample count
    // does not run past the block.
    EXPECT_EQ (r.layer2RenderBuffer.getNumSamples(), 256);
    // Zero sizes are raised to one channel and one sample, so the buffer is never empty.
    r.ensureLayer2RenderBufferSize (0, 0);
    EXPECT_EQ (r.layer2RenderBuffer.getNumChannels(), 1);
    EXPECT_EQ (r.layer2RenderBuffer.getNumSamples(), 1);
}
