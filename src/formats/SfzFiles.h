#pragma once

// File access shared by the SFZ reader and the SFZ import route: paths as SFZ
// files write them, found on a case-sensitive file system, and text read only
// from regular files of bounded size.

#include "platform/RegularFile.h"

#include <juce_core/juce_core.h>

// Resolves a normalised SFZ path: "~" and "~/..." start at $HOME, "/" is
// absolute, anything else is relative to `folder`. A path not found as written
// is matched component by component without regard to case (libraries made on
// case-insensitive systems name their files loosely); when that finds nothing
// the path as written is returned.
juce::File resolveSfzPath (const juce::File& folder, const juce::String& normalisedPath);


enum class TextReadResult
{
    ok,
    notRegular, // missing, a folder, a FIFO, a device ...
    tooLarge,
    unreadable
};

// Reads a regular file of at most maxBytes as text (UTF-8, UTF-16 with BOM).
// Opens without blocking, so a FIFO swapped in after a check cannot stall.
TextReadResult readRegularTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text);
