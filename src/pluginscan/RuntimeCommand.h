#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// One command of the runtime-host command file, with the file's defaults.
struct RuntimeCommand
{
    int64_t seq = -1;
    juce::String cmd;
    int note = -1;
    int velocity = 100;
    int durationMs = 0;
    int tailMs = 0;
    juce::String outputPath;
    juce::String statePath;
    std::optional<double> sampleRate; // unset: the host's running rate
    bool stereo = true;

    // Lines that begin exactly with "<key>="; the last line of a key counts.
    static RuntimeCommand parse (const juce::StringArray& lines);
};

// Trusts a command file only when it is a regular file of this user in a
// folder of this user that no one else can write, and every path it names
// lies inside that folder: so no other user can have the host delete or
// write files on its behalf.
bool isTrustedCommandFile (const juce::File& commandFile);
bool isInsideFolder (const juce::String& path, const juce::File& folder);
