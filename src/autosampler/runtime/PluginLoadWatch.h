#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// A plug-in load that runs on a worker thread, as the panel timer watches it:
// the worker sets `pluginLoadRunning` and `pluginLoadStartMs` (on the timer's
// clock) when it starts, clears the flag when it ends, and gives up its
// result once `pluginLoadToken` has moved on.
struct PluginLoadWatch
{
    std::atomic<bool> pluginLoadRunning { false };
    std::atomic<int> pluginLoadToken { 0 };
    std::atomic<juce::int64> pluginLoadStartMs { 0 };
    std::atomic<bool> pluginLoadSlowWarned { false };
    juce::String loadingPluginKey;
    // Deleted when a load is abandoned: nothing is loaded then.
    juce::File runtimeStateFile;

    static constexpr juce::int64 slowWarningMs = 20000, abandonMs = 45000;
    static constexpr const char* slowDiagnostic = "loadSelectedPlugin: async worker watchdog timeout >20s";
    static constexpr const char* slowText = "Plugin init worker still running (>20s). Waiting for completion...";
    static constexpr const char* abandonDiagnostic = "loadSelectedPlugin: async create watchdog timeout >45s (aborted by token)";
    static constexpr const char* abandonText = "Plugin load timeout (>45s). Please retry or choose AU for this plugin.";
};
