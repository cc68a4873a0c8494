#pragma once

#include "pluginscan/RuntimeCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// What the host fixed at start-up.
struct RuntimeHostFormat
{
    double runningRate = 48000.0;
    int blockSize = 512;
    int inputChannels = 0;
    int outputChannels = 2;
};

// The render rate of a command: 44100 below 44100, at most 384000; a rate
// that is not finite or is below 22050 gives `fallback`. The running rate
// follows the device instead (realtimePrepareSampleRate).
double clampHostRate (double rate, double fallback);

// Stereo first output bus, the other output buses and every input disabled.
void applyLiveLayout (juce::AudioPluginInstance& plugin);

// Prepares the plug-in for live play: stereo first output bus, no inputs,
// the running rate and block size.
void prepareForLivePlay (juce::AudioPluginInstance& plugin, const RuntimeHostFormat& format);

// Gives the plug-in the state saved in the file at `statePath` (when it
// holds any) and resets it, then deletes the file: what a render does before
// its note, and the "loadState" command. False when nothing was loaded.
bool loadPluginStateFile (juce::AudioPluginInstance& plugin, const juce::String& statePath);

enum class RenderOutcome
{
    written,
    nonFinite,  // the plug-in gave a sample that is NaN or infinite
    notWritten, // the file could not be written
};

// The word the host's state file gives an outcome: "ok", "non-finite", "not-written".
const char* renderOutcomeWord (RenderOutcome outcome);

// Renders one note offline into a 16-bit WAV at the command's output path.
// The file is written beside the target and moved over it when complete, so
// a reader never sees a partial file; a render that fails, or meets a
// sample that is not finite, leaves nothing at the path. `preparedRate` is
// the rate the plug-in was last prepared at. `afterEachStep` runs after each
// preparing call and each rendered block (the host beats from it); the audio
// goes to disk block by block, so nothing between two of its calls grows with
// the note's length.
RenderOutcome renderNoteToFile (juce::AudioPluginInstance& plugin, const RuntimeCommand& command,
                       const RuntimeHostFormat& format, double preparedRate,
                       const std::function<void()>& afterEachStep = {});
