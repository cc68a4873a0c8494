/*
 * Tests the SFZ text made from region records, partly as exact text and partly through the region
 * blocks cut out of it. writeSfzText sorts the records, uses planVelocityLayers for the number of
 * layers, their velocity ranges and the round robin length, and writes one group per layer with
 * its regions inside. Within a group the regions run by note and then by round robin position.
 * Sample names that an SFZ reader would misread make the whole text empty, and makeSfzSafeFileName
 * is the helper that turns such names into writable ones.
 */
#include "export/writers/SfzWriter.h"

#include "RegionFixture.h"

#include <gtest/gtest.h>

namespace
{
const juce::String ampeg = "ampeg_attack=0.001\nampeg_decay=0\nampeg_sustain=100\nampeg_release=0.2\n\n";

// The region blocks of the text, each as its lines joined by "|".
juce::StringArray blocks (const juce::String& text)
{
    juce::StringArray out;
    // Cutting at every < also ends a region where the next group header starts, so group lines
    // never leak into a block. It relies on sample names holding no <, which the writer refuses.
    for (auto part : juce::StringArray::fromTokens (text, "<", ""))
    {
        if (! part.startsWith ("region>"))
            continue;
        auto lines = juce::StringArray::fromLines (part.fromFirstOccurrenceOf ("\n", false, false));
        lines.removeEmptyStrings();
        out.add (lines.joinIntoString ("|"));
    }
    return out;
}
} // namespace

TEST (SfzWriter, WritesTwoVelocityLayersExactly)
{
    // The records are given out of order on purpose: the output must go by layer first and by note
    // second.
    const juce::Array<juce::var> list {
        region ({ { "sample", "d.wav" }, { "pitch", 64 }, { "velocity", 127 }, { "loopEnabled", false } }),
        region ({ { "sample", "a.wav" }, { "pitch", 60 }, { "velocity", 64 }, { "loopEnabled", true },
                  { "loopStart", 1000 }, { "loopEndExclusive", 5000 } }),
        region ({ { "sample", "c.wav" }, { "pitch", 64 }, { "velocity", 64 }, { "loopEnabled", false } }),
        region ({ { "sample", "b.wav" }, { "pitch", 60 }, { "velocity", 127 }, { "loopEnabled", false } }),
    };

    // The exclusive loop end 5000 is written as 4999, because loop_end names the last frame
    // played. Key ranges are the same in both groups: notes 60 and 64 meet at 62.
    const juce::String expected =
        "<group>\nlovel=1 hivel=63\n" + ampeg
        + "<region>\nsample=a.wav\nlokey=0 hikey=62 pitch_keycenter=60\nloop_mode=loop_continuous\nloop_start=1000 loop_end=4999\n\n"
        + "<region>\nsample=c.wav\nlokey=63 hikey=127 pitch_keycenter=64\nloop_mode=one_shot\n\n"
        + "<group>\nlovel=64 hivel=127\n" + ampeg
        + "<region>\nsample=b.wav\nlokey=0 hikey=62 pitch_keycenter=60\nloop_mode=one_shot\n\n"
        + "<region>\nsample=d.wav\nlokey=63 hikey=127 pitch_keycenter=64\nloop_mode=one_shot\n\n";

    EXPECT_EQ (writeSfzText (list), expected);
}

TEST (SfzWriter, VelocityLayerRangesDependOnlyOnTheLayerCount)
{
    using Ranges = std::vector<std::pair<int, int>>;
    // The low bound of layer i out of n is 1 + 126 * i / n, rounded to nearest with halves up, and
    // each layer ends just below the next one. For n = 4 the second layer starts at 32.5, so 33,
    // and the first ends at 32.
    const struct { int layers; Ranges ranges; } cases[] = {
        { 2, { { 1, 63 }, { 64, 127 } } },
        { 3, { { 1, 42 }, { 43, 84 }, { 85, 127 } } },
        { 4, { { 1, 32 }, { 33, 63 }, { 64, 95 }, { 96, 127 } } },
        { 5, { { 1, 25 }, { 26, 50 }, { 51, 76 }, { 77, 101 }, { 102, 127 } } },
        { 8, { { 1, 16 }, { 17, 32 }, { 33, 47 }, { 48, 63 }, { 64, 79 }, { 80, 95 }, { 96, 110 }, { 111, 127 } } },
    };

    for (const auto& c : cases)
    {
        juce::Array<juce::var> list;
        // The recorded velocities lie close together, from 20 up, and must have no influence on
        // the ranges.
        for (int v = 0; v < c.layers; ++v)
            list.add (region ({ { "sample", "s.wav" }, { "pitch", 60 }, { "velocity", 20 + v } }));

        const auto plan = planVelocityLayers (list);
        EXPECT_EQ (plan.layerCount, c.layers);
        EXPECT_EQ (plan.layerRanges, c.ranges) << c.layers;

        const auto text = writeSfzText (list);
        for (const auto& [lo, hi] : c.ranges)
            EXPECT_TRUE (text.contains ("lovel=" + juce::String (lo) + " hivel=" + juce::String (hi) + "\n"));
    }
}

