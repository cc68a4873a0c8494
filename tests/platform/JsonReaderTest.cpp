// The screen every JSON file passes before juce::JSON::parse, which recurses
// once per nesting level, slows with the square of an object's members and of
// the names they use, and overflows on numbers beyond 64 bits; and the clamped
// int reading of outside numbers.
#include "platform/JsonReader.h"
#include "platform/XmlScreen.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// Wraps `inner` in `depth` arrays: nested (2) gives [[1]]. An `inner` that is itself a container
// adds a level, so nested (2, "{}") is three deep.
std::string nested (int depth, const std::string& inner = "1")
{
    return std::string ((size_t) depth, '[') + inner + std::string ((size_t) depth, ']');
}

// Hands over the length with the pointer, so the end of the text does not depend on a terminating
// NUL.
bool screened (const std::string& text)
{
    return jsonTextWithinLimits (text.data(), text.size());
}

juce::MemoryBlock bytesOfInJsonReader (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}
} // namespace

TEST (JsonReader, NestingScreen)
{
    // Far more brackets than the depth limit, but all of them text: a scan that did not follow
    // strings would refuse it.
    const std::string bracketsInString = std::string ("\"") + std::string (100000, '[') + "\"";
    // The rows sit on both sides of the limit. In "objects count as levels" the outer object, the
    // arrays one short of the limit and the inner {} come to one level too many. In "an escaped
    // backslash" the string closes right after the pair of backslashes, so the arrays behind it
    // count, and the outer array takes them one past the limit.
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
        { "what follows the first container is not parsed", std::string ("[] ") + nested (100), true },
        { "unclosed text deep down", std::string (70000, '['), false },
        { "too many containers", std::string ("[") + [] {
              // As many empty arrays as containers are allowed, plus the one around them, makes
              // one too many, though the text is just two levels deep.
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

TEST (JsonReader, MembersScreen)
{
    // object (2) gives {"m0": 0, "m1": 0}; with prefix "n" and firstName 100 the names are n100
    // and n101, which lets several objects carry different names.
    const auto object = [] (int count, const std::string& prefix = "m", int firstName = 0)
    {
        std::string text = "{";
        for (int i = 0; i < count; ++i)
            text += std::string (i > 0 ? ", \"" : "\"") + prefix + std::to_string (firstName + i) + "\": 0";
        return text + "}";
    };
    // Objects of 100 members whose names run on from one object to the next.
    const auto names = [&] (int count)
    {
        std::string text = "[";
        // The last object takes what is left: 250 names make objects of 100, 100 and 50. No object
        // comes near its own member limit, so a refusal can come from the number of different
        // names alone.
        for (int first = 0; first < count; first += 100)
            text += std::string (first > 0 ? ", " : "") + object (std::min (100, count - first), "n", first);
        return text + "]";
    };
    // All members share one name, so the limit on different names cannot be what refuses the text;
    // the members themselves have to be counted.
    const auto repeated = [] (int count)
    {
        std::string text = "{";
        for (int i = 0; i < count; ++i)
            text += i > 0 ? ", \"a\": 0" : "\"a\": 0";
        return text + "}";
    };
    // In the "inner object" row, substr (1) drops the second opening brace so those members
    // continue the outer object. The outer object then holds exactly the limit ("inner" plus one
    // less than the limit) and the inner one a member less; one running total for both would
    // refuse it.
    const struct
    {
        const char* what;
        std::string text;
        bool passes;
    } cases[] = {
        { "members at the limit", object (maximumJsonObjectMembers), true },
        { "one member past the limit", object (maximumJsonObjectMembers + 1), false },
        { "a repeated name counts each time", repeated (maximumJsonObjectMembers + 1), false },
        { "an inner object's members count apart",
          std::string ("{\"inner\": ") + object (maximumJsonObjectMembers - 1) + ", " + object (maximumJsonObjectMembers - 1).substr (1), true },
        { "an array's items are no members", std::string ("{\"a\": [") + [] {
              // Twice the limit plus one items, so a scan that took commas for members would
              // refuse the array.
              std::string items = "1";
              for (int i = 0; i < maximumJsonObjectMembers * 2; ++i)
                  items += ", 1";
              return items;
          }() + "]}", true },
        { "colons inside strings are no members", std::string ("{\"a\": \"") + std::string ((size_t) maximumJsonObjectMembers * 2, ':') + "\"}", true },
        { "the same names in many objects", std::string ("[") + [&] {
              // Together these objects hold 200 times the member limit, but their names repeat,
              // and a name used before adds nothing to the count of different names.
              std::string many;
              for (int i = 0; i < 200; ++i)
                  many += std::string (i > 0 ? ", " : "") + object (maximumJsonObjectMembers);
              return many;
          }() + "]",
          true },
        { "names at the limit", names (maximumJsonMemberNames), true },
        { "one name past the limit", names (maximumJsonMemberNames + 1), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (screened (c.text), c.passes);
    }
}

// JUCE's parser accumulates a number's integer part in an int64 and its
// exponent in an int, unchecked: such numbers wrapped into other values.
TEST (JsonReader, NumbersScreen)
{
    // 9223372036854775807 is the largest int64, and the same magnitude is the limit below zero.
    // 18446744073709551619 is 2^64 + 3, which would wrap to 3. The integer part counts before the
    // exponent is applied, so 123456789012345678901e-30 is refused although its value is tiny.
    // Leading zeros and fraction digits are free; an exponent may have nine digits after its
    // leading zeros.
    const struct
    {
        const char* number;
        bool passes;
    } cases[] = {
        { "9223372036854775807", true },
        { "9223372036854775808", false },
        { "-9223372036854775807", true },
        { "-9223372036854775808", false }, // the magnitude is read first
        { "18446744073709551619", false },
        { "18446744073709551666", false },
        { "99999999999999999999999999999999999999", false },
        { "00000000000000000000000000042", true },
        { "12345678901234567890.5", false },
        { "123456789012345678901e-30", false },
        { "0.123456789012345678901234567890123456789", true },
        { "1.5e308", true },
        { "1e999999999", true },
        { "1e-999999999", true },
        { "1e1000000000", false },
        { "1E-2147483649", false },
        { "1e+00000000000000000000005", true },
        { "- 5", true },
        { "-x", false }, // the parser takes the letter for a digit
        { "--5", false },
        { "-", false },
        { "\"18446744073709551619\"", true }, // text stays text
        { "[1, 2, [99999999999999999999]]", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.number);
        EXPECT_EQ (screened (std::string ("{\"v\": ") + c.number + "}"), c.passes);
    }
    // Numbers at the edge of what the screen lets through have to survive the real parser too:
    // both int64 ends unchanged, and the huge exponent as infinity instead of a wrapped value.
    juce::var v;
    ASSERT_TRUE (parseScreenedJson (juce::String (R"({"a": 9223372036854775807, "b": -9223372036854775807, "c": 1e999999999})"), v));
    EXPECT_EQ ((juce::int64) v["a"], std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((juce::int64) v["b"], -std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((double) v["c"], std::numeric_limits<double>::infinity());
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
        { "an integer beyond 64 bits", "{\"exportDeviceId\": 18446744073709551619}", false },
        { "too many members", std::string ("{") + [] {
              std::string many;
              // Runs up to and including the limit, which makes one member too many.
              for (int i = 0; i <= maximumJsonObjectMembers; ++i)
                  many += std::string (i > 0 ? ", \"m" : "\"m") + std::to_string (i) + "\": 1";
              return many;
          }() + "}",
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starting from a value that no row parses to lets the check below show that a refused
        // text leaves the result alone.
        juce::var fromBytes ("untouched"), fromText ("untouched");
        EXPECT_EQ (parseScreenedJson (bytesOfInJsonReader (c.bytes), fromBytes), c.parsed);
        if (! c.parsed)
        {
            EXPECT_EQ (fromBytes, juce::var ("untouched"));
        }
        // The text overload takes a juce::String, so the row with broken UTF-8 and the one that
        // opens with a byte-order mark go through the byte overload alone.
        if (juce::CharPointer_UTF8::isValidString (c.bytes.data(), (int) c.bytes.size()) && c.bytes[0] != '\xEF')
        {
            EXPECT_EQ (parseScreenedJson (juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size()), fromText), c.parsed);
        }
    }

    const auto folder = testing_support::makeTempFolder ("json-reader");
    const auto file = folder.getChildFile ("a.json");
    ASSERT_TRUE (file.replaceWithText (R"({"a": 1})"));
    juce::var result;
    // The file is exactly 8 bytes long, so the size limit is inclusive: 8 reads it and 7 does not.
    EXPECT_TRUE (readScreenedJsonFile (file, 8, result));
    EXPECT_EQ ((int) result["a"], 1);
    EXPECT_FALSE (readScreenedJsonFile (file, 7, result)) << "larger than the limit";
    // A missing file and a folder are both answered with false, like any other refusal.
    EXPECT_FALSE (readScreenedJsonFile (folder.getChildFile ("none.json"), 100, result));
    EXPECT_FALSE (readScreenedJsonFile (folder, 100, result));
}

// JUCE's parser encodes each half of an escaped surrogate pair on its own
// (no UTF-8), as Python's json writes every character beyond U+FFFF.
TEST (JsonReader, EscapedSurrogatePairsReadAsTheirCharacter)
{
    const juce::String keyboard (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9"));
    const juce::String ok (juce::CharPointer_UTF8 ("\xf0\x9f\x91\x8c"));
    const struct
    {
        const char* what;
        std::string bytes;
        juce::String key, value; // the member read, when it parses
    } cases[] = {
        { "a pair in a value", R"({"name": "Pad \ud83c\udfb9"})", "name", "Pad " + keyboard },
        { "upper-case digits", R"({"name": "\uD83C\uDFB9!"})", "name", keyboard + "!" },
        { "a pair in a key", R"({"\ud83d\udc4c": 1})", ok, "1" },
        { "in a single-quoted value", R"({"n": '\ud83c\udfb9'})", "n", keyboard },
        { "beside other escapes", R"({"n": "\"\\\u00e9\ud83c\udfb9\n"})", "n",
          "\"\\" + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")) + keyboard + "\n" },
        // An escaped backslash: what follows is text, not an escape.
        { "after an escaped backslash", R"({"n": "\\ud83c\\udfb9"})", "n", "\\ud83c\\udfb9" },
        { "raw UTF-8", "{\"n\": \"Pad \xf0\x9f\x8e\xb9\"}", "n", "Pad " + keyboard },
        { "a lone high half", R"({"n": "\ud83c"})", {}, {} },
        { "a lone low half", R"({"n": "\udfb9"})", {}, {} },
        { "halves the wrong way round", R"({"n": "\udfb9\ud83c"})", {}, {} },
        { "a high half before another escape", R"({"n": "\ud83c\u0041"})", {}, {} },
        { "a high half at the end", R"({"n": "\ud83c)", {}, {} },
        { "raw surrogate bytes", "{\"n\": \"\xed\xa0\xbc\xed\xbe\xb9\"}", {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Bytes and text enter by different overloads, and both have to join the pairs and refuse
        // lone halves alike.
        for (const bool fromText : { false, true })
        {
            juce::var v;
            // Filled beforehand, so the check for an empty reason shows that the call cleared it,
            // whether or not the text parsed.
            juce::String refusal ("untouched");
            const bool parsed = fromText ? parseScreenedJson (juce::String (juce::CharPointer_UTF8 (c.bytes.c_str())), v, &refusal)
                                         : parseScreenedJson (bytesOfInJsonReader (c.bytes), v, &refusal);
            // An empty key in the table marks a row that has to be refused.
            EXPECT_EQ (parsed, c.key.isNotEmpty());
            EXPECT_EQ (refusal, "") << "no valid JSON: no reason of the screen's";
            if (! parsed)
                continue;
            // Fetched by position, not by the expected key, so a wrongly decoded key shows up as a
            // mismatch with its actual text.
            const auto& member = v.getDynamicObject()->getProperties().getName (0);
            EXPECT_EQ (member.toString(), c.key);
            EXPECT_EQ (v[member].toString(), c.value);
            // Joins value and key so one check covers both; halves encoded on their own would fail
            // it.
            const auto utf8 = v[member].toString().toStdString() + member.toString().toStdString();
            EXPECT_TRUE (isUtf8TextWithoutNul (utf8.data(), utf8.size()));
        }
    }
}

// Valid JSON the screen refuses says why; no valid JSON says nothing.
TEST (JsonReader, RefusalsNameTheScreensReason)
{
    std::string members = "{";
    for (int i = 0; i <= maximumJsonObjectMembers; ++i)
        members += std::string (i > 0 ? ", \"m" : "\"m") + std::to_string (i) + "\": 1";
    members += "}";
    // Each name gets an object of its own, so neither the depth nor the members of one object come
    // near their limits and the reason can only be the names.
    std::string names = "[";
    for (int i = 0; i <= maximumJsonMemberNames; ++i)
        names += std::string (i > 0 ? ", {\"n" : "{\"n") + std::to_string (i) + "\": 1}";
    names += "]";
    // The first row adds an object around arrays that already use up the depth limit. Rows with an
    // empty reason are not valid JSON, so the screen must not claim them. The last one gives its
    // length, 9, because the constructor would otherwise stop at the NUL and leave the valid
    // 8-byte object.
    const std::pair<std::string, const char*> cases[] = {
        { std::string ("{\"a\": ") + nested (maximumJsonDepth) + "}", "nested more than 64 levels deep" },
        { members, "too many members in one object" },
        { names, "too many different member names" },
        { R"({"a": 18446744073709551619})", "a number beyond 64 bits" },
        { R"({"a": 1e1000000000})", "a number whose exponent has more than 9 digits" },
        { R"({"a": -x})", "" },
        { R"({"a": )", "" },
        { "{\"a\": \"\xc3\"}", "" },
        { std::string ("{\"a\": 1}\0", 9), "" },
    };
    for (const auto& [text, reason] : cases)
    {
        // Cut to 60 characters because the generated rows are far too long to print.
        SCOPED_TRACE (text.substr (0, 60));
        juce::var v;
        juce::String refusal;
        EXPECT_FALSE (parseScreenedJson (bytesOfInJsonReader (text), v, &refusal));
        EXPECT_EQ (refusal, juce::String (reason));
    }

    const auto folder = testing_support::makeTempFolder ("json-refusals");
    const auto file = folder.getChildFile ("a.json");
    ASSERT_TRUE (file.replaceWithText (R"({"a": 18446744073709551619})"));
    juce::var v;
    juce::String refusal;
    // The limit of 1 << 20 bytes is well above the file's size, so the reason comes from its
    // content; with a limit of 8 the size is refused instead and its own reason replaces the
    // earlier one.
    EXPECT_FALSE (readScreenedJsonFile (file, 1 << 20, v, &refusal));
    EXPECT_EQ (refusal, "a number beyond 64 bits");
    EXPECT_FALSE (readScreenedJsonFile (file, 8, v, &refusal));
    EXPECT_EQ (refusal, largerThanText (8));
    // 256 << 20 is 268435456 bytes and reads as 256 MB, so a megabyte here is 2^20 bytes.
    EXPECT_EQ (largerThanText (juce::int64 (256) << 20), "larger than 256 MB");
}

TEST (JsonReader, IntsAreHeldToTheirRangeBeforeConversion)
{
    constexpr int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    // Fractions are cut towards zero (2.9 gives 2, -2.9 gives -2), and values outside the int
    // range stop at its ends, infinities included. Text is read by its leading number, so "12abc"
    // gives 12. NaN, null, arrays and objects give 0.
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
        // Text holding a number the screen refuses in a file reads as none.
        { "\"99999999999\"", top }, { "\" -99999999999\"", bottom },
        { "\"18446744073709551619\"", 0 }, { "\"1e9999999999\"", 0 }, { "\"-.5e-9999999999\"", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        juce::var v;
        // Parsed without the screen, so that the conversion alone is under test.
        ASSERT_TRUE (juce::JSON::parse (juce::String ("{\"v\": ") + c.json + "}", v).wasOk());
        EXPECT_EQ (jsonValueToInt (v["v"]), c.expected);
    }
}

// juce::var reads text by its own number parsers, which wrap beyond 64 bits
// and overflow on long exponents.
TEST (JsonReader, TextNumbersNeverWrap)
{
    constexpr auto top = std::numeric_limits<juce::int64>::max(), bottom = std::numeric_limits<juce::int64>::min();
    // The three readings may differ for one text. " -7.5e1x" is -7 as an int64, which stops at the
    // integer part, but -75 as a double, which applies the exponent and ignores the trailing
    // letter. Past 64 bits the int64 is held at its end while the double is NaN. 4294967296 is
    // 2^32, whose low 32 bits are all zero, so a bool taken through an int would be false.
    const struct
    {
        const char* text;
        juce::int64 asInt64;
        double asDouble; // NaN: no number
        bool asBool;
    } cases[] = {
        { "42", 42, 42.0, true },
        { " -7.5e1x", -7, -75.0, true },
        { "+3", 3, 3.0, true },
        { "18446744073709551619", top, std::nan (""), true }, // juce::var: 3
        { "-18446744073709551619", bottom, std::nan (""), true },
        { "4294967296", 4294967296, 4294967296.0, true }, // juce::var as bool: false
        { "-2147483648", -2147483648LL, -2147483648.0, true },
        { "0000000000000000000000000", 0, 0.0, false },
        { "1e9999999999", 1, std::nan (""), true },
        { "1111111111111111111111e2147483647", top, std::nan (""), true },
        { "1.5e308", 1, 1.5e308, true },
        { "true", 0, 0.0, true },
        { "Yes", 0, 0.0, true },
        { "abc", 0, 0.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const juce::var v (c.text);
        EXPECT_EQ (jsonValueToInt64 (v), c.asInt64);
        // NaN compares unequal even to itself, so these rows need isnan instead of EXPECT_EQ.
        if (std::isnan (c.asDouble))
        {
            EXPECT_TRUE (std::isnan (jsonValueToDouble (v)));
        }
        else
        {
            EXPECT_EQ (jsonValueToDouble (v), c.asDouble);
        }
        // Text beyond the numeric limits still counts as true, as with "1e9999999999", whose
        // double is NaN. The words "true" and "Yes" are true although both number readings give 0.
        EXPECT_EQ (jsonValueToBool (v), c.asBool);
    }
}
