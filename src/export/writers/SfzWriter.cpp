/*
 * Writes SFZ text in three stages driven by writeSfzText. planVelocityLayers sorts the regions and
 * derives pitches, velocity layers, round-robin length and key ranges; selectLayerSlot then picks
 * a slot for one layer, pitch and round-robin position, and writeSfzRegion prints it. Slots refer
 * to regions by index into the plan's own sorted copy, so a slot has meaning only together with
 * its plan. Sample names are checked before planning, by the same rule that makeSfzSafeFileName
 * applies.
 */
#include "export/writers/SfzWriter.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Identifier sfzPitchKey { "pitch" };
const juce::Identifier sfzVelocityKey { "velocity" };
const juce::Identifier sfzRoundRobinKey { "rrIndex" };
const juce::Identifier roundRobinUsedKey { "rrUsed" };
const juce::Identifier splitKey { "dualLayerSplitMidi" };
const juce::Identifier routeKey { "dualLayerRoute" };
const juce::Identifier sfzLoopEnabledKey { "loopEnabled" };
const juce::Identifier loopStartKey { "loopStart" };
const juce::Identifier loopEndExclusiveKey { "loopEndExclusive" };
const juce::Identifier sampleKey { "sample" };
const juce::Identifier transposeKey { "sfzTranspose" };
const juce::Identifier tuneKey { "sfzTune" };

bool contains (const std::vector<int>& list, int value)
{
    return std::find (list.begin(), list.end(), value) != list.end();
}

bool isControl (juce::juce_wchar c) noexcept
{
    return c < 0x20 || c == 0x7f;
}

// Tells whether the '#' at index starts "#define" or "#include", which SFZ parsers take as
// directives. The match is case-sensitive, and a hash as in "C#3" does not count.
bool startsDirectiveAt (const juce::String& text, int index)
{
    const auto rest = text.substring (index + 1);
    return rest.startsWith ("define") || rest.startsWith ("include");
}
} // namespace

VelocityLayerPlan planVelocityLayers (const juce::Array<juce::var>& regions)
{
    VelocityLayerPlan plan;
    // Sorting a copy leaves the caller's list in its order. The copy must not be reordered later,
    // because slot.index points into it.
    plan.regions = regions;
    std::sort (plan.regions.begin(), plan.regions.end(), regionLessByPitchRoundRobinVelocity);

    bool roundRobinsWanted = false;
    int splitNote = -1;
    std::vector<int> notes, routes;

    for (int i = 0; i < plan.regions.size(); ++i)
    {
        const auto* region = plan.regions.getReference (i).getDynamicObject();
        if (region == nullptr)
            continue;

        // One region with "rrUsed" set turns round robins on for the whole instrument.
        roundRobinsWanted = roundRobinsWanted || getRegionBoolProperty (*region, roundRobinUsedKey);
        if (splitNote == -1 && region->hasProperty (splitKey))
            splitNote = juce::jlimit (0, 127, getRegionIntProperty (*region, splitKey, -1));

        // Missing values are filled in here, once, so later steps work on the slot: pitch 60,
        // velocity 110, and -1 for no round robin.
        RegionSlot slot;
        slot.index = i;
        slot.pitch = juce::jlimit (0, 127, getRegionIntProperty (*region, sfzPitchKey, 60));
        slot.velocity = juce::jlimit (0, 127, getRegionIntProperty (*region, sfzVelocityKey, 110));
        slot.rrIndex = getRegionIntProperty (*region, sfzRoundRobinKey, -1);
        slot.loopEnabled = getRegionBoolProperty (*region, sfzLoopEnabledKey);
        slot.loopStart = getRegionIntProperty (*region, loopStartKey, 0);
        slot.loopEndExclusive = getRegionIntProperty (*region, loopEndExclusiveKey, 0);
        plan.slots.push_back (slot);

        notes.push_back (slot.pitch);
        routes.push_back (getRegionIntProperty (*region, routeKey, 0));
    }

    // Notes go in with repeats, one per slot and aligned with the routes; buildKeyRangeMap merges
    // adjacent equals itself.
    plan.keyRanges = buildKeyRangeMap (notes, routes, splitNote);

    for (const auto& slot : plan.slots)
    {
        if (! contains (plan.pitches, slot.pitch))
            plan.pitches.push_back (slot.pitch);

        // The position in this list is the layer number that selectLayerSlot looks up. Order is
        // that of first appearance in the sorted slots.
        auto& velocities = plan.velocitiesByPitch[slot.pitch];
        if (! contains (velocities, slot.velocity))
            velocities.push_back (slot.velocity);

        // The highest index sets the length, so positions count from 1; indices of 0 or -1 add
        // nothing.
        if (roundRobinsWanted && slot.rrIndex > 0)
            plan.roundRobinLength = std::max (plan.roundRobinLength, slot.rrIndex);
    }
    std::sort (plan.pitches.begin(), plan.pitches.end());

    // The pitch with the most distinct velocities sets the layer count for all pitches.
    int mostVelocities = 1;
    for (const auto& [pitch, velocities] : plan.velocitiesByPitch)
        mostVelocities = std::max (mostVelocities, static_cast<int> (velocities.size()));

    plan.multiVelocity = mostVelocities >= 2;
    plan.layerCount = plan.multiVelocity ? mostVelocities : 1;

    if (plan.multiVelocity)
    {
        // Divides 1..127 into equal parts. Three layers have borders at 1, 43, 85 and 127, which
        // gives 1..42, 43..84 and, after the correction below, 85..127.
        const int layers = plan.layerCount;
        for (int k = 0; k < layers; ++k)
        {
            // std::round rounds halves away from zero.
            const int a = static_cast<int> (std::round (k * 126.0 / layers + 1.0));
            const int b = static_cast<int> (std::round ((k + 1) * 126.0 / layers + 1.0));
            // A layer ends one below the next border; the inner max keeps it at least one velocity
            // wide when layers are so many that borders coincide.
            plan.layerRanges.emplace_back (std::max (a, 1), std::min (std::max (a, b - 1), 127));
        }
        // The last border is 127 itself, so the loop ends the top layer at 126 and velocity 127
        // would stay silent without this.
        plan.layerRanges.back().second = 127;
    }

    return plan;
}

