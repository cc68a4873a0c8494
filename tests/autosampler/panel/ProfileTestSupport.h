#pragma once

// What the profile tests share: JSON written by hand and read back, and the
// test synth's Gain parameter.
#include <juce_audio_processors/juce_audio_processors.h>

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
// The VST3 test synth's "Gain" (0..2, default 1), or null.
inline juce::AudioProcessorParameter* gainOf (juce::AudioPluginInstance* instance)
{
    if (instance != nullptr)
        for (auto* p : instance->getParameters())
            if (p->getName (32) == "Gain")
                return p;
    return nullptr;
}
} // namespace profile_test
