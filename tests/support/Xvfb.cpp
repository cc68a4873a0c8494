/*
 * Runs an Xvfb child, learns through a pipe which display number it picked, and prepares that
 * display before start() returns true. start() leaves its reason in error when it fails. stop()
 * ends the child and resets pid, so the destructor can call it again without effect.
 */
#include "support/Xvfb.h"

#include "support/OutsidePrograms.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

extern char** environ;

namespace testing_support
{
XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start (std::string& error)
{
    // The assignment also clears any text left in error by an earlier call.
    if (error = refusalToStart ({ "Xvfb" }); ! error.empty())
        return false;
    int fds[2];
    if (pipe (fds) != 0)
    {
        error = std::string ("pipe: ") + std::strerror (errno);
        return false;
    }

    // The child inherits the pipe's write end under the same number, so that number can be passed
    // as text.
    const std::string fdText = std::to_string (fds[1]);
    // With -displayfd the server picks a free display itself, so parallel tests need not agree on
    // numbers. -noreset matters for announceDesktopAtoms(): without it the server would reset when
    // that connection, its last client, closes, and the atoms would be lost.
    std::vector<std::string> args { "Xvfb", "-displayfd", fdText, "-screen", "0", "1920x1080x24",
                                    "-nolisten", "tcp", "-noreset" };
    std::vector<char*> argv;
    // These pointers lead into the strings in args, which must stay unchanged until the spawn.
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
    // The parent must drop its write end. Otherwise the pipe would stay open after Xvfb died, and
    // the loop below would wait out its timeout instead of seeing the end.
    close (fds[1]);

    // posix_spawnp returns the error number itself, so errno is not used here.
    if (rc != 0)
    {
        close (fds[0]);
        pid = -1;
        error = std::string ("cannot start Xvfb: ") + std::strerror (rc);
        return false;
    }

    std::string number;
    pollfd pfd { fds[0], POLLIN, 0 };
    // Reads byte by byte up to the newline: "99" and a newline give the display ":99". The 20
    // seconds apply to each wait, not to the whole loop, which also stops when the pipe closes.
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
        // Xvfb may still be running after a timeout, so it is ended and reaped here.
        stop();
        return false;
    }

    displayName = ":" + number;
    // Done before returning, so that a program connecting afterwards finds the atoms in place.
    announceDesktopAtoms();
    return true;
}

// A desktop session's window manager creates these atoms before any program
// starts. JUCE only looks them up, so on a bare server its windows would lack
// their protocols (no close request) and some property writes would fail.
void XvfbServer::announceDesktopAtoms()
{
    Display* display = XOpenDisplay (displayName.c_str());
    if (display == nullptr)
        return;

    static const char* const names[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN", "XdndAware", "XdndEnter", "XdndLeave", "XdndPosition", "XdndStatus", "XdndDrop",
        "XdndFinished", "XdndSelection", "XdndTypeList", "XdndActionList", "XdndActionCopy", "XdndActionPrivate",
        "XdndActionDescription", "_XEMBED", "_XEMBED_INFO", "UTF8_STRING", "XdndActionMove", "XdndActionLink",
        "XdndActionAsk", "CLIPBOARD", "TARGETS", "_NET_WM_NAME", "_NET_WM_ICON", "_NET_FRAME_EXTENTS",
        "_NET_WORKAREA", "_NET_SUPPORTED", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
        "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE",
        "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_STATE_STICKY", "_NET_WM_STATE_MODAL", "_NET_WM_ICON_NAME", "_NET_WM_DESKTOP",
    };

    // False means the atom is created if it does not exist yet; True would only look it up.
    for (auto* name : names)
        XInternAtom (display, name, False);

    XCloseDisplay (display);
}

void XvfbServer::stop()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        int status = 0;
        // Waits for as long as Xvfb takes to end, so no zombie remains and the display is gone on
        // return.
        waitpid (pid, &status, 0);
        pid = -1;
    }
}
} // namespace testing_support