// Returns the first slot of the pitch that passes both filters, else the first slot of the pitch.
// A missing layer or round robin is thus filled by a substitute, and the result is empty only when
// the pitch has no slot at all.
std::optional<RegionSlot> selectLayerSlot (const VelocityLayerPlan& plan, int layer, int pitch, int roundRobinPosition)
{
    // Stays empty when this pitch has fewer velocities than the plan has layers; velocity then
    // does not filter. A pitch with one velocity in a three-layer plan still sounds in layers 1
    // and 2.
    std::optional<int> layerVelocity;
    if (const auto found = plan.velocitiesByPitch.find (pitch); found != plan.velocitiesByPitch.end())
        if (layer >= 0 && static_cast<size_t> (layer) < found->second.size())
            layerVelocity = found->second[static_cast<size_t> (layer)];

    const int length = plan.roundRobinLength;
    auto passes = [&] (const RegionSlot& slot)
    {
        if (plan.multiVelocity && layerVelocity && slot.velocity != *layerVelocity)
            return false;
        if (length >= 2 && slot.rrIndex != roundRobinPosition)
            return false;
        // With length 1 there is nothing to alternate, so slots numbered 1 give way to those
        // numbered 0 or unnumbered and can return only through the fallback below.
        if (length == 1 && slot.rrIndex >= 1)
            return false;
        return true;
    };

    const RegionSlot* firstOfPitch = nullptr;
    for (const auto& slot : plan.slots)
    {
        if (slot.pitch != pitch)
            continue;
        if (firstOfPitch == nullptr)
            firstOfPitch = &slot;
        if (passes (slot))
            return slot;
    }

    if (firstOfPitch != nullptr)
        return *firstOfPitch;
    return std::nullopt;
}

