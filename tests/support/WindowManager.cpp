/*
 * Runs openbox as a child for the object's lifetime and waits about five seconds at most for it to
 * take the screen. A failed or refused start throws nothing, so callers ask running(). That answer
 * comes from the X server, not from the child, so another window manager on the same screen counts
 * too.
 */
#include "support/WindowManager.h"

#include "support/OutsidePrograms.h"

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
    if (! mayStart (std::vector<std::string> { program }))
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    // A failed spawn leaves pid unspecified; -1 keeps the wait and the destructor from using it.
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
        // Reaps the child, so openbox has ended when the destructor returns.
        waitpid (pid, nullptr, 0);
    }
}

bool WindowManager::running() const
{
    return windowManagerOwnsScreen();
}

bool windowManagerOwnsScreen()
{
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return false;
    const bool owned = XGetSelectionOwner (d, XInternAtom (d, "WM_S0", False)) != None;
    XCloseDisplay (d);
    return owned;
}
} // namespace testing_support
