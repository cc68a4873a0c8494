#pragma once

#include "model/SampleModel.h"
#include "wavetable/TonverkWavetableBank.h"
#include "wavetable/WavetableExportProfiles.h"

#include <vector>

// The sample wavetable mode starts from: the included sample with 32 frames or
// more whose root lies nearest C1, with a bonus for a long loop and for length;
// the earlier sample wins a tie; 0 when none qualifies.
int chooseWavetableSourceIndex (const std::vector<SampleModel>& samples);

// Gives a sample its default wavetable region (its loop, else the middle three
// fifths) unless a region of more than 32 frames is set already.
void applyDefaultWavetableRegion (SampleModel& sample);

// Cuts one single-cycle table per period (or at even spacing when no period is
// found) from the sample's wavetable region, resampled to 48 kHz mono: each
// table starts at a rising zero crossing, its ends meet, it has no DC and peaks
// at -1 dBFS. An empty bank (0 tables) for a rate below 1000 Hz or fewer than 8
// frames. Pure: safe on a worker thread with a copy of the sample.
TonverkWavetableBank extractWavetableSourceBank (const SampleModel& sample, const WavetableExportProfile& profile);
