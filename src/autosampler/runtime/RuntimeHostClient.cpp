/*
 * Runs a plug-in in a separate helper process and talks to it through two files: the client writes
 * numbered commands to one, and the host reports status, heartbeat and progress in the other. A
 * start moves the state from 0 to 1, and the timer polls it until it becomes 2 or falls back to 0;
 * from then on the same timer watches for an exit or a lost heartbeat. The process, the plug-in
 * key, the unconfirmed commands and the render lists are shared under writerLock, and methods
 * ending in Locked expect the caller to hold it.
 */
#include "autosampler/runtime/RuntimeHostClient.h"

#include "settings/AppSettings.h"
#include "autosampler/pluginknowledge/PluginHostLog.h"
#include "autosampler/pluginknowledge/PluginScanner.h"
#include "platform/RegularFile.h"
#include "platform/SpawnedProcess.h"
#include "pluginscan/RuntimeCommand.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// A new folder only this user can enter, for when the data folder is not private.
juce::File makePrivateFolder()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("brindlex-runtime-host-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // mkdtemp replaces the six X in the buffer itself and creates the folder with access for its
    // owner only, so the pattern has to be a writable string and holds the real path afterwards.
    if (mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (juce::String (pattern));
}

juce::String valueAfter (const juce::String& line)
{
    // Cuts at the first equals sign only, so "reason=a=b" gives "a=b".
    return line.fromFirstOccurrenceOf ("=", false, false).trim();
}
} // namespace

RuntimeHostClient::RuntimeHostClient (RuntimeHostClientSettings settingsToUse) : settings (std::move (settingsToUse))
{
    if (settings.program == juce::File())
        settings.program = locatePluginScanHelper();
    folder = settings.folder != juce::File() ? settings.folder : getAppDataDirectory();
    folder.createDirectory();
    // The host obeys a command file only in a folder no one else can write.
    if (! isTrustedCommandFolder (folder))
    {
        privateFolder = makePrivateFolder();
        log ("runtime host: " + folder.getFullPathName() + " is writable by others; using "
             + (privateFolder != juce::File() ? privateFolder.getFullPathName() : juce::String ("no folder")));
        folder = privateFolder;
    }
    // Without a usable folder both file names stay empty, and every start then fails with
    // runtime-host-start-failed.
    if (folder != juce::File())
    {
        runtimeHostStateFile = folder.getChildFile ("plugin-runtime-host-state.txt");
        runtimeHostCommandFile = folder.getChildFile ("plugin-runtime-host-command.txt");
    }
}

RuntimeHostClient::~RuntimeHostClient()
{
    // The timer stops before anything is torn down, and the host is ended before its folder is
    // deleted, so that it can't write into a folder being removed.
    stopTimer();
    shutdownRuntimeHost();
    if (privateFolder != juce::File())
        privateFolder.deleteRecursively();
}

juce::int64 RuntimeHostClient::now() const
{
    if (settings.clockMs)
        return settings.clockMs();
    // Monotonic: a step of the wall clock neither ends nor stretches a limit.
    return (juce::int64)juce::Time::getMillisecondCounterHiRes();
}

void RuntimeHostClient::log (const juce::String& line) const
{
    if (settings.log != nullptr)
        settings.log->appendPluginHostDiagnostics (line);
}

juce::String RuntimeHostClient::getRuntimeHostPluginKey() const
{
    const std::lock_guard<std::mutex> locked (writerLock);
    return runtimeHostPluginKey;
}

bool RuntimeHostClient::isRuntimeHostRunning()
{
    const std::lock_guard<std::mutex> locked (writerLock);
    return hostAcceptsCommandsLocked();
}

int RuntimeHostClient::getProcessId() const
{
    const std::lock_guard<std::mutex> locked (writerLock);
    return runtimeHostProcess != nullptr ? (int)runtimeHostProcess->getProcessId() : -1;
}

