// Logic groups folded into articulations and the options of the choice.

#include "formats/ExsLabels.h"

#include <gtest/gtest.h>

TEST (ExsLabels, GroupNamesFoldIntoArticulationLabels)
{
    struct Case
    {
        const char* group;
        const char* label;
    };
    // A leading number is removed before ranges are looked for, so "12-24" loses "12-" and keeps
    // "24". A range needs digits on both sides of the dash, which is why "Strings 1-3" is
    // shortened but "Strings - 3" is not. A name that has nothing left, like "V2", becomes "(no
    // group)". The split literal before "20" stops the compiler from reading those digits as part
    // of the hex escape.
    const Case cases[] = {
        { "Legato:Forte", "Legato" },
        { "Legato:MF", "Legato" },
        { "01 - Spiccato", "Spiccato" },
        { "Spiccato V2", "Spiccato" },
        { "Legato V2_ff", "Legato ff" },
        { "Tremolo 1-40", "Tremolo" },
        { ":Pad", ":Pad" },
        { "A:B", "A:B" },
        { "12-24", "24" },
        { "Strings 1-3", "Strings" },
        { "Strings - 3", "Strings - 3" },
        { "", "(no group)" },
        { "   ", "(no group)" },
        { "A1.5: Pad", "A1.5" },         // the colon comes first
        { "A1.5 - Pad", "Pad" },
        { "2.x - Pad", "2.x - Pad" },   // "." without digits
        { "V2", "(no group)" },          // the token runs to the end
        { "Pad V2x", "Pad V2x" },        // digits followed by a letter
        { "Tremolo \xe2\x80\x93 3", "Tremolo \xe2\x80\x93 3" },
        { "Hits 10\xe2\x80\x93" "20", "Hits" }, // en dash range
        { "Long  Bow", "Long Bow" },
    };
    // The table holds UTF-8 bytes, and a juce::String made from a plain char pointer expects
    // ASCII, so both sides go through CharPointer_UTF8 to keep the en dashes intact.
    for (const auto& c : cases)
        EXPECT_EQ (exsArticulationLabel (juce::String (juce::CharPointer_UTF8 (c.group))),
                   juce::String (juce::CharPointer_UTF8 (c.label)))
            << c.group;
}

TEST (ExsLabels, OptionsListVelocityLayersTogetherMostZonesFirst)
{
    std::vector<ExsZone> zones;
    const auto addZones = [&] (const char* group, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ExsZone z;
            z.sampleName = "x.wav";
            z.groupName = group;
            zones.push_back (z);
        }
    };
    addZones ("Staccato", 30);
    addZones ("Legato:Forte", 20);
    addZones ("Legato:MF", 20);
    addZones ("01 - Spiccato", 5);
    addZones ("spiccato v2", 5);
    addZones ("", 2);

    // The table keeps the order in which articulations first appear and uses lower-case keys, so
    // "01 - Spiccato" and "spiccato v2" meet in one entry of 5 + 5 = 10 zones.
    const auto table = buildExsArticulations (zones);
    ASSERT_EQ (table.size(), 4u);
    EXPECT_EQ (table[0].key, "staccato");
    EXPECT_EQ (table[1].key, "legato");
    EXPECT_EQ (table[1].groups, juce::StringArray ({ "legato:forte", "legato:mf" }));
    EXPECT_EQ (table[2].key, "spiccato");
    EXPECT_EQ (table[2].zoneCount, 10);
    EXPECT_EQ (table[3].groups, juce::StringArray ({ "(no group)" }));

    // Sorting puts legato first with 20 + 20 = 40 zones, ahead of staccato with 30. The layer
    // count in the text is the number of groups folded together and is left out for a single
    // group.
    const auto options = exsArticulationOptions (sortExsArticulationsForChoice (table));
    ASSERT_EQ (options.size(), 4u);
    EXPECT_EQ (options[0], (std::pair<juce::String, int> ("legato  (2 velocity layers)", 40)));
    EXPECT_EQ (options[1], (std::pair<juce::String, int> ("staccato", 30)));
    EXPECT_EQ (options[2], (std::pair<juce::String, int> ("spiccato  (2 velocity layers)", 10)));
    EXPECT_EQ (options[3], (std::pair<juce::String, int> ("(no group)", 2)));

    // Equal counts keep file order.
    std::vector<ExsZone> tied;
    // B comes before A here, so a sort that broke ties by name would be noticed.
    for (const auto* g : { "B", "A" })
    {
        ExsZone z;
        z.groupName = g;
        tied.push_back (z);
    }
    const auto tiedOptions = exsArticulationOptions (sortExsArticulationsForChoice (buildExsArticulations (tied)));
    EXPECT_EQ (tiedOptions[0].first, "b");
    EXPECT_EQ (tiedOptions[1].first, "a");
}
