#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Hand-written equivalents of the regular expressions the name rules are
// defined by. std::regex in libstdc++ recurses per character, so long names
// overflow the stack; these scanners are linear and never recurse. Each names
// the pattern it stands for.

// Over every non-overlapping match, in this order, the last digit group with a
// value of 1..127:
//   "(?:^|[^A-Za-z0-9])([Vv])([0-9]{1,3})(?![0-9])"
//   "([0-9])([Vv])([0-9]{1,3})(?![0-9])"
//   "(?:^|[^A-Za-z])([Vv][Ee][Ll])(?:[.\s_-]+)?([0-9]{1,3})(?![0-9])"
std::optional<int> velocityFromNamePatterns (const juce::String& name);

// regex_search of "(?:^|[\s_-])v([1-4])(?=[\s_-]+rr\d)".
bool hasLayerTokenBeforeRoundRobin (const juce::String& lowerName);

// regex_replace of "(^|[\s_-])v([1-4])(?=[\s_-]+rr\d)" by "$1".
juce::String removeLayerTokensBeforeRoundRobin (const juce::String& lowerName);

// The four cuts of the base-name cleaner, each a regex_replace by "":
//   "[_\-\s]+(?:V|VEL|VELOCITY)[_\-\s]?\d{1,3}\b.*$" (ignoring case)
//   "[_\-\s]+[A-Ga-g](?:#|b)?-?\d{1,2}\b.*$"
//   "[_\-\s]+\d{1,3}\b.*$"
//   "[_\-\s]+$"
juce::String cutBaseNameTokens (const juce::String& name);