bool RuntimeHostClient::startRuntimeHost (const juce::PluginDescription& description, juce::String& reason,
                                          StartContinuation onFinished)
{
    reason.clear();
    // A host that ended before its watch saw it is reported here, once, before
    // anything replaces it: a restart in the same tick must not swallow an exit.
    reportEndedRuntimeHost();
    // Ends a running host or a start still under way, whose continuation is then dropped. State 1
    // is set after it, since the shutdown sets 0.
    shutdownRuntimeHost();
    runtimeHostState = 1;
    // Every failure goes back to state 0 through the full shutdown, and the caller gets the reason
    // instead of a continuation.
    const auto fail = [&] (const juce::String& why) {
        reason = why;
        shutdownRuntimeHost();
        return false;
    };

    const auto plugin = description.fileOrIdentifier.trim();
    if (plugin.isEmpty())
        return fail ("missing-file-identifier");
    if (settings.program.getFullPathName().isEmpty() || ! settings.program.exists() || settings.program.isDirectory())
        return fail ("runtime-host-helper-missing");
    if (runtimeHostStateFile == juce::File())
        return fail ("runtime-host-start-failed");

    // A state file left by an earlier host could still say running, and pollStart would take it
    // for the new host's answer. An old command file could likewise hand the new host commands
    // that were not meant for it.
    runtimeHostStateFile.deleteFile();
    runtimeHostCommandFile.deleteFile();
    runtimeHostCommandSeq = 0;
    {
        const std::lock_guard<std::mutex> locked (writerLock);
        unconfirmedRecords.clear();
        // A new host numbers its commands from 1 again.
        renderWrittenAtMs.clear();
        auto process = std::make_unique<SpawnedProcess>();
        if (! process->start ({ settings.program.getFullPathName(), "--runtime-host-plugin", plugin,
                                "--runtime-host-state", runtimeHostStateFile.getFullPathName(),
                                "--runtime-host-command", runtimeHostCommandFile.getFullPathName() }))
        {
            log ("runtime host: start failed: " + process->getStartError());
            // Only noted here: fail shuts the host down, which takes writerLock again, and a
            // std::mutex can't be locked twice by one thread. The call therefore waits until the
            // block has released it.
            reason = "runtime-host-start-failed";
        }
        else
        {
            runtimeHostProcess = std::move (process);
        }
    }
    if (reason.isNotEmpty())
        return fail (reason);

    startingPlugin = description;
    // Kept until finishStart calls it or a shutdown drops it. The time limit of the start counts
    // from here.
    startContinuation = std::move (onFinished);
    startedAtMs = now();
    updateTimer();
    return true;
}

RuntimeHostState readRuntimeHostStateFile (const juce::File& stateFile)
{
    // Numbers missing from the file stay unset, which readers tell apart from 0; unknown lines are
    // skipped. A missing file gives an empty state, so a host that has written nothing yet reads
    // as one with no status.
    RuntimeHostState state;
    if (stateFile == juce::File() || ! isRegularFile (stateFile))
        return state;
    for (const auto& line : juce::StringArray::fromLines (stateFile.loadFileAsString()))
    {
        if (line.startsWith ("status="))
            state.status = valueAfter (line);
        else if (line.startsWith ("reason="))
            state.reason = valueAfter (line);
        else if (line.startsWith ("heartbeatMs="))
            state.heartbeatMs = valueAfter (line).getLargeIntValue();
        else if (line.startsWith ("lastSeq="))
            state.lastSeq = valueAfter (line).getLargeIntValue();
        else if (line.startsWith ("renderedSeq="))
            state.renderedSeq = valueAfter (line).getLargeIntValue();
        else if (line.startsWith ("renderOutcome="))
            state.renderOutcome = valueAfter (line);
    }
    return state;
}

RuntimeHostClient::HostState RuntimeHostClient::readHostState() const
{
    return readRuntimeHostStateFile (runtimeHostStateFile);
}

