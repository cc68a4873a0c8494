/*
 * Compares the patch JSON from writeOpXyPatchJson with literal text, down to spaces and line
 * breaks. The expected file is put together from three parts: a fixed head, one block per region
 * record joined by a comma and a newline, and a tail with the root folder name. Records come from
 * the shared region helper, and the later tests look at defaults, signs and string escaping in the
 * finished text.
 */
#include "export/writers/OpXyWriter.h"

#include "RegionFixture.h"

#include <gtest/gtest.h>

namespace
{
// The 40 fixed lines, as the device expects them.
const juce::String fixedLines =
    "{\n  \"engine\": {\n    \"bendrange\": 8191,\n    \"highpass\": 0,\n    \"playmode\": \"poly\",\n"
    "    \"transpose\": 0,\n    \"portamento.amount\": 0,\n    \"portamento.type\": 32767,\n    \"tuning.root\": 0,\n"
    "    \"tuning.scale\": 0,\n    \"velocity.sensitivity\": 19660,\n    \"volume\": 18348,\n    \"width\": 0,\n"
    "    \"modulation\": {\n"
    "      \"aftertouch\": { \"amount\": 16383, \"target\": 0 },\n"
    "      \"modwheel\": { \"amount\": 16383, \"target\": 0 },\n"
    "      \"pitchbend\": { \"amount\": 16383, \"target\": 0 },\n"
    "      \"velocity\": { \"amount\": 16383, \"target\": 0 }\n"
    "    },\n    \"params\": [16384,16384,16384,16384,16384,16384,16384,16384]\n  },\n"
    "  \"envelope\": {\n"
    "    \"amp\": { \"attack\": 0, \"decay\": 20152, \"sustain\": 32767, \"release\": 32767 },\n"
    "    \"filter\": { \"attack\": 0, \"decay\": 32767, \"sustain\": 32767, \"release\": 32767 }\n  },\n"
    "  \"fx\": {\n    \"active\": true,\n    \"type\": \"ladder\",\n    \"params\": [18185,0,14991,17858,0,32767,4915,9830]\n  },\n"
    "  \"lfo\": {\n    \"active\": false,\n    \"params\": [20309,5679,19114,15807,0,0,0,12287],\n    \"type\": \"random\"\n  },\n"
    "  \"octave\": 0,\n  \"platform\": \"OP-XY\",\n  \"type\": \"multisampler\",\n  \"version\": 4,\n  \"regions\": [\n";

// Starts with the newline that ends the last region block, since blocks carry none of their own.
// With no regions that newline leaves an empty line inside the brackets.
juce::String tail (const juce::String& root)
{
    return "\n  ],\n  \"rootFolderName\": \"" + root + "\"\n}\n";
}
} // namespace

TEST (OpXyWriter, EmptyListGivesTheWholeFile)
{
    const auto text = writeOpXyPatchJson ({}, "");
    EXPECT_EQ (text, fixedLines + tail (""));
    // The text ends in a newline, so fromLines adds an empty last element, which is subtracted
    // here.
    EXPECT_EQ (juce::StringArray::fromLines (fixedLines).size() - 1, 40);
}

