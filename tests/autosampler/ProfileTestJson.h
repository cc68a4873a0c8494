#pragma once

// JSON as the profile tests write it by hand and read it back.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace profile_test
{
// Any JSON value; an object's text must parse.
inline juce::var parse (const juce::String& json)
{
    if (! json.trimStart().startsWithChar ('{'))
        return juce::JSON::fromString (json);
    juce::var value;
    const auto result = juce::JSON::parse (json, value);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage() << " in " << json;
    return value;
}

// An object's keys in the order it holds them.
inline juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& member : o->getProperties())
            keys.add (member.name.toString());
    return keys;
}
} // namespace profile_test
