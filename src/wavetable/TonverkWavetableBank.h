#pragma once

#include <cstddef>
#include <vector>

// One bank of single-cycle tables, stored end to end. Every stage of
// wavetable mode hands it on by value.
struct TonverkWavetableBank
{
    std::vector<float> samples;
    int tableCount = 0;
    int frameLength = 0; // below 8 means 2048
};

// The one target peak of wavetable mode: -1 dBFS.
inline constexpr float wavetablePeakLevel = 0.8912509f;

// Samples per table: the stored frame length when it is 8 or more, else 2048.
int effectiveFrameLength (int frameLength) noexcept;
int effectiveFrameLength (const TonverkWavetableBank& bank) noexcept;

// True when table t lies entirely inside the sample vector.
bool isWholeTable (const TonverkWavetableBank& bank, int table) noexcept;

// Tables, samples and at least one frame.
bool isUsableWavetableBank (const TonverkWavetableBank& bank) noexcept;

// Every whole table without DC and at -1 dBFS peak; thin, spiky cycles are
// lifted by a soft saturation. Not idempotent on lifted tables.
void normaliseTonverkWavetableBank (TonverkWavetableBank& bank) noexcept;

// One table without DC and at -1 dBFS peak (no lift).
void tidyWavetableFrame (float* table, int length) noexcept;