void RuntimeHostClient::pollStart()
{
    bool gone = false;
    {
        const std::lock_guard<std::mutex> locked (writerLock);
        // The process is polled before the file is read. If it has gone by then, the file can no
        // longer change, and a failure reason written just before the exit is still found.
        gone = runtimeHostProcess == nullptr || runtimeHostProcess->poll().has_value();
    }
    // A host that failed usually exits right after saying why: the state
    // file is read even when the process has gone.
    const auto state = readHostState();
    if (state.status == "fail")
        return finishStart (false, state.reason.isNotEmpty() ? state.reason : juce::String ("runtime-host-failed"));
    // Tested before running: a host that reported running and then exited has not started.
    if (gone)
        return finishStart (false, "runtime-host-exited");
    if (state.status == "running")
    {
        // The first beat is recorded as seen now, so the heartbeat limit counts from the end of
        // the start and not from an older host's last beat.
        lastHeartbeatMs = state.heartbeatMs;
        lastBeatSeenAtMs = now();
        return finishStart (true, {});
    }
    if (now() - startedAtMs >= settings.startLimitMs)
        return finishStart (false, "runtime-host-timeout");
}

void RuntimeHostClient::finishStart (bool running, const juce::String& reason)
{
    // Moved out first, because shutdownRuntimeHost clears startContinuation and a failed start
    // would otherwise tell nobody.
    auto continuation = std::move (startContinuation);
    startContinuation = nullptr;
    if (running)
    {
        {
            const std::lock_guard<std::mutex> locked (writerLock);
            runtimeHostPluginKey = startingPlugin.createIdentifierString();
        }
        runtimeHostState = 2;
        pluginProcessingEnabled = true;
        log ("runtime host: running for " + startingPlugin.name);
    }
    else
    {
        log ("runtime host: start failed: " + reason);
        shutdownRuntimeHost();
    }
    updateTimer();
    // Called last, with the state settled and no lock held, so the continuation may call back into
    // the client, even to start another host.
    if (continuation)
        continuation (running, reason);
}

void RuntimeHostClient::shutdownRuntimeHost()
{
    // Sent before the lock is taken, since appendRuntimeHostCommand locks it itself. It writes
    // nothing unless a host is running.
    appendRuntimeHostCommand ("allNotesOff", -1, -1);
    {
        const std::lock_guard<std::mutex> locked (writerLock);
        if (runtimeHostProcess != nullptr)
            runtimeHostProcess->kill();
        runtimeHostProcess.reset();
        runtimeHostPluginKey.clear();
        unconfirmedRecords.clear();
        // Reaped: the host writes nothing more.
        settleAbandonedRendersLocked (nullptr);
        pluginProcessingEnabled = false;
        runtimeHostState = 0;
    }
    // A start under way ends here; its caller asked for this.
    startContinuation = nullptr;
    lastHeartbeatMs.reset();
    updateTimer();
}

void RuntimeHostClient::updateTimer()
{
    // The timer runs in states 1 and 2, for polling a start and for watching a host. One that is
    // already running is left alone, so its interval is not restarted.
    if (runtimeHostState.load() == 0)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (settings.pollIntervalMs);
}

void RuntimeHostClient::timerCallback()
{
    watchRuntimeHost();
}

