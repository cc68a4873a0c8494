#pragma once

#include "session/EditorProfileState.h"
#include "session/SessionDocument.h"

#include <juce_core/juce_core.h>

// A ".profile" file: one line of JSON holding the editor object, the
// autosampler panel's object and whatever root members a later version added.
// Sections this version does not understand pass through unchanged: they are
// kept from the last load and written back on the next save.

inline const char* const profileFileSuffix = ".profile";

// Larger files are refused before they are read, and a save whose text
// would be larger is refused: it could never load. A plug-in's state alone
// may take megabytes; the cap is the session document's, and the member,
// name and depth screens of platform/JsonReader.h guard the parser below it.
constexpr juce::int64 maximumProfileFileBytes = maximumSessionJsonBytes;

struct ProfileFileContent
{
    EditorProfileState editor;
    // Written when it holds an object; never interpreted here.
    juce::var autosampler;
    // Root members other than the known ones, in the order they were read.
    juce::NamedValueSet otherMembers;
};

// The whole file text, root members in order: formatVersion, appVersion,
// savedAt, editor, autosampler (when an object), then the other members.
juce::String profileFileText (const ProfileFileContent& content, juce::Time savedAt);

struct ProfileFileRead
{
    // The user's reason when the file was refused ("File does not exist.",
    // "Invalid profile file (not valid JSON).", "Unknown profile format version.",
    // or for valid JSON the screen refused, or a file too large, that reason:
    // "Invalid profile file (too many members in one object).").
    juce::String error;
    bool hasEditor = false;
    juce::var editor;
    bool hasAutosampler = false;
    juce::var autosampler;
    juce::NamedValueSet otherMembers;

    bool ok() const { return error.isEmpty(); }
};

ProfileFileRead readProfileFileAt (const juce::File& file);

// Writes the text of profileFileText through a checked safe replace
// (platform/SafeFileReplace.h): on any failure (a full or read-only disk) the
// earlier file stays as it was and nothing is left beside it. The failure's
// message is the user's reason: "Could not write profile file.", or for a
// text larger than maximumProfileFileBytes, which is not written, its size.
juce::Result writeProfileFileAt (const juce::File& file, const ProfileFileContent& content, juce::Time savedAt);

// The chosen file with the ".profile" extension (letter case ignored when it
// has it already).
juce::File withProfileSuffix (const juce::File& chosen);
