#pragma once

#include <juce_core/juce_core.h>

// The text of an OP-XY multisampler "patch.json": a fixed instrument set-up
// and one region per record, in list order. The records arrive sorted by
// pitch with "lokey" and "hikey" already set. Names are written as JSON
// strings (quote, backslash and control characters escaped). Never fails.
juce::String writeOpXyPatchJson (const juce::Array<juce::var>& regions, const juce::String& rootFolderName);
