#pragma once

#include <juce_core/juce_core.h>

class PluginHostLog;

// The capture job's own log: one line per step of every pass (lengths, peaks,
// tail exits, wall-clock costs), rewritten at the start of every run. Each
// line also goes, unchanged, to the plug-in host diagnostics log.
//
// The file is "Brindlex-offline-render.log" in the program's state folder,
// unless BRINDLEX_OFFLINE_LOG names another (trimmed, one pair of quotes
// stripped). It is resolved anew for every write and opened and closed for
// every line, so no lock is held between lines; a line that cannot be written
// goes to the standard error stream and the run goes on.
class CaptureJobLog
{
public:
    explicit CaptureJobLog (PluginHostLog* diagnostics = nullptr) : diagnostics (diagnostics) {}

    static constexpr const char* fileName = "Brindlex-offline-render.log";
    static constexpr const char* environmentVariable = "BRINDLEX_OFFLINE_LOG";

    // The log file as resolved now; touches nothing on the disk.
    static juce::File openOfflineRenderLog();

    // Replaces the file with the run's two header lines (through a temporary
    // file). Failures are ignored: the next line creates the file.
    void writeRunHeader();

    // Appends one line to the file and the same line to the diagnostics log.
    void appendOfflineRenderLogLine (const juce::String& text);
    // Appends to this log only (the canonical-length line has a shorter form
    // in the diagnostics log).
    void appendJobLogOnly (const juce::String& text);
    // The diagnostics log only.
    void appendDiagnostics (const juce::String& text);

    static juce::String timeStamp();

private:
    PluginHostLog* diagnostics;
};
