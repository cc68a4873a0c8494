/*
 * Turns a list of sample regions into the XML text of a Bitwig multisample. Regions are filtered
 * and sorted first, then the key ranges and the distinct velocities of each note are gathered over
 * the whole list, and only after that is a sample element written per region. The note with the
 * most velocities decides the velocity ranges, which all notes share. The gathering and the
 * writing must read pitch and velocity with the same defaults and limits, because the second looks
 * up what the first stored.
 */
#include "export/writers/BitwigWriter.h"

#include "export/writers/RegionAccess.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

namespace
{
// Values outside the range are pulled in rather than rejected: a pitch of 130 is handled as note
// 127.
int clampedKey (const juce::DynamicObject& region, const char* key, int defaultValue)
{
    return juce::jlimit (0, 127, getRegionIntProperty (region, key, defaultValue));
}

void appendSample (juce::String& out, const juce::DynamicObject& region, const KeyRangeMap& keyRanges,
                   const std::vector<std::pair<int, int>>& layers, const std::map<int, std::vector<int>>& velocities)
{
    const int note = clampedKey (region, "pitch", 60);
    const auto found = keyRanges.find (note);
    const auto keys = found != keyRanges.end() ? found->second : KeyRange { note, note };

    // The full range stands when no note has two distinct velocities, since the layer list is then
    // empty.
    int velocityLow = 1;
    int velocityHigh = 127;
    if (! layers.empty())
    {
        // at() throws for an unknown note, so the map must have been filled from the same regions
        // with the same default pitch of 60.
        const auto& list = velocities.at (note);
        const auto position = std::find (list.begin(), list.end(), clampedKey (region, "velocity", 110)) - list.begin();
        const auto last = static_cast<std::ptrdiff_t> (layers.size()) - 1;
        // The n-th distinct velocity of a note takes the n-th shared layer. With three layers
        // 1..42, 43..84 and 85..127, the second of a note's two velocities takes 43..84, and the
        // step below stretches it to 43..127.
        const auto layer = std::min (position == static_cast<std::ptrdiff_t> (list.size()) ? 0 : position, last);
        velocityLow = layers[static_cast<size_t> (layer)].first;
        velocityHigh = layers[static_cast<size_t> (layer)].second;
        // A note with fewer velocities than the set: its loudest still
        // plays up to 127 instead of leaving the top of the range silent.
        if (layer == static_cast<std::ptrdiff_t> (list.size()) - 1)
            velocityHigh = 127;
    }

    const int frames = std::max (getRegionIntProperty (region, "frameCount", 1), 1);
    // Both the flag and a positive index are needed; a region with only one of them is written as
    // always-play.
    const bool rounds = getRegionBoolProperty (region, "rrUsed") && getRegionIntProperty (region, "rrIndex", -1) > 0;
    // Whole semitones plus hundredths: a transpose of 1 and a tune of -25 give 0.75.
    const double tune = getRegionIntProperty (region, "sfzTranspose", 0) + getRegionIntProperty (region, "sfzTune", 0) / 100.0;

    const bool loops = getRegionBoolProperty (region, "loopEnabled");
    int loopStart = 0;
    int loopStop = frames;
    double fade = 0.0;
    if (loops)
    {
        loopStart = std::max (getRegionIntProperty (region, "loopStart", 0), 0);
        // Keeps the loop at least one frame long, even when the stored end lies at or before the
        // start.
        loopStop = std::max (loopStart + 1, getRegionIntProperty (region, "loopEndExclusive", frames));
        if (! getRegionBoolProperty (region, "bitwigSeamBaked"))
        {
            const int length = loopStop - loopStart < 2 ? 1 : loopStop - loopStart;
            // The fade is a share of the loop length, not a frame count: 500 frames of a
            // 2000-frame loop give 0.25. It is capped at the whole loop.
            fade = std::min (std::max (getRegionIntProperty (region, "loopCrossfade", 0), 0) / static_cast<double> (length), 1.0);
        }
    }

    out << "  <sample file=\"" << escapeXmlAttribute (region.getProperty ("sample").toString()) << "\""
        << " gain=\"0.00\" parameter-1=\"0.0000\" parameter-2=\"0.0000\" parameter-3=\"0.0000\""
        << " reverse=\"false\" sample-start=\"" << formatFixed (0.0, 3) << "\" sample-stop=\"" << formatFixed (frames, 3) << "\""
        << " zone-logic=\"" << (rounds ? "round-robin" : "always-play") << "\">\n"
        << "    <key high=\"" << keys.hi << "\" low=\"" << keys.lo << "\" root=\"" << note
        << "\" track=\"1.0000\" tune=\"" << formatFixed (tune, 2) << "\"/>\n";
    if (velocityLow == 1 && velocityHigh == 127)
        out << "    <velocity/>\n";
    else
        out << "    <velocity low=\"" << velocityLow << "\" high=\"" << velocityHigh << "\"/>\n";
    out << "    <select/>\n"
        << "    <loop fade=\"" << formatFixed (fade, 4) << "\" mode=\"" << (loops ? "loop" : "off")
        << "\" start=\"" << formatFixed (loopStart, 3) << "\" stop=\"" << formatFixed (loopStop, 3) << "\"/>\n"
        << "  </sample>\n";
}
} // namespace

