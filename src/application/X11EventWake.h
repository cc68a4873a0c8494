#pragma once

#include <memory>

// JUCE reads X events only when the X connection's socket becomes readable.
// Its own round trips (the completion check of every paint, pointer and focus
// queries) also read whatever the server has sent by then into Xlib's queue,
// where those events wait for the next time the socket wakes: a click, a focus
// change or an expose can sit there until the pointer moves again. So a first
// click on the menu bar or a combo box opened nothing, menus closed at once
// while a focus change waited, and a closed popup stayed drawn.
//
// While one of these exists it looks at Xlib's queue every few milliseconds
// and, when events wait there, runs JUCE's reader for the X connection, which
// takes every queued event. Elsewhere than on X11 it does nothing. Message thread only.
class X11EventWake
{
public:
    X11EventWake();
    ~X11EventWake();

    // Wake-up messages sent so far.
    int wakeUpsSent() const noexcept;

    // One check of the queue, as the timer makes it; true when it sent a wake-up.
    bool checkNow();

private:
    struct Checker;
    std::unique_ptr<Checker> checker;
};
