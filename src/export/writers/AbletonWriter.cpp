#include "export/writers/AbletonWriter.h"

#include "platform/BundledAssets.h"

#include <algorithm>

namespace
{
const juce::String live11Header =
    R"(MinorVersion="11.0_11300" SchemaChangeCount="7" Creator="Ableton Live 11.3.43" Revision="b466d4f56c257b99a64e3ce7e0d969fd407f6251")";
const juce::String live12Header =
    R"(MinorVersion="12.0_12203" SchemaChangeCount="3" Creator="Ableton Live 12.2.7" Revision="828a8aa814bf84bb81588593befeb896dfbd29df")";

juce::String tabbedLines (std::initializer_list<const char*> elements, bool finalLineFeed)
{
    juce::StringArray lines;
    for (const auto* e : elements)
        lines.add ("\t\t\t\t" + juce::String (e));
    return lines.joinIntoString ("\n") + (finalLineFeed ? "\n" : "");
}
} // namespace

juce::String loadAbletonExportTemplate (const juce::String& fileName)
{
    return findBundledAssetText ("ableton-export/" + fileName);
}

juce::String fillAdvZoneTemplate (const juce::String& zoneTemplate, const juce::DynamicObject& region,
                                  const RegionSlot& slot, int zoneNumber, int keyLow, int keyHigh, int velocityLow,
                                  int velocityHigh, const juce::File& sampleFolder, const juce::String& relativePrefix)
{
    const auto name = region.getProperty ("sample").toString();
    const int dot = name.lastIndexOfChar ('.');
    const auto baseName = dot >= 0 ? name.substring (0, dot) : name;
    const int root = juce::jlimit (0, 127, static_cast<int> (region.getProperty ("pitch")));
    const int tune = juce::jlimit (-50, 50, getRegionIntProperty (region, "sfzTune", 0));
    const int frames = getRegionIntProperty (region, "frameCount", 0);
    const int rate = getRegionIntProperty (region, "sampleRate", 44100);

    int loopStart = 0, loopEnd = 0, crossfade = 0;
    const bool loopValid = slot.loopEnabled && slot.loopEndExclusive > slot.loopStart + 1;
    if (loopValid)
    {
        loopStart = std::max (slot.loopStart, 0);
        loopEnd = std::max (slot.loopEndExclusive - 1, loopStart + 1);
        crossfade = std::max (getRegionIntProperty (region, "loopCrossfade", 0), 0);
    }

    juce::int64 size = 0;
    auto seconds = juce::Time::currentTimeMillis() / 1000;
    if (region.hasProperty ("wavPath"))
    {
        const juce::File wav (region.getProperty ("wavPath").toString());
        if (wav.existsAsFile())
        {
            size = wav.getSize();
            seconds = wav.getLastModificationTime().toMilliseconds() / 1000;
        }
    }
    const auto volume = juce::String ("1");
    const auto vLow = juce::String (juce::jlimit (1, 127, velocityLow));
    const auto vHigh = juce::String (juce::jlimit (1, 127, velocityHigh));

    const std::pair<const char*, juce::String> steps[] = {
        { "%ZONE_ID%", juce::String (zoneNumber) },
        { "%ZONE_NAME%", escapeXml (baseName) },
        { "%KEY_MIN%", juce::String (keyLow) },
        { "%KEY_MAX%", juce::String (keyHigh) },
        { "%KEY_XFADE_MIN%", juce::String (keyLow) },
        { "%KEY_XFADE_MAX%", juce::String (keyHigh) },
        { "%VEL_MIN%", vLow },
        { "%VEL_MAX%", vHigh },
        { "%VEL_XFADE_MIN%", vLow },
        { "%VEL_XFADE_MAX%", vHigh },
        { "%ROOT_KEY%", juce::String (root) },
        { "%DETUNE_CENTS%", juce::String (tune) },
        { "%VOLUME_LINEAR%", volume },
        { "%SAMPLE_START%", "0" },
        { "%SAMPLE_END%", juce::String (std::max (frames, 1) - 1) },
        { "%LOOP_START%", juce::String (loopStart) },
        { "%LOOP_END%", juce::String (loopEnd) },
        { "%LOOP_MODE%", loopValid ? "1" : "0" },
        { "%LOOP_CROSSFADE%", juce::String (crossfade) },
        { "%RELEASE_LOOP_MODE%", "3" },
        { "%SAMPLE_SUBFOLDER%", {} },
        { "%SAMPLE_FILE%", escapeXml (name) },
        { "%RELATIVE_PATH%", escapeXml (relativePrefix + name) },
        { "%ABSOLUTE_PATH%", escapeXml (sampleFolder.getChildFile (name).getFullPathName()) },
        { "%FILE_SIZE_BYTES%", juce::String (size) },
        { "%FILE_MTIME_UNIX%", juce::String (seconds) },
        { "%DURATION_FRAMES%", juce::String (frames) },
        { "%SAMPLE_RATE%", juce::String (rate) },
    };
    auto text = zoneTemplate;
    for (const auto& [placeholder, value] : steps)
        text = text.replace (placeholder, value);
    return text;
}

