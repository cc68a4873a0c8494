#include "support/Xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support
{
XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start (std::string& error)
{
    int fds[2];
    if (pipe (fds) != 0)
    {
        error = std::string ("pipe: ") + std::strerror (errno);
        return false;
    }

    const std::string fdText = std::to_string (fds[1]);
    std::vector<std::string> args { "Xvfb", "-displayfd", fdText, "-screen", "0", "1920x1080x24",
                                    "-nolisten", "tcp", "-noreset" };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addclose (&actions, fds[0]);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    const int rc = posix_spawnp (&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    close (fds[1]);

    if (rc != 0)
    {
        close (fds[0]);
        pid = -1;
        error = std::string ("cannot start Xvfb: ") + std::strerror (rc);
        return false;
    }

    std::string number;
    pollfd pfd { fds[0], POLLIN, 0 };
    while (poll (&pfd, 1, 20000) > 0)
    {
        char c = 0;
        if (read (fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back (c);
    }
    close (fds[0]);

    if (number.empty())
    {
        error = "Xvfb did not report a display";
        stop();
        return false;
    }

    displayName = ":" + number;
    return true;
}

void XvfbServer::stop()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        int status = 0;
        waitpid (pid, &status, 0);
        pid = -1;
    }
}
} // namespace testing_support
