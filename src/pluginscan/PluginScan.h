#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The ordered key=value lines describing one plug-in bundle. Exceptions from
// outside the guarded preflight leave it.
juce::StringArray runPluginScan (const juce::String& pluginPath, bool loadPreflight, bool runtimeProbe, bool scanEffects);

// "effectCount=" and the effect entries over the whole description list.
void appendEffectEntries (juce::StringArray& lines, const juce::OwnedArray<juce::PluginDescription>& descriptions);

// A value as written into a key=value line: control characters become spaces,
// so no name or path can end its line early and forge another key.
juce::String resultValue (const juce::String& value);

// Lets every format that might hold the path's plug-in type scan it, adding
// what it finds to `found`. Returns whether any format claimed the path.
bool collectFrameworkTypes (juce::AudioPluginFormatManager& formats, const juce::String& pluginPath,
                            juce::OwnedArray<juce::PluginDescription>& found);

// The outcome of the instance preflight or of the runtime probe.
struct ScanOutcome
{
    juce::String word = "ok";
    juce::String reason;

    void warn (const juce::String& why)
    {
        word = "warn";
        reason = why;
    }
};

struct ScanChecks
{
    ScanOutcome preflight, runtimeProbe;
};

// The lines of a framework scan that found `descriptions`; `preflight` checks
// the chosen plug-in (true: an instrument scan).
juce::StringArray scanLinesFor (const juce::OwnedArray<juce::PluginDescription>& descriptions, bool scanEffects,
                                const std::function<ScanChecks (const juce::PluginDescription&, bool)>& preflight);
