/*
 * Decides first whether a sample's names may supply its velocity, then reads it from them, falling
 * back to a value counted from the export ordinal.
 */
#include "export/ExportVelocity.h"

#include "model/SampleNaming.h"

int ordinalVelocity (int exportOrdinal) noexcept
{
    // The C++ remainder of a negative number is not positive: -1 stays -1, becomes 126 and returns
    // 127, while ordinal 127 wraps to 0 and returns 1.
    const int wrapped = exportOrdinal % 127;
    return (wrapped < 0 ? wrapped + 127 : wrapped) + 1;
}

int exportVelocityForSample (const SampleModel& sample, int exportOrdinal)
{
    auto name = sample.audioFile.getFileNameWithoutExtension().trim();
    if (name.isEmpty())
        name = fileNameWithoutLastExtension (sample.fileName).trim();

    const bool layered = sample.autosampleUsedVelocityLayers;
    const bool fromNameVelocity = [&]
    {
        if (name.isNotEmpty() && parseRoundRobinFromSampleName (name))
            return layered && sampleNameHasVelocityAndRoundRobin (sample);

        const bool roundRobin = sample.importRoundRobinIndex > 0 || sample.autosampleRoundRobinIndex > 0;
        return ! roundRobin || layered;
    }();

    if (! fromNameVelocity)
        return 110;

    if (const auto velocity = readSampleNameVelocity (sample))
        return *velocity;
    return ordinalVelocity (exportOrdinal);
}
