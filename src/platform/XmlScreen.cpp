#include "platform/XmlScreen.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF,
// no sequence cut by the end, and no NUL (JUCE's strings end there).
bool isStrictUtf8WithoutNul (const unsigned char* p, const unsigned char* end) noexcept
{
    while (p < end)
    {
        // Many ASCII bytes at a time: nearly every store is ASCII. A NUL byte,
        // or any byte with its top bit set, stops the fast path.
       #if defined(__SSE2__)
        while (end - p >= 16)
        {
            const auto block = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
            if ((_mm_movemask_epi8 (block) | _mm_movemask_epi8 (_mm_cmpeq_epi8 (block, _mm_setzero_si128()))) != 0)
                break;
            p += 16;
        }
       #endif
        while (end - p >= 8)
        {
            juce::uint64 block;
            std::memcpy (&block, p, 8);
            const auto hasZero = (block - 0x0101010101010101ull) & ~block & 0x8080808080808080ull;
            if (((block & 0x8080808080808080ull) | hasZero) != 0)
                break;
            p += 8;
        }
        if (p >= end)
            break;

        const auto c = *p;
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        int extra;
        juce::uint32 lowest;
        juce::uint32 value;
        if ((c & 0xe0) == 0xc0) { extra = 1; lowest = 0x80; value = c & 0x1fu; }
        else if ((c & 0xf0) == 0xe0) { extra = 2; lowest = 0x800; value = c & 0x0fu; }
        else if ((c & 0xf8) == 0xf0) { extra = 3; lowest = 0x10000; value = c & 0x07u; }
        else return false;
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            value = (value << 6) | (p[i] & 0x3fu);
        }
        if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        p += extra + 1;
    }
    return true;
}

const char* findBytes (const char* from, const char* end, std::string_view text) noexcept
{
    for (const char* p = from; end - p >= (std::ptrdiff_t) text.size();)
    {
        const auto* first = static_cast<const char*> (std::memchr (p, text[0], (size_t) (end - p)));
        if (first == nullptr || end - first < (std::ptrdiff_t) text.size())
            return nullptr;
        if (std::memcmp (first, text.data(), text.size()) == 0)
            return first;
        p = first + 1;
    }
    return nullptr;
}

// A tag from just after its '<': where its end lies and what it holds.
struct ScannedTag
{
    const char* close = nullptr; // its '>', null when the text ends first or the tag mixes quotes
    bool mixedQuotes = false;     // values of both kinds of quote: endOfMixedTag finds the end
    bool openBracket = false;     // a '<' before its end, which no writer leaves in a tag
};

// The tag's end is the first '>' outside its quoted values. With values of
// one kind of quote only (as every writer makes them) that is the first '>'
// with an even number of quotes before it. One pass, sixteen bytes at a time:
// most of a store is its tags.
ScannedTag scanTag (const char* p, const char* end) noexcept
{
    ScannedTag tag;
    int doubleQuotes = 0, singleQuotes = 0;
    // Whether the '>' with these quotes before it ends the tag (or the tag
    // mixes quotes, which endOfMixedTag sorts out).
    const auto settle = [&tag] (const char* gt, int dq, int sq)
    {
        if (sq > 0 && dq > 0)
        {
            tag.mixedQuotes = true;
            return true;
        }
        if ((sq + dq) % 2 != 0)
            return false;
        tag.close = gt;
        return true;
    };
   #if defined(__SSE2__)
    const auto gtByte = _mm_set1_epi8 ('>'), dqByte = _mm_set1_epi8 ('"'), sqByte = _mm_set1_epi8 ('\''),
               ltByte = _mm_set1_epi8 ('<');
    for (; end - p >= 16; p += 16)
    {
        const auto block = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
        auto gt = (unsigned) _mm_movemask_epi8 (_mm_cmpeq_epi8 (block, gtByte));
        const auto dq = (unsigned) _mm_movemask_epi8 (_mm_cmpeq_epi8 (block, dqByte));
        const auto sq = (unsigned) _mm_movemask_epi8 (_mm_cmpeq_epi8 (block, sqByte));
        auto lt = (unsigned) _mm_movemask_epi8 (_mm_cmpeq_epi8 (block, ltByte));
        for (; gt != 0; gt &= gt - 1)
        {
            const auto before = (1u << __builtin_ctz (gt)) - 1u;
            if (settle (p + __builtin_ctz (gt), doubleQuotes + __builtin_popcount (dq & before),
                        singleQuotes + __builtin_popcount (sq & before)))
            {
                tag.openBracket = tag.openBracket || (lt & before) != 0;
                return tag;
            }
        }
        tag.openBracket = tag.openBracket || lt != 0;
        doubleQuotes += __builtin_popcount (dq);
        singleQuotes += __builtin_popcount (sq);
    }
   #endif
    for (; p < end; ++p)
    {
        if (*p == '>' && settle (p, doubleQuotes, singleQuotes))
            return tag;
        doubleQuotes += *p == '"' ? 1 : 0;
        singleQuotes += *p == '\'' ? 1 : 0;
        tag.openBracket = tag.openBracket || *p == '<';
    }
    return tag;
}

