/*
 * Sets the oneShot flags from the chosen loop mode, for one keyboard layer or for the whole set.
 * The split note found from the exported samples decides which path is taken.
 */
#include "import/LoopModeAssignment.h"

std::optional<int> dualLayerSplitNote (const std::vector<SampleModel>& samples)
{
    std::optional<int> split;
    for (const auto& s : samples)
    {
        if (! s.includeInExport)
            continue;
        // One exported sample without a route or a valid split is enough to rule out a dual-layer
        // set.
        if (s.autosampleDualLayerRoute <= 0 || s.autosampleDualLayerSplitMidi < 0 || s.autosampleDualLayerSplitMidi > 127)
            return std::nullopt;
        if (split && *split != s.autosampleDualLayerSplitMidi)
            return std::nullopt;
        split = s.autosampleDualLayerSplitMidi;
    }
    return split;
}

void applyLoopModeToLayerSamples (std::vector<SampleModel>& samples, int layer, bool loopMode)
{
    layer = layer == 2 ? 2 : 1;
    const auto split = dualLayerSplitNote (samples);
    for (auto& s : samples)
    {
        bool inLayer = s.autosampleDualLayerRoute > 0 && s.autosampleDualLayerRoute == layer;
        // When a split exists every exported sample has a route, so this reaches only samples left
        // out of the export. With split 60, root 59 is layer 1 and root 60 layer 2.
        if (split && s.autosampleDualLayerRoute <= 0)
            inLayer = layer == 2 ? (s.rootNote >= *split && s.rootNote <= 127) : (s.rootNote >= 0 && s.rootNote < *split);
        if (inLayer)
            s.oneShot = ! loopMode;
    }
}

bool applyLoopModeToSampleSet (std::vector<SampleModel>& samples, bool loopModeEnabled, int focusedLayer)
{
    if (! samples.empty() && dualLayerSplitNote (samples))
    {
        applyLoopModeToLayerSamples (samples, focusedLayer, loopModeEnabled);
        return true;
    }
    for (auto& s : samples)
        s.oneShot = ! loopModeEnabled;
    return false;
}
