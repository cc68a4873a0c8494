#pragma once

#include <juce_core/juce_core.h>

// The Help menu's plug-in load test: scans one bundle, instantiates it,
// prepares and releases it in this process, and logs each step with its time
// ("[probe] ..." lines, the last one "[probe] RESULT=..."). Message thread
// only: a plug-in that hangs here freezes the program for that long.
namespace plugin_load_test
{
// The chooser's title, start folder (~/.vst3, else home) and patterns.
extern const char* const chooserTitle;
extern const char* const chooserPatterns;
juce::File chooserStartFolder();

// The whole probe of one file or bundle; the log, one line per step.
juce::String runProbe (const juce::File& bundle);

// The report box's message for a log.
juce::String reportMessage (const juce::String& log);
} // namespace plugin_load_test
