#pragma once

#include <cstdint>

// The native windows behind a plug-in editor window, on X11: a CLAP editor
// puts its own window inside the one we hand it, and these keep that child
// filling its parent and drawn. Message thread only; every call goes to
// JUCE's display connection under its lock and is flushed before returning.

// A native X11 window id; 0 is none.
using NativeView = std::uintptr_t;

// The window a peer's native handle stands for (on X11 the handle is the
// window itself); 0 for no handle.
NativeView getWindowContentView (void* nativeHandle);

// Moves every direct child of the window to (0, 0) at the window's size.
// Nothing happens without a window, a display or children.
void fitSubviewsToBounds (NativeView view);

// Asks the server to redraw the window and then each direct child (a clear
// with exposures), so they paint again at once.
void relayoutSubviews (NativeView view);
