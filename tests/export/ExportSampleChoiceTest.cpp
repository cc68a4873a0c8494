#include "export/ExportSampleChoice.h"

#include <gtest/gtest.h>

namespace
{
SampleModel note (const juce::String& name, int root, int velocity)
{
    SampleModel s;
    s.fileName = name + ".wav";
    s.rootNote = root;
    s.autosampleVelocity = velocity;
    return s;
}
} // namespace

TEST (ExportSampleChoice, ExportToggleAndListOrder)
{
    std::vector<SampleModel> set { note ("a", 48, -1), note ("b", 50, -1), note ("c", 52, -1) };
    set[1].includeInExport = false;
    const auto choice = chooseExportSamples (set, "other");
    EXPECT_EQ (choice.indices, (std::vector<size_t> { 0, 2 }));
    EXPECT_EQ (choice.opXySkipped, 0);

    for (auto& s : set)
        s.includeInExport = false;
    EXPECT_TRUE (chooseExportSamples (set, "other").indices.empty());
}

// One sample per note: the loudest, the first of equals; every other sample
// of the note is counted as skipped.
TEST (ExportSampleChoice, OpXyKeepsOneSamplePerNote)
{
    struct Case { std::vector<int> velocities; size_t kept; };
    const Case cases[] = {
        { { 40, 100, 70 }, 1 },
        { { 100, 100, 70 }, 0 },
        { { -1, 5, 3 }, 1 },   // a taken velocity below 1 counts as 0
        { { 90, 200, 127 }, 1 }, // 200 counts as 127 and replaces 90; the later 127 is not higher
    };
    for (const auto& c : cases)
    {
        std::vector<SampleModel> set;
        for (const int v : c.velocities)
            set.push_back (note ("Pad C3", 48, v));
        set.push_back (note ("Pad D3", 50, 60));
        set.push_back (note ("none", -1, 60)); // counts as note 60
        set.push_back (note ("also none", 60, 80));

        const auto choice = chooseExportSamples (set, "op-xy");
        EXPECT_EQ (choice.opXySkipped, 3);
        ASSERT_EQ (choice.indices.size(), 3u);
        EXPECT_EQ (choice.indices[0], c.kept);
        EXPECT_EQ (choice.indices[1], 3u);
        EXPECT_EQ (choice.indices[2], 5u);
    }
}

TEST (ExportSampleChoice, BentoDropsRepeatedRoundRobinsOnlyInRoundRobinBatches)
{
    std::vector<SampleModel> set;
    for (const int root : { 48, 50 })
        for (const int rr : { 1, 2 })
        {
            auto s = note ("Bell " + juce::String (root) + " rr" + juce::String (rr), root, 100);
            s.importRoundRobinIndex = rr;
            s.importUsedRoundRobinLayers = true;
            set.push_back (s);
        }

    auto choice = chooseExportSamples (set, "bento");
    EXPECT_TRUE (choice.hasRoundRobins);
    EXPECT_EQ (choice.indices, (std::vector<size_t> { 0, 2 }));
    EXPECT_EQ (choice.bentoSkipped, 2);

    // Other targets keep every round robin.
    EXPECT_EQ (chooseExportSamples (set, "other").indices.size(), 4u);

    // A dynamics layer makes a different key.
    set[1].importDynamicsLayer = " FF ";
    choice = chooseExportSamples (set, "bento");
    EXPECT_EQ (choice.indices, (std::vector<size_t> { 0, 1, 2 }));

    // Without round robins in the batch nothing is dropped.
    std::vector<SampleModel> plain { note ("a", 48, 100), note ("b", 48, 100) };
    choice = chooseExportSamples (plain, "bento");
    EXPECT_EQ (choice.indices.size(), 2u);
    EXPECT_EQ (choice.bentoSkipped, 0);
}
