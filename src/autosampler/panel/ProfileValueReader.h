#pragma once

#include "autosampler/plan/RoundRobinSlot.h"
#include "platform/JsonReader.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>

// How the autosampler's profile section reads its values: every number
// without wrapping, and each key through its presence test.
namespace profile_values
{
// A signed value as juce::var converts it, without wrapping a large number
// or a double beyond the 64-bit range; a non-finite double reads as 0.
inline juce::int64 readInt64 (const juce::var& value)
{
    if (value.isDouble())
    {
        const double d = (double) value;
        if (! std::isfinite (d))
            return 0;
        return (juce::int64) juce::jlimit (-9.0e18, 9.0e18, d);
    }
    return jsonValueToInt64 (value);
}

inline int readInt (const juce::var& value)
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                               readInt64 (value));
}

inline int clampNote (const juce::var& value)
{
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) 127, readInt64 (value));
}

// 1 when the value is 1, every other value 0.
inline int readOneOrZero (const juce::var& value)
{
    return readInt64 (value) == 1 ? 1 : 0;
}

inline juce::String canonicalAlgorithmName (const juce::String& text)
{
    const auto name = text.trim().toLowerCase();
    return name == "flux" || name == "xray" ? name : juce::String ("helix");
}

// Reads the section's keys, each through its presence test. `currentSlots`
// are the panel's round-robin slots, which a slot object only partly replaces.
class Reader
{
public:
    Reader (const juce::DynamicObject& o, const std::array<RoundRobinSlot, 2>& slots) : currentSlots (slots), object (o) {}

    bool has (const char* key) const { return object.hasProperty (key); }
    juce::var get (const char* key) const { return object.getProperty (key); }

    bool flag (const char* key, bool missing) const { return has (key) ? jsonValueToBool (get (key)) : missing; }
    int integer (const char* key, int missing) const { return has (key) ? readInt (get (key)) : missing; }
    double number (const char* key, double missing) const { return has (key) ? jsonValueToDouble (get (key)) : missing; }
    juce::String text (const char* key, const juce::String& missing) const
    {
        return has (key) ? get (key).toString() : missing;
    }

    template <typename T, typename Read>
    std::optional<T> optional (const char* key, Read read) const
    {
        if (! has (key))
            return std::nullopt;
        return read (get (key));
    }
    std::optional<bool> optionalFlag (const char* key) const
    {
        return optional<bool> (key, jsonValueToBool);
    }
    std::optional<double> optionalNumber (const char* key) const
    {
        return optional<double> (key, jsonValueToDouble);
    }

    const std::array<RoundRobinSlot, 2>& currentSlots;

private:
    const juce::DynamicObject& object;
};
} // namespace profile_values