// The '>' that ends a tag holding values of both kinds of quote, each value
// skipped to its own closing quote; null when there is none.
const char* endOfMixedTag (const char* p, const char* end) noexcept
{
    for (; p < end; ++p)
    {
        if (*p == '>')
            return p;
        if (*p == '"' || *p == '\'')
        {
            const auto* quote = static_cast<const char*> (std::memchr (p + 1, *p, (size_t) (end - p - 1)));
            if (quote == nullptr)
                return nullptr;
            p = quote;
        }
    }
    return nullptr;
}

bool bytesStartWith (const char* p, const char* end, std::string_view text) noexcept
{
    return end - p >= (std::ptrdiff_t) text.size() && std::memcmp (p, text.data(), text.size()) == 0;
}

bool isXmlBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isHexDigit (char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// JUCE's parser steps over whatever ends the hex digits of a character
// reference, the text's terminating zero too, and reads on past it.
bool endsInsideHexReference (const char* p, const char* end) noexcept
{
    const auto* amp = static_cast<const char*> (::memrchr (p, '&', (size_t) (end - p)));
    if (amp == nullptr || end - amp < 3 || amp[1] != '#' || (amp[2] != 'x' && amp[2] != 'X'))
        return false;
    for (const auto* q = amp + 3; q < end; ++q)
        if (! isHexDigit (*q))
            return false;
    return true;
}
} // namespace

bool isUtf8TextWithoutNul (const char* bytes, size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    return isStrictUtf8WithoutNul (p, p + size);
}

juce::String decodeTextLine (const char* bytes, size_t size)
{
    if (size == 0)
        return {};
    std::string kept;
    if (std::memchr (bytes, 0, size) != nullptr)
    {
        kept.reserve (size);
        for (size_t i = 0; i < size; ++i)
            if (bytes[i] != 0)
                kept += bytes[i];
        bytes = kept.data();
        size = kept.size();
    }
    if (isUtf8TextWithoutNul (bytes, size))
        return juce::String::fromUTF8 (bytes, (int) size);
    std::u32string latin1;
    latin1.reserve (size);
    for (size_t i = 0; i < size; ++i)
        latin1 += static_cast<char32_t> (static_cast<unsigned char> (bytes[i]));
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (latin1.c_str())));
}

juce::String xmlScreenRefusal (const char* utf8, size_t size)
{
    const char* p = utf8;
    const char* const end = utf8 + size;
    if (bytesStartWith (p, end, "\xEF\xBB\xBF"))
        p += 3;
    if (size > (size_t) std::numeric_limits<int>::max())
        return "too large";
    if (! isStrictUtf8WithoutNul (reinterpret_cast<const unsigned char*> (p), reinterpret_cast<const unsigned char*> (end)))
        return "not UTF-8 text";
    if (endsInsideHexReference (p, end))
        return "a character reference cut by the end";

    // The prolog: blanks, processing instructions, comments and one document
    // type without an internal subset (whose entities JUCE expands without limit).
    for (;;)
    {
        while (p < end && isXmlBlank (*p))
            ++p;
        if (bytesStartWith (p, end, "<?"))
        {
            const auto* close = findBytes (p + 2, end, "?>");
            if (close == nullptr)
                return "an unterminated processing instruction";
            p = close + 2;
        }
        else if (bytesStartWith (p, end, "<!--"))
        {
            const auto* close = findBytes (p + 4, end, "-->");
            if (close == nullptr)
                return "an unterminated comment";
            p = close + 3;
        }
        else if (bytesStartWith (p, end, "<!"))
        {
            const auto* close = static_cast<const char*> (std::memchr (p, '>', (size_t) (end - p)));
            if (close == nullptr)
                return "an unterminated document type";
            if (std::memchr (p, '[', (size_t) (close - p)) != nullptr || std::memchr (p + 2, '<', (size_t) (close - p - 2)) != nullptr)
                return "a document type with its own declarations";
            p = close + 1;
        }
        else
        {
            break;
        }
    }

    // JUCE skips a processing instruction before text and then rolls back to
    // it, for ever: none may follow the prolog, in text (each '<' there is
    // looked at below) or in a tag (where no '<' may stand at all).
    // The elements, counted as JUCE's parser meets them.
    int depth = 0;
    int elements = 0;
    while (p < end)
    {
        const auto* open = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));
        if (open == nullptr)
            break;
        p = open + 1;
        if (p >= end)
            break;

        if (*p == '?')
            return "a processing instruction inside the content";
        if (*p == '!')
        {
            if (bytesStartWith (p, end, "!--"))
            {
                const auto* close = findBytes (p + 3, end, "-->");
                if (close == nullptr)
                    return "a damaged comment";
                p = close + 3;
            }
            else if (bytesStartWith (p, end, "![CDATA["))
            {
                const auto* close = findBytes (p + 8, end, "]]>");
                if (close == nullptr)
                    return "a damaged character data section";
                p = close + 3;
            }
            else
            {
                return "a declaration inside the content";
            }
            continue;
        }
        if (*p == '/')
        {
            --depth;
            continue;
        }

        if (++depth > maximumXmlDepth)
            return "nested more than " + juce::String (maximumXmlDepth) + " levels deep";
        if (++elements > maximumXmlElements)
            return "too many elements";

        // The tag's end. Where no '<' comes before the first '>' and no other
        // '>' before the next '<' (every writer escapes both in values), that
        // '>' is the end; otherwise the tag is scanned with its values.
        const auto* gt = static_cast<const char*> (std::memchr (p, '>', (size_t) (end - p)));
        const auto* nextOpen = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));
        const char* close = nullptr;
        if (gt != nullptr && (nextOpen == nullptr || nextOpen > gt)
            && std::memchr (gt + 1, '>', (size_t) ((nextOpen != nullptr ? nextOpen : end) - gt - 1)) == nullptr)
        {
            close = gt;
        }
        else
        {
            // A '<' inside a tag, even in a quoted value, is no XML; JUCE's
            // parser may end such a tag early and read the rest as elements.
            const auto tag = scanTag (p, end);
            if (tag.openBracket)
                return "a '<' inside a tag";
            close = tag.mixedQuotes ? endOfMixedTag (p, end) : tag.close;
            if (tag.mixedQuotes && std::memchr (p, '<', (size_t) ((close != nullptr ? close : end) - p)) != nullptr)
                return "a '<' inside a tag";
        }
        if (close == nullptr)
            break; // an unterminated tag: JUCE's parser reports it
        if (close[-1] == '/')
            --depth;
        p = close + 1;
    }
    return {};
}

