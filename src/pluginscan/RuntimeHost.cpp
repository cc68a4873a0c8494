#include "pluginscan/RuntimeHost.h"

#include "platform/RealtimeDeviceFormat.h"
#include "pluginhost/ClapPlugin.h"
#include "pluginscan/PluginClassification.h"
#include "pluginscan/PluginScan.h"
#include "pluginscan/RuntimeAudioCallback.h"
#include "pluginscan/RuntimeCommand.h"
#include "pluginscan/RuntimeRender.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
constexpr int passesPerHeartbeat = 15;
constexpr int passSleepMs = 20;
constexpr double heartbeatIntervalMs = passesPerHeartbeat * passSleepMs;
constexpr double deviceStartLimitMs = 2500.0;

// Wakes the command loop as soon as a file is moved or written into the
// command file's folder, so a command waits no pass; without it the loop
// polls every pass as before.
class CommandFolderWatch
{
public:
    explicit CommandFolderWatch (const juce::File& commandFile)
    {
        if (commandFile == juce::File())
            return;
        fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0
            && inotify_add_watch (fd, commandFile.getParentDirectory().getFullPathName().toRawUTF8(),
                                  IN_CLOSE_WRITE | IN_MOVED_TO)
                   < 0)
        {
            close (fd);
            fd = -1;
        }
    }
    ~CommandFolderWatch()
    {
        if (fd >= 0)
            close (fd);
    }

    // Sleeps up to `milliseconds`, less when the folder changes.
    void wait (int milliseconds)
    {
        if (fd < 0)
        {
            juce::Thread::sleep (milliseconds);
            return;
        }
        pollfd watch { fd, POLLIN, 0 };
        if (poll (&watch, 1, milliseconds) > 0)
        {
            char events[4096];
            while (read (fd, events, sizeof (events)) > 0)
            {
            }
        }
    }

private:
    int fd = -1;
};

struct Failure
{
    juce::String reason;
    int status = 0;
};

