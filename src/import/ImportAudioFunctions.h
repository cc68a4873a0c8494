#pragma once

// Level, channel and pairing operations the import applies to freshly read
// samples. Pure functions of their arguments; any thread.

#include "model/SampleModel.h"

#include <vector>

// Each channel peaking above 1e-8 is scaled on its own to 0.70794576
// (-3 dBFS); renderedLoop is always emptied. A cleared buffer stays as it is.
void normalizeToMinus3Db (SampleModel& sample);

// A two-channel sample of at least 8 frames whose channels agree within 1e-5 at
// every max(1, frames / 2048)-th frame becomes one channel. True when collapsed.
bool collapseDualMonoToMono (SampleModel& sample);

// Joins split left/right mono files ("Piano C3-L" + "Piano C3-R") among the
// samples from firstIndex on into stereo samples named without the side
// marker; the right sample leaves the vector, the joined one keeps the left
// one's place. exsMode selects which samples take part (importExsSource equal
// to it; EXS samples must also share root note and velocity). Returns the
// number of pairs joined.
int mergeMonoPairsToStereo (std::vector<SampleModel>& samples, size_t firstIndex, bool exsMode);

// "Import: <n> ..." for n joined pairs (the note is German by design); empty
// when n < 1.
juce::String mergedPairsStatusText (int mergedPairTotal);
