/*
 * Builds the preset text in one pass from a plan that planVelocityLayers makes of the regions. The
 * fixed head and a knob row generated from a table come first, followed by one group per velocity
 * layer with the samples selected from the plan. The string literals are fragments that open and
 * close each other's elements, so they form a well-formed document only in the order appendHead
 * writes them. Knobs address effects by their place in the effect list, which ties the two tables
 * together.
 */
#include "export/writers/DecentSamplerWriter.h"

#include "export/writers/RegionAccess.h"
#include "export/writers/SfzWriter.h"

#include <algorithm>

namespace
{
// Ends inside an open attribute: the knob's colour must follow directly, and the next literal in
// appendHead supplies the closing quote.
const char* const knobStyle = "width=\"90\" height=\"90\" textSize=\"14\" textColor=\"CCFFFFFF\" trackForegroundColor=\"";

// Leaves the ui and tab elements open for the knobs. The order of the effects matters, because the
// bindings below count them from zero: lowpass 0, chorus 1, delay 2, reverb 3. Inserting an effect
// in the middle would make later knobs turn the wrong one.
const char* const decentFixedHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<DecentSampler minVersion=\"1.0.0\">\n"
    "  <effects>\n"
    "    <effect type=\"lowpass\" frequency=\"22000.0\"/>\n"
    "    <effect type=\"chorus\" mix=\"0.0\" modDepth=\"0.2\" modRate=\"0.2\"/>\n"
    "    <effect type=\"delay\" delayTime=\"0.5\" feedback=\"0.3\" stereoOffset=\"0.02\" wetLevel=\"0.0\"/>\n"
    "    <effect type=\"reverb\" wetLevel=\"0.5\"/>\n"
    "  </effects>\n"
    "  <ui width=\"812\" height=\"375\" bgImage=\"Images/ds_background.png\" bgColor=\"FF1A1A2E\">\n"
    "    <tab name=\"main\">\n";

struct Knob
{
    int x;
    const char* colour;
    const char* label;
    const char* range; // type, minValue, maxValue and value
    const char* binding;
};

// The start values repeat the settings in the fixed text, such as attack 0.01 here and in the
// groups element, so change both together. Reverb runs from 0 to 100 and is scaled to 0..1, so its
// 50 matches the wet level of 0.5.
const Knob knobs[] = {
    { 80, "FF6ECBDB", "Attack", "type=\"float\" minValue=\"0.0\" maxValue=\"4.0\" value=\"0.01\"",
      "<binding type=\"amp\" level=\"instrument\" position=\"0\" parameter=\"ENV_ATTACK\"/>" },
    { 170, "FF6ECBDB", "Decay", "type=\"float\" minValue=\"0.0\" maxValue=\"5.0\" value=\"0.5\"",
      "<binding type=\"amp\" level=\"instrument\" position=\"0\" parameter=\"ENV_DECAY\"/>" },
    { 260, "FF6ECBDB", "Sustain", "type=\"float\" minValue=\"0.0\" maxValue=\"1.0\" value=\"1.0\"",
      "<binding type=\"amp\" level=\"instrument\" position=\"0\" parameter=\"ENV_SUSTAIN\"/>" },
    { 350, "FF6ECBDB", "Release", "type=\"float\" minValue=\"0.0\" maxValue=\"4.0\" value=\"0.3\"",
      "<binding type=\"amp\" level=\"instrument\" position=\"0\" parameter=\"ENV_RELEASE\"/>" },
    { 460, "FFDB916E", "Chorus", "type=\"float\" minValue=\"0.0\" maxValue=\"1.0\" value=\"0.0\"",
      "<binding type=\"effect\" level=\"instrument\" position=\"1\" parameter=\"FX_MIX\"/>" },
    { 550, "FFDB916E", "Delay", "type=\"float\" minValue=\"0.0\" maxValue=\"1.0\" value=\"0.0\"",
      "<binding type=\"effect\" level=\"instrument\" position=\"2\" parameter=\"FX_WET_LEVEL\"/>" },
    { 640, "FFDB916E", "Tone", "type=\"float\" minValue=\"0.0\" maxValue=\"1.0\" value=\"1.0\"",
      "<binding type=\"effect\" level=\"instrument\" position=\"0\" parameter=\"FX_FILTER_FREQUENCY\" translation=\"table\" "
      "translationTable=\"0,33;0.3,150;0.4,450;0.5,1100;0.7,4100;0.9,11000;1.0001,22000\"/>" },
    { 730, "FFDB916E", "Reverb", "type=\"percent\" minValue=\"0\" maxValue=\"100\" value=\"50\"",
      "<binding type=\"effect\" level=\"instrument\" position=\"3\" parameter=\"FX_REVERB_WET_LEVEL\" translation=\"linear\" "
      "translationOutputMin=\"0\" translationOutputMax=\"1\"/>" },
};

// Closes what the fixed head opened and then opens the groups element, which
// writeDecentSamplerPreset closes at the very end.
const char* const headTail =
    "      <label x=\"620\" y=\"175\" width=\"190\" height=\"25\" textSize=\"14\" textColor=\"DDFFFFFF\" hAlign=\"right\" text=\"Made with Brindlex\"/>\n"
    "    </tab>\n"
    "    <keyboard/>\n"
    "  </ui>\n"
    "  <groups attack=\"0.01\" decay=\"0.5\" sustain=\"1.0\" release=\"0.3\" ampVelTrack=\"0.3\">\n";

void appendHead (juce::String& out)
{
    out << decentFixedHead;
    for (const auto& k : knobs)
        out << "      <labeled-knob x=\"" << k.x << "\" y=\"75\" " << knobStyle << k.colour
            << "\" trackBackgroundColor=\"44FFFFFF\" label=\"" << k.label << "\" " << k.range << ">\n"
            << "        " << k.binding << "\n"
            << "      </labeled-knob>\n";
    out << headTail;
}

// A seqLength below 2 means no round robin, and seqPosition is then ignored.
void appendDecentSample (juce::String& out, const VelocityLayerPlan& plan, const RegionSlot& slot, int seqLength, int seqPosition)
{
    const auto* region = plan.regions[slot.index].getDynamicObject();
    // An entry that is not an object yields no sample element; the surrounding group carries on.
    if (region == nullptr)
        return;

    const auto found = plan.keyRanges.find (slot.pitch);
    // A note without a planned key range answers only to its own key.
    const auto keys = found != plan.keyRanges.end() ? found->second : KeyRange { slot.pitch, slot.pitch };

    out << "      <sample path=\"" << escapeXmlAttribute (region->getProperty ("sample").toString()) << "\""
        << " rootNote=\"" << slot.pitch << "\""
        << " loNote=\"" << keys.lo << "\""
        << " hiNote=\"" << keys.hi << "\"";
    if (slot.loopEnabled)
    {
        const int start = std::max (slot.loopStart, 0);
        // The plan's end is exclusive but the written one is inclusive: an end of 5000 becomes
        // 4999. The lower bound keeps it past the start, so start 100 with end 100 gives 101.
        const int end = std::max (slot.loopEndExclusive - 1, start + 1); // the loop's last frame
        out << " loopEnabled=\"true\" loopStart=\"" << start << "\" loopEnd=\"" << end << "\"";
    }
    if (seqLength >= 2)
        out << " seqMode=\"round_robin\" seqLength=\"" << seqLength << "\" seqPosition=\"" << seqPosition << "\"";
    out << "/>\n";
}
} // namespace

