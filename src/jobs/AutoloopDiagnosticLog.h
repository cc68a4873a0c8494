#pragma once

// The loop diagnostic log: one block per autosample import, appended to
// Brindlex-autoloop-diag.log in the user's state folder
// ($XDG_STATE_HOME/Brindlex, by default ~/.local/state/Brindlex).

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

juce::File autoloopDiagnosticLogFile();

// "<time> === Autosample-Import (<count> samples) ===".
juce::String autoloopDiagnosticHeader (const juce::Time& time, int sampleCount);

// The loop in percent of the length used, "12.5%-80.0%".
juce::String autoloopLoopPercentText (juce::int64 loopStart, juce::int64 loopEnd, juce::int64 length);

// One sample's line; the name's line breaks become blanks so a name cannot
// start a line of its own.
juce::String autoloopDiagnosticLine (const SampleModel& sample, bool eligible, const juce::String& before,
                                     const juce::String& after);

// Appends text and a line end, every line end written as CR LF; false when
// the log could not be written (the import goes on without it).
bool appendAutoloopDiagnosticLog (const juce::String& text, const juce::File& log = autoloopDiagnosticLogFile());
