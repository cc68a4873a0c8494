/*
 * Runs a program with fork and execve, gathers its standard output in a temporary file and records
 * how it ended. The constructor starts the child, running() polls it, and wait(), kill() and the
 * destructor build on that poll. Once `end` is set the child has been reaped or was never started,
 * and its process id is not waited for or signalled again.
 */
#include "support/ChildProcess.h"

#include "support/OutsidePrograms.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support
{
namespace
{
// Changed names are left out of the copy and then added, so none appears twice: "A=1" with the
// change A to 2 gives only "A=2".
std::vector<std::string> mergedEnvironment (const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        const auto name = text.substr (0, text.find ('='));
        if (changes.count (name) == 0)
            result.push_back (text);
    }
    for (const auto& [name, value] : changes)
        if (! value.empty())
            result.push_back (name + "=" + value);
    return result;
}

ChildEnd endFromStatus (int status)
{
    ChildEnd end;
    if (WIFEXITED (status))
        end.exitStatus = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        end.signal = WTERMSIG (status);
    return end;
}
} // namespace

ChildProcess::ChildProcess (const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment)
{
    // Refused: a failure is recorded and the child ends at once, as one exec cannot start.
    if (! mayStart (argv))
    {
        // processId stays -1, but with `end` set running() returns before waitpid, where -1 would
        // mean any child.
        end = ChildEnd { false, 127, std::nullopt };
        return;
    }
    char pattern[] = "/tmp/brindlex-child-output-XXXXXX";
    const int outputFd = mkstemp (pattern);
    if (outputFd < 0)
        throw std::runtime_error ("cannot make the child's output file");
    outputPath = pattern;

    // Built before the fork, since a child forked from a threaded process should not allocate. The
    // pointers below point into these strings.
    const auto envText = mergedEnvironment (environment);
    std::vector<char*> args, env;
    for (const auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));
    args.push_back (nullptr);
    for (const auto& e : envText)
        env.push_back (const_cast<char*> (e.c_str()));
    env.push_back (nullptr);

    processId = fork();
    if (processId == 0)
    {
        dup2 (outputFd, STDOUT_FILENO);
        execve (args[0], args.data(), env.data());
        // _exit skips the exit handlers and the buffered output copied from the parent.
        _exit (127);
    }
    close (outputFd);
    if (processId < 0)
        throw std::runtime_error ("fork failed");
}

ChildProcess::~ChildProcess()
{
    kill();
    if (! outputPath.empty())
        std::remove (outputPath.c_str());
}

bool ChildProcess::running()
{
    if (end.has_value())
        return false;
    int status = 0;
    // Gives 0 while the child runs. The status can be collected only once, so it is kept in `end`.
    if (waitpid (processId, &status, WNOHANG) == processId)
    {
        end = endFromStatus (status);
        return false;
    }
    return true;
}

ChildEnd ChildProcess::wait (double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (timeoutSeconds);
    while (running())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill();
            // A child that ended just before the kill keeps its own exit status beside timedOut.
            auto timedOut = end.value_or (ChildEnd {});
            timedOut.timedOut = true;
            end = timedOut;
            return timedOut;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return *end;
}

void ChildProcess::kill()
{
    if (! running())
        return;
    ::kill (processId, SIGKILL);
    int status = 0;
    waitpid (processId, &status, 0);
    end = endFromStatus (status);
}

std::string ChildProcess::output() const
{
    std::ifstream in (outputPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ChildRun runChild (const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                   double timeoutSeconds)
{
    ChildProcess child (argv, environment);
    ChildRun run;
    run.end = child.wait (timeoutSeconds);
    // Copied now, because the child's destructor deletes the file.
    run.output = child.output();
    return run;
}
} // namespace testing_support
