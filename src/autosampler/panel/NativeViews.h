#pragma once

#include <cstdint>
#include <vector>

// The native windows behind a plug-in editor window, on X11: a CLAP editor
// puts its own window inside the one we hand it, and these keep that child
// filling its parent and drawn. Message thread only; every call goes to
// JUCE's display connection under its lock and is synced before returning,
// with errors about windows their owner has just destroyed ignored.

// A native X11 window id; 0 is none.
using NativeView = std::uintptr_t;

// The window a peer's native handle stands for (on X11 the handle is the
// window itself); 0 for no handle.
NativeView getWindowContentView (void* nativeHandle);

// Moves every direct child of the window to (0, 0) at the window's size.
// Nothing happens without a window, a display or children.
void fitSubviewsToBounds (NativeView view);
// The same to a size the caller knows: a window manager may not have applied
// the window's latest size yet when the children are fitted.
void fitSubviewsToBounds (NativeView view, int width, int height);

// Asks the server to redraw the window and then each direct child (a clear
// with exposures), so they paint again at once.
void relayoutSubviews (NativeView view);

// A window rebuilt by JUCE (a native title bar's window is made afresh when
// its resizability changes) would take the plug-in's windows down with it:
// takeSubviews parks the direct children, unmapped, on the root window and
// returns them; adoptSubviews puts them into the new window at (0, 0),
// showing again those that were shown.
struct ParkedView
{
    NativeView window = 0;
    bool shown = false;
};
std::vector<ParkedView> takeSubviews (NativeView view);
void adoptSubviews (NativeView view, const std::vector<ParkedView>& children);
