#pragma once

// The play mode of a card and of the audition; 0 means stopped.
enum class PlaybackMode : int
{
    Stopped = 0,
    Full = 1,       // the raw sample from its first to its last frame
    FromStart = 2,  // from the first frame into the loop, then loops
    Loop = 3,       // starts at the loop start and loops
    Transition = 4  // a window before the loop end, then one after the loop start
};

// How live-play voices start and loop.
enum LivePlayMode : int
{
    livePlayStartAndLoop = 0,
    livePlayLoopOnly = 1,
    livePlayOneShot = 2
};