void writeSfzRegion (const VelocityLayerPlan& plan, juce::String& out, const RegionSlot& slot, int seqLength, int seqPosition)
{
    if (slot.index < 0 || slot.index >= plan.regions.size())
        return;
    const auto* region = plan.regions.getReference (slot.index).getDynamicObject();
    if (region == nullptr)
        return;

    // Keeps the full range 0..127 if the map has no entry for the pitch.
    KeyRange keys;
    if (const auto found = plan.keyRanges.find (slot.pitch); found != plan.keyRanges.end())
        keys = found->second;

    out << "<region>\n";
    // The value goes out unescaped and needs a line of its own, since sample names may contain
    // spaces. writeSfzText has checked it by then; any other caller has to do so itself.
    out << "sample=" << region->getProperty (sampleKey).toString() << "\n";
    out << "lokey=" << keys.lo << " hikey=" << keys.hi << " pitch_keycenter=" << slot.pitch << "\n";

    // Zero is the SFZ default for both opcodes, so it is left out.
    if (const int transpose = getRegionIntProperty (*region, transposeKey, 0); transpose != 0)
        out << "transpose=" << transpose << "\n";
    if (const int tune = getRegionIntProperty (*region, tuneKey, 0); tune != 0)
        out << "tune=" << tune << "\n";

    if (slot.loopEnabled)
    {
        // SFZ loop ends are inclusive.
        const int start = std::max (slot.loopStart, 0);
        // Frames 100 to 500 exclusive give loop_end 499. A missing or too small end is raised to
        // start + 1, so the loop end always lies behind its start.
        const int end = std::max (slot.loopEndExclusive - 1, start + 1);
        out << "loop_mode=loop_continuous\n";
        out << "loop_start=" << start << " loop_end=" << end << "\n";
    }
    else
    {
        out << "loop_mode=one_shot\n";
    }

    // Positions count from 1; a caller without round robins passes zeros and gets no sequence
    // opcodes.
    if (seqLength > 1 && seqPosition > 0)
        out << "seq_length=" << seqLength << " seq_position=" << seqPosition << "\n";

    out << "\n";
}

juce::String writeSfzText (const juce::Array<juce::var>& regions)
{
    if (regions.isEmpty())
        return {};

    // One rejected name empties the whole result, before any text is built. Callers see the same
    // empty string as for an empty list.
    for (const auto& element : regions)
        if (const auto* region = element.getDynamicObject())
            if (! isSfzSafeSampleValue (region->getProperty (sampleKey).toString()))
                return {};

    const auto plan = planVelocityLayers (regions);
    const int length = plan.roundRobinLength;

    juce::String out;
    for (int layer = 0; layer < plan.layerCount; ++layer)
    {
        // Group opcodes reach only as far as the next group header, so the envelope is repeated
        // for each layer.
        out << "<group>\n";
        // A single layer gets no velocity limits and so responds to the full SFZ default range.
        if (plan.multiVelocity)
        {
            const auto [lo, hi] = plan.layerRanges[static_cast<size_t> (layer)];
            out << "lovel=" << lo << " hivel=" << hi << "\n";
        }
        out << "ampeg_attack=0.001\n"
               "ampeg_decay=0\n"
               "ampeg_sustain=100\n"
               "ampeg_release=0.2\n\n";

        for (const int pitch : plan.pitches)
        {
            if (length >= 2)
            {
                // Each position is written even when selectLayerSlot had to substitute, so the
                // sequence has no silent step, though a sample may then repeat.
                for (int position = 1; position <= length; ++position)
                    if (const auto slot = selectLayerSlot (plan, layer, pitch, position))
                        writeSfzRegion (plan, out, *slot, length, position);
            }
            else if (const auto slot = selectLayerSlot (plan, layer, pitch, 0))
            {
                writeSfzRegion (plan, out, *slot, 0, 0);
            }
        }
    }
    return out;
}

bool isSfzSafeSampleValue (const juce::String& value)
{
    if (value.isEmpty())
        return true;
    // Names such as ".." would pass the comparison below unchanged, but they denote directories.
    if (value.containsOnly ("."))
        return false;
    // A value is accepted exactly when cleaning would not alter it, which keeps the check and the
    // repair in agreement. Paths fail too, since both slashes are replaced.
    return makeSfzSafeFileName (value) == value;
}

juce::String makeSfzSafeFileName (const juce::String& name)
{
    juce::String result;
    result.preallocateBytes (name.getNumBytesAsUTF8());

    const int length = name.length();
    for (int i = 0; i < length; ++i)
    {
        const auto c = name[i];
        // A '#' is replaced only in front of a directive word: "F#2" stays as it is, while
        // "#define" becomes "_define".
        const bool unsafe = isControl (c) || c == '=' || c == '$' || c == '<' || c == '>' || c == '/' || c == '\\'
                         || (c == '#' && startsDirectiveAt (name, i));
        // Replacement is one for one, so different names can become equal: "a=b" and "a$b" both
        // give "a_b".
        result << (unsafe ? juce::String ("_") : juce::String::charToString (c));
    }
    // Outer whitespace goes as well, so a name of spaces alone comes back empty, and
    // isSfzSafeSampleValue rejects a name with a leading or trailing space.
    return result.trim();
}
