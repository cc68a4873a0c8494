/*
 * Reads the map into samples, settles the instrument name and then names each sample for export.
 * The reader's samples are moved into the result and changed in place, and a failed read ends the
 * call before anything is built.
 */
#include "import/TonverkImportRoute.h"

#include "formats/ElmultiReader.h"
#include "import/ElmultiDecodeAhead.h"
#include "model/ExportNames.h"
#include "model/FileNameSanitiser.h"
#include "model/SampleMapping.h"

std::optional<TonverkImport> prepareTonverkImport (const juce::File& map, const juce::Array<juce::File>& files,
                                                   juce::String& error)
{
    ElmultiDecodeAhead sources;
    auto mapping = readElmultiMapping (map, files, error, sources);
    if (! mapping)
        return std::nullopt;

    TonverkImport result;
    result.usesTrims = mapping->usesTrims;
    result.instrumentName = mapping->name.trim();
    if (result.instrumentName.isEmpty())
        result.instrumentName = sanitiseFileName (map.getFileNameWithoutExtension());
    result.samples = std::move (mapping->samples);

    auto& samples = result.samples;
    // Mapping comes before the two flags and the names, which are taken from the mapped samples.
    // The flags cover the whole set, so every name is built with the same ones.
    assignSampleMapping (samples);
    const auto* first = samples.data();
    const auto* last = first + samples.size();
    const bool roundRobins = samplesHaveRoundRobins (first, last);
    const bool velocityLayers = samplesHaveVelocityLayers (first, last);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        auto& s = samples[i];
        s.exportName = buildSampleExportName (s, (int) i, "tonverk", result.instrumentName, velocityLayers, roundRobins);
        if (s.fileName.trim().isEmpty())
            s.fileName = s.exportName + "." + s.format;
    }
    return result;
}