TEST (SfzWriter, SingleOneShotHasNoVelocityLine)
{
    const juce::Array<juce::var> list { region ({ { "sample", "one.wav" } }) };
    // Without a pitch the note is 60, and without loopEnabled the region is a one-shot. A single
    // layer needs no lovel and hivel line.
    EXPECT_EQ (writeSfzText (list),
               "<group>\n" + ampeg + "<region>\nsample=one.wav\nlokey=0 hikey=127 pitch_keycenter=60\nloop_mode=one_shot\n\n");
}

TEST (SfzWriter, EmptyListsAndListsWithoutRecords)
{
    EXPECT_TRUE (writeSfzText ({}).isEmpty());

    const juce::Array<juce::var> noRecords { juce::var (3), juce::var ("x") };
    // A list that has elements but no records still gives a group header with its envelope, unlike
    // an empty list, which gives empty text.
    EXPECT_EQ (writeSfzText (noRecords), "<group>\n" + ampeg);
}

TEST (SfzWriter, NotesWithFewerVelocitiesRepeatTheirFirstRegion)
{
    const juce::Array<juce::var> list {
        region ({ { "sample", "lone.wav" }, { "pitch", 48 }, { "velocity", 90 } }),
        region ({ { "sample", "p1.wav" }, { "pitch", 60 }, { "velocity", 30 } }),
        region ({ { "sample", "p2.wav" }, { "pitch", 60 }, { "velocity", 60 } }),
        region ({ { "sample", "p3.wav" }, { "pitch", 60 }, { "velocity", 90 } }),
    };

    const auto b = blocks (writeSfzText (list));
    // Note 60 has the most velocities, three, and so sets the layer count. Three layers with two
    // notes each make six blocks, note 48 at the even indexes and note 60 at the odd ones.
    ASSERT_EQ (b.size(), 6);
    // The only region of note 48 fills all three layers, whatever its recorded velocity of 90, so
    // the note sounds at every velocity.
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_TRUE (b[layer * 2].startsWith ("sample=lone.wav|")) << b[layer * 2];
    EXPECT_TRUE (b[1].startsWith ("sample=p1.wav|"));
    EXPECT_TRUE (b[3].startsWith ("sample=p2.wav|"));
    EXPECT_TRUE (b[5].startsWith ("sample=p3.wav|"));
}

TEST (SfzWriter, VelocityListFollowsSortOrderWithRoundRobinFirst)
{
    const juce::Array<juce::var> list {
        region ({ { "sample", "rr1.wav" }, { "pitch", 60 }, { "velocity", 40 }, { "rrIndex", 1 } }),
        region ({ { "sample", "plain.wav" }, { "pitch", 60 }, { "velocity", 100 } }),
    };
    const auto plan = planVelocityLayers (list);
    // Velocities are listed in the order the sorted records bring them, not by size. The record
    // without an rrIndex sorts first, so 100 stands before 40.
    EXPECT_EQ (plan.velocitiesByPitch.at (60), (std::vector<int> { 100, 40 }));

    const auto b = blocks (writeSfzText (list));
    ASSERT_EQ (b.size(), 2);
    // The first block belongs to the softest layer, so the sample recorded at 100 plays at 1 to 63
    // here.
    EXPECT_TRUE (b[0].startsWith ("sample=plain.wav|"));
}

