#pragma once

// Include after gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

namespace plugintest
{

// A parent window on the test display, as the application's editor window gives one.
class ParentWindow
{
public:
    ParentWindow()
    {
        display = XOpenDisplay (nullptr);
        if (display != nullptr)
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 640, 480, 0, 0, 0);
            XMapWindow (display, window);
            XSync (display, False);
        }
    }
    ~ParentWindow()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    unsigned childCount() const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XSync (display, False);
        XQueryTree (display, window, &root, &parent, &children, &count);
        if (children != nullptr)
            XFree (children);
        return count;
    }

    Display* display = nullptr;
    Window window = 0;
};

} // namespace plugintest
