#pragma once

#include "platform/ZipLimits.h"
#include "session/SessionState.h"

#include <juce_core/juce_core.h>

struct SessionSaveOptions
{
    // Where the private work folder is made; empty: the system temporary folder.
    juce::File workFolderParent;
    // The time written as "savedAt"; empty: the moment of the save.
    juce::Time savedAt;
    // An archive past these is refused before it is written (tests make them small).
    ZipLimits zipLimits;
};

// Writes the session archive to target (".brindlex" is enforced on the name).
// The archive is built completely in a temporary file beside the target and
// checked before it replaces whatever stands there, so a failed save leaves
// an existing session file or folder whole. Returns false with one of the
// save failure texts in error (cleared at entry), followed by why when that
// is known ("The disk is full.", "The folder ... does not exist.").
bool writeSessionArchive (const juce::File& target,
                          const std::vector<SampleModel>& samples,
                          const SessionUiState& ui,
                          juce::String& error,
                          const SessionSaveOptions& options = {});

// The last step of a save: puts the finished archive in place of target.
// A file at target is replaced by one rename; a folder at target is renamed
// aside first and restored when the rename fails, then deleted. On failure
// error holds the save failure text and target is as it was.
bool replaceWithFinishedArchive (const juce::File& finished, const juce::File& target, juce::String& error);
