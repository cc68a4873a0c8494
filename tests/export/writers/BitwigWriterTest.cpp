#include "export/writers/BitwigWriter.h"

#include "RegionFixture.h"

#include <gtest/gtest.h>

namespace
{
// The velocity lines of the text, in order.
juce::StringArray velocityLines (const juce::String& text)
{
    juce::StringArray out;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.contains ("<velocity"))
            out.add (line.trim());
    return out;
}
} // namespace

TEST (BitwigWriter, VelocityLayersTileTheRange)
{
    using Layers = std::vector<std::pair<int, int>>;
    const struct { int n; Layers layers; } cases[] = {
        { 1, {} },
        { 2, { { 1, 63 }, { 64, 127 } } },
        { 3, { { 1, 42 }, { 43, 84 }, { 85, 127 } } },
        { 4, { { 1, 32 }, { 33, 63 }, { 64, 95 }, { 96, 127 } } },
        { 5, { { 1, 25 }, { 26, 50 }, { 51, 76 }, { 77, 101 }, { 102, 127 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bitwigVelocityLayers (c.n), c.layers) << c.n;
}

TEST (BitwigWriter, NumbersAreFixedPointAndCorrectlyRounded)
{
    EXPECT_EQ (formatFixed (44100.0, 3), "44100.000");
    EXPECT_EQ (formatFixed (1.0 / 3.0, 4), "0.3333");
    EXPECT_EQ (formatFixed (-1.5, 2), "-1.50");
    EXPECT_EQ (formatFixed (0.125, 2), "0.12"); // an exact tie goes to the even digit
}

TEST (BitwigWriter, WritesOneSampleElementExactly)
{
    const juce::Array<juce::var> list {
        region ({ { "sample", "Pad C3.wav" }, { "pitch", 60 }, { "velocity", 100 }, { "loopEnabled", true }, { "loopStart", 1000 },
                  { "loopEndExclusive", 1000 }, { "loopCrossfade", 50 }, { "frameCount", 44100 }, { "rrIndex", 0 },
                  { "rrUsed", false }, { "sfzTranspose", -1 }, { "sfzTune", -50 } }),
    };
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<multisample name=\"Pad &amp; &quot;Co&quot;\">\n"
        "  <generator>Brindlex</generator>\n  <category>Keyboard</category>\n  <creator>Brindlex</creator>\n"
        "  <description>Exported from Brindlex.</description>\n"
        "  <sample file=\"Pad C3.wav\" gain=\"0.00\" parameter-1=\"0.0000\" parameter-2=\"0.0000\" parameter-3=\"0.0000\" "
        "reverse=\"false\" sample-start=\"0.000\" sample-stop=\"44100.000\" zone-logic=\"always-play\">\n"
        "    <key high=\"127\" low=\"0\" root=\"60\" track=\"1.0000\" tune=\"-1.50\"/>\n"
        "    <velocity/>\n"
        "    <select/>\n"
        "    <loop fade=\"1.0000\" mode=\"loop\" start=\"1000.000\" stop=\"1001.000\"/>\n"
        "  </sample>\n"
        "</multisample>\n";
    EXPECT_EQ (writeBitwigMultisampleXml (list, "  Pad & \"Co\" "), expected);

    list[0].getDynamicObject()->setProperty ("bitwigSeamBaked", true);
    EXPECT_TRUE (writeBitwigMultisampleXml (list, "x").contains ("<loop fade=\"0.0000\" mode=\"loop\""));
}

TEST (BitwigWriter, LoopOffBlankNameAndEmptyList)
{
    const juce::Array<juce::var> list { region ({ { "sample", "a.wav" }, { "loopEnabled", false }, { "frameCount", 44100 } }) };
    const auto text = writeBitwigMultisampleXml (list, "   ");
    EXPECT_TRUE (text.contains ("<multisample name=\"Brindlex\">"));
    EXPECT_TRUE (text.contains ("<loop fade=\"0.0000\" mode=\"off\" start=\"0.000\" stop=\"44100.000\"/>"));
    EXPECT_TRUE (writeBitwigMultisampleXml ({}, "x").isEmpty());
}

TEST (BitwigWriter, EveryNotePlaysUpToTheTopVelocity)
{
    // A at 40, 80, 120; B only at 100: B's one sample covers the whole range.
    const juce::Array<juce::var> list {
        region ({ { "sample", "a40.wav" }, { "pitch", 57 }, { "velocity", 40 } }),
        region ({ { "sample", "a80.wav" }, { "pitch", 57 }, { "velocity", 80 } }),
        region ({ { "sample", "a120.wav" }, { "pitch", 57 }, { "velocity", 120 } }),
        region ({ { "sample", "b100.wav" }, { "pitch", 59 }, { "velocity", 100 } }),
        region ({ { "sample", "c60.wav" }, { "pitch", 62 }, { "velocity", 60 } }),
        region ({ { "sample", "c100.wav" }, { "pitch", 62 }, { "velocity", 100 } }),
    };
    const juce::StringArray expected {
        "<velocity low=\"1\" high=\"42\"/>", "<velocity low=\"43\" high=\"84\"/>", "<velocity low=\"85\" high=\"127\"/>",
        "<velocity/>",
        "<velocity low=\"1\" high=\"42\"/>", "<velocity low=\"43\" high=\"127\"/>",
    };
    EXPECT_EQ (velocityLines (writeBitwigMultisampleXml (list, "x")), expected);
}

TEST (BitwigWriter, RoundRobinsShareALayerAndAreMarked)
{
    const juce::Array<juce::var> list {
        region ({ { "sample", "a2.wav" }, { "pitch", 60 }, { "velocity", 100 }, { "rrIndex", 2 }, { "rrUsed", true } }),
        region ({ { "sample", "a1.wav" }, { "pitch", 60 }, { "velocity", 100 }, { "rrIndex", 1 }, { "rrUsed", true } }),
        region ({ { "sample", "b.wav" }, { "pitch", 60 }, { "velocity", 60 }, { "rrIndex", 0 }, { "rrUsed", true } }),
    };
    const auto text = writeBitwigMultisampleXml (list, "x");
    const auto lines = juce::StringArray::fromLines (text);
    EXPECT_TRUE (text.indexOf ("b.wav") < text.indexOf ("a1.wav") && text.indexOf ("a1.wav") < text.indexOf ("a2.wav"));
    EXPECT_TRUE (text.contains ("file=\"a1.wav\"") && text.contains ("zone-logic=\"round-robin\""));
    EXPECT_TRUE (text.fromFirstOccurrenceOf ("b.wav", false, false).upToFirstOccurrenceOf ("\n", false, false).contains ("always-play"));
    EXPECT_EQ (velocityLines (text), juce::StringArray ({ "<velocity low=\"1\" high=\"63\"/>", "<velocity low=\"64\" high=\"127\"/>",
                                                          "<velocity low=\"64\" high=\"127\"/>" }));
}
