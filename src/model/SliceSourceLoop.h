#pragma once

#include "model/SampleModel.h"

// Puts the source file's own loop onto a slice cut from it at sliceStart,
// shifted and bounded to the slice. Does nothing for a missing file or folder, a
// slice under 3 frames, a "consolidated" file (its loop belongs to the
// consolidated whole, not the slice) or a source loop that leaves fewer than 3
// frames in the slice. True when the loop was set.
bool applySourceLoopToSlice (SampleModel& slice, const juce::File& source, int sliceStart);
