#pragma once

#include "model/SampleModel.h"

#include <map>
#include <utility>
#include <vector>

// The sample a live note of the editor plays (MIDI, screen or computer
// keyboard), among the samples marked for export: the focused sample when it
// sits on the note, else the root-note zone that holds the note (borders
// halfway between neighbouring roots), then the nearest velocity layer of that
// root, then its round robin. Returns -1 when no sample is playable.
//
// roundRobinCounters is keyed by (root, autosample velocity); with cycling on
// each call counts as one note-on and advances the key's counter. With cycling
// off the lowest round-robin number plays.
int chooseEditorLiveSample (const std::vector<SampleModel>& samples, int focusedIndex, int note, int velocity,
                            bool cycleRoundRobin, std::map<std::pair<int, int>, int>& roundRobinCounters);
