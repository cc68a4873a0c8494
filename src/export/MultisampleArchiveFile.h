#pragma once

#include <juce_core/juce_core.h>

// Writes a Bitwig ".multisample" file: the document as "multisample.xml",
// then the WAV files under their entry names (same order, same count), every
// entry stamped with modificationTime (local time). Every file is checked
// before the destination is touched, and the archive is written beside it
// and renamed over it only once complete: a refused or failed write keeps
// the earlier file. Ok when the archive was written completely; otherwise
// the message says why, in words for the user.
juce::Result writeMultisampleArchive (const juce::File& destination, const void* document, size_t documentBytes,
                                      const juce::Array<juce::File>& files, const juce::StringArray& entryNames,
                                      const juce::Time& modificationTime);