TEST (SfzWriter, RoundRobinSequences)
{
    juce::Array<juce::var> list;
    for (int pitch : { 60, 62 })
        for (int rr : { 1, 2, 3 })
        {
            if (pitch == 62 && rr == 2)
                continue; // this note lacks position 2
            list.add (region ({ { "sample", "n" + juce::String (pitch) + "_rr" + juce::String (rr) + ".wav" },
                                { "pitch", pitch }, { "velocity", 100 }, { "rrIndex", rr }, { "rrUsed", true } }));
        }

    const auto b = blocks (writeSfzText (list));
    // The longest sequence, three, applies to every note. Note 62 has no region for position 2 and
    // repeats its first one there, since a skipped position would leave one hit in three silent.
    const juce::StringArray expected {
        "sample=n60_rr1.wav|lokey=0 hikey=61 pitch_keycenter=60|loop_mode=one_shot|seq_length=3 seq_position=1",
        "sample=n60_rr2.wav|lokey=0 hikey=61 pitch_keycenter=60|loop_mode=one_shot|seq_length=3 seq_position=2",
        "sample=n60_rr3.wav|lokey=0 hikey=61 pitch_keycenter=60|loop_mode=one_shot|seq_length=3 seq_position=3",
        "sample=n62_rr1.wav|lokey=62 hikey=127 pitch_keycenter=62|loop_mode=one_shot|seq_length=3 seq_position=1",
        "sample=n62_rr1.wav|lokey=62 hikey=127 pitch_keycenter=62|loop_mode=one_shot|seq_length=3 seq_position=2",
        "sample=n62_rr3.wav|lokey=62 hikey=127 pitch_keycenter=62|loop_mode=one_shot|seq_length=3 seq_position=3",
    };
    EXPECT_EQ (b, expected);
}

TEST (SfzWriter, RoundRobinLengthNeedsBothFlagAndIndexes)
{
    // The flag alone is not enough: a missing index and index 0 both count as no position, so the
    // length stays 0.
    const juce::Array<juce::var> flagOnly { region ({ { "sample", "a.wav" }, { "rrUsed", true } }),
                                            region ({ { "sample", "b.wav" }, { "rrUsed", true }, { "rrIndex", 0 } }) };
    EXPECT_EQ (planVelocityLayers (flagOnly).roundRobinLength, 0);
    EXPECT_FALSE (writeSfzText (flagOnly).contains ("seq_"));

    const juce::Array<juce::var> indexesOnly { region ({ { "sample", "a.wav" }, { "rrIndex", 1 } }),
                                               region ({ { "sample", "b.wav" }, { "rrIndex", 2 } }) };
    EXPECT_EQ (planVelocityLayers (indexesOnly).roundRobinLength, 0);
    // Without the flag the two records compete for the same note and velocity, and one region is
    // written for them.
    EXPECT_EQ (blocks (writeSfzText (indexesOnly)).size(), 1);

    // R = 1 prefers the region without an index.
    const juce::Array<juce::var> single { region ({ { "sample", "rr.wav" }, { "rrIndex", 1 }, { "rrUsed", true } }),
                                          region ({ { "sample", "none.wav" } }) };
    const auto b = blocks (writeSfzText (single));
    ASSERT_EQ (b.size(), 1);
    EXPECT_TRUE (b[0].startsWith ("sample=none.wav|"));
    // A sequence of length 1 has nothing to alternate, so the seq_ line is left out.
    EXPECT_FALSE (b[0].contains ("seq_"));
}

TEST (SfzWriter, OptionLinesAndLoopBounds)
{
    // A tune of 0 writes no line. The loop start is raised to at least 0 and the loop end to at
    // least one frame after the start: an exclusive end of 11 would give 10, equal to the start,
    // and becomes 11.
    const struct
    {
        std::initializer_list<std::pair<const char*, juce::var>> props;
        const char* expected;
    } cases[] = {
        { { { "sfzTranspose", -12 }, { "sfzTune", 0 } }, "transpose=-12|loop_mode=one_shot" },
        { { { "sfzTune", 25 } }, "tune=25|loop_mode=one_shot" },
        { { { "loopEnabled", true }, { "loopStart", 10 }, { "loopEndExclusive", 11 } }, "loop_mode=loop_continuous|loop_start=10 loop_end=11" },
        { { { "loopEnabled", true }, { "loopStart", -5 }, { "loopEndExclusive", -9 } }, "loop_mode=loop_continuous|loop_start=0 loop_end=1" },
    };

    for (const auto& c : cases)
    {
        auto r = region (c.props);
        r.getDynamicObject()->setProperty ("sample", "x.wav");
        const auto b = blocks (writeSfzText ({ r }));
        ASSERT_EQ (b.size(), 1);
        // Only the end of the block is compared, as the sample and key lines before it are the
        // same for each case.
        EXPECT_TRUE (b[0].endsWith (c.expected)) << b[0];
    }
}

