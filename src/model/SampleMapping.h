#pragma once

#include "model/SampleModel.h"

#include <vector>

// Sorts a sample set into velocity layers and round robins from the sample
// names, what preset importers stored, and how samples spread over source
// files. Never reorders, adds or removes samples.
void assignSampleMapping (std::vector<SampleModel>& samples);

// Detection over [first, last): does the set hold velocity layers / round robins?
bool samplesHaveVelocityLayers (const SampleModel* first, const SampleModel* last);
bool samplesHaveRoundRobins (const SampleModel* first, const SampleModel* last);
bool hasVelocityLayers (const std::vector<const SampleModel*>& samples);
bool hasRoundRobins (const std::vector<const SampleModel*>& samples);

// Steps of assignSampleMapping, on groups of indices into the set.
void markVelocityLayerGroup (const std::vector<size_t>& group, std::vector<SampleModel>& samples);
void demoteLayerNumbersInRoundRobinGroup (const std::vector<size_t>& group, std::vector<SampleModel>& samples);
