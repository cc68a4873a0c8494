#pragma once

#include "autosampler/panel/AutosamplerProfileSection.h"

#include <memory>

class AutosamplerComponent;

// The profile section's view of the autosampler panel: its controls and
// members read for a save and set for a load, its instrument choosers, and
// the plug-in lock around the state calls.
std::unique_ptr<AutosamplerProfileTarget> makeAutosamplerPanelProfileTarget (AutosamplerComponent& panel);

// The split note as its two selectors show it: the note-name id (1 "c" to 12
// "b") and the octave id (1 for octave 0 ... 9 for octave 8), the octave
// counted from C3 = 60 or, with `middleCIs4`, from C4 = 60; a note below
// octave 0 shows octave 0.
struct SplitNoteSelection
{
    int noteId = 1, octaveId = 1;
};
SplitNoteSelection splitNoteSelection (int note, bool middleCIs4);
