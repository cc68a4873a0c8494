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

// Replaces the state file whole: status, reason when not empty, heartbeatMs.
bool writeRuntimeHostState (const juce::File& stateFile, const juce::String& status, const juce::String& reason);
