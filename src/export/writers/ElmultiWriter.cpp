/*
 * Writes a region list as TOML text for the Elektron Tonverk. Regions are gathered by note, each
 * note's list is sorted by falling velocity and split into layers, and each layer then writes its
 * sample slots. The nesting exists only through the order of the output: in TOML a layer table
 * belongs to the key zone written last, and a slot to the layer written last. An empty region list
 * still gives the header lines.
 */
#include "export/writers/ElmultiWriter.h"

#include "export/writers/RegionAccess.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <map>
#include <vector>

namespace
{
using Region = const juce::DynamicObject*;

// Holds plain pointers into the caller's region objects, so it must not outlive the array passed
// to writeElmultiText.
struct Layer
{
    int velocity = 0;
    std::vector<Region> regions;
};

int intOr (Region r, const char* key, int absent)
{
    return getRegionIntProperty (*r, key, absent);
}

juce::String nameLine (const juce::String& patchName)
{
    const auto trimmed = patchName.trim();
    if (trimmed.isEmpty())
        return "preset";

    juce::String name;
    for (auto c : trimmed)
        if (c != '\'' && c >= 0x20 && c != 0x7f)
            name << juce::String::charToString (c);
    return name;
}

// Layers of one key zone's regions, already sorted by velocity (descending)
// and round robin.
std::vector<Layer> layersOf (const std::vector<Region>& sorted)
{
    std::vector<Layer> layers;
    for (auto* r : sorted)
    {
        const int velocity = intOr (r, "velocity", 0);
        // Comparing with the last layer alone is enough because equal velocities are neighbours
        // after sorting.
        if (layers.empty() || layers.back().velocity != velocity)
            layers.push_back ({ velocity, {} });
        layers.back().regions.push_back (r);
    }

    // Round robins recorded as velocity layers of one region each become one
    // layer that the Tonverk cycles through.
    if (layers.size() < 2)
        return layers;
    std::vector<int> robins;
    for (const auto& layer : layers)
    {
        // One layer with several regions, or one without a positive index, is enough to keep the
        // velocity layers as they are.
        if (layer.regions.size() != 1 || ! layer.regions.front()->hasProperty ("rrIndex")
            || intOr (layer.regions.front(), "rrIndex", 0) < 1)
            return layers;
        robins.push_back (intOr (layer.regions.front(), "rrIndex", 0));
    }
    // Equal indices throughout mean real velocity layers. Velocities 100, 99 and 98 with indices
    // 1, 2 and 3 are merged, whereas 120 and 80 that both have index 1 stay apart.
    if (std::adjacent_find (robins.begin(), robins.end(), std::not_equal_to<>()) == robins.end())
        return layers;

    Layer merged { layers.front().velocity, {} };
    for (const auto& layer : layers)
        merged.regions.push_back (layer.regions.front());
    std::stable_sort (merged.regions.begin(), merged.regions.end(),
                      [] (Region a, Region b) { return regionLessByRoundRobin (*a, *b); });
    return { merged };
}

void writeSlot (juce::String& out, Region r, bool loopOnRelease, bool trims)
{
    out << "[[key-zones.velocity-layers.sample-slots]]\n"
        << "sample = '" << r->getProperty ("fileName").toString() << "'\n";

    if (trims)
    {
        const int ts = std::max (0, intOr (r, "trimStartExport", 0));
        const int te = std::max (0, intOr (r, "trimEndExclusiveExport", 0));
        // An empty or reversed stretch writes neither trim line, so the slot carries no trim at
        // all.
        if (te > ts)
        {
            out << "trim-start = " << ts << "\n";
            if (! getRegionBoolProperty (*r, "elmultiOmitTrimEnd"))
                out << "trim-end = " << te << "\n";
        }
    }

    // Looping is on unless the region says otherwise, unlike a plain flag that counts as off when
    // missing.
    const bool enabled = r->hasProperty ("loopEnabled") ? static_cast<bool> (r->getProperty ("loopEnabled")) : true;
    const int s = std::max (0, intOr (r, "loopStart", 0));
    const int l = intOr (r, "loopEndExclusive", 0);
    // A missing or too early end collapses to s + 1, which fails the test below, so no loop is
    // written.
    const int e = (! enabled || l > s + 1) ? l : s + 1;
    if (enabled && s < e - 1)
    {
        // The crossfade may take at most half the loop. For start 100 and end 140 the default of
        // 32 is cut to 20.
        const int half = (e - s) / 2;
        const int stored = intOr (r, "crossfadeSamples", 0);
        const int crossfade = std::min (half, stored > 0 ? stored : 32);
        out << "loop-mode = 'Forward'\n"
            << "loop-start = " << s << "\n"
            << "loop-end = " << (e - 1) << "\n"
            << "loop-crossfade = " << crossfade << "\n";
        if (loopOnRelease)
            out << "keep-looping-on-release = true\n";
    }
    out << "\n";
}
} // namespace

