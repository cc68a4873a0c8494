/*
 * Turns a juce::var tree into JSON text on a single line. The entry point hands one memory stream
 * to writeValue, which picks the form from the value's type and calls itself for array elements
 * and object members. Strings and member names go through writeString, floating-point numbers
 * through writeDouble. Everything is appended to that stream as UTF-8 and decoded into a
 * juce::String once at the end.
 */
#include "session/SessionJsonWriter.h"

#include <charconv>
#include <cmath>
#include <regex>

namespace
{
// The whole text has to match: "-0.5" and "1e-7" pass, while ".5", "1." and "01" do not.
bool isJsonNumber (const std::string& text)
{
    static const std::regex grammar (R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
    return std::regex_match (text, grammar);
}

void writeDouble (juce::MemoryOutputStream& out, double value)
{
    // JSON has no form for NaN or the infinities, so they are stored as null.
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

    char buffer[64];
    // Without a precision argument to_chars gives the shortest text that reads back as the same
    // double, which fits the buffer easily. It adds no terminator, so result.ptr marks the end.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    std::string text (buffer, result.ptr);
    // A whole number such as 5 comes out as "5"; the added ".0" keeps it a floating-point value
    // for a reader that tells the two apart.
    if (text.find_first_of (".eE") == std::string::npos)
        text += ".0";
    out << text.c_str();
}

void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';
    for (auto c : text)
    {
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
                {
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                }
                else
                {
                    // A lone surrogate or an out-of-range value has no UTF-8 form.
                    if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
                        c = 0xfffd;
                    // Four bytes hold the longest UTF-8 form. No terminator is written, so the
                    // byte count goes along with the buffer.
                    char utf8[4];
                    const auto bytes = juce::CharPointer_UTF8::getBytesRequiredFor (c);
                    juce::CharPointer_UTF8 dest (utf8);
                    dest.write (c);
                    out.write (utf8, bytes);
                }
                break;
        }
    }
    out << '"';
}

void writeValue (juce::MemoryOutputStream& out, const juce::var& value)
{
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
        // Members come out in the order the object holds them, so the order they were set in
        // decides the order in the text.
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
        // Whatever matched no branch above, such as a void var, still needs a value here to keep
        // the JSON well formed.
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
