#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

// Makes the audio device manager the host plays through; tests give one with
// a paced fake device.
using DeviceManagerFactory = std::function<std::unique_ptr<juce::AudioDeviceManager>()>;

// Hosts one instrument plug-in in this process and carries out the commands
// of the command file until the parent process ends (then returns 0). Returns
// the exit status of a failure: 1 no usable type, 2 no instance, 3 exception,
// 4 no audio device, 6 CLAP.
int runRuntimeHost (const juce::String& pluginPath, const juce::String& statePath, const juce::String& commandPath,
                    const DeviceManagerFactory& makeDeviceManager = {});

// The last render the host finished: its seq and its outcome's word
// (renderOutcomeWord). A seq of -1: none yet.
struct RuntimeHostRenderDone
{
    int64_t seq = -1;
    juce::String outcome;
};

// Replaces the state file whole, CR LF between lines: status, reason when not
// empty, heartbeatMs (the wall-clock time of the last beat, which only the
// beat moves), lastSeq (the last command taken, -1 for none) and, once a
// render has finished, renderedSeq and renderOutcome. The application learns
// from them that the host is free again and why a render left no file.
bool writeRuntimeHostState (const juce::File& stateFile, const juce::String& status, const juce::String& reason,
                            int64_t heartbeatMs, int64_t lastSeq, const RuntimeHostRenderDone& rendered = {});

// Milliseconds since 1970 by the wall clock.
int64_t runtimeHostWallClockMs();
