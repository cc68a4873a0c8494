#pragma once

#include <juce_core/juce_core.h>

// The program's folder for logs and other state it keeps between runs:
// "$XDG_STATE_HOME/Brindlex", or "~/.local/state/Brindlex" when the variable
// is unset or not absolute (the base directory rules ignore relative values).
// Only the path: the folder is created by whoever writes into it.
juce::File brindlexStateFolder();
