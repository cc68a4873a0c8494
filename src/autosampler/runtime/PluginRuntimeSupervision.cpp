/*
 * Supervises the hosted instrument from timer steps and host events. superviseRestart decides
 * whether an attempt is due, counts it and starts the host; finishRestart takes the result, either
 * from the start's continuation or directly when nothing started. The attempt count and the time
 * of the last attempt carry the state from tick to tick, and a success or resetRestartCount sets
 * the count back to 0.
 */
#include "autosampler/runtime/PluginRuntimeSupervision.h"

#include <utility>

namespace
{
bool usable (const juce::PluginDescription& d)
{
    return d.fileOrIdentifier.isNotEmpty();
}
} // namespace

std::optional<juce::PluginDescription> findRestartablePluginDescription (
    const juce::Array<juce::PluginDescription>& chooserDescriptions, const juce::KnownPluginList& knownList,
    const juce::String& loadedKey, const juce::String& loadedName, const juce::String& loadedFormat,
    bool layer1Loaded)
{
    if (loadedKey.isNotEmpty())
        for (const auto& d : chooserDescriptions)
            if (d.createIdentifierString() == loadedKey)
            {
                if (usable (d))
                    return d;
                // The entry with the loaded identifier was found but names no file, so the chooser
                // has nothing better; the known list gets its turn.
                break;
            }

    if (! layer1Loaded)
        return std::nullopt;
    for (const auto& d : knownList.getTypes())
    {
        // An empty property rules nothing out: with the key and format empty and only a name
        // given, the first usable type of that name wins.
        if ((loadedKey.isNotEmpty() && d.createIdentifierString() != loadedKey)
            || (loadedName.isNotEmpty() && d.name != loadedName)
            || (loadedFormat.isNotEmpty() && d.pluginFormatName != loadedFormat))
            continue;
        if (usable (d))
            return d;
    }
    return std::nullopt;
}

PluginRuntimeSupervision::PluginRuntimeSupervision (AutosamplerRuntime& r, RuntimeHostStarter& h, CrashRecoveryMarker& m,
                                                    bool& written)
    : runtime (r), host (h), marker (m), reprepareMarkerWritten (written)
{
}

PluginRuntimeSupervision::~PluginRuntimeSupervision()
{
    *alive = false;
}

void PluginRuntimeSupervision::status (const juce::String& text) const
{
    if (showStatus)
        showStatus (text);
}

void PluginRuntimeSupervision::hostEnded()
{
    if (diagnostics)
        diagnostics ("runtime host: worker exited unexpectedly");
    const bool inProcessReady = ! runtime.isolatedRequested.load() && runtime.layer1Instance != nullptr
                                && runtime.layer1RealtimeProcessor.load() != nullptr;
    // The in-process instance takes over only when it is prepared for realtime as well; otherwise
    // processing stays off until a restart succeeds.
    const bool takesOver = inProcessReady && runtime.preparedForRealtime.load();
    runtime.pluginProcessingEnabled = takesOver;
    status (takesOver ? "Isolated runtime plugin process exited. Switched back to in-process plugin."
                      : "Isolated runtime plugin process exited. Waiting for isolated host restart.");
}

void PluginRuntimeSupervision::followReprepareMarker()
{
    const bool active = runtime.rePrepareInProgress.load();
    // Acts on the change alone, so the marker is written or cleared once per re-prepare and not on
    // every tick. The flag is a reference to the owner's variable.
    if (active == reprepareMarkerWritten)
        return;
    const auto description = findLoadedPluginDescription ? findLoadedPluginDescription() : juce::PluginDescription();
    if (active)
        marker.markReprepareInProgress (description);
    else
        marker.clearReprepareMarker (description);
    reprepareMarkerWritten = active;
}

void PluginRuntimeSupervision::resetRestartCount()
{
    runtimeHostRestartCount = 0;
    runtimeHostLastRestartMs = 0;
    restartsEndedTold = false;
}

bool PluginRuntimeSupervision::superviseRestart()
{
    if (! runtime.isolatedRequested.load() || runtime.layer1Instance == nullptr || runtime.sourceIsHardwareMode.load()
        || runtime.autosampleJobRunning.load() || runtime.velocityCalibrationRunning.load())
        return false;
    const int state = host.hostState();
    // State 2 alone is not enough: a process that has died may still be recorded as running, and
    // then the restart goes ahead.
    if (state == 2 && host.hostRunning())
        return false;
    // A start under way (a load's or an attempt's) reports by itself; a
    // second start would end it.
    if (state == 1 || (loadStartPending && loadStartPending()))
        return false;

    const auto now = nowMs();
    if (runtimeHostRestartCount.load() >= maxRestartAttempts)
    {
        runtime.pluginProcessingEnabled = false;
        // The restart time now serves as the time of the last message, so the text comes back at
        // most every 2500 ms.
        if (now - runtimeHostLastRestartMs >= repeatedFailureTextMs)
        {
            runtimeHostLastRestartMs = now;
            status (repeatedFailureText);
        }
        // The exchange comes first, so the flag is set even when no callback is there to be
        // called.
        if (! std::exchange (restartsEndedTold, true) && restartsEnded)
            restartsEnded();
        return true;
    }
    // Spacing is measured from the start of the last attempt: one made at 10000 ms holds back the
    // next until 12000.
    if (runtimeHostLastRestartMs != 0 && now - runtimeHostLastRestartMs < restartSpacingMs)
        return false;
    runtimeHostLastRestartMs = now;
    // Counted before the description is looked up, so a missing description uses up an attempt
    // too. The value is the count before this one: 0, 1, then 2.
    const int attempt = runtimeHostRestartCount.fetch_add (1);

    const auto description = findRestartDescription ? findRestartDescription() : std::nullopt;
    if (! description.has_value())
    {
        status ("Isolated host requires plugin descriptor reload. Please reload plugin once.");
        return false;
    }

    runtime.setRuntimeHostPluginKey ("__starting__");
    runtime.pluginProcessingEnabled = false;
    juce::String reason;
    // The continuation can arrive after this object is gone, so it checks the token before
    // touching any member, and it carries its own copy of the description.
    const std::weak_ptr<bool> token = alive;
    const bool started = host.startHost (*description, reason,
                                         [this, token, attempt, d = *description] (bool running, const juce::String& why)
                                         {
                                             if (const auto present = token.lock(); present != nullptr && *present)
                                                 finishRestart (attempt, d, running, why);
                                         });
    // Nothing started means the continuation will not be called, so the attempt is finished here.
    if (! started)
        finishRestart (attempt, *description, false, reason);
    return false;
}

void PluginRuntimeSupervision::finishRestart (int attempt, const juce::PluginDescription& description, bool running,
                                              const juce::String& reason)
{
    if (running)
    {
        runtime.setRuntimeHostPluginKey (description.createIdentifierString());
        runtime.pluginProcessingEnabled = true;
        runtime.firstCbPending = true;
        // The last attempt's time stays, so a host that dies straight after recovering still waits
        // out the spacing.
        runtimeHostRestartCount = 0;
        status ("Isolated host recovered automatically for " + description.name + ".");
        return;
    }
    runtime.setRuntimeHostPluginKey ({});
    runtime.pluginProcessingEnabled = false;
    // Attempt 2 is the third and last, so it asks for a reload; attempts 0 and 1 are shown as 1
    // and 2 and promise another try.
    status (attempt > 1 ? "Isolated host restart failed (" + reason + "). Please reload plugin."
                        : "Isolated host restart attempt " + juce::String (attempt + 1) + " failed (" + reason
                              + "). Retrying...");
}
