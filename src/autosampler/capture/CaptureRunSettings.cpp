/*
 * Derives the lengths, channel counts, pacing and MIDI policy of a capture run from its arguments,
 * the device format and the first layer's plug-in description. The values are filled in order
 * because later ones build on earlier ones: the identity checks choose the mode, and the mode
 * chooses pauses and flush counts. The MIDI policy comes last, since it reads the flags set before
 * it.
 */
#include "autosampler/capture/CaptureRunSettings.h"

#include <cmath>

namespace
{
int roundToSamples (double value)
{
    return (int)std::llround (value);
}
} // namespace

// The file path is part of the searched text, so a folder name can decide the match as well. Words
// that could turn up there by chance count only together with a second word.
bool isStreamingSamplePlayer (const juce::PluginDescription& d)
{
    const auto text = (d.name + " " + d.manufacturerName + " " + d.fileOrIdentifier).toLowerCase();
    const auto has = [&] (const char* word) { return text.contains (word); };
    if (has ("spitfire") || has ("bbcso") || has ("bbc symphony") || has ("bbc symphonic"))
        return true;
    if (has ("bbc") && (has ("symphony") || has ("orchestra")))
        return true;
    if (has ("eastwest") || has ("east west") || has ("orchestral tools") || has ("composer cloud") || has ("cinesamples")
        || has ("garritan"))
        return true;
    if (has ("vienna") && (has ("synchron") || has ("ensemble")))
        return true;
    if (has ("spectrasonics") || has ("omnisphere") || has ("keyscape") || has ("kontakt") || has ("komplete kontrol"))
        return true;
    if (has ("uvi") && (has ("falcon") || has ("workstation")))
        return true;
    return has ("halion");
}

bool isUheStylePlugin (const juce::String& format, const juce::String& manufacturer, const juce::String& file,
                       const juce::String& name)
{
    // The format is a gate: in another format the plug-in is turned down whatever its names say.
    // After that a single match in name, maker or file is enough.
    if (! format.containsIgnoreCase ("VST3") && ! format.containsIgnoreCase ("CLAP"))
        return false;
    return name.containsIgnoreCase ("Zebralette") || name.containsIgnoreCase ("Diva")
           || manufacturer.containsIgnoreCase ("u-he") || manufacturer.containsIgnoreCase ("uhe")
           || file.containsIgnoreCase ("u-he") || file.containsIgnoreCase ("heumann");
}

bool isDexedPlugin (const juce::PluginDescription& d)
{
    const auto& f = d.pluginFormatName;
    const bool format = f.containsIgnoreCase ("VST3") || f.containsIgnoreCase ("CLAP") || f.containsIgnoreCase ("VST");
    return format && (d.name.containsIgnoreCase ("dexed") || d.fileOrIdentifier.containsIgnoreCase ("dexed"));
}

void decideCaptureMidiPolicy (CaptureRunSettings& s, const juce::PluginDescription& d, bool hardware, bool extendedGap)
{
    const bool listed = s.uheListed || s.dexedListed;
    // A detected streaming player gets streaming MIDI with or without the extended gap. Another
    // plug-in needs the gap and must not be on either list, and hardware is excluded in both
    // cases.
    if ((! hardware && ! s.streamingPlayerDetected && extendedGap && ! listed) || (s.streamingPlayerDetected && ! hardware))
    {
        s.streamingMidi = true;
        s.noteEndVelocityZero = false;
        return;
    }
    s.streamingMidi = false;
    const auto& f = d.pluginFormatName;
    const bool noteOffFormat = f.contains ("VST3") || f.contains ("CLAP") || f.contains ("AudioUnit") || f.contains ("VST");
    // With legacy095Only the lists alone decide; otherwise a known format is enough. An unlisted
    // VST3 plug-in thus gets false in the first case and true in the second.
    s.noteEndVelocityZero = s.legacy095Only ? listed : (noteOffFormat || listed);
}

CaptureRunSettings deriveCaptureRunSettings (const CaptureJobArguments& a, const juce::PluginDescription& layer1,
                                             double sampleRate, int blockSize, int midiChannel, bool legacy095Only,
                                             float calibrationGain)
{
    CaptureRunSettings s;
    // A zero, negative or non-finite rate is replaced here, before the lengths below are
    // multiplied by it.
    s.sr = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    s.bs = std::max (1, blockSize);
    s.sustainSamples = std::max (1, roundToSamples (s.sr * a.sustainSeconds));
    s.maxTailSamples = std::max (1, roundToSamples (s.sr * 18.0));
    if (a.splitActive && ! a.sourceIsHardware)
    {
        // With the first layer mono and the second stereo the counts are 1 and 2, and
        // renderChannels takes the larger, 2. Hardware counts as stereo in either branch.
        s.layer1Channels = 2 - (a.splitMonoL1 ? 1 : 0);
        s.layer2Channels = 2 - (a.splitMonoL2 ? 1 : 0);
    }
    else
        s.layer1Channels = s.layer2Channels = 2 - (a.monoCapture && ! a.sourceIsHardware ? 1 : 0);
    s.renderChannels = std::max (s.layer1Channels, s.layer2Channels);
    s.streamingPlayerDetected = ! a.sourceIsHardware && isStreamingSamplePlayer (layer1);
    s.slowPlayerMode = s.streamingPlayerDetected || a.extendedGap;
    // Hardware may be in slow mode through the extended gap but is not throttled, so it keeps the
    // short pause and the small flush counts. At 48000 Hz the pause is 5760 samples, against 40800
    // when throttled.
    s.throttledMode = s.slowPlayerMode && ! a.sourceIsHardware;
    s.interNotePauseSeconds = s.throttledMode ? 0.85 : 0.12;
    s.interNotePauseSamples = std::max (1, roundToSamples (s.sr * s.interNotePauseSeconds));
    s.preFlushBlocks = s.throttledMode ? 8 : 2;
    s.killFlushBlocks = s.throttledMode ? 16 : 4;
    // At 48000 Hz the time part is 21600 samples. Blocks of 512 give 2048, so the time decides;
    // blocks of 8192 give 32768, so the blocks do.
    s.minTailFloorSamples = std::max (4 * s.bs, roundToSamples (s.sr * 0.45));
    s.midiChannel = juce::jlimit (1, 16, midiChannel);
    s.uheListed = isUheStylePlugin (layer1.pluginFormatName, layer1.manufacturerName, layer1.fileOrIdentifier, layer1.name);
    s.dexedListed = isDexedPlugin (layer1);
    s.legacy095Only = legacy095Only;
    s.shortTailMode = a.shortTailMode;
    s.splitNote = juce::jlimit (0, 127, a.splitNote);
    s.calibrationGain = calibrationGain;
    decideCaptureMidiPolicy (s, layer1, a.sourceIsHardware, a.extendedGap);
    return s;
}
