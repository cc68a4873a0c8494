/*
 * Checks how sample regions become an Ableton sampler preset, from a single zone to the compressed
 * file. Each region fills the placeholders of a zone template, the zones are sorted and joined,
 * and the result replaces a marker in the preset template. Most tests use tiny templates of their
 * own, so the expected text can be compared in full, while one also loads the shipped templates.
 * With several round robins on a note, the assembly also swaps the version header and adds
 * settings lines. An empty template or region list gives an empty result.
 */
#include "export/writers/AbletonWriter.h"

#include "RegionFixture.h"

#include <gtest/gtest.h>

namespace
{
// The header is recognised by its text, so this must match what the writer looks for, character
// for character. live12 is what it puts in its place.
const juce::String live11 =
    R"(MinorVersion="11.0_11300" SchemaChangeCount="7" Creator="Ableton Live 11.3.43" Revision="b466d4f56c257b99a64e3ce7e0d969fd407f6251")";
const juce::String live12 =
    R"(MinorVersion="12.0_12203" SchemaChangeCount="3" Creator="Ableton Live 12.2.7" Revision="828a8aa814bf84bb81588593befeb896dfbd29df")";

// The indent is a parameter because the round-robin lines are only added after lines indented with
// four tabs.
juce::String presetTemplate (const juce::String& indent = "\t\t\t\t")
{
    return "<Ableton " + live11 + ">\n<Parts>\n%MULTI_SAMPLE_PARTS%</Parts>\n" + indent + "<LayerCrossfade Value=\"0\" />\n" + indent
           + "<SourceContext />\n</Ableton>\n";
}

// With rr at 0 neither round-robin property exists, so the region looks like one from a set
// without round robins.
juce::var zoneRegion (const juce::String& sample, int pitch, int velocity, int rr = 0)
{
    auto r = region ({ { "sample", sample }, { "pitch", pitch }, { "velocity", velocity }, { "loopEnabled", false } });
    if (rr > 0)
    {
        r.getDynamicObject()->setProperty ("rrIndex", rr);
        r.getDynamicObject()->setProperty ("rrUsed", true);
    }
    return r;
}

// The zones of an assembled text as "id:name:key lo-hi:vel lo-hi".
juce::String zones (const juce::String& text)
{
    // Only lines starting with "Z " count as zones, which is how compactZone begins. The
    // surrounding preset text is skipped.
    juce::StringArray out;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.startsWith ("Z "))
            out.add (line.substring (2));
    return out.joinIntoString ("|");
}

const juce::String compactZone = "Z %ZONE_ID%:%ZONE_NAME%:%KEY_MIN%-%KEY_MAX%:%VEL_MIN%-%VEL_MAX%\n";
} // namespace

