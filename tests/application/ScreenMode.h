#pragma once

// The test's X screen shown as a monitor of another size, as a laptop's
// 1600 x 1000 display: the screen's one output is switched to a mode of that
// size through RandR (Xvfb keeps its root window; programs and the window
// manager take their displays from the output), and back when this goes.
// Kept apart from JUCE: Xlib's macros clash with its names.
class ScopedScreenMode
{
public:
    ScopedScreenMode (int width, int height);
    ~ScopedScreenMode();

    // True once the output shows the asked size.
    bool applied() const { return switched; }

private:
    bool switched = false;
    unsigned long originalMode = 0;
};
