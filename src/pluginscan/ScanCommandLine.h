#pragma once

#include "pluginscan/RuntimeHost.h"

#include <juce_core/juce_core.h>

#include <ostream>

// The scan program's command line, taken from the process arguments one
// argument per token, so a path keeps its spaces, quotes and tabs.
namespace ScanCommandLine
{
struct Arguments
{
    juce::StringArray tokens;
    juce::String scanPlugin, scanOutput, hostPlugin, hostState, hostCommand;
    bool loadPreflight = false;
    bool runtimeProbe = false;
    bool scanEffects = false;
};

// Whitespace-only arguments are dropped; an option's value is the argument
// after its first occurrence (empty when absent or last).
Arguments parse (const juce::StringArray& arguments);

// Runs the one job the arguments ask for and returns the exit status.
// Scan lines and the usage text go to `out`.
int run (const juce::StringArray& arguments, std::ostream& out, const DeviceManagerFactory& makeDeviceManager = {});

// Scans one bundle into the result file, ready for a crash in the plug-in.
// Returns 0, or 1 when the scan threw or the file could not be written.
int scanToResultFile (const juce::String& pluginPath, const juce::String& outputPath, bool loadPreflight,
                      bool runtimeProbe, bool scanEffects);

// The lines of one scan joined by line feeds, no line end after the last.
juce::String joinLines (const juce::StringArray& lines);
} // namespace ScanCommandLine
