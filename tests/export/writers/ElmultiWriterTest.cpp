#include "export/writers/ElmultiWriter.h"

#include "RegionFixture.h"
#include "support/ElmultiTomllib.h"

#include <gtest/gtest.h>

namespace
{
const juce::String header = "# ELEKTRON MULTI-SAMPLE MAPPING FORMAT\nversion = 0\n";

juce::var looped (const juce::String& file, int note, int velocity, int rr)
{
    return region ({ { "fileName", file }, { "midiNote", note }, { "velocity", velocity }, { "loopEnabled", true },
                     { "loopStart", 100 }, { "loopEndExclusive", 900 }, { "crossfadeSamples", 64 }, { "rrIndex", rr } });
}

// The "velocity = " values of the text, in order.
juce::StringArray layerValues (const juce::String& text)
{
    juce::StringArray values;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.startsWith ("velocity = "))
            values.add (line.fromFirstOccurrenceOf ("= ", false, false));
    return values;
}

// The "sample = " values of the text, in order.
juce::StringArray slotSamples (const juce::String& text)
{
    juce::StringArray values;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.startsWith ("sample = "))
            values.add (line.fromFirstOccurrenceOf ("'", false, false).upToLastOccurrenceOf ("'", false, false));
    return values;
}

} // namespace

TEST (ElmultiWriter, SoftPadWorkedExampleIsWrittenExactly)
{
    const juce::Array<juce::var> list {
        looped ("Soft Pad 64 v64 rr2.wav", 64, 64, 2), looped ("Soft Pad 60 v127 rr2.wav", 60, 127, 2),
        looped ("Soft Pad 60 v64 rr1.wav", 60, 64, 1), looped ("Soft Pad 64 v127 rr1.wav", 64, 127, 1),
        looped ("Soft Pad 60 v127 rr1.wav", 60, 127, 1), looped ("Soft Pad 64 v64 rr1.wav", 64, 64, 1),
        looped ("Soft Pad 60 v64 rr2.wav", 60, 64, 2), looped ("Soft Pad 64 v127 rr2.wav", 64, 127, 2),
    };

    auto slot = [] (const juce::String& file)
    {
        return "[[key-zones.velocity-layers.sample-slots]]\nsample = '" + file
               + "'\nloop-mode = 'Forward'\nloop-start = 100\nloop-end = 899\nloop-crossfade = 64\n"
                 "keep-looping-on-release = true\n\n";
    };
    auto zone = [&] (int key)
    {
        const auto k = juce::String (key);
        return "[[key-zones]]\npitch = " + k + "\nkey-center = " + k + ".0\n\n"
               + "[[key-zones.velocity-layers]]\nvelocity = 0.99607843\nstrategy = 'RandomNoRepeat'\n\n"
               + slot ("Soft Pad " + k + " v127 rr1.wav") + slot ("Soft Pad " + k + " v127 rr2.wav")
               + "[[key-zones.velocity-layers]]\nvelocity = 0.50196081\nstrategy = 'RandomNoRepeat'\n\n"
               + slot ("Soft Pad " + k + " v64 rr1.wav") + slot ("Soft Pad " + k + " v64 rr2.wav");
    };

    const auto text = writeElmultiText (list, "Soft Pad", true, false);
    EXPECT_EQ (text, header + "name = 'Soft Pad'\n\n" + zone (60) + zone (64));
    EXPECT_EQ (readElmultiWithTomllib (text).upToFirstOccurrenceOf ("\n", false, false), "Soft Pad");
}

