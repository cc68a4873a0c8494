/*
 * Turns arbitrary sample names into file names that can be written and stay distinct within one
 * export. Cleaning runs as a fixed chain (control characters, sanitiser, leading dots, byte
 * limit), and the check for a safe name reuses that chain, so both agree by construction.
 * ExportFileNamer adds the rules of each target and remembers the names it has handed out, so its
 * results depend on the order of the calls.
 */
#include "export/ExportFileNames.h"

#include "export/writers/ExsWriter.h"
#include "export/writers/SfzWriter.h"
#include "model/FileNameSanitiser.h"
#include "model/NameText.h"

namespace
{
// Most file systems limit a name to 255 bytes; exportFileNameBytes leaves
// room beyond that, and the stems room for " (99999)" and an extension.
static_assert (exportFileStemBytes + sizeof (" (99999).wav") - 1 <= exportFileNameBytes
               && exportFileStemBytes + sizeof (".dspreset") - 1 <= exportFileNameBytes);

juce::String replaceControlCharacters (const juce::String& text)
{
    nametext::Text out;
    out.reserve ((size_t) text.length());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (char32_t) p.getAndAdvance();
        out.push_back ((c < 0x20 || c == 0x7f) ? U'_' : c);
    }
    return nametext::toString (out);
}

// Counts UTF-8 bytes but drops whole characters, so no sequence is split: with a limit of 3, two
// two-byte letters shrink to one. Text that fits comes back untouched; after a cut, trimEnd
// removes a blank the cut laid bare.
juce::String cutToBytes (const juce::String& text, size_t maxBytes)
{
    if (text.getNumBytesAsUTF8() <= maxBytes)
        return text;

    juce::String result;
    size_t bytes = 0;
    for (auto c : text)
    {
        const auto piece = juce::String::charToString (c);
        bytes += piece.getNumBytesAsUTF8();
        if (bytes > maxBytes)
            break;
        result << piece;
    }
    return result.trimEnd();
}

// A leading dot hides a file from the file manager: the dots (and the blanks
// they leave in front) are dropped.
juce::String withoutLeadingDots (const juce::String& text)
{
    auto p = text.getCharPointer();
    // The terminating zero ends the loop, so a name of dots alone comes out empty and the caller's
    // fallback applies.
    while (*p == '.' || *p == ' ')
        ++p;
    return juce::String (p);
}

// The cut comes last so the limit holds for the final text; it shortens only the end and cannot
// bring a leading dot back.
juce::String makeSafeOrEmpty (const juce::String& name)
{
    return cutToBytes (withoutLeadingDots (sanitiseFileName (replaceControlCharacters (name))), exportFileNameBytes);
}
} // namespace

juce::String makeSafeExportFileName (const juce::String& name, const juce::String& fallback)
{
    if (auto safe = makeSafeOrEmpty (name); safe.isNotEmpty())
        return safe;
    if (auto safe = makeSafeOrEmpty (fallback); safe.isNotEmpty())
        return safe;
    return "_";
}

juce::String makeSafeExportFileStem (const juce::String& name, const juce::String& fallback)
{
    return cutToBytes (makeSafeExportFileName (name, fallback), exportFileStemBytes);
}

// A name is safe exactly when cleaning would leave it unchanged.
bool isSafeExportFileName (const juce::String& name)
{
    return name.isNotEmpty() && makeSafeOrEmpty (name) == name;
}

// Returns an empty string for a safe name. The first matching reason wins, so the order matters:
// ".." must meet the dots-only test before the leading-dot test, and the last message covers
// whatever remains.
juce::String describeUnsafeExportFileName (const juce::String& name)
{
    if (isSafeExportFileName (name))
        return {};
    if (name.isEmpty())
        return "A file of the export has no name.";
    const auto quoted = "The file name \"" + name + "\"";
    if (name.getNumBytesAsUTF8() > exportFileNameBytes)
        return quoted + " is longer than " + juce::String ((int) exportFileNameBytes) + " bytes ("
             + juce::String ((juce::int64) name.getNumBytesAsUTF8()) + ").";
    if (name.containsOnly ("."))
        return quoted + " would leave the export.";
    if (name.startsWithChar ('.') || name.startsWithChar (' '))
        return quoted + " starts with a dot or a blank.";
    return quoted + " holds characters a file name cannot have (separators, control characters, blanks at its end).";
}

juce::String bitwigSampleName (const juce::String& wavFileName)
{
    return wavFileName.replaceCharacter ('#', 's');
}

ExportFileNamer::ExportFileNamer (juce::String target)
    : targetId (std::move (target))
{
}

// The key is what must be unique, not the name itself. Lower case makes "Kick" and "kick" clash,
// as they would on a file system that ignores case; for bitwig "C#3" and "Cs3" clash too, since
// both are stored as "Cs3".
juce::String ExportFileNamer::storedNameKey (const juce::String& base) const
{
    const auto stored = targetId == "bitwig" ? bitwigSampleName (base) : base;
    return stored.toLowerCase();
}

// Each target's rewrite goes through makeSafeExportFileName again, because it may leave the name
// empty or expose a leading dot. Claiming "Kick", "kick", "Kick" in turn yields "Kick", "kick
// (2)", "Kick (3)" and raises disambiguated by 2.
juce::String ExportFileNamer::claimFileBase (const juce::String& exportName)
{
    auto base = makeSafeExportFileName (exportName, "sample");
    if (targetId == "other")
        base = makeSafeExportFileName (makeSfzSafeFileName (base), "sample");
    if (targetId == "exs") // the instrument stores names in printable ASCII
        base = makeSafeExportFileName (exsStoredName (base), "sample");
    if (targetId.startsWith ("tonverk")) // the .elmulti quotes its file names with apostrophes
        base = makeSafeExportFileName (base.removeCharacters ("'"), "sample");

    // Cut before numbering, so a suffix and the extension never push the name
    // over the limit, where cutting it again would drop the suffix and make
    // two samples share one file.
    base = makeSafeExportFileStem (base, "sample");

    auto candidate = base;
    // Numbered candidates are looked up as well, so a suffix that an earlier sample already
    // carries is passed over.
    for (int n = 2; taken.count (storedNameKey (candidate)) != 0; ++n)
        candidate = base + " (" + juce::String (n) + ")";

    if (candidate != base)
        ++disambiguated;

    taken.insert (storedNameKey (candidate));
    return candidate;
}

// The result runs parallel to exportNames. Each call starts with a new namer, so names are
// distinct within one call only.
juce::StringArray makeDistinctExportFileBases (const juce::StringArray& exportNames, const juce::String& targetId)
{
    ExportFileNamer namer (targetId);
    juce::StringArray bases;
    for (const auto& name : exportNames)
        bases.add (namer.claimFileBase (name));
    return bases;
}

// Compares the names in lower case as given, without the bitwig replacement that storedNameKey
// applies.
bool hasClashingExportFileNames (const juce::StringArray& fileNames)
{
    std::set<juce::String> seen;
    for (const auto& name : fileNames)
        if (! seen.insert (name.toLowerCase()).second)
            return true;
    return false;
}
