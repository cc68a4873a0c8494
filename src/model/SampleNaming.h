#pragma once

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

#include <optional>

// Notes, velocities, dynamics, layers and round robins read from sample names,
// and note names written back. Pure functions; malformed names give no value.
// The middle-C flag selects the octave numbering: true names MIDI note 60 "C3".

// The integer at the start of the trimmed text ("12abc" gives 12, "abc" none).
// Values from 2^31 to 2^32 - 1 wrap to negative (unsigned 32-bit fields);
// anything wider gives no value.
std::optional<int> parseLeadingInteger (const juce::String& text);

std::optional<int> parseNoteFromSampleName (const juce::String& name, bool middleCIs3);
std::optional<int> parseRoundRobinFromSampleName (const juce::String& name);
bool endsWithWordLayerNumber (const juce::String& name);
bool endsWithNoteLayerNumber (const juce::String& name);
std::optional<int> parseVelocityFromSampleName (const juce::String& name);
bool parseLayerBeforeRoundRobin (const juce::String& name);
std::optional<juce::String> parseDynamicsFromSampleName (const juce::String& name);
std::optional<int> dynamicsToVelocity (const juce::String& text);
bool isDynamicsMark (const juce::String& text);

// The lower-case name without its round-robin and velocity tokens, shared by
// the layers and round robins of one note.
juce::String makeSampleGroupKey (const juce::String& name);

juce::String midiNoteToName (int note, bool middleCIs3); // "c#3"
juce::String formatNoteName (int note, bool middleCIs3); // "C#3"

void applyVelocityFromSampleName (SampleModel& sample);
void applyRoundRobinFromSampleName (SampleModel& sample);
void applyDynamicsFromSampleName (SampleModel& sample);
void applyVelocityOrDynamicsFromSampleName (SampleModel& sample);
std::optional<int> readSampleNameVelocity (const SampleModel& sample);
bool sampleNameHasVelocityAndRoundRobin (const SampleModel& sample);

// Left/right markers at the end of split stereo names ("cello-left", "pad (r)").
// detect: 0 left, 1 right, -1 none (case-sensitive: pass a lower-case name).
int detectStereoSideFromName (const juce::String& name);
juce::String stripStereoSideFromName (const juce::String& name, int side);

// Name helpers shared with the loader, the mapping and the export names.
// A file name cut before its last "." (whole when the only "." leads).
juce::String fileNameWithoutLastExtension (const juce::String& fileName);
// The name with its last round-robin token (any value) and the separator
// before it removed; the name itself when it has none.
juce::String removeLastRoundRobinToken (const juce::String& name);
