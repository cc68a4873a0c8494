#pragma once

#include "autosampler/capture/CaptureJobArguments.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The values a capture run derives once at its start from its arguments, the
// device format and the loaded instrument's identity, shared by the driver
// and the three ways of producing a note.
struct CaptureRunSettings
{
    double sr = 44100.0;
    int bs = 512;
    int sustainSamples = 1;
    int maxTailSamples = 1;
    int layer1Channels = 2, layer2Channels = 2, renderChannels = 2;
    bool streamingPlayerDetected = false, slowPlayerMode = false, throttledMode = false;
    double interNotePauseSeconds = 0.12;
    int interNotePauseSamples = 1;
    int preFlushBlocks = 2, killFlushBlocks = 4;
    int minTailFloorSamples = 1;
    int midiChannel = 1;
    bool uheListed = false, dexedListed = false, legacy095Only = false;
    bool noteEndVelocityZero = false, streamingMidi = false;
    int pluginTailSamples = 0;
    bool shortTailMode = true;
    bool dualLayer = false, keyboardSplit = false;
    int splitNote = 60; // clamped to 0..127
    float calibrationGain = 1.0f;
};

// The streaming sample-player list, tried on the lower-cased
// "name manufacturer fileOrIdentifier" text.
bool isStreamingSamplePlayer (const juce::PluginDescription& description);
bool isUheStylePlugin (const juce::String& format, const juce::String& manufacturer, const juce::String& fileOrIdentifier,
                       const juce::String& name);
bool isDexedPlugin (const juce::PluginDescription& description);

// The note-end and streaming MIDI policy, decided once per run (before the
// start log lines; noteEndVelocityZero later also switches streamingMidi on).
void decideCaptureMidiPolicy (CaptureRunSettings& settings, const juce::PluginDescription& description,
                              bool sourceIsHardware, bool extendedGap);

// Everything above but the layer and tail values the in-process path fills.
CaptureRunSettings deriveCaptureRunSettings (const CaptureJobArguments& args, const juce::PluginDescription& layer1,
                                             double sampleRate, int blockSize, int midiChannel, bool legacy095Only,
                                             float calibrationGain);
