#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Replacing a file in place: the new content goes to a temporary file beside
// the destination, which is renamed over it only once it is complete. A
// failure at any point leaves the earlier file as it was and removes the
// temporary file.

bool replaceFileWithData (const juce::File& destination, const void* data, size_t numBytes);

bool replaceFileWithCopy (const juce::File& destination, const juce::File& source);

// The writer fills the stream (a ZIP builder, for instance) and returns
// whether it succeeded.
bool replaceFileWithStream (const juce::File& destination, const std::function<bool (juce::OutputStream&)>& writer);
