#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <optional>

// One supervised child program, for children nobody talks to: started with
// posix_spawn from an argument array (no shell, no PATH search), its standard
// streams on /dev/null and no other descriptor of ours open in it (JUCE opens
// files without close-on-exec). Unlike juce::ChildProcess, a program that
// cannot be executed is reported by start(), and every child is reaped: the
// destructor kills and reaps one still running. Not thread-safe; use it from
// one thread.
class SpawnedProcess
{
public:
    // How the child ended.
    struct Ending
    {
        bool exited = false;   // exited normally with `status`
        int status = 0;        // exit status when exited, else the signal number
        bool unknown = false;  // the system no longer knew the child (already reaped elsewhere)

        // The exit status, or 128 + the signal for a child ended by a signal
        // (what a shell and the scan program's own crash handler report).
        int exitCode() const noexcept { return exited ? status : (unknown ? 0 : 128 + status); }
    };

    SpawnedProcess() = default;
    ~SpawnedProcess();
    SpawnedProcess (const SpawnedProcess&) = delete;
    SpawnedProcess& operator= (const SpawnedProcess&) = delete;

    // Starts arguments[0] with all the arguments. False, with the reason in
    // getStartError(), when the program is missing, not executable or could
    // not be started. Only one start per object.
    bool start (const juce::StringArray& arguments);
    const juce::String& getStartError() const noexcept { return startError; }

    pid_t getProcessId() const noexcept { return processId; }

    // Asks without waiting whether the child has ended (a stopped child still
    // runs). Reaps it when it has; the ending is kept from then on.
    std::optional<Ending> poll();
    bool isRunning() { return processId > 0 && ! poll().has_value(); }

    // Sends SIGKILL and waits for the child to go. Nothing when it has
    // already ended. Returns the ending (empty when never started).
    std::optional<Ending> kill();

    const std::optional<Ending>& ending() const noexcept { return end; }

private:
    pid_t processId = -1;
    std::optional<Ending> end;
    juce::String startError;
};