TEST (ElmultiWriter, LayerValueTable)
{
    const struct { int n, i, velocity, regions; bool inRange; const char* written; } cases[] = {
        { 1, 0, 100, 1, false, "0.86274511" },
        { 1, 0, 100, 3, false, "0.99607843" },
        { 2, 0, 127, 1, true, "0.99607843" },
        { 2, 0, 100, 1, true, "0.78431374" },
        { 2, 1, 64, 1, true, "0.50196081" },
        { 2, 1, 1, 1, true, "0.00784314" },
        { 2, 0, 0, 1, false, "0.99607843" }, { 2, 1, 0, 1, false, "0.50196081" },
        { 3, 0, 0, 1, false, "0.99607843" }, { 3, 1, 0, 1, false, "0.66666669" }, { 3, 2, 0, 1, false, "0.32941177" },
        { 4, 0, 0, 1, false, "0.99607843" }, { 4, 1, 0, 1, false, "0.74509805" },
        { 4, 2, 0, 1, false, "0.50196081" }, { 4, 3, 0, 1, false, "0.25098041" },
        { 200, 199, 0, 1, false, "0.00784314" }, // r below 2 becomes 1
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatElmultiValue (elmultiLayerValue (c.n, c.i, c.velocity, c.regions, c.inRange)), c.written)
            << c.n << " layers, layer " << c.i;
}

TEST (ElmultiWriter, LayersFromVelocitiesAndRoundRobinMerge)
{
    auto one = [] (const char* f, int velocity, juce::var rr)
    {
        auto r = region ({ { "fileName", f }, { "midiNote", 60 }, { "velocity", velocity }, { "loopEnabled", false } });
        if (! rr.isVoid())
            r.getDynamicObject()->setProperty ("rrIndex", rr);
        return r;
    };
    const struct { const char* what; juce::Array<juce::var> list; const char* values; const char* samples; const char* strategies; } cases[] = {
        { "one region", { one ("a", 90, {}) }, "0.86274511", "a", "Forward" },
        { "equal velocities", { one ("a", 90, {}), one ("b", 90, {}) }, "0.99607843", "a b", "RandomNoRepeat" },
        { "in range", { one ("b", 64, {}), one ("a", 127, {}) }, "0.99607843 0.50196081", "a b", "Forward Forward" },
        { "velocity 0 is out of range", { one ("a", 100, {}), one ("b", 0, {}) }, "0.99607843 0.50196081", "a b", "Forward Forward" },
        { "three out of range", { one ("a", 127, {}), one ("b", 80, {}), one ("c", 0, {}) },
          "0.99607843 0.66666669 0.32941177", "a b c", "Forward Forward Forward" },
        { "round robins merge", { one ("c", 127, 3), one ("a", 90, 1), one ("b", 40, 2) }, "0.99607843", "a b c", "RandomNoRepeat" },
        { "one without rrIndex", { one ("c", 127, 3), one ("a", 90, {}), one ("b", 40, 2) },
          "0.99607843 0.70588237 0.31372550", "c a b", "Forward Forward Forward" },
        { "one with rrIndex 0", { one ("c", 127, 3), one ("a", 90, 0), one ("b", 40, 2) },
          "0.99607843 0.70588237 0.31372550", "c a b", "Forward Forward Forward" },
        { "one shared rrIndex", { one ("c", 127, 2), one ("a", 90, 2), one ("b", 40, 2) },
          "0.99607843 0.70588237 0.31372550", "c a b", "Forward Forward Forward" },
        { "a layer of two", { one ("c", 127, 3), one ("d", 127, 4), one ("a", 90, 1) },
          "0.99607843 0.70588237", "c d a", "RandomNoRepeat Forward" },
    };
    for (const auto& c : cases)
    {
        const auto text = writeElmultiText (c.list, "x", false, false);
        EXPECT_EQ (layerValues (text).joinIntoString (" "), c.values) << c.what;
        EXPECT_EQ (slotSamples (text).joinIntoString (" "), c.samples) << c.what;
        juce::StringArray strategies;
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.startsWith ("strategy = "))
                strategies.add (line.fromFirstOccurrenceOf ("'", false, false).dropLastCharacters (1));
        EXPECT_EQ (strategies.joinIntoString (" "), c.strategies) << c.what;
    }
}

