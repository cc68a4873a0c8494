#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support
{
// How a child ended: its exit status, or the signal that ended it.
struct ChildEnd
{
    bool timedOut = false;
    std::optional<int> exitStatus;
    std::optional<int> signal;
};

// One child program, started with argv as given (no shell) and the test's
// environment changed by `environment` (an empty value removes the variable).
// Standard output goes to a file the caller can read. The destructor kills
// and reaps a child still running.
class ChildProcess
{
public:
    ChildProcess (const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment = {});
    ~ChildProcess();
    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    int pid() const { return processId; }
    bool running();
    // Waits up to `timeoutSeconds`; a child still alive then is killed and reaped.
    ChildEnd wait (double timeoutSeconds);
    void kill();
    std::string output() const;

private:
    int processId = -1;
    std::optional<ChildEnd> end;
    std::string outputPath;
};

// Starts, waits and returns the end and the standard output.
struct ChildRun
{
    ChildEnd end;
    std::string output;
};
ChildRun runChild (const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment = {},
                   double timeoutSeconds = 60.0);
} // namespace testing_support
