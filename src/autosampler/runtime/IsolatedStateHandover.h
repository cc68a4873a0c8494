#pragma once

#include <juce_core/juce_core.h>

class AutosamplerRuntime;
class PluginHostLog;
class RuntimeHostClient;

// Brings the isolated host's copy of the instrument up to the in-process
// instance, whose window the user edits: a render carries the state with its
// command, but previews carry none, so without this the keys would play the
// sound from before the edits while the next run renders the edited one.
// The state is saved to a file in the client's folder and handed over with a
// "loadState" command. Message thread (the state is taken there).
class IsolatedStateHandover
{
public:
    IsolatedStateHandover (AutosamplerRuntime& runtime, RuntimeHostClient& host, PluginHostLog* log = nullptr);

    // Hands the state over while the host runs the instrument; false when
    // nothing was sent (no host, no instance, a run holds the instrument, or
    // the state could not be written, which is logged and tried again next
    // time).
    bool handOver();
    // Before a preview's note-on: hands it over only when a parameter moved
    // (or an instance was loaded) since the last hand-over.
    bool handOverIfChanged();

    static constexpr const char* filePrefix = "runtime-host-state-";

private:
    AutosamplerRuntime& runtime;
    RuntimeHostClient& host;
    PluginHostLog* log;
};
