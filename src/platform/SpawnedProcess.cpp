/*
 * Takes one child from not started through running to ended. start() builds the arguments and
 * settings and stores the process id; poll() and kill() turn the wait status into an Ending. Once
 * `end` is set, both return it without another system call, which matters because the system may
 * give a reaped id to an unrelated process. The destructor goes through kill(), so it can block
 * until the child is gone.
 */
#include "platform/SpawnedProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
SpawnedProcess::Ending endingOf (int status)
{
    SpawnedProcess::Ending ending;
    if (WIFEXITED (status))
    {
        ending.exited = true;
        ending.status = WEXITSTATUS (status);
    }
    else if (WIFSIGNALED (status))
    {
        ending.status = WTERMSIG (status);
    }
    return ending;
}

// The spawn's settings, released however start() returns.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions {};
    posix_spawnattr_t attributes {};
    // Set only after the matching init succeeded, so the destructor releases just what was made
    // when prepare() stops halfway.
    bool actionsMade = false, attributesMade = false;

    ~SpawnSetup()
    {
        if (actionsMade)
            posix_spawn_file_actions_destroy (&actions);
        if (attributesMade)
            posix_spawnattr_destroy (&attributes);
    }

    int prepare()
    {
        if (const int error = posix_spawn_file_actions_init (&actions))
            return error;
        actionsMade = true;
        // Reads from standard input meet the end of file at once, and output is discarded.
        for (const int stream : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
            if (const int error = posix_spawn_file_actions_addopen (&actions, stream, "/dev/null",
                                                                    stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0))
                return error;
        if (const int error = posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1))
            return error;

        if (const int error = posix_spawnattr_init (&attributes))
            return error;
        attributesMade = true;
        // The child starts with no blocked signal and every signal at its
        // default, whatever this process's threads block or ignore.
        sigset_t none, all;
        sigemptyset (&none);
        sigfillset (&all);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setsigdefault (&attributes, &all);
        // The mask and the default signals set above take effect only through these two flags.
        return posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
};
} // namespace

SpawnedProcess::~SpawnedProcess()
{
    kill();
}

bool SpawnedProcess::start (const juce::StringArray& arguments)
{
    // A failed start sets neither of these, so it may be tried again on the same object.
    if (processId > 0 || end.has_value())
    {
        startError = "already started";
        return false;
    }
    if (arguments.isEmpty() || arguments[0].isEmpty())
    {
        startError = "no program";
        return false;
    }

    // Every argument is passed as given; an empty one stays an argument.
    std::vector<std::string> texts;
    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());
    // Pointers are taken only once texts is complete; a string added later could move the others
    // and leave these pointers dangling.
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    // posix_spawn finds the end of the array by this null pointer.
    argv.push_back (nullptr);

    SpawnSetup setup;
    int error = setup.prepare();
    pid_t pid = -1;
    // glibc's posix_spawn shares nothing it allocates with the child and
    // reports a failed exec as its own result.
    if (error == 0)
        error = posix_spawn (&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    // The posix_spawn functions return the error number themselves, so errno is not consulted.
    if (error != 0)
    {
        startError = juce::String (arguments[0]) + ": " + juce::String (std::strerror (error));
        return false;
    }
    processId = pid;
    return true;
}

std::optional<SpawnedProcess::Ending> SpawnedProcess::poll()
{
    if (end.has_value() || processId <= 0)
        return end;

    int status = 0;
    pid_t result;
    do
        result = waitpid (processId, &status, WNOHANG);
    while (result < 0 && errno == EINTR);

    // With WNOHANG, 0 means the child exists but has not ended.
    if (result == 0)
        return std::nullopt;
    // Any other result is an error that carries no status, so the ending is recorded as unknown
    // and later calls do not wait again.
    if (result == processId)
        end = endingOf (status);
    else
        end = Ending { false, 0, true };
    return end;
}

std::optional<SpawnedProcess::Ending> SpawnedProcess::kill()
{
    // Polling first lets a child that ended by itself keep its own ending. One that ends just
    // after this keeps its id until it is reaped below, so the signal cannot reach another
    // process.
    if (processId <= 0 || poll().has_value())
        return end;

    ::kill (processId, SIGKILL);
    int status = 0;
    pid_t result;
    do
        result = waitpid (processId, &status, 0);
    while (result < 0 && errno == EINTR);
    // The status tells what really happened: a child that exited just before the signal still
    // reports its exit status, otherwise SIGKILL's number.
    end = result == processId ? endingOf (status) : Ending { false, 0, true };
    return end;
}