juce::String writeDecentSamplerPreset (const juce::Array<juce::var>& regions)
{
    if (regions.isEmpty())
        return {};

    const auto plan = planVelocityLayers (regions);
    const int rounds = plan.roundRobinLength;

    juce::String out;
    appendHead (out);
    for (int layer = 0; layer < plan.layerCount; ++layer)
    {
        out << "    <group";
        // With a single velocity the group carries no limits, and layerRanges is not read.
        if (plan.multiVelocity)
        {
            const auto& [lo, hi] = plan.layerRanges[static_cast<size_t> (layer)];
            out << " loVel=\"" << lo << "\" hiVel=\"" << hi << "\"";
        }
        out << ">\n";

        for (const int pitch : plan.pitches)
        {
            if (rounds >= 2)
            {
                // Positions count from 1. One for which no slot is found is skipped, while the
                // others keep their numbers and the full sequence length.
                for (int r = 1; r <= rounds; ++r)
                    if (const auto slot = selectLayerSlot (plan, layer, pitch, r))
                        appendDecentSample (out, plan, *slot, rounds, r);
            }
            else if (const auto slot = selectLayerSlot (plan, layer, pitch, 0))
            {
                appendDecentSample (out, plan, *slot, 0, 0);
            }
        }
        out << "    </group>\n";
    }
    out << "  </groups>\n"
        << "</DecentSampler>\n";
    return out;
}
