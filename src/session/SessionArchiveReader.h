#pragma once

#include "session/SafeZipUnpack.h"
#include "session/SessionState.h"

#include <juce_core/juce_core.h>

struct SessionOpenRequest
{
    // The file or folder the user chose.
    juce::File chosen;
    // The editor state before the open: members the session does not set keep these values.
    SessionUiState currentUi;
    // The export target selector's item id (decides two defaults of the ui object).
    int exportTargetId = 1;
    UnpackLimits limits;
    // Where the private unpack folder is made; empty: the system temporary folder.
    juce::File workFolderParent;
};

struct SessionOpenResult
{
    // The chosen item with the ".brindlex" rule applied: the new current
    // session file, and the audioFile of every loaded sample.
    juce::File sessionFile;
    // The samples, ready for the editor (loop and trim values inside their audio).
    std::vector<SampleModel> samples;
    // The editor state to apply. Without a "ui" object this is the current
    // state with the resets of an open (Loop mode, empty batch slots, first sample).
    SessionUiState ui;
    bool uiObjectRead = false;
    // No "globalCrossfade" with X-ray selected: apply the global crossfade (50)
    // to the samples once their cards exist.
    bool globalCrossfadeDefaulted = false;
};

// Reads a session archive, or a folder holding its entries, completely before
// anything is handed back. sessionReadFolder is the editor's unpack folder: the
// previous one is deleted and emptied first (no loaded sample needs it); after
// a successful unpack it names the new one, which the editor keeps until the
// next open, New Session or its destruction. On failure result is untouched,
// the new unpack folder is gone, and error holds the open failure text.
bool readSessionArchive (const SessionOpenRequest& request,
                         juce::File& sessionReadFolder,
                         SessionOpenResult& result,
                         juce::String& error);

// Builds the samples and editor state from an already parsed document whose
// audio entries lie in root (the part of the open after unpacking). Audio paths
// must stay inside root. False with an error text when an audio entry fails.
bool readSessionContent (const juce::var& document,
                         const juce::File& root,
                         const SessionOpenRequest& request,
                         SessionOpenResult& result,
                         juce::String& error);
