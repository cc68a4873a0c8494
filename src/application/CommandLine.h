#pragma once

#include <juce_core/juce_core.h>

// Command-line switches of Brindlex: whole, case-sensitive tokens. A value is
// the next token with one pair of surrounding quotes removed.
namespace CommandLine
{
inline constexpr const char* scanPlugin = "--scan-plugin";
inline constexpr const char* scanOutput = "--scan-output";
inline constexpr const char* loadPreflight = "--load-preflight";
inline constexpr const char* runtimeProbe = "--runtime-probe";
inline constexpr const char* runtimeHostPlugin = "--runtime-host-plugin";
inline constexpr const char* runtimeHostState = "--runtime-host-state";
inline constexpr const char* runtimeHostCommand = "--runtime-host-command";
inline constexpr const char* stressPlaybackEngine = "--stress-playback-engine";
inline constexpr const char* stressEditorUndo = "--stress-editor-undo";

// Splits at space, tab, CR and LF; a double-quoted stretch stays one token
// (quotes kept). Tokens are trimmed and blank ones dropped.
juce::StringArray tokenise (const juce::String& commandLine);

// The process arguments as tokens, one argument each, blank ones dropped: a
// path keeps its spaces, tabs and quotes.
juce::StringArray fromArguments (const juce::StringArray& arguments);

bool hasOption (const juce::StringArray& tokens, const juce::String& option);

// Empty when the option is absent or is the last token.
juce::String optionValue (const juce::StringArray& tokens, const juce::String& option);

enum class Mode
{
    scanWorker,
    runtimeHost,
    playbackEngineSelfTest,
    normal
};

struct StartupChoice
{
    Mode mode = Mode::normal;
    juce::String pluginPath;     // scan worker and runtime host
    juce::String outputPath;     // scan result file or runtime-host state file
    juce::String commandPath;    // runtime-host command file; may be empty
    bool loadPreflight = false;
    bool runtimeProbe = false;
    bool editorSelfTest = false; // only in a normal start
};

// One mode per process, by priority: scan worker, runtime host, playback-engine
// self-test, normal editor. A worker switch without both values is not given.
StartupChoice chooseStartup (const juce::StringArray& tokens);
} // namespace CommandLine