// The records are sorted before the split is read, so the one at pitch 48 comes first and its
// split of 60 applies. With the 40 from the first list element the ranges would meet at 39 and 40
// instead.
TEST (SfzWriter, DualLayerSplitComesFromTheFirstSortedRecord)
{
    const juce::Array<juce::var> list {
        region ({ { "sample", "hi.wav" }, { "pitch", 72 }, { "dualLayerSplitMidi", 40 }, { "dualLayerRoute", 2 } }),
        region ({ { "sample", "lo.wav" }, { "pitch", 48 }, { "dualLayerSplitMidi", 60 }, { "dualLayerRoute", 1 } }),
    };
    const auto b = blocks (writeSfzText (list));
    ASSERT_EQ (b.size(), 2);
    EXPECT_TRUE (b[0].contains ("lokey=0 hikey=59 pitch_keycenter=48"));
    EXPECT_TRUE (b[1].contains ("lokey=60 hikey=127 pitch_keycenter=72"));
}

TEST (SfzSampleValues, SafeValuesAreFileNamesReadersReadBackWhole)
{
    // SFZ has no quoting, so a name must not hold anything a reader takes for syntax: an equals
    // sign that makes the word before it an opcode, a $ variable, a <header>, a comment or a #
    // directive. A plain # as in C#3 is fine. Separators, outer spaces, control characters and
    // names made of dots alone are refused too.
    const struct { const char* value; bool safe; } cases[] = {
        { "Pad C#3 v100.wav", true },
        { "Grand Piano/C3.wav", false },
        { "..", false },
        { "...", false },
        { "v1.2.wav", true },
        { "Fl\xc3\xbc" "gel.wav", true },
        { "", true },
        { "a=b.wav", false },
        { "Pad key=3.wav", false },
        { "cost $5.wav", false },
        { "x <region>.wav", false },
        { "a//b.wav", false },
        { "a/*b.wav", false },
        { "Take #define.wav", false },
        { "#include.wav", false },
        { " lead.wav", false },
        { "trail.wav ", false },
        { "line\nbreak.wav", false },
        { "bell\x07.wav", false },
        { "back\\slash.wav", false },
    };

    for (const auto& c : cases)
    {
        const auto value = juce::String::fromUTF8 (c.value);
        EXPECT_EQ (isSfzSafeSampleValue (value), c.safe) << c.value;
        if (! value.containsOnly ("."))
        {
            // Whatever the repair returns must itself pass the check, or writeSfzText would still
            // refuse it.
            EXPECT_TRUE (isSfzSafeSampleValue (makeSfzSafeFileName (value))) << c.value;
        }
        if (c.safe)
        {
            // A name that is already safe comes back unchanged, so the repair can be applied to
            // every name and existing file names keep matching.
            EXPECT_EQ (makeSfzSafeFileName (value), value);
        }
    }
    // Each forbidden character becomes one underscore; the spaces inside the name stay.
    EXPECT_EQ (makeSfzSafeFileName ("Pad key=3 $x <y>"), "Pad key_3 _x _y_");
}

TEST (SfzSampleValues, UnwritableSampleNameFailsTheWholeText)
{
    const juce::Array<juce::var> list { region ({ { "sample", "ok.wav" } }), region ({ { "sample", "bad gain=6.wav" }, { "pitch", 64 } }) };
    // One bad name discards the good region as well, so a caller gets either the complete
    // instrument or nothing. An empty list gives the same empty text, so the result alone does not
    // tell the two apart.
    EXPECT_TRUE (writeSfzText (list).isEmpty());
}
