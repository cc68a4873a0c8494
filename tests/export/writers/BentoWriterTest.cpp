#include "export/writers/BentoWriter.h"

#include "RegionFixture.h"

#include <gtest/gtest.h>

namespace
{
// The sample-asset params lines of the text, in order.
juce::StringArray assetLines (const juce::String& text)
{
    juce::StringArray out;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trimStart().startsWith ("<params filename="))
            out.add (line.trim());
    return out;
}
} // namespace

TEST (BentoWriter, VelocityEntriesReachHalfwayToTheirNeighbours)
{
    using E = BentoVelocityEntry;
    const struct { std::vector<int> velocities; std::vector<E> entries; } cases[] = {
        { { 110 }, { { 110, 0, 127 } } },
        { { 127, 40, 80 }, { { 40, 0, 60 }, { 80, 61, 103 }, { 127, 104, 127 } } },
        { { 64, 127 }, { { 64, 0, 95 }, { 127, 96, 127 } } },
        { { 100, 100 }, { { 100, 0, 100 }, { 100, 101, 127 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bentoVelocityEntries (c.velocities), c.entries);
}

TEST (BentoWriter, WritesHeadCellsAndTailExactly)
{
    const juce::Array<juce::var> list {
        region ({ { "fileName", "b.wav" }, { "rootnote", 60 }, { "velocity", 80 }, { "loopEnabled", true }, { "samLen", 9000 },
                  { "loopStart", 1000 }, { "loopEnd", 5000 } }),
        region ({ { "fileName", "a.wav" }, { "rootnote", 60 }, { "velocity", 40 }, { "loopEnabled", false }, { "samLen", 8000 } }),
        region ({ { "fileName", "c.wav" }, { "rootnote", 60 }, { "velocity", 127 }, { "loopEnabled", true }, { "samLen", 7000 },
                  { "loopStart", 10 }, { "loopEnd", 1 } }),
        region ({ { "fileName", "d.wav" }, { "rootnote", 72 }, { "velocity", 110 }, { "loopEnabled", false }, { "samLen", 100 } }),
    };

    const auto text = writeBentoPatchXml (list, "My <Pad> & \"Co\"");
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>\n    <session version=\"1\">\n"
                                  "        <track type=\"multisamtrack\">\n"
                                  "            <params selcellpos=\"0\" celldisppos=\"7\" cellname=\"My &lt;Pad&gt; &amp; &quot;Co&quot;\" selseqpos=\"0\""));
    EXPECT_TRUE (text.contains ("samtrigtype=\"1\" loopmodes=\"1\" reverse=\"0\""));
    EXPECT_TRUE (text.endsWith ("            <cell type=\"noteseq\">\n"
                                "                <params cellname=\"Seq 1\" notesteplen=\"10\" notestepcount=\"16\" seqstepmode=\"1\" celldisppos=\"0\" quantsizeseq=\"1\"/>\n"
                                "                <sequence/>\n            </cell>\n        </track>\n    </session>\n</document>\n"));

    const juce::StringArray expected {
        "<params filename=\"a.wav\" rootnote=\"60\" keyrangebottom=\"0\" keyrangetop=\"66\" velroot=\"40\" velrangebottom=\"0\" velrangetop=\"60\" samstart=\"0\" samlen=\"8000\" loopstart=\"0\" loopend=\"0\"/>",
        "<params filename=\"b.wav\" rootnote=\"60\" keyrangebottom=\"0\" keyrangetop=\"66\" velroot=\"80\" velrangebottom=\"61\" velrangetop=\"103\" samstart=\"0\" samlen=\"9000\" loopstart=\"1000\" loopend=\"4999\"/>",
        "<params filename=\"c.wav\" rootnote=\"60\" keyrangebottom=\"0\" keyrangetop=\"66\" velroot=\"127\" velrangebottom=\"104\" velrangetop=\"127\" samstart=\"0\" samlen=\"7000\" loopstart=\"10\" loopend=\"0\"/>",
        "<params filename=\"d.wav\" rootnote=\"72\" keyrangebottom=\"67\" keyrangetop=\"127\" velroot=\"110\" velrangebottom=\"0\" velrangetop=\"127\" samstart=\"0\" samlen=\"100\" loopstart=\"0\" loopend=\"0\"/>",
    };
    EXPECT_EQ (assetLines (text), expected);
    EXPECT_TRUE (text.contains ("loopend=\"0\"/>\n                <slices/>\n            </cell>\n            <cell type=\"samasst\">\n"));
}

TEST (BentoWriter, EmptyListAndEmptyNameStillGiveAPatch)
{
    const auto text = writeBentoPatchXml ({}, "");
    EXPECT_TRUE (text.contains ("cellname=\"preset\""));
    EXPECT_TRUE (text.contains ("loopmodes=\"0\""));
    EXPECT_FALSE (text.contains ("samasst"));
    EXPECT_TRUE (text.contains ("            </cell>\n            <cell type=\"noteseq\">"));
}