juce::String assembleAbletonPresetText (const juce::String& presetTemplate, const juce::String& zoneTemplate,
                                        const juce::Array<juce::var>& regions, const juce::File& sampleFolder,
                                        const juce::String& relativePrefix)
{
    if (regions.isEmpty() || presetTemplate.isEmpty() || zoneTemplate.isEmpty())
        return {};

    const auto plan = planVelocityLayers (regions);
    const int rounds = plan.roundRobinLength;
    juce::String parts;
    int zone = 0;
    for (int layer = 0; layer < plan.layerCount; ++layer)
    {
        const auto velocities = plan.multiVelocity ? plan.layerRanges[static_cast<size_t> (layer)] : std::pair<int, int> { 1, 127 };
        for (const int pitch : plan.pitches)
        {
            const auto keys = plan.keyRanges.at (pitch);
            for (int r = rounds >= 2 ? 1 : 0; r <= (rounds >= 2 ? rounds : 0); ++r)
            {
                const auto slot = selectLayerSlot (plan, layer, pitch, r);
                if (! slot)
                    continue;
                const auto* region = plan.regions[slot->index].getDynamicObject();
                if (region == nullptr)
                    continue;
                parts << fillAdvZoneTemplate (zoneTemplate, *region, *slot, zone++, keys.lo, keys.hi, velocities.first,
                                              velocities.second, sampleFolder, relativePrefix);
                if (! parts.endsWithChar ('\n'))
                    parts << "\n";
            }
        }
    }

    auto text = presetTemplate.replace ("%MULTI_SAMPLE_PARTS%", parts);
    if (rounds >= 2)
    {
        text = text.replace (live11Header, live12Header);
        text = text.replace (tabbedLines ({ R"(<LayerCrossfade Value="0" />)", "<SourceContext />" }, false),
                             tabbedLines ({ R"(<LayerCrossfade Value="0" />)", "<SourceContext />", R"(<RoundRobin Value="true" />)",
                                            R"(<RoundRobinMode Value="0" />)", R"(<RoundRobinResetPeriod Value="0" />)",
                                            R"(<RoundRobinRandomSeed Value="1175476661" />)" },
                                          true));
    }
    return text;
}

juce::MemoryBlock gzipText (const juce::String& text)
{
    juce::MemoryOutputStream memory;
    {
        juce::GZIPCompressorOutputStream gzip (memory, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        gzip.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        gzip.flush();
    }
    return memory.getMemoryBlock();
}

juce::MemoryBlock buildAbletonSamplerPreset (const juce::Array<juce::var>& regions, const juce::File& sampleFolder,
                                             const juce::String& relativePrefix, const AbletonTemplateLoader& loader)
{
    if (regions.isEmpty())
        return {};
    const auto load = loader ? loader : loadAbletonExportTemplate;
    const auto preset = load (abletonPresetTemplateName);
    const auto zone = load (abletonZoneTemplateName);
    const auto text = assembleAbletonPresetText (preset, zone, regions, sampleFolder, relativePrefix);
    return text.isEmpty() ? juce::MemoryBlock() : gzipText (text);
}
