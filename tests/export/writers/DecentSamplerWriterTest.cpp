#include "export/writers/DecentSamplerWriter.h"

#include "RegionFixture.h"

#include <gtest/gtest.h>

namespace
{
// The lines of the text after the fixed head (which ends with <groups ...>).
juce::StringArray bodyLines (const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text.fromFirstOccurrenceOf ("ampVelTrack=\"0.3\">\n", false, false));
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

TEST (DecentSamplerWriter, FixedHeadHasItsThirtyNineLines)
{
    const auto text = writeDecentSamplerPreset ({ region ({ { "sample", "a.wav" }, { "pitch", 60 } }) });
    auto lines = juce::StringArray::fromLines (text);
    EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ (lines[8], "  <ui width=\"812\" height=\"375\" bgImage=\"Images/ds_background.png\" bgColor=\"FF1A1A2E\">");
    EXPECT_EQ (lines[10], "      <labeled-knob x=\"80\" y=\"75\" width=\"90\" height=\"90\" textSize=\"14\" textColor=\"CCFFFFFF\" "
                          "trackForegroundColor=\"FF6ECBDB\" trackBackgroundColor=\"44FFFFFF\" label=\"Attack\" type=\"float\" "
                          "minValue=\"0.0\" maxValue=\"4.0\" value=\"0.01\">");
    EXPECT_EQ (lines[29], "        <binding type=\"effect\" level=\"instrument\" position=\"0\" parameter=\"FX_FILTER_FREQUENCY\" "
                          "translation=\"table\" translationTable=\"0,33;0.3,150;0.4,450;0.5,1100;0.7,4100;0.9,11000;1.0001,22000\"/>");
    EXPECT_EQ (lines[31], "      <labeled-knob x=\"730\" y=\"75\" width=\"90\" height=\"90\" textSize=\"14\" textColor=\"CCFFFFFF\" "
                          "trackForegroundColor=\"FFDB916E\" trackBackgroundColor=\"44FFFFFF\" label=\"Reverb\" type=\"percent\" "
                          "minValue=\"0\" maxValue=\"100\" value=\"50\">");
    EXPECT_EQ (lines[34], "      <label x=\"620\" y=\"175\" width=\"190\" height=\"25\" textSize=\"14\" textColor=\"DDFFFFFF\" hAlign=\"right\" text=\"Made with Brindlex\"/>");
    EXPECT_EQ (lines[38], "  <groups attack=\"0.01\" decay=\"0.5\" sustain=\"1.0\" release=\"0.3\" ampVelTrack=\"0.3\">");

    const juce::StringArray body { "    <group>", "      <sample path=\"a.wav\" rootNote=\"60\" loNote=\"0\" hiNote=\"127\"/>",
                                   "    </group>", "  </groups>", "</DecentSampler>" };
    EXPECT_EQ (bodyLines (text), body);
    EXPECT_TRUE (writeDecentSamplerPreset ({}).isEmpty());
}

TEST (DecentSamplerWriter, VelocityGroupsFillANoteWithOneVelocity)
{
    const juce::Array<juce::var> list {
        region ({ { "sample", "a.wav" }, { "pitch", 60 }, { "velocity", 64 }, { "loopEnabled", true }, { "loopStart", 1000 },
                  { "loopEndExclusive", 5000 } }),
        region ({ { "sample", "b.wav" }, { "pitch", 60 }, { "velocity", 127 } }),
        region ({ { "sample", "c.wav" }, { "pitch", 64 }, { "velocity", 100 } }),
    };
    const juce::StringArray body {
        "    <group loVel=\"1\" hiVel=\"63\">",
        "      <sample path=\"a.wav\" rootNote=\"60\" loNote=\"0\" hiNote=\"62\" loopEnabled=\"true\" loopStart=\"1000\" loopEnd=\"4999\"/>",
        "      <sample path=\"c.wav\" rootNote=\"64\" loNote=\"63\" hiNote=\"127\"/>",
        "    </group>",
        "    <group loVel=\"64\" hiVel=\"127\">",
        "      <sample path=\"b.wav\" rootNote=\"60\" loNote=\"0\" hiNote=\"62\"/>",
        "      <sample path=\"c.wav\" rootNote=\"64\" loNote=\"63\" hiNote=\"127\"/>",
        "    </group>",
        "  </groups>",
        "</DecentSampler>",
    };
    EXPECT_EQ (bodyLines (writeDecentSamplerPreset (list)), body);
}

TEST (DecentSamplerWriter, RoundRobinsGetTheirPositionsAndAMissingOneIsFilled)
{
    juce::Array<juce::var> list;
    for (const int rr : { 1, 2, 3 })
        list.add (region ({ { "sample", "a" + juce::String (rr) + ".wav" }, { "pitch", 60 }, { "rrIndex", rr }, { "rrUsed", true } }));
    for (const int rr : { 1, 3 })
        list.add (region ({ { "sample", "b" + juce::String (rr) + ".wav" }, { "pitch", 72 }, { "rrIndex", rr }, { "rrUsed", true } }));

    const auto lines = bodyLines (writeDecentSamplerPreset (list));
    const juce::StringArray expected {
        "    <group>",
        "      <sample path=\"a1.wav\" rootNote=\"60\" loNote=\"0\" hiNote=\"66\" seqMode=\"round_robin\" seqLength=\"3\" seqPosition=\"1\"/>",
        "      <sample path=\"a2.wav\" rootNote=\"60\" loNote=\"0\" hiNote=\"66\" seqMode=\"round_robin\" seqLength=\"3\" seqPosition=\"2\"/>",
        "      <sample path=\"a3.wav\" rootNote=\"60\" loNote=\"0\" hiNote=\"66\" seqMode=\"round_robin\" seqLength=\"3\" seqPosition=\"3\"/>",
        "      <sample path=\"b1.wav\" rootNote=\"72\" loNote=\"67\" hiNote=\"127\" seqMode=\"round_robin\" seqLength=\"3\" seqPosition=\"1\"/>",
        "      <sample path=\"b1.wav\" rootNote=\"72\" loNote=\"67\" hiNote=\"127\" seqMode=\"round_robin\" seqLength=\"3\" seqPosition=\"2\"/>",
        "      <sample path=\"b3.wav\" rootNote=\"72\" loNote=\"67\" hiNote=\"127\" seqMode=\"round_robin\" seqLength=\"3\" seqPosition=\"3\"/>",
        "    </group>",
        "  </groups>",
        "</DecentSampler>",
    };
    EXPECT_EQ (lines, expected);
}

TEST (DecentSamplerWriter, PathsAreEscaped)
{
    const auto text = writeDecentSamplerPreset ({ region ({ { "sample", "R&B <1> \"x\".wav" }, { "pitch", 60 } }) });
    EXPECT_TRUE (text.contains ("path=\"R&amp;B &lt;1&gt; &quot;x&quot;.wav\""));
}
