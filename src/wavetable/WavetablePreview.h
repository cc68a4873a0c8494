#pragma once

#include "model/SampleModel.h"
#include "wavetable/TonverkWavetableBank.h"

#include <vector>

// The note the wavetable preview plays: the source's root (60 or 48 without
// one) moved by whole octaves, within C0..C8 in the source's naming
// convention. octaveOffset is the offset stepped toward 0 until the note fits.
struct WavetableNoteRange
{
    int note = -1;
    int octaveOffset = 0;
    int base = 60;
    int low = 24;
    int high = 120;
    bool middleCIsC3 = true;
};

// source may be null (no valid source sample).
WavetableNoteRange wavetablePlayNoteFor (const SampleModel* source, int octaveOffset);

inline constexpr int wavetableSweepFrames = 192000;
inline constexpr double wavetableSweepRate = 48000.0;

// Four seconds at 48 kHz of the bank played at a note while its position runs
// from the first table to the last and back: in audible steps without glide,
// a linear crossfade with it, which never peaks above the tables.
std::vector<float> renderWavetableMorphSweep (const TonverkWavetableBank& bank, int note, bool glide);
