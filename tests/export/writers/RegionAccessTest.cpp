/*
 * Covers the helpers that turn loose region records into plain values: typed property reads, key
 * ranges, XML escaping and sort orders. For key ranges, collectKeyRangeInputs pulls notes, routes
 * and the split out of the records, buildKeyRangeMap turns these into one range per note, and
 * assignKeyRanges does the work on a list of neighbouring notes. The sort tests pass the
 * comparators to std::sort and compare the order of the records. Records without a property, and
 * elements that are no record, appear throughout because the helpers must cope with both.
 */
#include "export/writers/RegionAccess.h"

#include "RegionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// An element without the key shows up as -999, which cannot be mistaken for a note.
std::vector<int> pitchesOf (const juce::Array<juce::var>& list, const char* key = "pitch")
{
    std::vector<int> out;
    for (const auto& r : list)
        out.push_back (static_cast<int> (r.getProperty (key, -999)));
    return out;
}
} // namespace

TEST (RegionProperties, ReadWithVarConversionsAndDefaults)
{
    auto object = region ({ { "f", 61.9 }, { "neg", -61.9 }, { "b", true }, { "s", "42" }, { "zero", 0 } });
    // The reference stays valid only while object holds its count on the DynamicObject.
    auto& r = *object.getDynamicObject();
    r.setMethod ("m", [] (const juce::var::NativeFunctionArgs&) { return juce::var (5); });

    // Fractions are cut towards zero, so 61.9 gives 61 and -61.9 gives -61 rather than -62.
    EXPECT_EQ (getRegionIntProperty (r, "f", 7), 61);
    EXPECT_EQ (getRegionIntProperty (r, "neg", 7), -61);
    EXPECT_EQ (getRegionIntProperty (r, "b", 7), 1);
    EXPECT_EQ (getRegionIntProperty (r, "s", 7), 42);
    EXPECT_EQ (getRegionIntProperty (r, "absent", 7), 7);
    // A property that holds a method counts as absent and gives the default; it is not called.
    EXPECT_EQ (getRegionIntProperty (r, "m", 7), 7);

    EXPECT_TRUE (getRegionBoolProperty (r, "b"));
    EXPECT_FALSE (getRegionBoolProperty (r, "zero"));
    EXPECT_FALSE (getRegionBoolProperty (r, "absent"));
    EXPECT_FALSE (getRegionBoolProperty (r, "m"));
}

TEST (KeyRanges, OneLayerTable)
{
    // Keys between two notes are shared at the midpoint, rounded down, and the midpoint itself
    // goes to the lower note. For 48 and 60 that is 54, so the upper note starts at 55. For 60 and
    // 63 it is 61.5, so 61 and 62. The outer notes reach to 0 and 127.
    const struct
    {
        std::vector<int> notes;
        KeyRangeMap expected;
    } cases[] = {
        { {}, {} },
        { { 60 }, { { 60, { 0, 127 } } } },
        { { 48, 60, 72 }, { { 48, { 0, 54 } }, { 60, { 55, 66 } }, { 72, { 67, 127 } } } },
        { { 60, 61 }, { { 60, { 0, 60 } }, { 61, { 61, 127 } } } },
        { { 60, 64 }, { { 60, { 0, 62 } }, { 64, { 63, 127 } } } },
        { { 60, 63 }, { { 60, { 0, 61 } }, { 63, { 62, 127 } } } },
        { { 0, 127 }, { { 0, { 0, 63 } }, { 127, { 64, 127 } } } },
        // Layers and round robins of one note collapse to one entry.
        { { 60, 60, 60, 64 }, { { 60, { 0, 62 } }, { 64, { 63, 127 } } } },
    };

    for (const auto& c : cases)
    {
        const auto map = buildKeyRangeMap (c.notes, {}, -1);
        EXPECT_EQ (map, c.expected) << ::testing::PrintToString (c.notes);
    }
}

