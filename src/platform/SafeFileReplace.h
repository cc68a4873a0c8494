#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Replacing a file in place: the new content goes to a hidden part file beside
// the destination (noted as a work item, see WorkLeftovers.h), is synced to the
// disk and only then renamed over the destination. A failure at any point
// leaves the earlier file byte for byte as it was and removes the part file.
// A failed result's message says why, in words for the user.

juce::Result replaceFileWithData (const juce::File& destination, const void* data, size_t numBytes);

// Why nothing can be put at destination, before anything is written ("No
// file was chosen.", a folder standing there); empty when something can.
juce::String whyNoFileCanGoTo (const juce::File& destination);

juce::Result replaceFileWithCopy (const juce::File& destination, const juce::File& source);

// As replaceFileWithData, running beforeRename once the new content is
// complete on the disk, just before it replaces the destination: a failed
// result there leaves the destination as it was and is returned. For a file
// that must arrive together with others.
juce::Result replaceFileWithData (const juce::File& destination, const void* data, size_t numBytes,
                                  const std::function<juce::Result()>& beforeRename);

// The writer fills the stream (a ZIP builder, for instance) and returns
// whether it succeeded; false with no failed write means it could not read
// what it was to write.
juce::Result replaceFileWithStream (const juce::File& destination, const std::function<bool (juce::OutputStream&)>& writer);

// The permission bits an ordinary new file gets in this process: 0666 less
// the umask. Files made private while they were being written get these
// when they are delivered.
int ordinaryFilePermissions();

// Flushes a folder's entries (a rename into it, say) to the disk.
bool syncFolderToDisk (const juce::File& folder);
