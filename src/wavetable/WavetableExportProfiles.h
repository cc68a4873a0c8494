#pragma once

#include <array>
#include <cstddef>

// The wavetable formats of twelve synthesizers. Indexed by the editor's
// wavetable profile id (1..12); the bank builder reads frame length, table
// count and the exact-count flag, the export the file format.
struct WavetableExportProfile
{
    int id;
    const char* name;
    const char* description;
    int frameLength;
    int tableCount;
    bool exactTableCount;
    double sampleRate;
    int bitsPerSample;
    int sampleFormat; // 0 floating point, 1 and 2 integer PCM
    bool writesClmChunk;
};

extern const std::array<WavetableExportProfile, 12> wavetableExportProfiles;

// The profile of an id; an id outside 1..12 gives the first profile.
const WavetableExportProfile& wavetableExportProfileFor (int id) noexcept;
