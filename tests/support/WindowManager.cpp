#include "support/WindowManager.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <X11/Xlib.h>

extern char** environ;

namespace testing_support
{
WindowManager::WindowManager()
{
    char program[] = "openbox";
    char* argv[] = { program, nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp (&pid, "openbox", &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);

    // It announces itself on the root window once it manages the screen.
    for (int i = 0; i < 100 && pid > 0 && ! running(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
}

WindowManager::~WindowManager()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}

bool WindowManager::running() const
{
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return false;
    const auto atom = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = atom != None
                    && XGetWindowProperty (d, DefaultRootWindow (d), atom, 0, 1, False, AnyPropertyType, &type, &format,
                                           &count, &after, &data) == Success
                    && count > 0;
    if (data != nullptr)
        XFree (data);
    XCloseDisplay (d);
    return found;
}
} // namespace testing_support
