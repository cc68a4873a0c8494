#include "ImportTestSupport.h"
#include "import/LoopModeAssignment.h"

#include <gtest/gtest.h>

using namespace import_test;

namespace
{
SampleModel layered (int root, int route, int split = 60)
{
    auto s = namedSample ("n.wav", root);
    s.autosampleDualLayerRoute = route;
    s.autosampleDualLayerSplitMidi = split;
    return s;
}

std::vector<bool> oneShots (const std::vector<SampleModel>& samples)
{
    std::vector<bool> flags;
    for (const auto& s : samples)
        flags.push_back (s.oneShot);
    return flags;
}
} // namespace

TEST (LoopModeAssignment, DualLayerSetsSwitchOnlyTheFocusedLayer)
{
    std::vector<SampleModel> set { layered (40, 1), layered (70, 2), layered (72, 2) };
    set.push_back (layered (80, 0, -1));
    set.back().includeInExport = false; // outside the export: routed by its root note
    set.push_back (layered (20, 0, -1));
    set.back().includeInExport = false;

    EXPECT_EQ (dualLayerSplitNote (set), 60);
    EXPECT_TRUE (applyLoopModeToSampleSet (set, false, 2));
    EXPECT_EQ (oneShots (set), (std::vector<bool> { false, true, true, true, false }));

    applyLoopModeToLayerSamples (set, 7, false); // anything but 2 is layer 1
    EXPECT_EQ (oneShots (set), (std::vector<bool> { true, true, true, true, true }));
    applyLoopModeToLayerSamples (set, 2, true);
    EXPECT_EQ (oneShots (set), (std::vector<bool> { true, false, false, false, true }));
}

TEST (LoopModeAssignment, OtherSetsSwitchEverySample)
{
    // One export-included sample without a route: not a dual-layer set.
    std::vector<SampleModel> set { layered (40, 1), layered (70, 0, -1) };
    EXPECT_FALSE (dualLayerSplitNote (set));
    EXPECT_FALSE (applyLoopModeToSampleSet (set, false, 2));
    EXPECT_EQ (oneShots (set), (std::vector<bool> { true, true }));

    // Two split notes: not one instrument either.
    std::vector<SampleModel> twoSplits { layered (40, 1, 60), layered (70, 2, 62) };
    EXPECT_FALSE (dualLayerSplitNote (twoSplits));

    std::vector<SampleModel> empty;
    EXPECT_FALSE (applyLoopModeToSampleSet (empty, true, 1));

    // Outside a dual-layer set only routed samples belong to a layer.
    applyLoopModeToLayerSamples (set, 1, true);
    EXPECT_EQ (oneShots (set), (std::vector<bool> { false, true }));
}
