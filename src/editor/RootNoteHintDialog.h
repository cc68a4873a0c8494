#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The warning after an import whose files share one metadata root while their
// names say otherwise. Returns at once; `useFileNames` runs later on the
// message thread only when the user presses "Use filenames".
void showSuspiciousUniformMetaRootImportHintAsync (std::function<void()> useFileNames);

// The hint's texts, for the window and its tests.
juce::String rootNoteHintTitle();
juce::String rootNoteHintMessage();
