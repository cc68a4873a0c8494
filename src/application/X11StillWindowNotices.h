#pragma once

#include <memory>

// Under a window manager every click in the main window asks for it to be
// activated (JUCE does so), and the manager may answer with a notice that the
// window was configured where it already was. JUCE takes any configure notice
// of a window with a title bar for the title bar being dragged and closes the
// open menus and lists: once that answer came (after a folder chooser or an
// alert had closed, say), a click on File opened its menu and the notice that
// followed closed it at once, click after click.
//
// While one of these exists, a notice from the window manager (a synthetic
// ConfigureNotify) that puts a window of the program exactly where the program
// already has it is dropped as Xlib reads it: nothing moved, so nothing is
// lost. A moved or resized window still closes the menus, and a notice that
// corrects the program (a refused move) still reaches it. Elsewhere than on
// X11 it does nothing. Message thread only.
class X11StillWindowNotices
{
public:
    X11StillWindowNotices();
    ~X11StillWindowNotices();

    // True once it watches the program's X connection.
    bool active() const noexcept;

    // Notices dropped so far.
    int dropped() const noexcept;

private:
    struct Filter;
    std::unique_ptr<Filter> filter;
};
