/*
 * Saves the in-process instrument's state to a file in the host's folder and queues a command that
 * makes the host load it. The layer1StateChanged flag drives the conditional path: a save that
 * throws, a failed write or a refused command sets it again, so the next conditional call retries.
 * A file whose command was refused is deleted here; after an accepted command it is left in place
 * for the host.
 */
#include "autosampler/runtime/IsolatedStateHandover.h"

#include "autosampler/pluginknowledge/PluginHostLog.h"
#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/runtime/RuntimeHostClient.h"
#include "platform/CheckedFileOutput.h"

IsolatedStateHandover::IsolatedStateHandover (AutosamplerRuntime& r, RuntimeHostClient& h, PluginHostLog* l)
    : runtime (r), host (h), log (l)
{
}

bool IsolatedStateHandover::handOverIfChanged()
{
    return runtime.layer1StateChanged.load() && handOver();
}

bool IsolatedStateHandover::handOver()
{
    // A run hands the state over with every render, and owns the instrument.
    if (runtime.autosampleJobRunning.load() || runtime.runtimeHostPluginKey.isEmpty() || ! host.isRuntimeHostRunning())
        return false;
    const auto failed = [this] (const juce::String& why)
    {
        runtime.layer1StateChanged = true;
        if (log != nullptr)
            log->appendPluginHostDiagnostics ("runtime host: state not handed over: " + why);
        return false;
    };

    // Cleared first: an edit while the state is taken sends it again.
    runtime.layer1StateChanged = false;
    juce::MemoryBlock state;
    try
    {
        // The null test and the save share one hold of the lock under which a load publishes the
        // instance, so the pointer tested is the one saved.
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        if (runtime.layer1Instance == nullptr)
            return false;
        runtime.layer1Instance->getStateInformation (state);
    }
    catch (...)
    {
        return failed ("the plug-in threw while saving its state");
    }
    if (state.getSize() == 0)
        return false;

    // A new UUID for each hand-over keeps a later save from overwriting a file the host may still
    // have to read.
    const auto file = host.getFolder().getChildFile (filePrefix + juce::Uuid().toString() + ".bin");
    juce::Result written = juce::Result::ok();
    {
        // Read back at once by the host, never kept: no sync to the disk.
        CheckedFileOutputStream out (file, CheckedFileOutputStream::Open::createNew, 0600);
        out.write (state.getData(), state.getSize());
        written = out.finish (CheckedFileOutputStream::Sync::no);
    }
    if (written.failed())
    {
        file.deleteFile();
        return failed (written.getErrorMessage());
    }
    if (host.appendRuntimeHostLoadState (file) == 0)
    {
        file.deleteFile();
        return failed ("the host took no command");
    }
    return true;
}
