/*
 * Switches the first output to a custom mode for the object's lifetime. The constructor records
 * the CRTC's current mode, creates and sets the new one, then closes its connection; the
 * destructor opens another and sets the recorded mode again. Only the mode id and the success flag
 * last between the two.
 */
#include "ScreenMode.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <string>

namespace
{
// The first output and its CRTC, or false.
bool firstOutput (Display* display, XRRScreenResources*& resources, RROutput& output, XRRCrtcInfo*& crtc)
{
    // The caller owns both structures even when this returns false, so it frees whichever is not
    // null.
    resources = XRRGetScreenResources (display, DefaultRootWindow (display));
    if (resources == nullptr || resources->noutput < 1 || resources->ncrtc < 1)
        return false;
    output = resources->outputs[0];
    crtc = XRRGetCrtcInfo (display, resources, resources->crtcs[0]);
    return crtc != nullptr;
}

// Keeps the CRTC's rotation and places it at 0,0.
bool setMode (Display* display, XRRScreenResources* resources, RROutput output, XRRCrtcInfo* crtc, RRMode mode)
{
    auto* outputs = &output;
    return XRRSetCrtcConfig (display, resources, resources->crtcs[0], CurrentTime, 0, 0, mode, crtc->rotation, outputs, 1) == Success;
}
} // namespace

ScopedScreenMode::ScopedScreenMode (int width, int height)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    XRRScreenResources* resources = nullptr;
    XRRCrtcInfo* crtc = nullptr;
    RROutput output = 0;
    if (firstOutput (display, resources, output, crtc))
    {
        originalMode = crtc->mode;
        std::string name = std::to_string (width) + "x" + std::to_string (height) + "-test";
        XRRModeInfo info;
        std::memset (&info, 0, sizeof (info));
        info.width = (unsigned int) width;
        info.height = (unsigned int) height;
        info.hTotal = (unsigned int) width;
        info.vTotal = (unsigned int) height;
        // The totals equal the visible size, with no blanking, so this gives 60 Hz: 1600 x 1000
        // needs 96,000,000.
        info.dotClock = (unsigned long) width * (unsigned long) height * 60ul;
        // Points into the local string, which must outlive the XRRCreateMode call.
        info.name = name.data();
        info.nameLength = (unsigned int) name.size();
        const RRMode mode = XRRCreateMode (display, DefaultRootWindow (display), &info);
        // An output takes only modes on its own list, so this comes before setMode.
        XRRAddOutputMode (display, output, mode);
        switched = setMode (display, resources, output, crtc, mode);
        XSync (display, False);
    }
    if (crtc != nullptr)
        XRRFreeCrtcInfo (crtc);
    if (resources != nullptr)
        XRRFreeScreenResources (resources);
    XCloseDisplay (display);
}

ScopedScreenMode::~ScopedScreenMode()
{
    // Without a successful switch there is nothing to put back.
    if (! switched)
        return;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    XRRScreenResources* resources = nullptr;
    XRRCrtcInfo* crtc = nullptr;
    RROutput output = 0;
    if (firstOutput (display, resources, output, crtc))
        setMode (display, resources, output, crtc, (RRMode) originalMode);
    XSync (display, False);
    if (crtc != nullptr)
        XRRFreeCrtcInfo (crtc);
    if (resources != nullptr)
        XRRFreeScreenResources (resources);
    XCloseDisplay (display);
}
