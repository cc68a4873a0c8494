#pragma once

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

#include <vector>

// Which samples of a set an export renders: those whose Export toggle is on,
// in list order, thinned where the target cannot hold them all.
struct ExportSampleChoice
{
    std::vector<size_t> indices; // into the set, ascending
    bool hasVelocityLayers = false; // over the samples with Export on
    bool hasRoundRobins = false;
    int opXySkipped = 0;  // OP-XY holds one sample per note
    int bentoSkipped = 0; // Bento drops repeated round robins
    std::vector<size_t> thinnedOut; // samples with Export on that the target cannot hold, ascending
};

// OP-XY keeps, per note (root clamped to 0..127, none counting as 60), the
// first sample unless a later one has a strictly higher velocity. Bento, in a
// batch with round robins, keeps the first sample of each note, velocity,
// dynamics layer and articulation.
ExportSampleChoice chooseExportSamples (const std::vector<SampleModel>& samples, const juce::String& targetId);
