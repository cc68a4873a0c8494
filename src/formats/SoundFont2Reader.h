#pragma once

// Reads a SoundFont 2 bank: the INFO names, where the sample data lies, and
// every preset and instrument with its zones (each already combined with the
// global zone of its level) plus every sample header. Sample audio is read
// later, one header at a time, by reopening the file.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

struct SoundFont2File
{
    struct PresetZone
    {
        int instrument = -1;
        int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
        int coarseTune = 0, fineTune = 0;
        int startLoopOffset = 0, endLoopOffset = 0;
        int startLoopCoarseOffset = 0, endLoopCoarseOffset = 0;
        bool isGlobal = false;
    };

    struct Preset
    {
        juce::String name;
        int presetNumber = 0;
        int bank = 0;
        std::vector<PresetZone> zones;
    };

    struct InstrumentZone
    {
        int sampleId = -1;
        int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
        int overridingRootKey = -1;
        int coarseTune = 0, fineTune = 0, pan = 0, sampleModes = 0;
        int startLoopOffset = 0, endLoopOffset = 0;
        int startLoopCoarseOffset = 0, endLoopCoarseOffset = 0;
        bool isGlobal = false;
    };

    struct Instrument
    {
        juce::String name;
        std::vector<InstrumentZone> zones;
    };

    struct SampleHeader
    {
        juce::String name;
        juce::uint32 start = 0, end = 0, startLoop = 0, endLoop = 0; // end, endLoop: first point after
        juce::uint32 sampleRate = 0;
        juce::uint8 originalPitch = 60;
        juce::int8 pitchCorrection = 0;
        juce::uint16 sampleLink = 0;
        juce::uint16 sampleType = 1; // 1 mono, 2 right, 4 left, 8 linked; 0x8000 ROM
    };

    juce::File file;
    juce::String bankName;
    juce::String soundEngine;
    juce::int64 smplOffset = 0, smplSize = 0; // sizes: the bytes the file holds, at most the chunk's own
    juce::int64 sm24Offset = 0, sm24Size = 0;
    std::vector<Preset> presets;
    std::vector<Instrument> instruments;
    std::vector<SampleHeader> sampleHeaders; // terminal record included
};

// Sample type bits that mark data this reader cannot play as 16-bit PCM.
constexpr juce::uint16 soundFont2RomSampleFlag = 0x8000;
constexpr juce::uint16 soundFont2CompressedSampleFlag = 0x10;

// Longest INFO text kept (bank name, sound engine); longer chunks are cut.
constexpr int maxSoundFont2InfoTextBytes = 256;

bool readSoundFont2 (const juce::File& file, SoundFont2File& result, juce::String& error);

// One channel holding the header's frames from start up to end, or an empty
// buffer with the error text set.
juce::AudioBuffer<float> readSoundFont2Sample (const SoundFont2File& soundFont, int sampleIndex, juce::String& error);

// Why readSoundFont2Sample would refuse the header before reading (its error
// text), or empty when its frames lie in the smpl chunk and can be read.
juce::String checkSoundFont2Sample (const SoundFont2File& soundFont, int sampleIndex);

// The points [start, end) of the smpl chunk (with their sm24 bytes when the
// chunk covers them) as one channel: one read serves every header lying in
// that stretch. An empty buffer and the error text on failure.
juce::AudioBuffer<float> readSoundFont2Points (const SoundFont2File& soundFont, juce::uint32 start, juce::uint32 end,
                                               juce::String& error);

constexpr juce::int64 maxSoundFont2SampleFrames = 200000000;
