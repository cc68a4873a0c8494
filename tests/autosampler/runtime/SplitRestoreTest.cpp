// Restoring the dual-layer split from the editor's samples, and the saved
// hardware input on a fake input device type.
#include "FakeDeviceTypes.h"
#include "autosampler/runtime/SplitRestore.h"

#include <gtest/gtest.h>

namespace
{
SampleModel dualLayerSample (int route, int split, int sustain = 0, double rate = 48000.0, bool oneShot = false)
{
    SampleModel s;
    s.autosampleDualLayerRoute = route;
    s.autosampleDualLayerSplitMidi = split;
    s.autosampleSustainSamples = sustain;
    s.sampleRate = rate;
    s.oneShot = oneShot;
    return s;
}

TEST (SplitRestore, OnlyAConsistentDualLayerSetRestoresTheSplit)
{
    SampleModel excluded = dualLayerSample (0, 30);
    excluded.includeInExport = false;
    struct Case
    {
        const char* what;
        std::vector<SampleModel> samples;
        bool restores;
    };
    const std::vector<Case> cases = {
        { "nothing", {}, false },
        { "none included", { excluded }, false },
        { "one not dual-layer", { dualLayerSample (1, 60), dualLayerSample (0, 60) }, false },
        { "split notes differ", { dualLayerSample (1, 60), dualLayerSample (2, 61) }, false },
        { "split above 127", { dualLayerSample (1, 128), dualLayerSample (2, 128) }, false },
        { "no split", { dualLayerSample (1, -1) }, false },
        { "excluded ones do not count", { dualLayerSample (1, 60), excluded, dualLayerSample (2, 60) }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (restoreSplitFromSamples (c.samples, false).has_value(), c.restores) << c.what;
}

TEST (SplitRestore, SelectorsAndLayersFollowTheFirstSampleOfEachLayer)
{
    struct Case
    {
        int split;
        bool tonverk;
        int noteItem, octaveItem;
    };
    const Case cases[] = {
        { 60, true, 1, 5 }, { 60, false, 1, 4 }, { 5, false, 6, 1 }, { 5, true, 6, 1 }, { 127, false, 8, 9 },
    };
    for (const auto& c : cases)
    {
        const auto restored = restoreSplitFromSamples ({ dualLayerSample (1, c.split) }, c.tonverk);
        ASSERT_TRUE (restored.has_value());
        EXPECT_EQ (restored->splitNote, c.split);
        EXPECT_EQ (restored->noteItemId, c.noteItem) << c.split;
        EXPECT_EQ (restored->octaveItemId, c.octaveItem) << c.split << " " << c.tonverk;
    }

    // Layer 1's first sample has no sustain length: its slider stays, its
    // loop flag still follows. Later samples of a layer and other routes do
    // not count.
    const auto restored = restoreSplitFromSamples ({ dualLayerSample (3, 48, 96000),
                                                     dualLayerSample (1, 48, 0, 48000.0, true),
                                                     dualLayerSample (2, 48, 72000, 48000.0, false),
                                                     dualLayerSample (1, 48, 48000, 48000.0, false) },
                                                   false);
    ASSERT_TRUE (restored.has_value());
    EXPECT_FALSE (restored->layers[0].sustainSeconds.has_value());
    EXPECT_EQ (restored->layers[0].loop, std::optional<bool> (false));
    EXPECT_EQ (restored->layers[1].sustainSeconds, std::optional<double> (1.5));
    EXPECT_EQ (restored->layers[1].loop, std::optional<bool> (true));

    // A rate of 1 or less gives no sustain length.
    const auto noRate = restoreSplitFromSamples ({ dualLayerSample (2, 48, 1000, 1.0) }, false);
    ASSERT_TRUE (noRate.has_value());
    EXPECT_FALSE (noRate->layers[1].sustainSeconds.has_value());
    EXPECT_FALSE (noRate->layers[0].loop.has_value());
}

TEST (HardwareInputRestore, ReopensTheSavedInputOnlyWhenNoneIsOpen)
{
    source_test::FakeDevices devices ("FakeIn");
    ASSERT_EQ (devices.openOutput (48000.0), "");

    // Nothing saved: nothing changes.
    restoreHardwareAudioInput (devices.manager, "FakeIn", "");
    EXPECT_EQ (devices.manager.getCurrentAudioDeviceType(), "Fake");

    // The saved type is chosen and the saved input opened on it.
    restoreHardwareAudioInput (devices.manager, "FakeIn", "Fake Input");
    EXPECT_EQ (devices.manager.getCurrentAudioDeviceType(), "FakeIn");
    EXPECT_EQ (devices.manager.getAudioDeviceSetup().inputDeviceName, "Fake Input");
    const int opens = devices.otherScript->opens;

    // An input already open is left alone, whatever was saved.
    restoreHardwareAudioInput (devices.manager, "Fake", "Another Input");
    EXPECT_EQ (devices.manager.getCurrentAudioDeviceType(), "FakeIn");
    EXPECT_EQ (devices.manager.getAudioDeviceSetup().inputDeviceName, "Fake Input");
    EXPECT_EQ (devices.otherScript->opens, opens);

    // A device the type does not know is refused silently.
    source_test::FakeDevices other;
    ASSERT_EQ (other.openOutput (48000.0), "");
    restoreHardwareAudioInput (other.manager, "", "Missing Input");
    EXPECT_EQ (other.manager.getAudioDeviceSetup().inputDeviceName, "");

    EXPECT_EQ (findAudioInputItem ({ "A", "Fake Input", "Fake Input" }, { "X", "Fake", "FakeIn" }, "Fake Input", "FakeIn"), 2);
    EXPECT_EQ (findAudioInputItem ({ "A" }, { "X" }, "a", "X"), -1);
}
} // namespace