std::vector<std::pair<int, int>> bitwigVelocityLayers (int n)
{
    std::vector<std::pair<int, int>> layers;
    if (n < 2)
        return layers;
    for (int k = 0; k < n; ++k)
    {
        // Each high is the next layer's low minus one, from the same rounded formula, so
        // neighbours meet without gaps. Three layers start at 1, 43 and 85.
        int low = static_cast<int> (std::round (k * 126.0 / n + 1.0));
        int high = static_cast<int> (std::round ((k + 1) * 126.0 / n + 1.0)) - 1;
        // With very many layers two lows can round to the same number. For n = 128, k = 32 gives
        // low 33 and high 32, which is raised to 33.
        high = std::max (high, low);
        low = std::max (low, 1);
        high = std::min (high, 127);
        layers.emplace_back (low, high);
    }
    // The formula ends the last layer at 126, so the top velocity has to be added here.
    layers.back().second = 127;
    return layers;
}

juce::String formatFixed (double value, int decimals)
{
    std::array<char, 64> buffer {};
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    // to_chars writes no terminating zero, so the length must be passed along.
    return juce::String (buffer.data(), static_cast<size_t> (result.ptr - buffer.data()));
}

juce::String writeBitwigMultisampleXml (const juce::Array<juce::var>& regions, const juce::String& multisampleName)
{
    if (regions.isEmpty())
        return {};

    // Elements that are not objects are dropped here, because the loops below dereference each
    // object without a check.
    juce::Array<juce::var> sorted;
    for (const auto& element : regions)
        if (element.getDynamicObject() != nullptr)
            sorted.add (element);
    std::sort (sorted.begin(), sorted.end(), regionLessByPitchVelocityRoundRobin);

    const auto inputs = collectKeyRangeInputs (sorted, "pitch");
    const auto keyRanges = buildKeyRangeMap (inputs.notes, inputs.routes, inputs.splitNote);

    std::map<int, std::vector<int>> velocities;
    size_t mostVelocities = 0;
    for (const auto& element : sorted)
    {
        const auto& region = *element.getDynamicObject();
        auto& list = velocities[clampedKey (region, "pitch", 60)];
        const int velocity = clampedKey (region, "velocity", 110);
        // Regions that share a note and velocity, such as round robins, count once and so end up
        // in the same layer.
        if (std::find (list.begin(), list.end(), velocity) == list.end())
            list.push_back (velocity);
        mostVelocities = std::max (mostVelocities, list.size());
    }
    const auto layers = bitwigVelocityLayers (static_cast<int> (mostVelocities));

    auto name = multisampleName.trim();
    if (name.isEmpty())
        name = "Brindlex";

    juce::String out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<multisample name=\"" << escapeXmlAttribute (name) << "\">\n"
        << "  <generator>Brindlex</generator>\n"
        << "  <category>Keyboard</category>\n"
        << "  <creator>Brindlex</creator>\n"
        << "  <description>Exported from Brindlex.</description>\n";
    for (const auto& element : sorted)
        appendSample (out, *element.getDynamicObject(), keyRanges, layers, velocities);
    out << "</multisample>\n";
    return out;
}
