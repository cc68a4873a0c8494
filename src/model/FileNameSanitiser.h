#pragma once

#include <juce_core/juce_core.h>

// Makes a text usable as a file name: path and shell-reserved characters become
// "_", tabs and line breaks become spaces, runs of spaces collapse, ends trimmed.
juce::String sanitiseFileName (const juce::String& text);
