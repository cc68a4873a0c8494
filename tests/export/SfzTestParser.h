#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// A small SFZ reader of the tests' own, independent of the writer: reads SFZ
// as players do ("//" comments, <headers>, opcode values that run to the end
// of the line or to the next " name="); group opcodes are inherited by the
// regions that follow.
using SfzOpcodes = std::map<juce::String, juce::String>;

std::vector<SfzOpcodes> parseSfzRegions (const juce::String& text);

// The opcode as an integer, or the fallback when the region lacks it.
int sfzInt (const SfzOpcodes& region, const char* key, int fallback = -1);
