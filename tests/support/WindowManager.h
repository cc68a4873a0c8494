#pragma once

#include <sys/types.h>

namespace testing_support
{
// True while a window manager holds this process's X screen (owns WM_S0).
// Unlike the root window's _NET_SUPPORTING_WM_CHECK, which an ended openbox
// leaves behind, the selection goes with its owner.
bool windowManagerOwnsScreen();

// openbox on this process's X server while this lives, as a desktop session
// has a window manager: it gives windows the focus and frames them.
class WindowManager
{
public:
    WindowManager();
    ~WindowManager();

    // True once openbox manages the screen.
    bool running() const;

private:
    pid_t pid = -1;
};
} // namespace testing_support
