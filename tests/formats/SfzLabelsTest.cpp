// Articulation, variant and sub-articulation labels of SFZ regions and the
// option lists the import offers.
#include "formats/SfzLabels.h"

#include <gtest/gtest.h>

namespace
{
// An empty label makes the label functions fall back to the words of the sample path, so most path
// cases pass the sample alone.
SfzRegion region (const juce::String& sample, const juce::String& label = {}, const juce::String& loopMode = {})
{
    SfzRegion r;
    r.sample = sample;
    r.label = label;
    r.loopMode = loopMode;
    return r;
}
} // namespace

TEST (SfzLabels, PathTokensAndDisplayNames)
{
    // The token is the short code, not the word found: "Harmonic" and "Harmonics" both give "hrm".
    // When two words match, as in "Tremolo_legato.wav", the expected result is the first one in
    // the name.
    struct Case
    {
        const char* sample;
        const char* token;
    };
    // Only whole words count: the token, a stem or the full form.
    const Case cases[] = { { "Cello_sus_A2.wav", "sus" },        { "Cello_Harmonic_A2.wav", "hrm" },
                           { "Strings_Staccato_C3.wav", "stc" }, { "dir\\sub/Vln-Trem-C4.wav", "trm" },
                           { "Marcato Long.wav", "mar" },        { "spiccato.flac", "spc" },
                           { "x/Pizz 1.wav", "piz" },            { "Harmonics.wav", "hrm" },
                           { "Violin_Sustain.wav", "sus" },      { "Pizz B4(L).wav", "piz" },
                           { "Tremolo_legato.wav", "trm" },      { "Harmonica.wav", "" },
                           { "Harmon Mute C4.wav", "" },         { "allegro.wav", "" },
                           { "legit.wav", "" },                  { "Susan.wav", "" },
                           { "Extreme.wav", "" },                { "Pizzeria.wav", "" },
                           { ".wav", "" },                        { "folder/", "" } };
    for (const auto& c : cases)
        EXPECT_EQ (sfzPathArticulationToken (region (c.sample)), c.token) << c.sample;

    struct Display
    {
        const char* label;
        const char* shown;
    };
    // Known codes and words are trimmed and matched without regard to case. Other labels have "_"
    // and "-" turned into blanks and each blank-separated word capitalised, which is why "range"
    // after the "|" stays lower case. A label with nothing but separators counts as empty and
    // shows "Other".
    const Display displays[] = { { "stc", "Staccato" }, { " LEG ", "Legato" }, { "legato", "Legato" },
                                 { "last_36", "Last 36" }, { "range_24_35", "Range 24 35" },
                                 { "short_release-A", "Short Release A" }, { "", "Other" }, { "__", "Other" },
                                 { "last_36|range_24_35", "Last 36|range 24 35" }, { "Short (one-shot)", "Short (one Shot)" } };
    for (const auto& d : displays)
        EXPECT_EQ (classifySfzArticulation (d.label), d.shown) << d.label;
}