void RuntimeHostClient::watchRuntimeHost()
{
    const int state = runtimeHostState.load();
    if (state == 1)
    {
        // During a start pollStart has its own limit, and the heartbeat is not judged yet.
        pollStart();
        return;
    }
    if (state == 0)
        return;

    std::optional<SpawnedProcess::Ending> ended;
    {
        const std::lock_guard<std::mutex> locked (writerLock);
        if (runtimeHostProcess != nullptr)
            ended = runtimeHostProcess->poll();
    }
    // The lock is released by now, as dropEndedHost takes it again.
    if (ended.has_value())
        return dropEndedHost ("runtime host exited (" + juce::String (ended->exitCode()) + ")");

    // A beat is fresh when its time differs from the last one seen; when it
    // was seen is told by this process's own monotonic clock, so the two
    // clocks never meet.
    const auto hostState = readHostState();
    {
        const std::lock_guard<std::mutex> locked (writerLock);
        settleAbandonedRendersLocked (&hostState);
    }
    // With the same value read twice, say 5000 and 5000, the second is no new beat and the time
    // last seen stays. A file without a heartbeat counts as silence too.
    if (hostState.heartbeatMs.has_value() && hostState.heartbeatMs != lastHeartbeatMs)
    {
        lastHeartbeatMs = hostState.heartbeatMs;
        lastBeatSeenAtMs = now();
    }
    if (now() - lastBeatSeenAtMs > settings.heartbeatLimitMs)
    {
        {
            const std::lock_guard<std::mutex> locked (writerLock);
            // The process may still be alive but stuck. It is killed first, because dropEndedHost
            // only lets go of it and treats its files as no longer in use.
            if (runtimeHostProcess != nullptr)
                runtimeHostProcess->kill();
        }
        dropEndedHost ("runtime host: heartbeat lost");
    }
}

void RuntimeHostClient::reportEndedRuntimeHost()
{
    // Only a host that was running is reported this way; a start that fails is told through its
    // continuation or the returned reason.
    if (runtimeHostState.load() != 2)
        return;
    std::optional<SpawnedProcess::Ending> ended;
    {
        const std::lock_guard<std::mutex> locked (writerLock);
        if (runtimeHostProcess != nullptr)
            ended = runtimeHostProcess->poll();
    }
    if (ended.has_value())
        dropEndedHost ("runtime host exited (" + juce::String (ended->exitCode()) + ")");
}

void RuntimeHostClient::dropEndedHost (const juce::String& why)
{
    // Clears what shutdownRuntimeHost clears, but for an end nobody asked for, so it also tells
    // the owner. No continuation can be pending, since finishStart has emptied it before state 2.
    log (why);
    {
        const std::lock_guard<std::mutex> locked (writerLock);
        runtimeHostProcess.reset();
        runtimeHostPluginKey.clear();
        unconfirmedRecords.clear();
        settleAbandonedRendersLocked (nullptr);
        pluginProcessingEnabled = false;
        runtimeHostState = 0;
    }
    lastHeartbeatMs.reset();
    updateTimer();
    // Outside the lock and after the state is 0, so the callback can query the client or start a
    // new host.
    if (onRuntimeHostEnded)
        onRuntimeHostEnded (why);
}

bool RuntimeHostClient::hostAcceptsCommandsLocked()
{
    // The process is polled on each call, so a command after an exit is refused even before the
    // timer has noticed it.
    return runtimeHostState.load() == 2 && runtimeHostProcess != nullptr && runtimeHostProcess->getProcessId() > 0
           && ! runtimeHostProcess->poll().has_value() && runtimeHostPluginKey.isNotEmpty()
           && runtimeHostCommandFile != juce::File();
}

juce::int64 RuntimeHostClient::writeRecordLocked (juce::StringArray lines)
{
    // Numbers start at 1 for each host, which leaves 0 free as the answer for "not written".
    const auto seq = ++runtimeHostCommandSeq;
    lines.insert (0, "seq=" + juce::String (seq));
    lines.add ("timeMs=" + juce::String (juce::Time::currentTimeMillis()));

    // Records the host reports as taken leave the file; every other one
    // stays, so a command written before the host's next read still runs.
    if (const auto taken = readHostState().lastSeq)
        unconfirmedRecords.erase (std::remove_if (unconfirmedRecords.begin(), unconfirmedRecords.end(),
                                                  [&] (const Record& r) { return r.seq <= *taken; }),
                                  unconfirmedRecords.end());
    unconfirmedRecords.push_back ({ seq, lines.joinIntoString ("\r\n") });

    juce::String text;
    // The file is rewritten whole with everything still unconfirmed. With records 4 and 5 waiting
    // and lastSeq=4, a new command 6 leaves 5 and 6 in it, in order, each starting at its seq
    // line.
    for (const auto& record : unconfirmedRecords)
        text << (text.isEmpty() ? "" : "\r\n") << record.text;
    // JUCE writes a temporary file and moves it over the target, so the host doesn't read half a
    // record. After a failed write the record stays in the list and goes out with the next
    // command.
    if (! runtimeHostCommandFile.replaceWithText (text, false, false, "\r\n"))
        log ("runtime host: could not write " + runtimeHostCommandFile.getFullPathName());
    return seq;
}

