// Which sample a live note of the editor plays: zones, the focused sample,
// velocity layers and round robin.
#include "playback/EditorLiveSampleChoice.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The initialisers below fill the fields in this order, so { 60, -1, 3 } is root 60, no velocity
// layer, round-robin number 3.
struct Layer
{
    // A root of -1 is used by the cases in which no sample has a root.
    int root;
    int velocity = -1;     // autosample velocity; -1: no velocity layer
    int roundRobin = 0;    // round-robin number; 0: none
    bool included = true;
};

// Keeps the order of the list, so a sample's place in the braces is the index that the
// expectations name.
std::vector<SampleModel> makeSet (std::initializer_list<Layer> layers)
{
    std::vector<SampleModel> set;
    for (const auto& l : layers)
    {
        SampleModel s;
        s.rootNote = l.root;
        s.autosampleVelocity = l.velocity;
        // Zero still counts as a layer here; only a negative velocity leaves the flag off. The
        // case with a layer at velocity 0 depends on this.
        s.autosampleUsedVelocityLayers = l.velocity >= 0;
        // The model marks a sample without a round-robin number with -1, while the tables here
        // write 0.
        s.importRoundRobinIndex = l.roundRobin > 0 ? l.roundRobin : -1;
        s.includeInExport = l.included;
        set.push_back (s);
    }
    return set;
}
} // namespace

TEST (EditorLiveSampleChoice, TableOfCases)
{
    struct Case
    {
        const char* what;
        std::vector<SampleModel> set;
        // A focused value of -1 means no sample has the focus.
        int focused, note, velocity;
        int expected;
    };
    // Two neighbouring roots share the notes between them at the midpoint, which belongs to the
    // lower one: for 48 and 60 that is 54. Velocity works by distance: 100 is 20 away from both 80
    // and 120, so index 1 wins.
    const std::vector<Case> cases {
        { "roots 48/60: low end", makeSet ({ { 48 }, { 60 } }), -1, 0, 100, 0 },
        { "roots 48/60: last note of the low zone", makeSet ({ { 48 }, { 60 } }), -1, 54, 100, 0 },
        { "roots 48/60: first note of the high zone", makeSet ({ { 48 }, { 60 } }), -1, 55, 100, 1 },
        { "roots 48/60: top end", makeSet ({ { 48 }, { 60 } }), -1, 127, 100, 1 },
        { "second 60: note 60 plays the first of the two", makeSet ({ { 48 }, { 60 }, { 60 } }), -1, 60, 100, 1 },
        { "second 60: notes above play the second", makeSet ({ { 48 }, { 60 }, { 60 } }), -1, 61, 100, 2 },
        { "second 60: top end", makeSet ({ { 48 }, { 60 }, { 60 } }), -1, 127, 100, 2 },
        { "focused sample on the note wins", makeSet ({ { 48 }, { 60 }, { 60 } }), 2, 60, 100, 2 },
        { "focused sample elsewhere does not", makeSet ({ { 48 }, { 60 }, { 60 } }), 0, 60, 100, 1 },
        { "focused but excluded does not", makeSet ({ { 48 }, { 60 }, { 60, -1, 0, false } }), 2, 60, 100, 1 },
        { "excluded samples make no zone", makeSet ({ { 48, -1, 0, false }, { 60 } }), -1, 40, 100, 1 },
        { "no roots: the focused included sample", makeSet ({ { -1 }, { -1 } }), 1, 30, 100, 1 },
        { "no roots: else the first included", makeSet ({ { -1, -1, 0, false }, { -1 } }), -1, 30, 100, 1 },
        { "nothing included", makeSet ({ { 60, -1, 0, false } }), -1, 60, 100, -1 },
        { "empty set", {}, -1, 60, 100, -1 },
        { "velocity 100 between layers 40/80/120: the lower index on a tie",
          makeSet ({ { 60, 40 }, { 60, 80 }, { 60, 120 } }), -1, 60, 100, 1 },
        { "velocity 127 takes the top layer", makeSet ({ { 60, 40 }, { 60, 80 }, { 60, 120 } }), -1, 60, 127, 2 },
        { "velocity 0 counts as 1", makeSet ({ { 60, 40 }, { 60, 80 }, { 60, 0 } }), -1, 60, 0, 2 },
        { "layers come from the focused sample's root",
          makeSet ({ { 48, 40 }, { 60, 40 }, { 60, 120 } }), 1, 60, 127, 2 },
        { "cycling off plays the lowest round-robin number",
          makeSet ({ { 60, -1, 3 }, { 60, -1, 1 }, { 60, -1, 2 } }), -1, 60, 100, 1 },
    };

    for (const auto& c : cases)
    {
        // A new map for each case keeps one row's result from depending on the rows before it.
        std::map<std::pair<int, int>, int> counters;
        EXPECT_EQ (chooseEditorLiveSample (c.set, c.focused, c.note, c.velocity, false, counters), c.expected)
            << c.what;
    }
}

TEST (EditorLiveSampleChoice, RoundRobinCyclesPerRootAndVelocity)
{
    // Variants 1, 2, 3 of root 60 stored out of order, and a 72 sample.
    const auto set = makeSet ({ { 60, -1, 2 }, { 72 }, { 60, -1, 1 }, { 60, -1, 3 } });
    // Kept across the calls below, because the position in the cycle lives in this map and not in
    // the set.
    std::map<std::pair<int, int>, int> counters;

    std::vector<int> played;
    for (int note : { 60, 60, 72, 60, 60, 72 })
        played.push_back (chooseEditorLiveSample (set, -1, note, 100, true, counters));
    // 1, 2, (72), 3, 1, (72): notes of other roots do not move the counter.
    EXPECT_EQ (played, (std::vector<int> { 2, 0, 1, 3, 2, 1 }));

    // Each velocity layer keeps its own counter and its own variants.
    const auto layered = makeSet ({ { 60, 40, 1 }, { 60, 40, 2 }, { 60, 120, 1 }, { 60, 120, 2 } });
    // The second set must start at its first variants, whatever the first half left in the map.
    counters.clear();
    std::vector<int> layers;
    // Velocity 30 is nearest to layer 40 and 127 to layer 120. The single 127 in the middle leaves
    // the soft layer's cycle alone: the third 30 wraps to index 0, and the second 127 moves on to
    // index 3.
    for (int velocity : { 30, 30, 127, 30, 127 })
        layers.push_back (chooseEditorLiveSample (layered, -1, 60, velocity, true, counters));
    EXPECT_EQ (layers, (std::vector<int> { 0, 1, 2, 0, 3 }));
}
