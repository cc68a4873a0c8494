#pragma once

#include "model/SampleModel.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <optional>
#include <vector>

// The dual-layer split settings that samples of an earlier dual-layer capture
// carry, for the panel to show again.
struct RestoredSplit
{
    int splitNote = 60;
    // The split note's selectors: note item (C = 1) and octave item.
    int noteItemId = 1;
    int octaveItemId = 1;
    // Per layer (index 0 the lower, 1 the upper): the sustain slider in
    // seconds and the loop flag (false: one shot), when a sample sets them.
    struct Layer
    {
        std::optional<double> sustainSeconds;
        std::optional<bool> loop;
    };
    std::array<Layer, 2> layers;
};

// The split of the samples included in the export, or none when they hold no
// consistent split: none included, one not a dual-layer sample, a split note
// outside 0..127, or two different split notes. The Tonverk target reads
// middle C (60) as C4, the others as C3.
std::optional<RestoredSplit> restoreSplitFromSamples (const std::vector<SampleModel>& samples, bool tonverkTarget);

// Reopens the saved hardware audio input on `manager` when it has no input
// device: switches to the saved device type when it differs, then opens the
// saved device by name (buffer 512 when the setup has none). Silent: a
// refused setup leaves things as they were.
void restoreHardwareAudioInput (juce::AudioDeviceManager& manager, const juce::String& savedType,
                                const juce::String& savedDevice);

// The audio input selector's item for a device: the first index whose device
// and type names both equal the given ones exactly, or -1.
int findAudioInputItem (const juce::StringArray& deviceNames, const juce::StringArray& typeNames,
                        const juce::String& deviceName, const juce::String& typeName);