void RuntimeHostClient::appendRuntimeHostCommand (const juce::String& command, int note, int velocity)
{
    const std::lock_guard<std::mutex> locked (writerLock);
    if (! hostAcceptsCommandsLocked())
        return;
    juce::StringArray lines { "cmd=" + command };
    // A negative note or velocity means it does not apply and is left out; 0 is a valid value and
    // is written.
    if (note >= 0)
        lines.add ("note=" + juce::String (note));
    if (velocity >= 0)
        lines.add ("velocity=" + juce::String (velocity));
    writeRecordLocked (lines);
}

juce::int64 RuntimeHostClient::appendRuntimeHostRender (const RuntimeHostRender& render)
{
    const std::lock_guard<std::mutex> locked (writerLock);
    if (! hostAcceptsCommandsLocked())
        return 0;
    // The host refuses paths outside its folder; refusing here tells the caller.
    if (! isInsideFolder (render.output.getFullPathName(), folder)
        || (render.state != juce::File() && ! isInsideFolder (render.state.getFullPathName(), folder)))
    {
        log ("runtime host: render file outside " + folder.getFullPathName() + " refused");
        return 0;
    }
    juce::StringArray lines { "cmd=render" };
    if (render.note >= 0)
        lines.add ("note=" + juce::String (render.note));
    if (render.velocity >= 0)
        lines.add ("velocity=" + juce::String (render.velocity));
    lines.add ("durationMs=" + juce::String (render.durationMs));
    lines.add ("tailMs=" + juce::String (render.tailMs));
    lines.add ("outputPath=" + render.output.getFullPathName());
    if (render.state != juce::File())
        lines.add ("statePath=" + render.state.getFullPathName());
    // Without a positive rate the line is left out and the choice is the host's.
    if (render.sampleRate > 0.0)
        lines.add ("sampleRate=" + juce::String (render.sampleRate));
    lines.add ("outputChannels=" + juce::String (render.outputChannels));
    const auto seq = writeRecordLocked (lines);
    // Keeps the write times of the last eight renders; a ninth pushes out the oldest.
    // abandonRuntimeHostRender falls back to the current time for one no longer listed.
    if (renderWrittenAtMs.size() >= 8)
        renderWrittenAtMs.erase (renderWrittenAtMs.begin());
    renderWrittenAtMs.emplace_back (seq, now());
    return seq;
}

juce::int64 RuntimeHostClient::appendRuntimeHostLoadState (const juce::File& state)
{
    const std::lock_guard<std::mutex> locked (writerLock);
    if (! hostAcceptsCommandsLocked())
        return 0;
    if (! isInsideFolder (state.getFullPathName(), folder))
    {
        log ("runtime host: state file outside " + folder.getFullPathName() + " refused");
        return 0;
    }
    const auto seq = writeRecordLocked ({ "cmd=loadState", "statePath=" + state.getFullPathName() });
    // The file now belongs to the client, which deletes it if it is still there once the host has
    // confirmed this number or has ended.
    handedStateFiles.emplace_back (seq, state);
    return seq;
}

