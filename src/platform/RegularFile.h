#pragma once

// Readers open only regular files: opening a FIFO waits for a writer that may
// never come, and a device can stream without end.

#include <juce_core/juce_core.h>

// True for an existing regular file (symlinks followed); FIFOs, devices,
// sockets and folders are not.
bool isRegularFile (const juce::File& file);
