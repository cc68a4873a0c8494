#pragma once

// The check after an import for files that share one root note in their
// metadata while their names state different pitches (some sampler tools write
// the same note into every file), and the fix that reads the roots from the
// names. Pure functions of samples; message thread or any.

#include "model/SampleModel.h"

#include <optional>
#include <set>
#include <vector>

// The pitch a sample's name states: the base name of its file (else of
// fileName), read with the given middle-C convention.
std::optional<int> pitchFromSampleBaseName (const SampleModel& sample, bool middleCIs3);

// At least two samples, all with one root 0..127, no velocity layers or round
// robins, and names (read with C3 = 60) that give at least two pitches, of
// which two differ or all differ from that root.
bool detectFileNamePitchConflict (const std::vector<SampleModel>& newSamples);

// Samples whose jobIdentity is in `identities` take the root their name states
// (with their own middle-C convention, clamped to 0..127); those whose name
// gave a pitch get their existing file's name back as fileName. Returns how
// many roots changed; `dryRun` only counts.
int applyRootNotesFromFileNames (std::vector<SampleModel>& samples, const std::set<juce::uint64>& identities,
                                 bool dryRun = false);