juce::String RuntimeHostClient::getRenderOutcome (juce::int64 seq) const
{
    const auto state = readHostState();
    // The host reports its latest render only. For seq 5, a renderedSeq of 4 gives an empty
    // answer, 5 gives the reported outcome, and 7 gives "done", because the outcome of 5 has been
    // overwritten by then.
    if (! state.renderedSeq.has_value() || *state.renderedSeq < seq)
        return {};
    return *state.renderedSeq == seq ? state.renderOutcome : juce::String ("done");
}

void RuntimeHostClient::abandonRuntimeHostRender (juce::int64 seq, const juce::File& output, const juce::File& state,
                                                  juce::int64 timeoutMs)
{
    const std::lock_guard<std::mutex> locked (writerLock);
    auto writtenAt = now();
    for (const auto& [renderSeq, at] : renderWrittenAtMs)
        if (renderSeq == seq)
            writtenAt = at;
    // The limit counts from when the command was written, not from when the caller gave up:
    // written at 10000 with a timeout of 8000, the host counts as busy until 18000 at the latest.
    abandonedRenders.push_back ({ seq, output, state, writtenAt + timeoutMs });
    // With no process left, no timer pass would settle the entry, so its files are removed at
    // once.
    if (runtimeHostProcess == nullptr)
        settleAbandonedRendersLocked (nullptr);
}

bool RuntimeHostClient::isBusyWithAbandonedRender()
{
    const auto state = readHostState();
    const std::lock_guard<std::mutex> locked (writerLock);
    settleAbandonedRendersLocked (&state);
    // A host that ended is no longer waited for: the pass reports it.
    if (! hostAcceptsCommandsLocked())
        return false;
    const auto t = now();
    // Past its limit a render no longer counts as busy, but its entry stays until it can be
    // settled, so a late output is still deleted.
    return std::any_of (abandonedRenders.begin(), abandonedRenders.end(),
                        [&] (const AbandonedRender& r) { return t < r.busyUntilMs; });
}

void RuntimeHostClient::settleAbandonedRendersLocked (const HostState* state)
{
    // A state file the host took (it deletes what it reads) or never will.
    for (auto it = handedStateFiles.begin(); it != handedStateFiles.end();)
    {
        // Kept while the host is alive and has not confirmed the number: deleting the file earlier
        // would take it away before the host reads it.
        if (state != nullptr && ! (state->lastSeq.has_value() && *state->lastSeq >= it->first))
        {
            ++it;
            continue;
        }
        if (isRegularFile (it->second) && ! it->second.deleteFile())
            log ("runtime host: could not delete " + it->second.getFullPathName());
        it = handedStateFiles.erase (it);
    }

    // No state: the host has ended and writes nothing more, so whatever it
    // left half-written goes too (its hidden file beside the output).
    const auto finished = [&] (const AbandonedRender& r)
    {
        // A non-empty output counts as finished even before the number is reported, since
        // unfinished data sits in the hidden file.
        return state == nullptr || (state->renderedSeq.has_value() && *state->renderedSeq >= r.seq)
               || (r.output.existsAsFile() && r.output.getSize() > 0);
    };
    for (auto it = abandonedRenders.begin(); it != abandonedRenders.end();)
    {
        if (! finished (*it))
        {
            ++it;
            continue;
        }
        // A file that can't be deleted is logged and its entry dropped all the same, so there is
        // no second try on each timer pass.
        for (const auto& f : { it->output, it->state })
            if (f != juce::File() && isRegularFile (f) && ! f.deleteFile())
                log ("runtime host: could not delete " + f.getFullPathName());
        // For an output named take1.wav this matches ".take1_temp" followed by anything. It waits
        // for the host's end because a living host may still be writing there.
        if (state == nullptr && it->output != juce::File())
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, false,
                                                        "." + it->output.getFileNameWithoutExtension() + "_temp*"))
                f.deleteFile();
        it = abandonedRenders.erase (it);
    }
}
