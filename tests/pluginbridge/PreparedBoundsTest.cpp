// The bridge's blocks beyond what it prepared: longer than the prepared length
// or with more than 1,024 events. A recording plug-in under the bridge shows
// what each call got: never more than it was prepared for, every event at its
// place, and nothing allocated on the way.
#include "../pluginhost/EditorlessPlugin.h"
#include "support/CountingAllocator.h"
#include "support/Sanitizers.h"

#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"

#include <gtest/gtest.h>

namespace
{
constexpr double bridgeRate = 48000.0;
constexpr int eventBound = (int) ph::preparedEventsPerProcess;

// Writes each frame's index since activation to its left channel and records
// every call and event into storage reserved ahead, so it allocates nothing.
class RecordingPlugin : public plugintest::EditorlessPlugin
{
public:
    struct Delivered
    {
        uint32_t frame;
        uint8_t data1, data2;
    };

    RecordingPlugin()
    {
        callFrames.reserve (40000);
        callEvents.reserve (40000);
        delivered.reserve (40000);
    }

    uint32_t maxFrames = 0;
    uint32_t framesSoFar = 0;
    std::vector<uint32_t> callFrames, callEvents;
    std::vector<Delivered> delivered;

    int format() const override { return ph::formatClap; }
    std::string name() const override { return {}; }
    std::string vendor() const override { return {}; }
    bool activate (double, uint32_t maxBlockSize) override
    {
        maxFrames = maxBlockSize;
        active = true;
        return true;
    }
    void deactivate() override { active = false; }
    bool is_active() const override { return active; }
    void process (ph::AudioBuffer& buffer, const std::vector<ph::MidiEvent>& events) override
    {
        callFrames.push_back (buffer.numFrames);
        callEvents.push_back ((uint32_t) events.size());
        for (const auto& event : events)
            delivered.push_back ({ framesSoFar + event.sampleOffset, event.data1, event.data2 });
        for (uint32_t i = 0; i < buffer.numFrames; ++i)
            buffer.channels[0][i] = (float) (framesSoFar + i);
        framesSoFar += buffer.numFrames;
    }

private:
    bool active = false;
};

struct Case
{
    const char* name;
    int prepared;
    int frames;
    int events;
    // Where the caller puts event i (beyond the block: at its last frame).
    std::function<int (int)> position;
};

// Where each event must arrive: in order, at its frame, and a frame that
// already holds as many as the prepared list takes puts the rest off to the
// next; what is left after the block's last frame is dropped.
std::vector<uint32_t> expectedFrames (const Case& c)
{
    std::vector<uint32_t> frames;
    int next = 0;
    for (int frame = 0; frame < c.frames && next < c.events; ++frame)
        for (int taken = 0; taken < eventBound && next < c.events
                            && std::min (c.position (next), c.frames - 1) <= frame;
             ++taken, ++next)
            frames.push_back ((uint32_t) frame);
    return frames;
}
} // namespace

TEST (BridgePreparedBounds, LongBlocksAndCrowdedOnesPlayInPiecesThatFitWithoutAllocating)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    const std::vector<Case> cases {
        { "four times the prepared length", 256, 1024, 6, [] (int i) { return i * 300 + 10; } },
        { "one frame prepared", 1, 40, 3, [] (int i) { return i * 17; } },
        { "1,500 events over one prepared block", 256, 256, 1500, [] (int i) { return i * 256 / 1500; } },
        { "3,000 events over a long block", 64, 1000, 3000, [] (int i) { return i / 3; } },
        { "1,024 then more on one frame", 256, 256, 1100, [] (int i) { return i < 5 ? 3 : 10; } },
        { "more than the block's frames hold", 256, 4, 5000, [] (int) { return 0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto recorder = std::make_shared<RecordingPlugin>();
        juce::PluginDescription description;
        description.isInstrument = true;
        BrindlexPhClapAudioPluginInstance instance (description, recorder);
        instance.prepareToPlay (bridgeRate, c.prepared);
        ASSERT_EQ (recorder->maxFrames, (uint32_t) c.prepared);

        juce::MidiBuffer midi;
        for (int i = 0; i < c.events; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, i % 128, i / 128 % 128), c.position (i));
        juce::AudioBuffer<float> buffer (2, c.frames);

        // On a thread of its own, as a device's audio thread: every kind of allocation counts.
        EXPECT_EQ (allocationsOnAWatchedThread ([&] { instance.processBlock (buffer, midi); }), 0);
        EXPECT_TRUE (midi.isEmpty());

        uint32_t total = 0;
        for (size_t k = 0; k < recorder->callFrames.size(); ++k)
        {
            EXPECT_GE (recorder->callFrames[k], 1u);
            EXPECT_LE (recorder->callFrames[k], (uint32_t) c.prepared) << "call " << k;
            EXPECT_LE (recorder->callEvents[k], (uint32_t) eventBound) << "call " << k;
            total += recorder->callFrames[k];
        }
        EXPECT_EQ (total, (uint32_t) c.frames);

        const auto expected = expectedFrames (c);
        ASSERT_EQ (recorder->delivered.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& got = recorder->delivered[i];
            ASSERT_EQ (got.frame, expected[i]) << "event " << i;
            ASSERT_EQ (got.data1 + 128 * got.data2, (int) i % 16384) << "event " << i;
        }
        // The pieces' audio lands where each piece began.
        for (int i = 0; i < c.frames; ++i)
            ASSERT_EQ (buffer.getSample (0, i), (float) i) << "frame " << i;
    }
}
