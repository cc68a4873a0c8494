#include "export/ExportJob.h"

#include "model/SampleMapping.h"
#include "model/SampleNaming.h"

std::vector<SampleModel> copySamplesForExport (const std::vector<SampleModel>& samples)
{
    std::vector<SampleModel> copy;
    copy.reserve (samples.size());
    for (const auto& s : samples)
    {
        copy.push_back (s);
        // The job never plays the loop preview; excluded samples only lend
        // their names to the mapping.
        copy.back().renderedLoop = juce::AudioBuffer<float>();
        if (! s.includeInExport)
            copy.back().audio = juce::AudioBuffer<float>();
    }
    return copy;
}

void prepareSamplesForExport (std::vector<SampleModel>& samples)
{
    for (auto& s : samples)
        applyVelocityFromSampleName (s);
    assignSampleMapping (samples);
}

ExportOutcome runMultisampleExport (std::vector<SampleModel>, const ExportJobOptions&,
                                    const ExportProgressCallback&, const ExportCancelToken*)
{
    ExportOutcome outcome;
    outcome.status = ExportOutcome::Status::failed;
    outcome.statusLine = "Export failed: not built yet.";
    return outcome;
}