TEST (AbletonWriter, ZoneFillTable)
{
    // The bars keep neighbouring values apart, so an empty one shows as two bars in a row, as the
    // subfolder does in each expected text.
    const juce::String every = "%ZONE_ID%|%ZONE_NAME%|%KEY_MIN%|%KEY_MAX%|%KEY_XFADE_MIN%|%KEY_XFADE_MAX%|%VEL_MIN%|%VEL_MAX%|"
                               "%VEL_XFADE_MIN%|%VEL_XFADE_MAX%|%ROOT_KEY%|%DETUNE_CENTS%|%VOLUME_LINEAR%|%SAMPLE_START%|"
                               "%SAMPLE_END%|%LOOP_START%|%LOOP_END%|%LOOP_MODE%|%LOOP_CROSSFADE%|%RELEASE_LOOP_MODE%|"
                               "%SAMPLE_SUBFOLDER%|%SAMPLE_FILE%|%RELATIVE_PATH%|%DURATION_FRAMES%|%SAMPLE_RATE%";
    // This folder need not exist, as it only serves to build path text.
    const juce::File folder ("/lib/Samples");
    auto fill = [&] (juce::var r, RegionSlot slot, int velLow = 1, int velHigh = 127)
    {
        // The id 7 and the keys 10 to 20 are fixed, so each expected text starts with 7 and
        // repeats 10|20 for the key crossfade range.
        return fillAdvZoneTemplate (every, *r.getDynamicObject(), slot, 7, 10, 20, velLow, velHigh, folder, "Samples/Imported/");
    };
    auto slotOf = [] (bool loop, int start, int end) { RegionSlot s; s.loopEnabled = loop; s.loopStart = start; s.loopEndExclusive = end; return s; };

    // Facts come from the region, the loop from the slot. 1000 frames end at sample 999, and a
    // missing frame count gives 0. A missing rate gives 44100, tuning is held to -50..50 and the
    // root key to 127. A loop of 1000..1001 is too short, so its points, mode and crossfade all
    // become 0. A loop of -5..5000 becomes 0..4999, and its crossfade of -3 becomes 0.
    const struct { const char* what; juce::var region; RegionSlot slot; const char* filled; } cases[] = {
        { "escapes and two dots", region ({ { "sample", "Keys & Bells.take2.wav" }, { "pitch", 200 }, { "frameCount", 1000 }, { "sampleRate", 48000 } }),
          slotOf (false, 0, 0),
          "7|Keys &amp; Bells.take2|10|20|10|20|1|127|1|127|127|0|1|0|999|0|0|0|0|3||Keys &amp; Bells.take2.wav|"
          "Samples/Imported/Keys &amp; Bells.take2.wav|1000|48000" },
        { "no dot, no frames, tune clamped up", region ({ { "sample", "plain" }, { "pitch", 60 }, { "sfzTune", 80 } }), slotOf (false, 0, 0),
          "7|plain|10|20|10|20|1|127|1|127|60|50|1|0|0|0|0|0|0|3||plain|Samples/Imported/plain|0|44100" },
        { "tune clamped down, one frame", region ({ { "sample", "a.wav" }, { "pitch", 60 }, { "sfzTune", -80 }, { "frameCount", 1 } }),
          slotOf (false, 0, 0), "7|a|10|20|10|20|1|127|1|127|60|-50|1|0|0|0|0|0|0|3||a.wav|Samples/Imported/a.wav|1|44100" },
        { "loop too short", region ({ { "sample", "a.wav" }, { "pitch", 60 }, { "loopCrossfade", 10 } }), slotOf (true, 1000, 1001),
          "7|a|10|20|10|20|1|127|1|127|60|0|1|0|0|0|0|0|0|3||a.wav|Samples/Imported/a.wav|0|44100" },
        { "loop from below zero", region ({ { "sample", "a.wav" }, { "pitch", 60 }, { "loopCrossfade", -3 } }), slotOf (true, -5, 5000),
          "7|a|10|20|10|20|1|127|1|127|60|0|1|0|0|0|4999|1|0|3||a.wav|Samples/Imported/a.wav|0|44100" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fill (c.region, c.slot), c.filled) << c.what;

    // Velocities are held to 1..127; paths and file facts.
    const auto r = region ({ { "sample", "a.wav" }, { "pitch", 60 } });
    EXPECT_TRUE (fill (r, {}, 0, 200).startsWith ("7|a|10|20|10|20|1|127|1|127|"));
    // Without a wavPath the absolute path is the folder plus the sample name. The repeated
    // placeholder shows that each occurrence is replaced, not just the first.
    EXPECT_EQ (fillAdvZoneTemplate ("%ABSOLUTE_PATH%|%ZONE_ID%%ZONE_ID%", *r.getDynamicObject(), {}, 3, 0, 127, 1, 127, folder, "S/"),
               "/lib/Samples/a.wav|33");

    const auto wav = juce::File::createTempFile (".wav");
    ASSERT_TRUE (wav.replaceWithText ("0123456789"));
    const auto withFile = region ({ { "sample", "a.wav" }, { "wavPath", wav.getFullPathName() } });
    // JUCE gives the time in milliseconds, the preset wants whole seconds.
    EXPECT_EQ (fillAdvZoneTemplate ("%FILE_SIZE_BYTES% %FILE_MTIME_UNIX%", *withFile.getDynamicObject(), {}, 0, 0, 127, 1, 127, folder, ""),
               "10 " + juce::String (wav.getLastModificationTime().toMilliseconds() / 1000));
    wav.deleteFile();
    // Taken before the call, since a missing file is given size 0 and the current time. The result
    // can then be equal or later, but not earlier.
    const auto before = juce::Time::currentTimeMillis() / 1000;
    const auto gone = fillAdvZoneTemplate ("%FILE_SIZE_BYTES% %FILE_MTIME_UNIX%", *withFile.getDynamicObject(), {}, 0, 0, 127, 1, 127, folder, "");
    EXPECT_EQ (gone.upToFirstOccurrenceOf (" ", false, false), "0");
    EXPECT_GE (gone.getTrailingIntValue(), before);
}

TEST (AbletonWriter, ZonesComeLayerByLayerAndRoundRobinsSwitchToLive12)
{
    // The regions are shuffled on purpose, so the order of the result can only come from sorting.
    const juce::Array<juce::var> layered { zoneRegion ("c-hi.wav", 67, 127), zoneRegion ("a-lo.wav", 60, 40), zoneRegion ("b-lo.wav", 64, 40),
                                           zoneRegion ("a-hi.wav", 60, 127), zoneRegion ("c-lo.wav", 67, 40), zoneRegion ("b-hi.wav", 64, 127) };
    const auto text = assembleAbletonPresetText (presetTemplate(), compactZone, layered, {}, "Samples/Imported/");
    // Sorted by velocity layer, then by note. Keys split halfway between notes: 60 and 64 meet at
    // 62/63, 64 and 67 at 65/66. The two layers split evenly at 63/64, not halfway between their
    // velocities 40 and 127, which would be 83.
    EXPECT_EQ (zones (text), "0:a-lo:0-62:1-63|1:b-lo:63-65:1-63|2:c-lo:66-127:1-63|3:a-hi:0-62:64-127|4:b-hi:63-65:64-127|5:c-hi:66-127:64-127");
    EXPECT_TRUE (text.contains (live11));
    EXPECT_FALSE (text.contains ("RoundRobin"));

    // Here the order is by note, then by round robin. The three takes of a note share the same key
    // and velocity range, and the single layer spans 1 to 127.
    juce::Array<juce::var> robins;
    for (int rr : { 3, 1, 2 })
        for (int note : { 60, 64 })
            robins.add (zoneRegion ("n" + juce::String (note) + "-rr" + juce::String (rr) + ".wav", note, 100, rr));
    const auto rrText = assembleAbletonPresetText (presetTemplate(), compactZone, robins, {}, "Samples/Imported/");
    EXPECT_EQ (zones (rrText), "0:n60-rr1:0-62:1-127|1:n60-rr2:0-62:1-127|2:n60-rr3:0-62:1-127|3:n64-rr1:63-127:1-127|4:n64-rr2:63-127:1-127|5:n64-rr3:63-127:1-127");
    EXPECT_TRUE (rrText.contains ("<Ableton " + live12 + ">"));
    EXPECT_FALSE (rrText.contains (live11));
    // The added block ends with its own line feed and the template's follows, which explains the
    // empty line before the closing tag.
    EXPECT_TRUE (rrText.endsWith ("\t\t\t\t<LayerCrossfade Value=\"0\" />\n\t\t\t\t<SourceContext />\n\t\t\t\t<RoundRobin Value=\"true\" />\n"
                                  "\t\t\t\t<RoundRobinMode Value=\"0\" />\n\t\t\t\t<RoundRobinResetPeriod Value=\"0\" />\n"
                                  "\t\t\t\t<RoundRobinRandomSeed Value=\"1175476661\" />\n\n</Ableton>\n"));

    // Spaces instead of tabs: the header still changes, no round-robin lines.
    const auto spaced = assembleAbletonPresetText (presetTemplate ("    "), compactZone, robins, {}, "Samples/Imported/");
    EXPECT_TRUE (spaced.contains (live12));
    EXPECT_FALSE (spaced.contains ("RoundRobin"));

    // rrUsed without a second round robin: Live 11, one zone per note.
    const juce::Array<juce::var> single { zoneRegion ("a.wav", 60, 100, 1), zoneRegion ("b.wav", 64, 100, 1) };
    const auto singleText = assembleAbletonPresetText (presetTemplate(), compactZone, single, {}, "Samples/Imported/");
    // Two notes without neighbours on the outside reach to 0 and 127.
    EXPECT_EQ (zones (singleText), "0:a:0-62:1-127|1:b:63-127:1-127");
    EXPECT_TRUE (singleText.contains (live11));
    EXPECT_FALSE (singleText.contains ("RoundRobin"));
}

TEST (AbletonWriter, TemplatesAndJoins)
{
    const juce::Array<juce::var> two { zoneRegion ("a.wav", 60, 100), zoneRegion ("b.wav", 64, 100) };
    // A zone template without a final line feed gets one per zone; with one, no empty lines.
    EXPECT_EQ (assembleAbletonPresetText ("[%MULTI_SAMPLE_PARTS%]", "<%ZONE_NAME%>", two, {}, ""), "[<a>\n<b>\n]");
    EXPECT_EQ (assembleAbletonPresetText ("[%MULTI_SAMPLE_PARTS%]", "<%ZONE_NAME%>\n", two, {}, ""), "[<a>\n<b>\n]");
    // Each marker receives the complete zone list, and the line feed is added after each zone, not
    // once at the end.
    EXPECT_EQ (assembleAbletonPresetText ("%MULTI_SAMPLE_PARTS%|%MULTI_SAMPLE_PARTS%", "%ZONE_ID%%ZONE_ID%", two, {}, ""), "00\n11\n|00\n11\n");

    EXPECT_TRUE (assembleAbletonPresetText ("", "z", two, {}, "").isEmpty());
    EXPECT_TRUE (assembleAbletonPresetText ("p", "", two, {}, "").isEmpty());
    EXPECT_TRUE (assembleAbletonPresetText ("p", "z", {}, {}, "").isEmpty());
    // Plays the template loader and returns nothing for the zone template alone. The build must
    // then give no bytes, rather than a compressed empty preset.
    auto missing = [] (const juce::String& name) { return name == abletonZoneTemplateName ? juce::String() : juce::String ("p"); };
    EXPECT_TRUE (buildAbletonSamplerPreset (two, {}, "", missing).isEmpty());

    // The shipped templates are found from the test program's folder.
    EXPECT_TRUE (loadAbletonExportTemplate (abletonPresetTemplateName).contains ("%MULTI_SAMPLE_PARTS%"));
    EXPECT_TRUE (loadAbletonExportTemplate (abletonZoneTemplateName).contains ("%ZONE_ID%"));
    // An unknown name gives an empty text, which the assembly in turn answers with an empty
    // result.
    EXPECT_TRUE (loadAbletonExportTemplate ("no-such-template.xml").isEmpty());

    // gzip round trip.
    const juce::String text = juce::CharPointer_UTF8 ("<a>\xc3\xa9t\xc3\xa9</a>\n");
    const auto bytes = gzipText (text);
    // The two bytes read next need this check first. 1f 8b is the mark of a gzip stream; the cast
    // is needed because 0x8b in a signed char would be negative.
    ASSERT_GE (bytes.getSize(), 2u);
    EXPECT_EQ (static_cast<juce::uint8> (bytes[0]), 0x1f);
    EXPECT_EQ (static_cast<juce::uint8> (bytes[1]), 0x8b);
    // The stream reads from bytes without copying, so bytes must outlive it. The decompressor is
    // told not to delete its source, which lives on the stack.
    juce::MemoryInputStream compressed (bytes, false);
    juce::GZIPDecompressorInputStream gunzip (&compressed, false, juce::GZIPDecompressorInputStream::gzipFormat);
    EXPECT_EQ (gunzip.readEntireStreamAsString(), text);
}