TEST (ElmultiWriter, KeysNamesLoopsAndTrims)
{
    EXPECT_EQ (writeElmultiText ({}, "   ", false, false), header + "name = 'preset'\n\n");
    EXPECT_EQ (writeElmultiText ({}, " It's Bob's ", false, false), header + "name = 'Its Bobs'\n\n");
    EXPECT_EQ (writeElmultiText ({}, "'''", false, false), header + "name = ''\n\n");
    EXPECT_EQ (writeElmultiText ({}, "Tab\there\x01", false, false), header + "name = 'Tabhere'\n\n");

    const auto keys = writeElmultiText ({ region ({ { "fileName", "a" }, { "midiNote", -1 } }),
                                          region ({ { "fileName", "b" }, { "midiNote", 200 } }), juce::var (3),
                                          region ({ { "fileName", "c" } }) },
                                        "k", false, false);
    EXPECT_EQ (keys.upToLastOccurrenceOf ("pitch = 127", true, false).fromLastOccurrenceOf ("pitch = ", true, false), "pitch = 127");
    EXPECT_EQ (slotSamples (keys).joinIntoString (" "), "a c b");
    EXPECT_FALSE (keys.contains ("pitch = 200"));

    auto slotOf = [] (juce::var r, bool trims, bool release = false)
    {
        return writeElmultiText ({ r }, "s", release, trims).fromFirstOccurrenceOf ("sample = 's'\n", false, false);
    };
    auto loopRegion = [] (int start, int end, juce::var enabled, juce::var crossfade)
    {
        auto r = region ({ { "fileName", "s" }, { "loopStart", start }, { "loopEndExclusive", end } });
        if (! enabled.isVoid())
            r.getDynamicObject()->setProperty ("loopEnabled", enabled);
        if (! crossfade.isVoid())
            r.getDynamicObject()->setProperty ("crossfadeSamples", crossfade);
        return r;
    };
    EXPECT_EQ (slotOf (loopRegion (100, 101, true, {}), false), "\n");
    EXPECT_EQ (slotOf (loopRegion (100, 102, true, {}), false), "loop-mode = 'Forward'\nloop-start = 100\nloop-end = 101\nloop-crossfade = 1\n\n");
    EXPECT_EQ (slotOf (loopRegion (0, 1000, false, {}), false), "\n");
    EXPECT_EQ (slotOf (loopRegion (-5, 1000, {}, 0), false, true),
               "loop-mode = 'Forward'\nloop-start = 0\nloop-end = 999\nloop-crossfade = 32\nkeep-looping-on-release = true\n\n");
    EXPECT_EQ (slotOf (loopRegion (0, 40, {}, -3), false), "loop-mode = 'Forward'\nloop-start = 0\nloop-end = 39\nloop-crossfade = 20\n\n");

    auto trimmed = [] (int ts, int te, bool omitEnd)
    {
        auto r = region ({ { "fileName", "s" }, { "loopEnabled", false }, { "trimStartExport", ts }, { "trimEndExclusiveExport", te } });
        if (omitEnd)
            r.getDynamicObject()->setProperty ("elmultiOmitTrimEnd", true);
        return r;
    };
    EXPECT_EQ (slotOf (trimmed (5800, 7800, false), true), "trim-start = 5800\ntrim-end = 7800\n\n");
    EXPECT_EQ (slotOf (trimmed (12600, 13100, true), true), "trim-start = 12600\n\n");
    EXPECT_EQ (slotOf (trimmed (10, 10, false), true), "\n");
    EXPECT_EQ (slotOf (trimmed (5800, 7800, false), false), "\n");
}

TEST (ElmultiWriter, EveryTextIsReadByTomllib)
{
    const juce::String names[] = { "Quote \"q\".wav", "Hash #1.wav", juce::CharPointer_UTF8 ("Fl\xc3\xbb" "te \xe2\x99\xaf.wav"),
                                   "plain.wav" };
    juce::Array<juce::var> list;
    int rr = 1;
    for (const auto& n : names)
        list.add (looped (n, 60, 100, rr++));
    const juce::String patch = juce::CharPointer_UTF8 ("O'Neil's \"Pad\" #2 \xc3\xa9t\xc3\xa9\t");

    for (const bool trims : { false, true })
    {
        const auto read = readElmultiWithTomllib (writeElmultiText (list, patch, true, trims));
        EXPECT_EQ (read, juce::String (juce::CharPointer_UTF8 ("ONeils \"Pad\" #2 \xc3\xa9t\xc3\xa9")) + "\n"
                             + juce::StringArray (names, 4).joinIntoString ("\n"));
    }
}
