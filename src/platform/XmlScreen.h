#pragma once

#include <juce_core/juce_core.h>

// juce::XmlDocument (7.0.5) loops forever on a processing instruction inside
// element content ("<R><??>x"), recurses once per nesting level (100,000
// levels overflow the stack), expands entities of a document type without
// limit and reads past a UTF-8 character or a hexadecimal character
// reference cut at the end of its text. Every XML file from the disk (stores,
// settings, bundle property lists) is screened here before JUCE parses it.

// Elements nested deeper than this are refused: the program's own files nest
// fewer than ten levels.
inline constexpr int maximumXmlDepth = 128;

// Elements one text may hold: a store of 20,000 plug-ins has 20,000. The
// parsed tree costs some hundred bytes for each.
inline constexpr int maximumXmlElements = 2000000;

// The largest XML file read from the disk; a store of 2,000 plug-ins is under
// one megabyte.
inline constexpr juce::int64 maximumXmlFileBytes = 32 << 20;

// Why the bytes (UTF-8, an optional byte-order mark) are refused, in a few
// words for a log line; empty when they may be handed to JUCE's parser:
// valid UTF-8 without NUL bytes, processing instructions and a document type
// without internal subset only before the first element, no '<' inside a tag
// (not even in a quoted value, where XML allows none either), at most
// maximumXmlDepth levels and maximumXmlElements elements, and no end inside a
// hexadecimal character reference ("&#xa" last). The text is not otherwise
// checked.
juce::String xmlScreenRefusal (const char* utf8, size_t size);

// The document element of screened bytes; null when they were refused (why
// says so) or do not parse (why is JUCE's error).
std::unique_ptr<juce::XmlElement> parseScreenedXml (const char* utf8, size_t size, juce::String* why = nullptr);
std::unique_ptr<juce::XmlElement> parseScreenedXml (const juce::String& text, juce::String* why = nullptr);

// A file read whole and parsed as above.
struct ScreenedXmlFile
{
    enum class Outcome
    {
        missing,    // nothing there, or a folder
        empty,      // a file of 0 bytes
        unreadable, // not a regular file, larger than the limit, or reading failed
        refused,    // the screen refused it
        unparsable, // JUCE's parser refused it
        parsed
    };

    Outcome outcome = Outcome::missing;
    std::unique_ptr<juce::XmlElement> root;
    juce::String why; // for the outcomes from unreadable to unparsable
};

// A regular file's bytes when it holds at most maximumBytes (one that grows
// meanwhile is read no further); else false, with why in a few words ("not a
// regular file", "larger than 32 MB", the read's error).
bool readFileUpTo (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& bytes, juce::String& why);

ScreenedXmlFile readScreenedXmlFile (const juce::File& file, juce::int64 maximumBytes = maximumXmlFileBytes);

// Strict UTF-8 (no overlong forms, surrogates, cut sequences) without NUL bytes.
bool isUtf8TextWithoutNul (const char* bytes, size_t size) noexcept;

// A line of outside text as a string: UTF-8 when it is valid, else each byte
// as one Latin-1 character; NUL bytes are left out.
juce::String decodeTextLine (const char* bytes, size_t size);

// Keeps a file that could not be read beside it, before anything replaces
// it: renamed to "<name>.bak", or "<name>(2).bak" and on when that is taken.
// Returns the new file; on failure an empty file, with error saying why.
juce::File setDamagedFileAside (const juce::File& file, juce::String& error);
