#pragma once

// The editor's Loop / One Shot choice written into the samples' oneShot flags.

#include "model/SampleModel.h"

#include <optional>
#include <vector>

// The split note of a two-layer keyboard split: at least one sample included
// in the export, and every such sample routed to a layer with one shared split
// note in 0..127.
std::optional<int> dualLayerSplitNote (const std::vector<SampleModel>& samples);

// Layer 2 when 2 is given, else 1. In a dual-layer set a sample without a route
// belongs to a layer by its root note against the split; elsewhere only routed
// samples belong to a layer.
void applyLoopModeToLayerSamples (std::vector<SampleModel>& samples, int layer, bool loopMode);

// The focused layer only in a dual-layer set, otherwise every sample. Returns
// true when the dual-layer path was taken (the caller then also stores the
// loop mode and restyles its buttons, as for a layer switch).
bool applyLoopModeToSampleSet (std::vector<SampleModel>& samples, bool loopModeEnabled, int focusedLayer);
