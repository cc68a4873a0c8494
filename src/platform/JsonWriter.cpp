/*
 * Turns a juce::var tree into one line of JSON by walking it recursively and appending each piece
 * to a memory stream. writeOneLineJson starts the walk at writeValue, which calls itself for array
 * elements and member values and passes strings and keys to writeString and doubles to
 * writeDouble. writeJsonString goes straight to writeString, so a lone literal is escaped exactly
 * like one inside a document. Nothing is kept between calls except the compiled number grammar.
 */
#include "platform/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <regex>

namespace
{
bool isJsonNumber (const std::string& text)
{
    // Compiled on the first call and kept, as building a regex costs far more than matching. The
    // whole text must match: "1.0" and "-2.5e-7" pass, while "1.", ".5", "+1", "01" and "inf" do
    // not.
    static const std::regex grammar (R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
    return std::regex_match (text, grammar);
}

void writeDouble (juce::MemoryOutputStream& out, double value)
{
    if (! std::isfinite (value))
    {
        out << "null";
        return;
    }

    // JUCE's own number text, so files match what its JSON writer would give;
    // anything outside JSON's number grammar falls back to the shortest exact form.
    const auto juceText = juce::var (value).toString().toStdString();
    if (isJsonNumber (juceText))
    {
        out << juceText.c_str();
        return;
    }

    // The shortest text that reads back to the same double takes at most 24 characters, so the
    // buffer cannot run out.
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    std::string text (buffer, result.ptr);
    // to_chars gives 5.0 as "5"; the added ".0" keeps it from being read back as an integer. A
    // text with an exponent already reads as a double.
    if (text.find_first_of (".eE") == std::string::npos)
        text += ".0";
    out << text.c_str();
}

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0.
size_t validSequenceLength (const unsigned char* p, size_t available)
{
    const auto lead = p[0];
    size_t length = 0;
    // low and high bound the second byte only, which is where overlong forms, surrogates and
    // values above the limit show. ED A0 fails because A0 is above 9F, and E0 80 because 80 is
    // below A0.
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead == 0xe0) { length = 3; low = 0xa0; }
    else if (lead == 0xed) { length = 3; high = 0x9f; }
    else if (lead >= 0xe1 && lead <= 0xef) length = 3;
    else if (lead == 0xf0) { length = 4; low = 0x90; }
    else if (lead == 0xf4) { length = 4; high = 0x8f; }
    else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
    else return 0;

    // The length is tested first, so no byte past the available ones is read when a sequence is
    // cut off at the end.
    if (length > available || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return length;
}

// Works on the raw bytes: a juce::String may hold broken UTF-8 (a file name
// from disk), which becomes U+FFFD instead of being walked past its end.
void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto size = std::strlen (text.toRawUTF8());

    out << '"';
    for (size_t i = 0; i < size;)
    {
        const auto c = bytes[i];
        if (c >= 0x80)
        {
            const auto length = validSequenceLength (bytes + i, size - i);
            if (length == 0)
            {
                out.write ("\xEF\xBF\xBD", 3);
                // Only the bad byte is skipped and the next one is judged afresh: E2 followed by
                // 41 gives U+FFFD and then a plain "A", so no valid character is lost.
                ++i;
            }
            else
            {
                out.write (bytes + i, length);
                i += length;
            }
            continue;
        }

        switch (c)
        {
            case '"':  out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
            default:
                if (c < 0x20)
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    out.writeByte ((char) c);
                break;
        }
        ++i;
    }
    out << '"';
}

void writeValue (juce::MemoryOutputStream& out, const juce::var& value)
{
    // The stored type decides the form, without conversion: the text "5" is written in quotes, the
    // int 5 as 5 and the double 5 as 5.0.
    if (value.isBool())
    {
        out << (static_cast<bool> (value) ? "true" : "false");
    }
    else if (value.isInt())
    {
        out << juce::String (static_cast<int> (value));
    }
    else if (value.isInt64())
    {
        out << juce::String (static_cast<juce::int64> (value));
    }
    else if (value.isDouble())
    {
        writeDouble (out, static_cast<double> (value));
    }
    else if (value.isString())
    {
        writeString (out, value.toString());
    }
    else if (const auto* array = value.getArray())
    {
        out << '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ", ";
            writeValue (out, array->getReference (i));
        }
        out << ']';
    }
    else if (auto* object = value.getDynamicObject())
    {
        out << '{';
        bool first = true;
        for (const auto& member : object->getProperties())
        {
            if (! first)
                out << ", ";
            first = false;
            writeString (out, member.name.toString());
            out << ": ";
            writeValue (out, member.value);
        }
        out << '}';
    }
    else
    {
        // Besides void, values with no JSON form, such as binary data or methods, end here, so the
        // text stays valid JSON.
        out << "null";
    }
}
} // namespace

juce::String writeOneLineJson (const juce::var& value)
{
    juce::MemoryOutputStream out;
    writeValue (out, value);
    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int) out.getDataSize());
}

juce::String writeJsonString (const juce::String& text)
{
    juce::MemoryOutputStream out;
    writeString (out, text);
    return out.toUTF8();
}
