#pragma once

// Turns one preset of a parsed SoundFont into samples: each preset zone is
// resolved through its instrument's zones to sample headers (ranges, root,
// tune, loop), then every kept zone becomes one stereo sample, a left header
// paired with its right partner where one is found.

#include "formats/SoundFont2Reader.h"
#include "model/SampleModel.h"

#include <vector>

struct SoundFont2ResolvedZone
{
    int sampleHeaderIndex = -1;
    int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
    int rootKey = 60;
    // Where the root goes when rootKey (60, the common unset value) lies outside
    // the keys and may be a placeholder: -1 when it is kept as it is. The audio
    // decides (see soundFont2RootFor).
    int placeholderRootKey = -1;
    int tuneCents = 0;
    int loopStartOffset = 0, loopEndOffset = 0; // sample points
    bool loops = false;
};

// A preset makes at most one sample per header, and real presets have a few
// thousand zones; a crafted bank that crosses every preset zone with every
// instrument zone could ask for hundreds of millions. Resolving stops here.
constexpr size_t maxResolvedSoundFont2Zones = size_t (1) << 20;

// At most maxResolvedSoundFont2Zones zones; a preset that reaches the limit is
// refused by the route.
std::vector<SoundFont2ResolvedZone> resolveSoundFont2Zones (const SoundFont2File& soundFont, int presetIndex);

// Appends one sample per kept zone to samples; importErrorText takes the read
// error of each header that cannot be read.
void buildSoundFont2Samples (const SoundFont2File& soundFont, int presetIndex, const std::vector<SoundFont2ResolvedZone>& zones,
                             const juce::String& presetGroupId, std::vector<SampleModel>& samples, juce::String& importErrorText);

// The root a zone's sample is imported with: the zone's placeholder root only
// where the note's measured pitch is that key and not rootKey; otherwise
// rootKey. `pitchCorrection` is the header's (cents the recording is off).
int soundFont2RootFor (const SoundFont2ResolvedZone& zone, const juce::AudioBuffer<float>& audio, double sampleRate,
                       int pitchCorrection, int measureFrom);

// The file name (with ".wav") a sample header of the preset is imported under.
juce::String soundFont2SampleFileName (const SoundFont2File& soundFont, int presetIndex, const juce::String& headerName);
