#pragma once

// What the end of the reading stage measures before the import mode dialog
// opens, and what it says when nothing was read.

#include "model/SampleModel.h"

#include <vector>

// Samples with hasExistingLoop and loopEnd > loopStart.
int countLoopMetadataSamples (const std::vector<SampleModel>& samples);

// Samples that start with a quiet lead-in (findLeadingSilenceOnset).
int countLeadingSilenceSamples (const std::vector<SampleModel>& samples);

// The status when no sample was collected: the last route or loader error,
// else "No supported files imported.".
juce::String nothingImportedStatusText (const juce::String& importErrorText);