float elmultiLayerValue (int layerCount, int index, int velocity, int regionsInLayer, bool inRange)
{
    // A lone sample gets a fixed value, whatever velocity it was recorded at.
    if (layerCount == 1 && regionsInLayer == 1)
        return 220.0f / 255.0f;
    if (inRange)
        return 2.0f * static_cast<float> (std::min (velocity, 127)) / 255.0f;

    // Velocities that can't be used directly are replaced by even steps from the top: three layers
    // give 127, 85 and 42. A single layer with several regions also lands here and gets 127.
    auto r = static_cast<int> (std::round (static_cast<float> (layerCount - index) * 127.0f / static_cast<float> (layerCount)));
    if (r > 127)
        r = 127;
    if (r < 2)
        r = 1;
    return 2.0f * static_cast<float> (r) / 255.0f;
}

juce::String formatElmultiValue (float value)
{
    char buffer[64];
    // The float is widened, not recomputed, so its rounding shows in the text: 220/255 is written
    // as 0.86274511, where a double calculation would give 0.86274510.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), static_cast<double> (value),
                                       std::chars_format::fixed, 8);
    return juce::String (buffer, static_cast<size_t> (result.ptr - buffer));
}

juce::String writeElmultiText (const juce::Array<juce::var>& regions, const juce::String& patchName,
                               bool loopOnRelease, bool trims)
{
    juce::String out;
    out << "# ELEKTRON MULTI-SAMPLE MAPPING FORMAT\n"
        << "version = 0\n"
        << "name = '" << nameLine (patchName) << "'\n\n";

    // The ordered map writes the zones from the lowest note up. Regions without a note go to 0,
    // and notes out of range join the nearest end.
    std::map<int, std::vector<Region>> zones;
    for (const auto& element : regions)
        if (const auto* r = element.getDynamicObject())
            zones[juce::jlimit (0, 127, intOr (r, "midiNote", 0))].push_back (r);

    for (auto& [key, list] : zones)
    {
        // layersOf depends on this order, both to split by velocity and to put the loudest layer
        // first.
        std::stable_sort (list.begin(), list.end(),
                          [] (Region a, Region b) { return regionLessByVelocityDescRoundRobin (*a, *b); });
        out << "[[key-zones]]\n"
            << "pitch = " << key << "\n"
            << "key-center = " << key << ".0\n\n";

        const auto layers = layersOf (list);
        const int n = static_cast<int> (layers.size());
        // Judged after any merging, and for the whole zone: one velocity of 0 switches all its
        // layers to even steps, so the two scales are not mixed.
        const bool inRange = n >= 2
                             && std::all_of (layers.begin(), layers.end(),
                                             [] (const Layer& l) { return l.velocity >= 1 && l.velocity <= 127; });

        for (int i = 0; i < n; ++i)
        {
            const auto& layer = layers[static_cast<size_t> (i)];
            const auto count = static_cast<int> (layer.regions.size());
            out << "[[key-zones.velocity-layers]]\n"
                << "velocity = " << formatElmultiValue (elmultiLayerValue (n, i, layer.velocity, count, inRange)) << "\n"
                << "strategy = '" << (count >= 2 ? "RandomNoRepeat" : "Forward") << "'\n\n";
            for (auto* r : layer.regions)
                writeSlot (out, r, loopOnRelease, trims);
        }
    }
    return out;
}