TEST (OpXyWriter, WritesLoopedAndUnloopedBlocksExactly)
{
    // The output order of the keys is fixed by the writer: lokey follows the pitch in the file
    // although the first record sets its loop values before it.
    const juce::Array<juce::var> list {
        region ({ { "sample", "Pad C3.wav" }, { "pitch", 48 }, { "loopEnabled", true }, { "loopStart", 100 },
                  { "loopEndInclusive", 4999 }, { "lokey", 0 }, { "hikey", 54 }, { "framecount", 44100 },
                  { "sampleRate", 44100 }, { "bitDepth", 24 }, { "channels", 2 } }),
        juce::var(), // not a record: no block, no separator
        region ({ { "sample", "Pad C4.wav" }, { "pitch", 60 }, { "loopEnabled", false }, { "lokey", 55 },
                  { "hikey", 127 }, { "framecount", 22050 }, { "sampleRate", 48000 }, { "bitDepth", 16 }, { "channels", 1 } }),
    };

    // loop.end takes the inclusive value 4999 unchanged, while sample.end equals the full frame
    // count of 44100.
    const juce::String looped =
        "    {\n      \"sample\": \"Pad C3.wav\",\n      \"pitch.keycenter\": 48,\n      \"lokey\": 0,\n      \"hikey\": 54,\n"
        "      \"loop.start\": 100,\n      \"loop.end\": 4999,\n      \"loop.enabled\": true,\n      \"loop.onrelease\": true,\n"
        "      \"loop.crossfade\": 0,\n      \"gain\": 0,\n      \"tune\": 0,\n      \"reverse\": false,\n      \"sample.start\": 0,\n"
        "      \"sample.end\": 44100,\n      \"framecount\": 44100,\n      \"sample.rate\": 44100,\n      \"sample.bitdepth\": 24,\n"
        "      \"sample.channels\": 2\n    }";
    // With loopEnabled false all five loop lines are left out, from loop.start to loop.crossfade,
    // rather than written with false or zero.
    const juce::String unlooped =
        "    {\n      \"sample\": \"Pad C4.wav\",\n      \"pitch.keycenter\": 60,\n      \"lokey\": 55,\n      \"hikey\": 127,\n"
        "      \"gain\": 0,\n      \"tune\": 0,\n      \"reverse\": false,\n      \"sample.start\": 0,\n"
        "      \"sample.end\": 22050,\n      \"framecount\": 22050,\n      \"sample.rate\": 48000,\n      \"sample.bitdepth\": 16,\n"
        "      \"sample.channels\": 1\n    }";

    // One separator between the two blocks shows that the void element in the middle leaves no
    // stray comma, which would make the JSON invalid.
    EXPECT_EQ (writeOpXyPatchJson (list, "Pad"), fixedLines + looped + ",\n" + unlooped + tail ("Pad"));
}

TEST (OpXyWriter, AbsentLoopFlagMeansLoopedAndNegativeValuesKeepTheirSign)
{
    // The default is the opposite of the one in writeSfzText, where a record without loopEnabled
    // becomes a one-shot. Missing loop points are written as 0.
    const juce::Array<juce::var> list { region ({ { "sample", "a.wav" }, { "pitch", -3 } }) };
    const auto text = writeOpXyPatchJson (list, "");
    EXPECT_TRUE (text.contains ("\"pitch.keycenter\": -3,\n"));
    EXPECT_TRUE (text.contains ("\"loop.start\": 0,\n      \"loop.end\": 0,\n      \"loop.enabled\": true,"));
}

TEST (OpXyWriter, NamesAreEscapedByJsonRules)
{
    // Quotes, backslashes and control characters are escaped, while UTF-8 letters pass through as
    // they are. The literal with \x01 is split because the following b would otherwise be read as
    // a hex digit.
    const struct { const char* in; const char* out; } cases[] = {
        { "Pad C3.wav", "\"Pad C3.wav\"" },
        { "a\"b", "\"a\\\"b\"" },
        { "a\\b", "\"a\\\\b\"" },
        { "a\tb\nc", "\"a\\tb\\nc\"" },
        { "a\x01" "b", "\"a\\u0001b\"" },
        { "Fl\xc3\xbcgel", "\"Fl\xc3\xbcgel\"" },
    };
    for (const auto& c : cases)
    {
        // The same string goes in as sample name and as root folder name, so both places are held
        // to the same escaping.
        const auto text = writeOpXyPatchJson ({ region ({ { "sample", juce::String (juce::CharPointer_UTF8 (c.in)) } }) },
                                              juce::String (juce::CharPointer_UTF8 (c.in)));
        EXPECT_TRUE (text.contains ("\"sample\": " + juce::String (juce::CharPointer_UTF8 (c.out)) + ",\n")) << c.in;
        EXPECT_TRUE (text.endsWith ("\"rootFolderName\": " + juce::String (juce::CharPointer_UTF8 (c.out)) + "\n}\n")) << c.in;
    }
}
