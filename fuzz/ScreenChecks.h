#pragma once

// Checks several targets share on what the screens of platform/XmlScreen.h
// and platform/JsonReader.h must catch before JUCE's parsers see a text.

#include "platform/XmlScreen.h"

#include <cctype>
#include <cstring>
#include <functional>

namespace screen_checks
{
using Fail = std::function<void (const juce::String&)>;

// JUCE's XML parser steps over the end of a text that ends inside a
// hexadecimal character reference ("&#xa" last) and reads past it: the
// screen refuses every such text.
inline void checkCutHexReferenceRefused (const void* data, size_t size, const Fail& fail)
{
    const auto* bytes = static_cast<const char*> (data);
    size_t at = size;
    while (at > 0 && std::isxdigit (static_cast<unsigned char> (bytes[at - 1])))
        --at;
    const bool cut = at >= 3 && bytes[at - 3] == '&' && bytes[at - 2] == '#' && (bytes[at - 1] == 'x' || bytes[at - 1] == 'X');
    if (cut && xmlScreenRefusal (bytes, size).isEmpty())
        fail ("a text that ends inside a character reference passed the screen");
}

// Text read from a JSON file is strict UTF-8: JUCE's parser encodes each half
// of an escaped surrogate pair on its own, which is none.
inline void checkStrictUtf8 (const juce::String& text, const juce::String& what, const Fail& fail)
{
    if (! isUtf8TextWithoutNul (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        fail (what + " read is not UTF-8: " + juce::String::toHexString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
}
} // namespace screen_checks
