#pragma once

#include <juce_core/juce_core.h>

// One-line JSON in the form juce::JSON::toString gives (", " between members
// and elements, ": " after keys), but with non-ASCII text written as raw UTF-8
// and only the escapes JSON allows. Object members keep insertion order.
// int and int64 values are written as integers, doubles as JUCE serialises
// them (an integral value keeps ".0"), non-finite doubles and void as null.
juce::String writeOneLineJson (const juce::var& value);

// One JSON string literal, quotes included, by the same rules.
juce::String writeJsonString (const juce::String& text);