TEST (KeyRanges, TwoLayersTable)
{
    // Route 1 puts a note in the lower layer, 2 in the upper, and 0 leaves it to the note's own
    // side. Each layer is divided by itself and ends at the split: with split 60, note 52 stops at
    // 59 and note 60 starts at 60, not at the midpoint 56. A lower layer under split 0 has no
    // keys, which appears as the range 0 to -1.
    const struct
    {
        std::vector<int> notes, routes;
        int split;
        KeyRangeMap expected;
    } cases[] = {
        { { 48, 52, 60, 72 }, { 0, 0, 0, 0 }, 60,
          { { 48, { 0, 50 } }, { 52, { 51, 59 } }, { 60, { 60, 66 } }, { 72, { 67, 127 } } } },
        // The upper range of a note routed to both layers wins.
        { { 60, 60 }, { 1, 2 }, 64, { { 60, { 64, 127 } } } },
        // A route overrides the note's own side, even past the split.
        { { 50 }, { 2 }, 60, { { 50, { 60, 127 } } } },
        { { 50 }, { 1 }, 0, { { 50, { 0, -1 } } } },
        // Routes are ignored without a split.
        { { 50, 70 }, { 2, 1 }, -1, { { 50, { 0, 60 } }, { 70, { 61, 127 } } } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (buildKeyRangeMap (c.notes, c.routes, c.split), c.expected) << ::testing::PrintToString (c.notes);
}

TEST (KeyRanges, AssignUsesListNeighbours)
{
    KeyRangeMap unsorted;
    // Neighbours are taken by position, so the list must be sorted first. Here both notes share
    // the midpoint 62, and 64 gets the lower half because it stands first.
    assignKeyRanges (unsorted, { 64, 60 }, -1, keyRangeSingleLayer);
    EXPECT_EQ (unsorted, (KeyRangeMap { { 64, { 0, 62 } }, { 60, { 63, 127 } } }));

    KeyRangeMap duplicates;
    // The first 60 meets its own duplicate at (60 + 60) / 2 = 60 and keeps that range. Keys 61 and
    // 62 are then covered by no note. buildKeyRangeMap collapses duplicates and gives 0 to 62
    // instead.
    assignKeyRanges (duplicates, { 60, 60, 64 }, -1, keyRangeSingleLayer);
    EXPECT_EQ (duplicates, (KeyRangeMap { { 60, { 0, 60 } }, { 64, { 63, 127 } } }));

    // A negative neighbour counts as absent; halving rounds down.
    KeyRangeMap negative;
    assignKeyRanges (negative, { -3, 10 }, -1, keyRangeSingleLayer);
    // (-3 + 10) / 2 is 3.5 and gives 3. Note 10 starts at 0 rather than 4, so the two ranges
    // overlap.
    EXPECT_EQ (negative[-3], (KeyRange { 0, 3 }));
    EXPECT_EQ (negative[10], (KeyRange { 0, 127 }));
}

TEST (KeyRanges, CollectInputsTakesTheFirstSplitAndClampsNotes)
{
    juce::Array<juce::var> list { region ({ { "pitch", 40 } }),
                                  juce::var(),
                                  region ({ { "pitch", 200 }, { "dualLayerRoute", 2 } }),
                                  region ({ { "dualLayerSplitMidi", 200 } }),
                                  region ({ { "pitch", 70 }, { "dualLayerSplitMidi", 50 } }) };

    const auto inputs = collectKeyRangeInputs (list, "pitch");
    // The first record with a split decides, here 200 clamped to 127; the later 50 is ignored.
    EXPECT_EQ (inputs.splitNote, 127);
    // Notes and routes stay parallel: the void element adds to neither, and the record without a
    // pitch adds note 60 with route 0.
    EXPECT_EQ (inputs.notes, (std::vector<int> { 40, 127, 60, 70 }));
    EXPECT_EQ (inputs.routes, (std::vector<int> { 0, 2, 0, 0 }));

    juce::Array<juce::var> bento { region ({ { "rootnote", -5 } }) };
    const auto bentoInputs = collectKeyRangeInputs (bento, "rootnote");
    EXPECT_EQ (bentoInputs.splitNote, -1);
    EXPECT_EQ (bentoInputs.notes, std::vector<int> { 0 });
}

TEST (EscapeXml, EscapesMarkupOnceAndKeepsApostrophes)
{
    const auto text = juce::String::fromUTF8 ("<a & \"b\" > 'c' \xc3\xa9 &amp;");
    // Text that is already escaped is escaped again, so &amp; becomes &amp;amp;. Callers must pass
    // raw text and call this once.
    EXPECT_EQ (escapeXml (text), juce::String::fromUTF8 ("&lt;a &amp; &quot;b&quot; &gt; 'c' \xc3\xa9 &amp;amp;"));
}

TEST (RegionOrders, SortByTheirKeys)
{
    auto a = region ({ { "pitch", 60 }, { "rrIndex", 1 }, { "velocity", 64 } });
    auto b = region ({ { "pitch", 60 }, { "rrIndex", 0 }, { "velocity", 100 } });
    auto c = region ({ { "pitch", 60 }, { "velocity", 127 } });
    auto d = region ({ { "pitch", 48 }, { "rrIndex", 5 }, { "velocity", 1 } });

    juce::Array<juce::var> list { a, b, c, d };
    std::sort (list.begin(), list.end(), regionLessByPitchRoundRobinVelocity);
    // c comes before b although its velocity is higher: a missing rrIndex sorts ahead of index 0
    // instead of being equal to it.
    EXPECT_EQ (list, (juce::Array<juce::var> { d, c, b, a }));

    std::sort (list.begin(), list.end(), regionLessByPitchVelocityRoundRobin);
    EXPECT_EQ (list, (juce::Array<juce::var> { d, a, b, c }));

    juce::Array<juce::var> roots { region ({ { "rootnote", 62 }, { "velocity", 1 } }),
                                   region ({ { "rootnote", 60 }, { "velocity", 90 } }),
                                   region ({ { "rootnote", 60 }, { "velocity", 30 } }) };
    std::sort (roots.begin(), roots.end(), regionLessByRootNoteVelocity);
    EXPECT_EQ (pitchesOf (roots, "rootnote"), (std::vector<int> { 60, 60, 62 }));
    // The two records at root note 60 look alike in the list above, so the velocity shows which
    // came first.
    EXPECT_EQ (static_cast<int> (roots[0]["velocity"]), 30);

    juce::Array<juce::var> pitches { region ({ { "pitch", 72 } }), region ({ { "pitch", 48 } }), region ({ { "pitch", 60 } }) };
    std::sort (pitches.begin(), pitches.end(), regionLessByPitch);
    EXPECT_EQ (pitchesOf (pitches), (std::vector<int> { 48, 60, 72 }));

    // Elements without an object are never less than anything.
    EXPECT_FALSE (regionLessByPitchRoundRobinVelocity (juce::var(), d));
    EXPECT_FALSE (regionLessByPitchRoundRobinVelocity (d, juce::var()));
}

TEST (RegionOrders, TonverkZoneOrders)
{
    std::vector<juce::var> zone { region ({ { "velocity", 64 } }),
                                  region ({ { "velocity", 127 }, { "rrIndex", 2 } }),
                                  region ({ { "velocity", 100 } }),
                                  region ({ { "velocity", 127 }, { "rrIndex", 1 } }) };
    // These comparators take DynamicObject references, not vars. The wrapper dereferences without
    // a check, so each element sorted through it must hold an object.
    auto byObjects = [] (auto less)
    {
        return [less] (const juce::var& x, const juce::var& y) { return less (*x.getDynamicObject(), *y.getDynamicObject()); };
    };

    std::sort (zone.begin(), zone.end(), byObjects (regionLessByVelocityDescRoundRobin));
    std::vector<std::pair<int, int>> order;
    for (const auto& r : zone)
        order.emplace_back (static_cast<int> (r["velocity"]), static_cast<int> (r.getProperty ("rrIndex", 0)));
    EXPECT_EQ (order, (std::vector<std::pair<int, int>> { { 127, 1 }, { 127, 2 }, { 100, 0 }, { 64, 0 } }));

    std::sort (zone.begin(), zone.end(), byObjects (regionLessByRoundRobin));
    // Only the last element is checked. The records with velocities 100 and 64 both lack an index,
    // and std::sort promises no order among equals.
    EXPECT_EQ (static_cast<int> (zone.back()["rrIndex"]), 2);
}
