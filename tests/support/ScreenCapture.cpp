#include "support/ScreenCapture.h"

// gtest before Xlib: Xlib's macros would break its templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool captureX11Window (unsigned long window, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    bool ok = false;
    XWindowAttributes attributes;
    XSync (display, False);
    if (XGetWindowAttributes (display, (Window) window, &attributes) != 0 && attributes.map_state == IsViewable)
    {
        width = attributes.width;
        height = attributes.height;
        if (XImage* image = XGetImage (display, (Window) window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes,
                                       ZPixmap))
        {
            pixels.resize ((size_t) width * (size_t) height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels[(size_t) y * (size_t) width + (size_t) x] = 0xff000000u | (std::uint32_t) XGetPixel (image, x, y);
            XDestroyImage (image);
            ok = true;
        }
    }

    XCloseDisplay (display);
    return ok;
}


namespace
{
// A window manager creates the WM_* atoms; JUCE only looks them up when it
// first talks to the server and fails on windows without them. Creating them
// at the start of the test run, on a connection kept open until exit (so the
// server does not reset), lets these tests show windows with no window manager.
class WindowManagerAtoms : public ::testing::Environment
{
public:
    void SetUp() override
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW", "_NET_WM_PID",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
        display = nullptr;
    }

private:
    Display* display = nullptr;
};

[[maybe_unused]] auto* const windowManagerAtoms = ::testing::AddGlobalTestEnvironment (new WindowManagerAtoms());
} // namespace
