#pragma once

#include "autosampler/pluginknowledge/PluginScanResults.h"

#include <functional>
#include <memory>
#include <optional>

class SpawnedProcess;

// The scan program: "BrindlexPluginScan" beside the executable, else the
// executable itself, which runs the same scan role when started with
// "--scan-plugin" (the developer build folders are not searched).
juce::File locatePluginScanHelper();
juce::File locatePluginScanHelperBeside (const juce::File& executable);

// A result file's text: at most the first MiB, cut back to the last whole
// line when the file is longer; bytes that are not UTF-8 read as Latin-1.
// Nothing when the file is missing or is not a regular file.
// `wasCut`, when given, tells whether the file was longer.
std::optional<juce::String> readScanResultFile (const juce::File& file, bool* wasCut = nullptr);
constexpr size_t maxScanResultBytes = 1 << 20;

// The text the result reader gets for an ended child: the file's own, or a
// failure in its place: "no-scan-output" when there is no file (`noFile`
// set), "scan-output-too-long" when the file is longer than is read (the cut
// may have taken any key, the name among them).
juce::String scanResultTextForReader (const juce::File& file, bool& noFile);

// "plugin-scan-result-" + the value in lower-case hex without leading zeros + ".txt".
juce::String scanResultFileName (juce::uint32 value);

// The classes of one bundle as a scan child lists them (readScanResultClasses),
// so that no class of it is created in this process. The result file goes
// into `folder` and is removed afterwards; a child still running after
// `timeoutMs` is killed. Empty when the child cannot start, fails, runs too
// long or lists nothing.
juce::Array<juce::PluginDescription> listBundleClassesInScanChild (const juce::String& bundlePath, const juce::File& program,
                                                                   const juce::File& folder, int timeoutMs = 15000);

// Runs a queue of bundles through the scan program, one child at a time,
// driven by the owner's timer calling tick(). Each child's result goes to
// the result reader; a bundle whose child cannot start, runs past the time-out
// or is skipped is listed as a placeholder with its reason. No child outlives
// the scanner: the destructor kills and reaps the running one.
struct PluginScannerSettings
{
    juce::File program;                      // empty: locatePluginScanHelper()
    std::function<juce::int64()> clockMs;    // empty: a monotonic clock, in ms
    juce::int64 timeoutMs = 15000;           // a child running longer is killed
};

class PluginScanner
{
public:
    explicit PluginScanner (PluginScanTargets& targets, PluginScannerSettings settings = {});
    ~PluginScanner();

    // Starts a queue; false (and nothing changes) while one runs. The include
    // flags are what the scan decided to keep, set in the host flags at the end.
    // An effects scan never lists a timed-out bundle as an instrument: it
    // logs the skip instead ("FX scan skip (no placeholder): ...").
    bool startQueue (const juce::Array<juce::File>& queue, bool isRetry, bool includesInstruments, bool includesFx,
                     bool effectsScan = false);

    // The supervision step, for every timer tick. Never waits for a child,
    // except for the moment a killed child takes to go.
    void tick();

    // "Skip": kills the running child and lists its bundle anyway. False when
    // no child runs (one that has just ended is read by the next tick).
    bool skip();

    bool isScanning() const noexcept { return pluginScanInProgress; }
    bool isChildRunning() const noexcept { return pluginScanProcess != nullptr; }
    int getQueueIndex() const noexcept { return pluginScanQueueIndex; }
    int getQueueTotal() const noexcept { return pluginScanQueueTotal; }
    // The running child's process id, -1 without one.
    int getChildProcessId() const;
    const juce::File& getResultFile() const noexcept { return pluginScanResultPath; }
    // The exit code handed to the reader for the last ended child.
    int getLastExitCode() const noexcept { return lastExitCode; }
    const juce::File& getStateFile() const noexcept { return stateFile; }

    // What the panel shows: its status label, the scan row's progress label
    // and the "Skip" button.
    juce::String statusText, progressText;
    bool skipVisible = false, skipEnabled = false;

    // Called after every change of the texts or of "Skip".
    std::function<void()> onDisplayChanged;
    // The panel's part of the end of a queue, after the stores and caches are
    // written and before the summary is shown: removing duplicate effects,
    // refilling the choosers, rebuilding the catalogs, refreshing controls.
    std::function<void()> onQueueEnded;

private:
    bool startSandboxScanForCandidate();
    void readEndedChild (int exitCode);
    void endCandidateWithoutResult (const juce::String& reason, const juce::String& text, bool listPlaceholder = true);
    void logFxScanSkip (const juce::String& path, const juce::String& reason) const;
    void startNextOrEnd();
    void endQueue();
    void dropChild();
    void displayChanged();
    juce::int64 now() const;

    PluginScanTargets& targets;
    PluginScanResultReader reader;
    PluginScannerSettings settings;
    juce::File stateFile;
    juce::Random random;

    bool pluginScanInProgress = false;
    bool includesInstruments = false, includesFx = false, sandboxScanIsFx = false;
    juce::Array<juce::File> pluginScanQueue;
    int pluginScanQueueIndex = 0;
    int pluginScanQueueTotal = 0;
    int unscannedCount = 0;
    int lastExitCode = 0;
    juce::String pluginScanCurrentPath;
    juce::File pluginScanResultPath;
    std::unique_ptr<SpawnedProcess> pluginScanProcess;
    juce::int64 pluginScanChildStartMs = 0;
    juce::int64 pluginScanLastProgressMs = 0;
};
