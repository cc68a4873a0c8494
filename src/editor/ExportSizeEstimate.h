#pragma once

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The size estimate of the export row: how long each sample comes out of the
// export, and how many bytes of PCM the whole bundle holds. It follows the
// export's own cut, tail, rate and channel rules closely enough to guide the
// user; the real export decides.

// The trim values of the focused card that its Batch toggles apply to every
// sample of its keyboard-split layer.
struct ExportBatchTrimContext
{
    bool startBatch = false, endBatch = false;
    int startCut = 0, endCut = 0;
    bool startFade = false, endFade = false;
    std::optional<int> splitNote;
    int layer = 0; // 0: no layer
};

struct ExportFrameEstimate
{
    juce::int64 frames = 0;
    int bitsPerSample = 16;
    int channels = 1;
};

// One sample's export length in frames at the output rate, with the bit depth
// and channel count the export writes it with.
ExportFrameEstimate estimateExportFrames (const SampleModel& sample, int audioFormatId, bool tailCutAtLoopEnd,
                                          bool loopOnly, const juce::String& targetKey,
                                          const ExportBatchTrimContext* batch, bool mono);

// What the export row's estimate reads from the editor.
struct ExportEstimateInputs
{
    int audioFormatId = 2;
    bool tailCutAtLoopEnd = false;
    bool loopOnly = false;
    bool mono = false;
    juce::String targetKey { "other" };
    int focusedIndex = -1;
    // The focused card's trim context; its Batch toggles decide whether it applies.
    std::optional<ExportBatchTrimContext> focusedCardTrim;
};

struct ExportSizeEstimate
{
    int includedCount = 0;
    int totalCount = 0;
    juce::int64 bytes = 0;
    bool cutPreview = false;
    juce::String text;    // empty for an empty set
    juce::String tooltip;
};

ExportSizeEstimate computeExportSizeEstimate (const std::vector<SampleModel>& set, const ExportEstimateInputs& inputs);
