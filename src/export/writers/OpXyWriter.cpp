/*
 * Assembles the patch as plain text instead of through a JSON tree, so key order and layout are
 * fixed by the code. writeOpXyPatchJson has appendRegion add one object per record to a separate
 * string, then puts the constant head in front and the folder name behind. The records are read
 * only, and no state is kept between calls.
 */
#include "export/writers/OpXyWriter.h"

#include "export/writers/RegionAccess.h"
#include "platform/JsonWriter.h"

namespace
{
// Stops right after the opening bracket of the regions array, so it is valid JSON only once
// writeOpXyPatchJson has closed the array and the outer object.
const char* const opXyFixedHead =
    "{\n"
    "  \"engine\": {\n"
    "    \"bendrange\": 8191,\n"
    "    \"highpass\": 0,\n"
    "    \"playmode\": \"poly\",\n"
    "    \"transpose\": 0,\n"
    "    \"portamento.amount\": 0,\n"
    "    \"portamento.type\": 32767,\n"
    "    \"tuning.root\": 0,\n"
    "    \"tuning.scale\": 0,\n"
    "    \"velocity.sensitivity\": 19660,\n"
    "    \"volume\": 18348,\n"
    "    \"width\": 0,\n"
    "    \"modulation\": {\n"
    "      \"aftertouch\": { \"amount\": 16383, \"target\": 0 },\n"
    "      \"modwheel\": { \"amount\": 16383, \"target\": 0 },\n"
    "      \"pitchbend\": { \"amount\": 16383, \"target\": 0 },\n"
    "      \"velocity\": { \"amount\": 16383, \"target\": 0 }\n"
    "    },\n"
    "    \"params\": [16384,16384,16384,16384,16384,16384,16384,16384]\n"
    "  },\n"
    "  \"envelope\": {\n"
    "    \"amp\": { \"attack\": 0, \"decay\": 20152, \"sustain\": 32767, \"release\": 32767 },\n"
    "    \"filter\": { \"attack\": 0, \"decay\": 32767, \"sustain\": 32767, \"release\": 32767 }\n"
    "  },\n"
    "  \"fx\": {\n"
    "    \"active\": true,\n"
    "    \"type\": \"ladder\",\n"
    "    \"params\": [18185,0,14991,17858,0,32767,4915,9830]\n"
    "  },\n"
    "  \"lfo\": {\n"
    "    \"active\": false,\n"
    "    \"params\": [20309,5679,19114,15807,0,0,0,12287],\n"
    "    \"type\": \"random\"\n"
    "  },\n"
    "  \"octave\": 0,\n"
    "  \"platform\": \"OP-XY\",\n"
    "  \"type\": \"multisampler\",\n"
    "  \"version\": 4,\n"
    "  \"regions\": [\n";

// An absent property is a void var and converts to 0, so a record without "lokey" is written with
// 0 rather than left out.
int plain (const juce::DynamicObject& region, const char* key)
{
    return static_cast<int> (region.getProperty (key));
}

void appendRegion (juce::String& out, const juce::DynamicObject& region)
{
    // An absent "loopEnabled" means looped: the device's own default.
    const juce::Identifier loopKey ("loopEnabled");
    // Presence has to be tested first, because getRegionBoolProperty reports a missing key as
    // false.
    const bool loops = ! region.hasProperty (loopKey) || getRegionBoolProperty (region, loopKey);
    // Serves as both sample end and frame count: a region plays its sample from frame 0 to the
    // end.
    const auto frames = plain (region, "framecount");

    // Only the sample name is free text and needs escaping; the other values are integers. No
    // separator follows the closing brace, since the caller places the commas.
    out << "    {\n"
        << "      \"sample\": " << writeJsonString (region.getProperty ("sample").toString()) << ",\n"
        << "      \"pitch.keycenter\": " << plain (region, "pitch") << ",\n"
        << "      \"lokey\": " << plain (region, "lokey") << ",\n"
        << "      \"hikey\": " << plain (region, "hikey") << ",\n";
    // The whole loop block is optional. Each of its lines ends in a comma and "gain" always
    // follows, so the object stays valid with or without it. The end comes from
    // "loopEndInclusive", the last looped frame, not from the exclusive end.
    if (loops)
        out << "      \"loop.start\": " << plain (region, "loopStart") << ",\n"
            << "      \"loop.end\": " << plain (region, "loopEndInclusive") << ",\n"
            << "      \"loop.enabled\": true,\n"
            << "      \"loop.onrelease\": true,\n"
            << "      \"loop.crossfade\": 0,\n";
    out << "      \"gain\": 0,\n"
        << "      \"tune\": 0,\n"
        << "      \"reverse\": false,\n"
        << "      \"sample.start\": 0,\n"
        << "      \"sample.end\": " << frames << ",\n"
        << "      \"framecount\": " << frames << ",\n"
        << "      \"sample.rate\": " << plain (region, "sampleRate") << ",\n"
        << "      \"sample.bitdepth\": " << plain (region, "bitDepth") << ",\n"
        << "      \"sample.channels\": " << plain (region, "channels") << "\n"
        << "    }";
}
} // namespace

juce::String writeOpXyPatchJson (const juce::Array<juce::var>& regions, const juce::String& rootFolderName)
{
    juce::String regionText;
    for (const auto& element : regions)
    {
        const auto* region = element.getDynamicObject();
        if (region == nullptr)
            continue;
        // The comma goes in front of a region, and only if one is already there. Testing the text
        // instead of the index keeps skipped elements, even at the start or end of the list, from
        // leaving a stray comma.
        if (regionText.isNotEmpty())
            regionText << ",\n";
        appendRegion (regionText, *region);
    }

    juce::String out (opXyFixedHead);
    // With no usable record regionText is empty, and the result is still valid JSON with an empty
    // regions array.
    out << regionText << "\n  ],\n"
        << "  \"rootFolderName\": " << writeJsonString (rootFolderName) << "\n"
        << "}\n";
    return out;
}
