#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small caption above a row's controls ("MIDI", "AUDIO", "PLUGIN", ...):
// 11 px plain, muted grey, left-aligned, and deaf to the mouse (itself and
// its children), so a caption that overlaps its control never takes its clicks.
void styleCaptionLabel (juce::Label& label);
