/*
 * Runs plug-in bundles one at a time through a separate scan program, which leaves its findings in
 * a text file that is read once the child has ended. startQueue launches the first child and
 * returns; from then on tick polls it, refreshes the progress text or ends it on a time-out, and
 * launches the next child or closes the queue. Whichever way a bundle ends, the queue index moves
 * on by one and its result file is deleted. A null pluginScanProcess while pluginScanInProgress is
 * set means that the next tick has to move on. listBundleClassesInScanChild scans one bundle
 * outside this state and blocks its caller meanwhile.
 */
#include "autosampler/pluginknowledge/PluginScanner.h"

#include "autosampler/pluginknowledge/PluginKeys.h"
#include "platform/RegularFile.h"
#include "platform/SpawnedProcess.h"

#include <chrono>
#include <utility>

// The check runs against the executable's own folder, so /opt/app/Host looks for
// /opt/app/BrindlexPluginScan. A directory of that name does not count, and then the executable
// itself is returned.
juce::File locatePluginScanHelperBeside (const juce::File& executable)
{
    const auto helper = executable.getSiblingFile ("BrindlexPluginScan");
    if (helper.getFullPathName().isNotEmpty() && helper.existsAsFile())
        return helper;
    return executable;
}

juce::File locatePluginScanHelper()
{
    return locatePluginScanHelperBeside (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

std::optional<juce::String> readScanResultFile (const juce::File& file, bool* wasCut)
{
    if (wasCut != nullptr)
        *wasCut = false;
    // Tested before the file is opened, because opening something like a named pipe could block
    // until another process writes to it.
    if (file == juce::File() || ! isRegularFile (file))
        return std::nullopt;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    juce::MemoryBlock bytes;
    // One byte more than the limit is requested, which is how a longer file shows itself: 1048576
    // bytes pass whole, 1048577 or more count as cut.
    in.readIntoMemoryBlock (bytes, (ssize_t)maxScanResultBytes + 1);

    auto* data = static_cast<const char*> (bytes.getData());
    size_t size = bytes.getSize();
    if (size > maxScanResultBytes)
    {
        // The line the limit cuts is dropped whole.
        if (wasCut != nullptr)
            *wasCut = true;
        size = maxScanResultBytes;
        // Either line ending stops the walk back, and it stays in the text. If the kept part holds
        // no line ending at all, size reaches 0 and the text is empty.
        while (size > 0 && data[size - 1] != '\n' && data[size - 1] != '\r')
            --size;
    }
    // The check covers the whole text: a single invalid byte sends all of it through the Latin-1
    // conversion below, including sequences that were valid UTF-8.
    if (juce::CharPointer_UTF8::isValidString (data, (int)size))
        return juce::String::fromUTF8 (data, (int)size);
    std::string utf8;
    // A Latin-1 byte becomes at most two UTF-8 bytes, so this reservation always suffices.
    utf8.reserve (size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = static_cast<unsigned char> (data[i]);
        if (byte < 0x80)
            utf8 += (char)byte;
        else
        {
            // Splits the byte into its top two and low six bits: 0xE9 becomes 0xC3 0xA9.
            utf8 += (char)(0xc0 | (byte >> 6));
            utf8 += (char)(0x80 | (byte & 0x3f));
        }
    }
    return juce::String::fromUTF8 (utf8.data(), (int)utf8.size());
}

// Both replacements use the same key=value lines as a real result, so the reader needs no separate
// path for a child that left no usable text.
juce::String scanResultTextForReader (const juce::File& file, bool& noFile)
{
    bool cut = false;
    const auto text = readScanResultFile (file, &cut);
    noFile = ! text.has_value();
    if (noFile)
        return "status=fail\nreason=no-scan-output";
    if (cut)
        return juce::String ("status=fail\nreason=") + scanResultTooLongReason;
    return *text;
}

juce::String scanResultFileName (juce::uint32 value)
{
    return "plugin-scan-result-" + juce::String::toHexString (value).toLowerCase() + ".txt";
}

juce::Array<juce::PluginDescription> listBundleClassesInScanChild (const juce::String& bundlePath, const juce::File& program,
                                                                   const juce::File& folder, int timeoutMs)
{
    if (! folder.isDirectory())
        return {};
    // nextInt may be negative; the cast maps it onto the unsigned range, so -1 gives the name
    // ending in "ffffffff.txt".
    const auto resultFile = folder.getChildFile (scanResultFileName ((juce::uint32)juce::Random().nextInt()));
    // A leftover file of the same name would otherwise be read as this child's result if the child
    // wrote nothing.
    resultFile.deleteFile();
    SpawnedProcess child;
    if (! child.start ({ program.getFullPathName(), "--scan-plugin", bundlePath, "--scan-output", resultFile.getFullPathName() }))
        return {};

    // Waits on the calling thread, polling every 5 ms, for up to timeoutMs. The steady clock keeps
    // a change of the system time from altering that limit.
    const auto start = std::chrono::steady_clock::now();
    std::optional<SpawnedProcess::Ending> ending;
    while (! (ending = child.poll()).has_value())
    {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds (timeoutMs))
        {
            child.kill();
            resultFile.deleteFile();
            return {};
        }
        juce::Thread::sleep (5);
    }
    // Read and deleted before the exit code is looked at, so that a failed child's file is removed
    // too. Text from a child with a non-zero exit code is discarded.
    const auto text = readScanResultFile (resultFile);
    resultFile.deleteFile();
    if (ending->exitCode() != 0 || ! text.has_value())
        return {};
    return readScanResultClasses (*text, bundlePath);
}

namespace
{
juce::String lastPathComponent (const juce::String& path)
{
    // The unchecked factory takes the string as it is, whereas File's normal constructor expects
    // an absolute path.
    return juce::File::createFileWithoutCheckingPath (path).getFileName();
}
} // namespace

// Keeps references to the targets, here and in the reader, so they must outlive the scanner. The
// program is resolved once, at construction, when the settings name none.
PluginScanner::PluginScanner (PluginScanTargets& scanTargets, PluginScannerSettings scannerSettings)
    : targets (scanTargets),
      reader (scanTargets),
      settings (std::move (scannerSettings)),
      stateFile (scanTargets.stores.folder.getChildFile ("plugin-scan-state.txt"))
{
    if (settings.program == juce::File())
        settings.program = locatePluginScanHelper();
}

// Defined here because the header only forward-declares SpawnedProcess, and unique_ptr needs the
// complete type to delete it.
PluginScanner::~PluginScanner()
{
    dropChild();
}

juce::int64 PluginScanner::now() const
{
    if (settings.clockMs)
        return settings.clockMs();
    // Monotonic: a step of the wall clock neither ends nor stretches a time-out.
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

int PluginScanner::getChildProcessId() const
{
    return pluginScanProcess != nullptr ? (int)pluginScanProcess->getProcessId() : -1;
}

void PluginScanner::displayChanged()
{
    if (onDisplayChanged)
        onDisplayChanged();
}

// Does nothing without a child, so callers need not check first. The result file is deleted here
// only if kill reports an ending and a path is set.
void PluginScanner::dropChild()
{
    // A child still running is killed and reaped; its result file is of no use.
    if (pluginScanProcess != nullptr)
    {
        if (pluginScanProcess->kill().has_value() && pluginScanResultPath != juce::File())
            pluginScanResultPath.deleteFile();
        pluginScanProcess.reset();
    }
}

// True means that the queue was accepted, not that a child runs. With an empty queue, or when no
// child could start, the process stays null and the first tick ends the queue, so onQueueEnded is
// not called from inside this call.
bool PluginScanner::startQueue (const juce::Array<juce::File>& queue, bool isRetry, bool keepsInstruments, bool keepsFx,
                                bool effectsScan)
{
    if (pluginScanInProgress)
        return false;
    pluginScanInProgress = true;
    reader.pluginScanIsRetry = isRetry;
    includesInstruments = keepsInstruments;
    includesFx = keepsFx;
    sandboxScanIsFx = effectsScan;
    pluginScanQueue = queue;
    pluginScanQueueIndex = 0;
    pluginScanQueueTotal = queue.size();
    unscannedCount = 0;
    pluginScanCurrentPath = {};
    pluginScanResultPath = juce::File();
    dropChild();
    skipVisible = true;
    skipEnabled = false;

    startSandboxScanForCandidate();
    stateFile.deleteFile();
    pluginScanLastProgressMs = 0;
    displayChanged();
    return true;
}

// Tries bundles from the current index until a child starts. The index stays on that bundle while
// its child runs; false means that the queue is used up.
bool PluginScanner::startSandboxScanForCandidate()
{
    while (pluginScanQueueIndex < pluginScanQueue.size())
    {
        pluginScanCurrentPath = pluginScanQueue[pluginScanQueueIndex].getFullPathName();
        const auto name = lastPathComponent (pluginScanCurrentPath);
        writePluginStoreText (stateFile, pluginScanCurrentPath, targets.stores.log);

        pluginScanResultPath = targets.stores.folder.getChildFile (scanResultFileName ((juce::uint32)random.nextInt()));
        pluginScanResultPath.deleteFile();

        dropChild();
        pluginScanProcess = std::make_unique<SpawnedProcess>();
        if (pluginScanProcess->start ({ settings.program.getFullPathName(), "--scan-plugin", pluginScanCurrentPath,
                                        "--scan-output", pluginScanResultPath.getFullPathName() }))
        {
            pluginScanChildStartMs = now();
            skipEnabled = true;
            statusText = "Scanning " + juce::String (pluginScanQueueIndex + 1) + "/" + juce::String (pluginScanQueueTotal) + ": "
                         + name;
            progressText = "Scan running: launching sandbox for " + name;
            displayChanged();
            return true;
        }

        // The start error belongs to the process object, so it has to be fetched before the reset
        // below.
        const auto line = "Scan program did not start: " + pluginScanProcess->getStartError();
        if (targets.stores.log)
            targets.stores.log (line);
        else
            juce::Logger::writeToLog (line);
        // Reset first, so that dropChild inside endCandidateWithoutResult finds no process and
        // does not try to kill a child that was not started.
        pluginScanProcess.reset();
        // Advances the index, which lets the loop go on to the next bundle instead of trying this
        // one again.
        endCandidateWithoutResult ("sandbox-start-failed",
                                   "Sandbox could not start for " + name + " - listed anyway; try Load or rescan.");
    }
    return false;
}

// Shared ending for a bundle whose child gave no result to read: start failure, time-out or skip.
// It counts the bundle as unscanned and leaves no process behind, but does not start the next one;
// that is up to the caller or the next tick.
void PluginScanner::endCandidateWithoutResult (const juce::String& reason, const juce::String& text, bool listPlaceholder)
{
    // The child goes before its result file, since a child still running could write the file
    // again after the deletion.
    dropChild();
    pluginScanResultPath.deleteFile();
    removePathFromListFile (targets.failuresFile, pluginScanCurrentPath, targets.stores.log);
    if (listPlaceholder)
        reader.addPermissiveScanPlaceholder (pluginScanCurrentPath, reason);
    else
        logFxScanSkip (pluginScanCurrentPath, reason);
    progressText = text;
    skipEnabled = false;
    ++unscannedCount;
    ++pluginScanQueueIndex;
    displayChanged();
}

void PluginScanner::tick()
{
    if (! pluginScanInProgress)
        return;
    // Reached after skip, or when startQueue could not start any child.
    if (pluginScanProcess == nullptr)
    {
        startNextOrEnd();
        return;
    }

    // Polled before the time-out is checked, so a child that has ended by itself still gets its
    // result read, even if this tick comes after the limit.
    if (const auto ending = pluginScanProcess->poll())
    {
        readEndedChild (ending->exitCode());
        // The next bundle starts now rather than a tick later.
        startNextOrEnd();
        return;
    }

    const auto time = now();
    // Limits label updates to one per 250 ms, however fast the timer runs: after an update at
    // 1000, a tick at 1100 changes nothing and one at 1260 updates again.
    if (time - pluginScanLastProgressMs >= 250)
    {
        pluginScanLastProgressMs = time;
        progressText = "Scan " + juce::String (juce::jmin (pluginScanQueueIndex + 1, pluginScanQueueTotal)) + "/"
                       + juce::String (pluginScanQueueTotal) + ": " + lastPathComponent (pluginScanCurrentPath) + " ("
                       + juce::String ((double)(time - pluginScanChildStartMs) / 1000.0, 1) + "s)";
        displayChanged();
    }
    // The limit itself is still allowed: with 15000 ms, a child is ended at 15001 ms or later, at
    // the first tick that sees it.
    if (time - pluginScanChildStartMs > settings.timeoutMs)
    {
        const auto name = lastPathComponent (pluginScanCurrentPath);
        if (sandboxScanIsFx)
            endCandidateWithoutResult ("sandbox-timeout", "Scan timeout - " + name + " not added to FX list.", false);
        else
            endCandidateWithoutResult ("sandbox-timeout", "Scan timeout - " + name + " still listed; try Load or rescan.");
        startNextOrEnd();
    }
}

void PluginScanner::logFxScanSkip (const juce::String& path, const juce::String& reason) const
{
    writePluginStoreLogLine (targets.stores.log, "FX scan skip (no placeholder): " + lastPathComponent (path) + " [" + reason + "]");
}

// Expects an ended child whose process object still exists. A bundle with no result file still
// goes through the reader, as a failure, so it is counted and reported like the others.
void PluginScanner::readEndedChild (int exitCode)
{
    lastExitCode = exitCode;
    bool noFile = false;
    const auto text = scanResultTextForReader (pluginScanResultPath, noFile);
    if (noFile)
        removePathFromListFile (targets.failuresFile, pluginScanCurrentPath, targets.stores.log);
    const auto reading = reader.readSandboxScanResult (exitCode, text, pluginScanCurrentPath);
    // Instrument, retry and effect results do not count as unscanned, so they leave the final
    // "successfully" message possible.
    if (reading.branch == ScanResultBranch::unclassified || reading.branch == ScanResultBranch::failure)
        ++unscannedCount;
    if (reading.progressText.isNotEmpty())
        progressText = reading.progressText;

    pluginScanResultPath.deleteFile();
    pluginScanProcess.reset();
    skipEnabled = false;
    ++pluginScanQueueIndex;
    displayChanged();
}

// Polls once more because the child may have ended since the last tick; its result is then kept.
// After a skip no child runs until the next tick starts the following bundle.
bool PluginScanner::skip()
{
    if (! pluginScanInProgress || pluginScanProcess == nullptr || pluginScanProcess->poll().has_value())
        return false;
    endCandidateWithoutResult ("manually-skipped-scan", "Skipped scan for this plugin - it stays in the list; use Hide "
                                                        "Plugins if you want it removed from the list.");
    return true;
}

void PluginScanner::startNextOrEnd()
{
    if (! startSandboxScanForCandidate())
        endQueue();
}

void PluginScanner::endQueue()
{
    pluginScanInProgress = false;
    // Cleared for the next queue, but its old value is still needed for the FX flag below.
    const bool wasEffectsScan = std::exchange (sandboxScanIsFx, false);
    pluginScanLastProgressMs = 0;
    reader.pluginScanIsRetry = false;
    dropChild();
    skipVisible = skipEnabled = false;
    stateFile.deleteFile();

    auto& flags = targets.flags;
    // The flags are only ever switched on here: a queue without instruments leaves an earlier true
    // in place.
    flags.pluginScanLastIncludedInstruments = flags.pluginScanLastIncludedInstruments || includesInstruments;
    flags.pluginScanLastIncludedFx = flags.pluginScanLastIncludedFx || includesFx || wasEffectsScan;
    savePluginHostFlags (targets.stores.hostFlagsFile, flags, targets.stores.log);
    targets.stores.stability.savePluginStabilityStore();
    saveInstrumentPluginListCache (targets.stores.instrumentCacheFile, targets.instruments, targets.stores.log);
    if (targets.saveKnownPluginListCache)
        targets.saveKnownPluginListCache();
    // Runs before the counts below are taken, so the summary reflects whatever the callback
    // changes in the lists.
    if (onQueueEnded)
        onQueueEnded();

    // Counted as the choosers tag them: a plug-in the scan found broken, or
    // one the program ended with, counts.
    int warn = 0;
    for (const auto& listed : targets.instruments.getTypes())
    {
        if (showsWarnTag (targets.stores.stability.getPluginStabilityState (listed),
                          targets.stores.stability.getPluginStabilityReason (listed)))
            ++warn;
    }
    // The instrument, FX and warn numbers cover the whole lists, including entries from earlier
    // scans; only the candidate count belongs to this queue.
    progressText = "Plugin scan complete: " + juce::String (targets.instruments.getNumTypes()) + " instruments, "
                   + juce::String (targets.effects.getNumTypes()) + " FX (" + juce::String (warn) + " warn) from "
                   + juce::String (pluginScanQueueTotal) + " candidates.";
    // Saying "successfully" when bundles failed would hide them.
    statusText = unscannedCount == 0 ? juce::String ("Scanned VST3/AU/CLAP successfully.")
                                     : "Scanned VST3/AU/CLAP: " + juce::String (unscannedCount) + " of "
                                           + juce::String (pluginScanQueueTotal) + " bundles could not be scanned.";
    displayChanged();
}
