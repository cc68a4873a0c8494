#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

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

    // The command file holds every command the host may not have taken yet,
    // each record starting with its "seq=" line. The records in seq order
    // (file order among equal numbers); lines before the first "seq=" line
    // form a record without a number, which never runs.
    static std::vector<RuntimeCommand> parseRecords (const juce::StringArray& lines);
};

// Trusts a command file only when it is a regular file of this user in a
// folder of this user that no one else can write, and every path it names
// lies inside that folder: so no other user can have the host delete or
// write files on its behalf.
bool isTrustedCommandFile (const juce::File& commandFile);
// The folder half of that rule: an existing folder of this user that no one
// else can write. The application checks its folder with it before writing.
bool isTrustedCommandFolder (const juce::File& folder);
// A path that starts with "/" and names a file below the folder.
bool isInsideFolder (const juce::String& path, const juce::File& folder);

// The command file holds the records the host has not taken yet, some
// hundred bytes each: tens of thousands fit, and a larger file is refused.
inline constexpr juce::int64 maximumRuntimeCommandFileBytes = 4 << 20;

// The command file's lines as the host reads them; nothing when it is larger
// than maximumRuntimeCommandFileBytes, not a regular file, unreadable, or not
// strict UTF-8 without NUL bytes (juce::File loops on some broken paths).
std::optional<juce::StringArray> readRuntimeCommandFile (const juce::File& commandFile);
