#pragma once

#include "wavetable/TonverkWavetableBank.h"
#include "wavetable/WavetableMutationNames.h"

#include <functional>

// Called once per harmonic bin k (1 .. n/2 - 1) of one table; may change the
// bin's magnitude and phase (radians) in place.
using HarmonicVisitor = std::function<void (int bin, float& magnitude, float& phase)>;

// A mutated, normalised copy of source with the same table count, frame length
// and sample count. Ids 2..16 reshape every whole table; ids outside that
// range and amounts of 0.0008 or less give the normalised source. The amount
// is clamped to 0..1. Safe to call from any thread.
TonverkWavetableBank mutateTonverkWavetable (const TonverkWavetableBank& source, int mutationId, float amount);

// FFT of one table, the visitor on every harmonic bin, DC removed, inverse FFT
// back into the table, then the tidy step. Does nothing unless n is a power of
// two of at least 32.
void analyseWavetableHarmonics (float* table, int n, const HarmonicVisitor& visitor);

// The fundamental-anchoring limiter: harmonics 2..8 end at most 82 % of the
// fundamental, harmonics from 9 on at most four times it; then the tidy step.
// Same condition on n as analyseWavetableHarmonics.
void transformWavetableFrame (float* table, int n);

// The per-table steps of one mutation on one table of n samples, without the
// final normalisation: source p stays as it is, result s gets the mutated
// table (s must not overlap p). tableIndex seeds Phase. Ids 13 and 14 work
// across tables and, like ids outside 2..16, copy the table unchanged here.
void mutateWavetableFrame (const float* source, float* result, int n, int mutationId, float amount, int tableIndex);

// Settings the amount (clamped to 0..1) gives the mutations.
int wavetableCrushHoldLength (float amount) noexcept;  // Crush: samples per held value
int wavetableCrushLevels (float amount) noexcept;      // Crush: quantisation steps per unit
double wavetableSyncRatio (float amount) noexcept;     // Sync: cycles read per table
int wavetableFormantShift (float amount) noexcept;     // Formant: bins the envelope moves up
int wavetableBlurRadius (float amount, int tableCount) noexcept; // Blur: tables either side