// The chosen type, or the failure that ends the host.
std::unique_ptr<juce::PluginDescription> findInstrumentType (juce::AudioPluginFormatManager& formats,
                                                             const juce::String& pluginPath, Failure& failure)
{
    if (juce::File (pluginPath).getFileExtension().equalsIgnoreCase (".clap"))
    {
        ph::ClapBundleScanResult scan;
        if (! ph::scan_clap_bundle (pluginPath.toStdString(), 0, scan) || ! scan.found)
            failure = { "no-types-found", 1 };
        else if (! scan.isInstrument)
            failure = { "effect-or-non-instrument", 1 };
        else
            failure = { "clap-isolated-runtime-not-supported", 6 };
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    if (! collectFrameworkTypes (formats, pluginPath, found))
    {
        failure = { "no-matching-format", 1 };
        return nullptr;
    }
    if (found.isEmpty())
    {
        failure = { "no-types-found", 1 };
        return nullptr;
    }
    juce::Array<const juce::PluginDescription*> all;
    for (const auto* d : found)
    {
        if (d->isInstrument)
            return std::make_unique<juce::PluginDescription> (*d);
        all.add (d);
    }
    if (const auto* word = looksLikeInstrument (all))
        return std::make_unique<juce::PluginDescription> (*word);
    failure = { "effect-or-non-instrument", 1 };
    return nullptr;
}

// A note outside the MIDI range is ignored: masked, note 130 played note 2.
bool hasMidiNote (const RuntimeCommand& command)
{
    return command.note >= 0 && command.note <= 127;
}

juce::MidiMessage noteOn (const RuntimeCommand& command)
{
    return juce::MidiMessage::noteOn (1, command.note, (juce::uint8)juce::jlimit (1, 127, command.velocity));
}

class Host
{
public:
    Host (const juce::String& statePath, const juce::String& commandPath)
        : stateFile (statePath), commandFile (commandPath.isNotEmpty() ? juce::File (commandPath) : juce::File())
    {
    }

    int run (const juce::String& pluginPath, const DeviceManagerFactory& makeDeviceManager)
    {
        parent = getppid();
        stateFile.deleteFile();
        if (commandFile != juce::File())
            commandFile.deleteFile();
        heartbeatMs = runtimeHostWallClockMs();
        writeState ("starting", {});

        formats.addDefaultFormats();
        Failure failure;
        const auto type = findInstrumentType (formats, pluginPath, failure);
        if (type == nullptr)
            return fail (failure.reason, failure.status);

        juce::String error;
        plugin = formats.createPluginInstance (*type, 44100.0, 512, error);
        if (plugin == nullptr)
            return fail (error.isNotEmpty() ? error : juce::String ("create-instance-failed"), 2);

        devices = makeDeviceManager ? makeDeviceManager() : std::make_unique<juce::AudioDeviceManager>();
        const auto deviceError = devices->initialise (0, 2, nullptr, true);
        if (deviceError.isNotEmpty())
            return fail ("runtime-host-audio-device-init-failed: " + resultValue (deviceError), 4);
        auto* device = devices->getCurrentAudioDevice();
        if (device == nullptr)
            return fail ("runtime-host-audio-device-missing", 4);

        format.runningRate = realtimePrepareSampleRate (device->getCurrentSampleRate());
        format.blockSize = std::max (64, device->getCurrentBufferSizeSamples());
        const int deviceOutputs = std::max (1, device->getActiveOutputChannels().countNumberOfSetBits());
        applyLiveLayout (*plugin);
        format.inputChannels = std::max (0, plugin->getTotalNumInputChannels());
        format.outputChannels = std::max (1, std::min (plugin->getTotalNumOutputChannels(), deviceOutputs));
        prepareForLivePlay (*plugin, format);
        preparedRate = format.runningRate;

        callback = std::make_unique<RuntimeAudioCallback> (*plugin, format.blockSize);
        devices->addAudioCallback (callback.get());
        waitForTheDeviceToPlay (*device);
        beat();

        // The heartbeat keeps its pace of 15 idle passes however often
        // commands wake the loop, and comes only while the device keeps
        // calling the audio callback: a plug-in stuck in its process call
        // leaves the callback count where it was, and the application then
        // sees the beat stop although this loop still runs.
        CommandFolderWatch watch (commandFile);
        for (;;)
        {
            if (getppid() != parent)
                return stop();
            runPendingCommands();
            if (juce::Time::getMillisecondCounterHiRes() - lastBeatAt >= heartbeatIntervalMs)
            {
                const auto callbacks = callback->deviceCallbackCount();
                if (callbacks != callbacksAtLastBeat)
                {
                    callbacksAtLastBeat = callbacks;
                    beat();
                }
            }
            watch.wait (passSleepMs);
        }
    }

    int failFromException()
    {
        return fail ("exception-during-runtime-host", 3);
    }

private:
    int fail (const juce::String& reason, int status)
    {
        closeDevices();
        heartbeatMs = runtimeHostWallClockMs();
        writeState ("fail", reason);
        return status;
    }

    // "running" tells the application that a note sent now sounds at once.
    // A sound server may hold a new stream's first blocks for a second or
    // two (PulseAudio's null sink does) while the device thread waits on
    // it; notes sent meanwhile would all sound late, together. So the state
    // waits until the device has taken its buffer and two blocks more
    // through the callback, for at most deviceStartLimitMs.
    void waitForTheDeviceToPlay (juce::AudioIODevice& device)
    {
        const auto bufferBlocks = (uint64_t)(std::max (0, device.getOutputLatencyInSamples()) / format.blockSize + 1);
        const auto until = juce::Time::getMillisecondCounterHiRes() + deviceStartLimitMs;
        while (callback->deviceCallbackCount() < bufferBlocks + 2 && juce::Time::getMillisecondCounterHiRes() < until
               && getppid() == parent)
            juce::Thread::sleep (2);
    }

    // The parent is gone: nothing can end a held note any more.
    int stop()
    {
        closeDevices();
        return 0;
    }

    void closeDevices()
    {
        if (devices != nullptr)
        {
            if (callback != nullptr)
                devices->removeAudioCallback (callback.get());
            devices->closeAudioDevice();
        }
    }

    // The state file with the last beat's time and the last seq taken.
    void writeState (const juce::String& status, const juce::String& reason)
    {
        writeRuntimeHostState (stateFile, status, reason, heartbeatMs, lastSeq, rendered);
    }

    void beat()
    {
        heartbeatMs = runtimeHostWallClockMs();
        lastBeatAt = juce::Time::getMillisecondCounterHiRes();
        writeState ("running", {});
    }

    // The file keeps every command the application wrote that this host may
    // not have taken yet: each record above the last seq taken runs, in seq
    // order. What was taken is reported in the state file (the beat's time
    // left as it was), so the application drops those records.
    void runPendingCommands()
    {
        if (commandFile == juce::File() || ! commandFile.existsAsFile())
            return;
        if (! isTrustedCommandFile (commandFile))
            return;
        const auto lines = readRuntimeCommandFile (commandFile);
        if (! lines)
            return;
        bool took = false;
        for (const auto& command : RuntimeCommand::parseRecords (*lines))
        {
            if (command.seq <= lastSeq || command.cmd.isEmpty())
                continue;
            lastSeq = command.seq;
            took = true;
            if (command.cmd == "render")
            {
                // Seen as taken while it renders, so nothing else waits on it.
                writeState ("running", {});
                took = false;
            }
            runCommand (command);
        }
        if (took)
            writeState ("running", {});
    }

    void runCommand (const RuntimeCommand& command)
    {
        if (command.cmd == "noteOn" && hasMidiNote (command))
            callback->queueMidiMessage (noteOn (command));
        else if (command.cmd == "noteOff" && hasMidiNote (command))
            callback->queueMidiMessage (juce::MidiMessage::noteOff (1, command.note, (juce::uint8)0));
        else if (command.cmd == "allNotesOff")
            callback->queueMidiMessage (juce::MidiMessage::allNotesOff (1));
        else if (command.cmd == "render" && hasMidiNote (command) && command.outputPath.isNotEmpty() && command.durationMs >= 1)
            render (command);
        else if (command.cmd == "loadState" && command.statePath.isNotEmpty())
            loadState (command);
    }

    // The application's instrument changed (its window's edits): the live
    // plug-in takes its state, as a render does before its note.
    void loadState (const RuntimeCommand& command)
    {
        if (! isInsideFolder (command.statePath, commandFile.getParentDirectory()))
            return;
        callback->waitForQueuedMidi (100);
        devices->removeAudioCallback (callback.get());
        loadPluginStateFile (*plugin, command.statePath);
        devices->addAudioCallback (callback.get());
    }

    void render (const RuntimeCommand& command)
    {
        const auto folder = commandFile.getParentDirectory();
        if (! isInsideFolder (command.outputPath, folder)
            || (command.statePath.isNotEmpty() && ! isInsideFolder (command.statePath, folder)))
            return;
        // Notes taken before the render reach the plug-in first: removing
        // the callback would drop them. A stuck device does not hold it long.
        callback->waitForQueuedMidi (100);
        // Once removed, the device manager calls the callback no more: it
        // removes it under the same lock its device callback runs in.
        devices->removeAudioCallback (callback.get());
        // The render runs inside this loop: it beats between its steps and blocks.
        const auto outcome = renderNoteToFile (*plugin, command, format, preparedRate, [this] {
            if (juce::Time::getMillisecondCounterHiRes() - lastBeatAt >= heartbeatIntervalMs)
                beat();
        });
        preparedRate = format.runningRate;
        devices->addAudioCallback (callback.get());
        // After the file's move: the application may take the host as free.
        rendered = { command.seq, renderOutcomeWord (outcome) };
        writeState ("running", {});
    }

    juce::File stateFile, commandFile;
    pid_t parent = 0;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioDeviceManager> devices;
    std::unique_ptr<RuntimeAudioCallback> callback;
    RuntimeHostFormat format;
    double preparedRate = 0.0;
    int64_t lastSeq = -1;
    RuntimeHostRenderDone rendered;
    int64_t heartbeatMs = 0;
    double lastBeatAt = 0.0;
    uint64_t callbacksAtLastBeat = 0;
};
} // namespace

