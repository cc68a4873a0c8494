// The screen every JSON file passes before juce::JSON::parse, which recurses
// once per nesting level, and the clamped int reading of outside numbers.
#include "platform/JsonReader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
std::string nested (int depth, const std::string& inner = "1")
{
    return std::string ((size_t) depth, '[') + inner + std::string ((size_t) depth, ']');
}

bool screened (const std::string& text)
{
    return jsonNestingWithinLimits (text.data(), text.size());
}

juce::MemoryBlock bytesOfInJsonReader (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}
} // namespace

TEST (JsonReader, NestingScreen)
{
    const std::string bracketsInString = "\"" + std::string (100000, '[') + "\"";
    const struct
    {
        const char* what;
        std::string text;
        bool passes;
    } cases[] = {
        { "at the limit", nested (maximumJsonDepth), true },
        { "one past the limit", nested (maximumJsonDepth + 1), false },
        { "objects count as levels", std::string ("{\"a\": ") + nested (maximumJsonDepth - 1, "{}") + "}", false },
        { "siblings do not add up", "[[[]], [[]], []]", true },
        { "brackets inside a string", std::string ("{\"a\": ") + bracketsInString + "}", true },
        { "an escaped quote keeps the string open", std::string ("{\"a\": \"\\\"") + std::string (100, '[') + "\"}", true },
        { "an escaped backslash ends before the quote", std::string ("[\"\\\\\", ") + nested (maximumJsonDepth) + "]", false },
        { "brackets inside a single-quoted string", std::string ("['") + std::string (100, '[') + "\"']", true },
        // The parser reads '"' as a whole string: the quote inside must not open one.
        { "a double quote inside a single-quoted string", std::string ("{\"a\": '\"', \"b\": ") + nested (100) + "}", false },
        { "an unclosed string hides the rest", std::string ("[\"") + nested (100), true },
        { "unclosed text deep down", std::string (70000, '['), false },
        { "too many containers", std::string ("[") + [] {
              std::string many;
              for (int i = 0; i < maximumJsonContainers; ++i)
                  many += "[],";
              return many;
          }() + "1]",
          false },
        { "non-ASCII text", "{\"n\": \"Gr\xC3\xB6\xC3\x9F" "e [\"}", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (screened (c.text), c.passes);
    }
}

TEST (JsonReader, ParsingRefusesWhatTheScreenOrUtf8Refuses)
{
    const struct
    {
        const char* what;
        std::string bytes;
        bool parsed;
    } cases[] = {
        { "object", R"({"a": [1, {"b": 2}]})", true },
        { "byte-order mark", "\xEF\xBB\xBF{\"a\": 1}", true },
        { "60,000 levels (120 KB)", std::string ("{\"a\": ") + nested (60000) + "}", false },
        { "broken UTF-8", "{\"a\": \"\xC3\"}", false },
        { "syntax error", "{\"a\": ", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::var fromBytes ("untouched"), fromText ("untouched");
        EXPECT_EQ (parseScreenedJson (bytesOfInJsonReader (c.bytes), fromBytes), c.parsed);
        if (! c.parsed)
        {
            EXPECT_EQ (fromBytes, juce::var ("untouched"));
        }
        if (juce::CharPointer_UTF8::isValidString (c.bytes.data(), (int) c.bytes.size()) && c.bytes[0] != '\xEF')
        {
            EXPECT_EQ (parseScreenedJson (juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size()), fromText), c.parsed);
        }
    }

    const auto folder = testing_support::makeTempFolder ("json-reader");
    const auto file = folder.getChildFile ("a.json");
    ASSERT_TRUE (file.replaceWithText (R"({"a": 1})"));
    juce::var result;
    EXPECT_TRUE (readScreenedJsonFile (file, 8, result));
    EXPECT_EQ ((int) result["a"], 1);
    EXPECT_FALSE (readScreenedJsonFile (file, 7, result)) << "larger than the limit";
    EXPECT_FALSE (readScreenedJsonFile (folder.getChildFile ("none.json"), 100, result));
    EXPECT_FALSE (readScreenedJsonFile (folder, 100, result));
}

TEST (JsonReader, IntsAreHeldToTheirRangeBeforeConversion)
{
    constexpr int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    const struct
    {
        const char* json;
        int expected;
    } cases[] = {
        { "42", 42 },           { "-7", -7 },        { "2.9", 2 },       { "-2.9", -2 },
        { "99999999999", top }, { "-99999999999", bottom },
        { "1e300", top },       { "-1e300", bottom }, { "1e999", top },   { "-1e999", bottom },
        { "\"nan\"", 0 },       { "\"inf\"", top },   { "\"-1e300\"", bottom }, { "\"12\"", 12 },
        { "\"12abc\"", 12 },    { "\"abc\"", 0 },     { "true", 1 },      { "false", 0 },
        { "null", 0 },          { "[5]", 0 },         { "{}", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        juce::var v;
        ASSERT_TRUE (juce::JSON::parse (juce::String ("{\"v\": ") + c.json + "}", v).wasOk());
        EXPECT_EQ (jsonValueToInt (v["v"]), c.expected);
    }
}