TEST (SfzLabels, KeysSplitIntoArticulationVariantAndRest)
{
    // A label takes precedence over the path and is lowered, with its separators turned into
    // blanks. Without one the path token becomes the key.
    EXPECT_EQ (sfzArticulationKey (region ("a.wav", "Violin_Legato-Fast")), "violin legato fast");
    EXPECT_EQ (sfzArticulationKey (region ("Cello_sus_A2.wav")), "sus");

    struct Case
    {
        const char* key;
        const char* loopMode;
        const char *articulation, *variant, *rest;
    };
    // Text in brackets gives the variant and is cut out: "legato (short) slow" leaves "legato"
    // before it and "slow" after it. With no usable bracket text the loop mode decides, and an
    // empty mode means "long". A ")" before the "(" is no pair, so "pad ) x (" stays whole. If the
    // articulation itself is empty, the variant is empty too.
    const Case cases[] = {
        { "legato (short) slow", "", "legato", "short", "slow" },
        { "legato", "loop_continuous", "legato", "looped", "" },
        { "legato", "no_loop", "legato", "looped", "" },
        { "legato", "one_shot", "legato", "short", "" },
        { "legato", "", "legato", "long", "" },
        { "(short)", "", "", "", "" },
        { "pad ) x (", "", "pad ) x (", "long", "" },
        { "pad ()", "one_shot", "pad", "short", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // The region has no label, so the split depends on the key passed in and on the loop mode.
        const auto parts = splitSfzArticulationKey (c.key, region ("a.wav", {}, c.loopMode));
        EXPECT_EQ (parts.articulation, c.articulation);
        EXPECT_EQ (parts.variant, c.variant);
        EXPECT_EQ (parts.rest, c.rest);
    }

    // The empty variant belongs to unlabelled regions and needs a name of its own in the option
    // list.
    EXPECT_EQ (sfzLengthVariantLabel (""), "Default");
    EXPECT_EQ (sfzLengthVariantLabel ("short"), "Short (one-shot)");
    EXPECT_EQ (sfzLengthVariantLabel (" Long "), "Long");
    EXPECT_EQ (sfzLengthVariantLabel ("looped"), "Looped");
}

TEST (SfzLabels, SubArticulationLabelsAndMatching)
{
    // Keyswitch values come before the label, so "Horn" does not appear in the result. The parts
    // are joined by "|", with the last key ahead of the range.
    auto switched = region ("Horn C3.wav", "Horn");
    switched.swLast = 36;
    switched.swLokey = 24;
    switched.swHikey = 35;
    EXPECT_EQ (sfzKeyswitchLabel (switched), "last_36|range_24_35");
    EXPECT_EQ (classifySfzArticulation (sfzKeyswitchLabel (switched)), "Last 36|range 24 35");

    auto downUp = region ("x.wav");
    downUp.swDown = 40;
    downUp.swUp = 41;
    downUp.swLokey = 1; // a range needs both ends
    EXPECT_EQ (sfzKeyswitchLabel (downUp), "down_40|up_41");

    // Without keyswitches the remainder behind the variant is the sub-articulation: "legato" and
    // "short" are taken off and "slow" is left.
    EXPECT_EQ (sfzKeyswitchLabel (region ("x.wav", "Legato (short) Slow")), "slow");
    EXPECT_EQ (sfzKeyswitchLabel (region ("Cello_sus_A2.wav")), "sus");
    EXPECT_EQ (sfzKeyswitchLabel (region ("Cello A2.wav")), "");

    // An unlabelled region matches both the empty label and "default", the name its option is
    // shown under; blanks and case around it do not matter. A path token is enough to make a
    // region labelled, so "Cello_sus_A2.wav" no longer matches "default".
    EXPECT_TRUE (sfzRegionMatchesLabel (region ("Cello A2.wav"), ""));
    EXPECT_TRUE (sfzRegionMatchesLabel (region ("Cello A2.wav"), " Default "));
    EXPECT_FALSE (sfzRegionMatchesLabel (region ("Cello_sus_A2.wav"), "default"));
    EXPECT_TRUE (sfzRegionMatchesLabel (region ("Cello_sus_A2.wav"), "sus"));
    EXPECT_TRUE (sfzRegionMatchesLabel (region ("Cello_sus_A2.wav"), "Sustain")); // its display name
    EXPECT_FALSE (sfzRegionMatchesLabel (region ("Cello_stc_A2.wav"), "sustain"));
}

TEST (SfzLabels, TablesAndOptionOrder)
{
    // Two articulations with equal counts come in the byte order of their keys;
    // unlabelled regions join "sustain" with the variant "Default".
    std::vector<SfzRegion> regions;
    // Gives 12 staccato regions, all "short", and 12 legato regions, of which the first 4 are
    // "looped" and the other 8 "long".
    for (int i = 0; i < 12; ++i)
    {
        regions.push_back (region ("s" + juce::String (i) + ".wav", "Staccato", "one_shot"));
        regions.push_back (region ("l" + juce::String (i) + ".wav", "Legato", i < 4 ? "loop_continuous" : ""));
    }
    regions.push_back (region ("plain.wav"));
    regions.push_back (region ("(short)", "(short)")); // an empty articulation counts as unlabelled

    const auto table = buildSfzArticulationTable (regions);
    // A fatal check, because the lines below index into the result and would read out of range if
    // entries were absent.
    ASSERT_EQ (table.size(), 3u);
    // Both unlabelled regions are filed under the empty variant key; the name "Default" is given
    // when the options are listed.
    EXPECT_EQ (table.at ("sustain").at (""), 2);

    const auto options = sfzArticulationOptions (table);
    ASSERT_EQ (options.size(), 3u);
    // Options are sorted by falling count, then by key, so "legato" precedes "staccato" at 12 each
    // and "sustain" with 2 comes last.
    EXPECT_EQ (options[0], std::make_pair (juce::String ("legato"), 12));
    EXPECT_EQ (options[1], std::make_pair (juce::String ("staccato"), 12));
    EXPECT_EQ (options[2], std::make_pair (juce::String ("sustain"), 2));

    const auto variants = sfzVariantOptions (table, "legato");
    ASSERT_EQ (variants.size(), 2u);
    // The same order by count applies to variants: 8 long regions come before 4 looped ones.
    EXPECT_EQ (variants[0], std::make_pair (juce::String ("Long"), 8));
    EXPECT_EQ (variants[1], std::make_pair (juce::String ("Looped"), 4));
    EXPECT_EQ (sfzVariantOptions (table, "sustain")[0].first, "Default");
    EXPECT_TRUE (sfzVariantOptions (table, "none").empty());

    // Only unlabelled regions: no articulation at all.
    EXPECT_TRUE (buildSfzArticulationTable ({ region ("a.wav"), region ("b.wav") }).empty());

    std::vector<SfzRegion> layered;
    // Three regions with the same keyswitch share one entry. The two added below have one region
    // each, so their order rests on the tie rule.
    for (int i = 0; i < 3; ++i)
    {
        auto r = region ("h.wav", "Horn");
        r.swLast = 36;
        layered.push_back (r);
    }
    layered.push_back (region ("h2.wav", "Horn (long) Soft"));
    layered.push_back (region ("plain.wav"));
    const auto sub = buildSfzSubArticulationTable (layered);
    const auto subOptions = sfzSubArticulationOptions (sub);
    ASSERT_EQ (subOptions.size(), 3u);
    EXPECT_EQ (subOptions[0], std::make_pair (juce::String ("last_36"), 3));
    EXPECT_EQ (subOptions[1], std::make_pair (juce::String ("default"), 1)); // "" sorts before "soft"
    EXPECT_EQ (subOptions[2], std::make_pair (juce::String ("soft"), 1));
    // A single choice made of unlabelled regions is no choice, so the table stays empty and
    // nothing is offered.
    EXPECT_TRUE (buildSfzSubArticulationTable ({ region ("a.wav") }).empty());
}