int64_t runtimeHostWallClockMs()
{
    struct timeval now {};
    gettimeofday (&now, nullptr);
    return (int64_t)now.tv_sec * 1000 + (int64_t)now.tv_usec / 1000;
}

bool writeRuntimeHostState (const juce::File& stateFile, const juce::String& status, const juce::String& reason,
                            int64_t heartbeatMs, int64_t lastSeq, const RuntimeHostRenderDone& rendered)
{
    juce::StringArray lines;
    lines.add ("status=" + status);
    if (reason.isNotEmpty())
        lines.add ("reason=" + resultValue (reason));
    lines.add ("heartbeatMs=" + juce::String (heartbeatMs));
    lines.add ("lastSeq=" + juce::String (lastSeq));
    if (rendered.seq >= 0)
    {
        lines.add ("renderedSeq=" + juce::String (rendered.seq));
        lines.add ("renderOutcome=" + rendered.outcome);
    }
    return stateFile.replaceWithText (lines.joinIntoString ("\n"));
}

int runRuntimeHost (const juce::String& pluginPath, const juce::String& statePath, const juce::String& commandPath,
                    const DeviceManagerFactory& makeDeviceManager)
{
    Host host (statePath, commandPath);
    try
    {
        return host.run (pluginPath, makeDeviceManager);
    }
    catch (...)
    {
        return host.failFromException();
    }
}