namespace
{
// Bytes the screen passed.
std::unique_ptr<juce::XmlElement> parsePassedXml (const char* utf8, size_t size, juce::String& why)
{
    if (bytesStartWith (utf8, utf8 + size, "\xEF\xBB\xBF"))
    {
        utf8 += 3;
        size -= 3;
    }
    juce::XmlDocument document (juce::String::fromUTF8 (utf8, (int) size));
    auto root = document.getDocumentElement();
    if (root == nullptr)
        why = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("not XML");
    return root;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseScreenedXml (const char* utf8, size_t size, juce::String* why)
{
    juce::String reason = xmlScreenRefusal (utf8, size);
    std::unique_ptr<juce::XmlElement> root;
    if (reason.isEmpty())
        root = parsePassedXml (utf8, size, reason);
    if (why != nullptr)
        *why = reason;
    return root;
}

std::unique_ptr<juce::XmlElement> parseScreenedXml (const juce::String& text, juce::String* why)
{
    return parseScreenedXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), why);
}

bool readFileUpTo (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& bytes, juce::String& why)
{
    // A FIFO standing there would wait for a writer for ever.
    if (! isRegularFile (file))
    {
        why = "not a regular file";
        return false;
    }
    const auto tooLarge = "larger than " + juce::String (maximumBytes >> 20) + " MB";
    if (file.getSize() > maximumBytes)
    {
        why = tooLarge;
        return false;
    }
    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        why = "it could not be read";
        return false;
    }
    bytes.reset();
    in.readIntoMemoryBlock (bytes, (ssize_t) maximumBytes + 1);
    if (in.getStatus().failed())
    {
        why = in.getStatus().getErrorMessage();
        return false;
    }
    if ((juce::int64) bytes.getSize() > maximumBytes)
    {
        why = tooLarge;
        return false;
    }
    return true;
}

ScreenedXmlFile readScreenedXmlFile (const juce::File& file, juce::int64 maximumBytes)
{
    ScreenedXmlFile result;
    if (file == juce::File() || ! file.exists() || file.isDirectory())
        return result;

    using Outcome = ScreenedXmlFile::Outcome;
    juce::MemoryBlock bytes;
    if (! readFileUpTo (file, maximumBytes, bytes, result.why))
    {
        result.outcome = Outcome::unreadable;
        return result;
    }
    if (bytes.isEmpty())
    {
        result.outcome = Outcome::empty;
        return result;
    }

    const auto* data = static_cast<const char*> (bytes.getData());
    if (const auto refusal = xmlScreenRefusal (data, bytes.getSize()); refusal.isNotEmpty())
    {
        result.outcome = Outcome::refused;
        result.why = refusal;
        return result;
    }
    result.root = parsePassedXml (data, bytes.getSize(), result.why);
    result.outcome = result.root != nullptr ? Outcome::parsed : Outcome::unparsable;
    return result;
}

juce::File setDamagedFileAside (const juce::File& file, juce::String& error)
{
    const auto folder = file.getParentDirectory();
    auto aside = folder.getChildFile (file.getFileName() + ".bak");
    if (aside.exists())
        aside = folder.getNonexistentChildFile (file.getFileName(), ".bak", true);
    // A rename needs no room on the disk, and the file stays whole.
    if (std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
    {
        error = std::strerror (errno);
        return {};
    }
    return aside;
}
