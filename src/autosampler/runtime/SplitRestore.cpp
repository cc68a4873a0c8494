/*
 * Brings earlier capture state back into the autosampler: the dual-layer split carried by samples,
 * and the hardware audio input remembered by type and name. The split takes two passes over the
 * included samples, the first accepting or rejecting the whole set, the second reading each
 * layer's settings. Nothing is kept between calls, and only the input restore changes anything:
 * the device manager it is given.
 */
#include "autosampler/runtime/SplitRestore.h"

std::optional<RestoredSplit> restoreSplitFromSamples (const std::vector<SampleModel>& samples, bool tonverkTarget)
{
    std::vector<const SampleModel*> included;
    for (const auto& sample : samples)
        if (sample.includeInExport)
            included.push_back (&sample);
    if (included.empty())
        return std::nullopt;
    const int split = included.front()->autosampleDualLayerSplitMidi;
    for (const auto* sample : included)
        if (sample->autosampleDualLayerRoute <= 0 || sample->autosampleDualLayerSplitMidi < 0
            || sample->autosampleDualLayerSplitMidi > 127 || sample->autosampleDualLayerSplitMidi != split)
            return std::nullopt;

    RestoredSplit restored;
    restored.splitNote = split;
    restored.noteItemId = split % 12 + 1;
    // Note 60 divides to 5, giving octave 3, or 4 for Tonverk. The clamp folds the extremes in:
    // note 5 gives -2 and becomes 0.
    const int octave = juce::jlimit (0, 8, split / 12 - (tonverkTarget ? 1 : 2));
    restored.octaveItemId = octave + 1;

    std::array<bool, 2> seen {};
    for (const auto* sample : included)
    {
        const int route = sample->autosampleDualLayerRoute;
        if (route != 1 && route != 2)
            continue;
        const auto index = (size_t)(route - 1);
        if (seen[index])
            continue;
        // Marked before the values are read, so a layer's first sample decides alone, even when it
        // has no usable sustain length.
        seen[index] = true;
        auto& layer = restored.layers[index];
        if (sample->autosampleSustainSamples > 0 && sample->sampleRate > 1.0)
            layer.sustainSeconds = sample->autosampleSustainSamples / sample->sampleRate;
        layer.loop = ! sample->oneShot;
        if (seen[0] && seen[1])
            break;
    }
    return restored;
}

void restoreHardwareAudioInput (juce::AudioDeviceManager& manager, const juce::String& savedType,
                                const juce::String& savedDevice)
{
    if (manager.getAudioDeviceSetup().inputDeviceName.isNotEmpty() || savedDevice.isEmpty())
        return;
    if (savedType.isNotEmpty() && savedType != manager.getCurrentAudioDeviceType())
        manager.setCurrentAudioDeviceType (savedType, true);
    // Read again after the type switch, which can replace the setup.
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = savedDevice;
    if (setup.bufferSize <= 0)
        setup.bufferSize = 512;
    manager.setAudioDeviceSetup (setup, true);
}

int findAudioInputItem (const juce::StringArray& deviceNames, const juce::StringArray& typeNames,
                        const juce::String& deviceName, const juce::String& typeName)
{
    for (int i = 0; i < std::min (deviceNames.size(), typeNames.size()); ++i)
        if (deviceNames[i] == deviceName && typeNames[i] == typeName)
            return i;
    return -1;
}
