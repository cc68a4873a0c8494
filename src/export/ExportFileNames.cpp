#include "export/ExportFileNames.h"

#include "export/writers/SfzWriter.h"
#include "model/FileNameSanitiser.h"

namespace
{
// Most file systems limit a name to 255 bytes; this leaves room for a
// disambiguation suffix and an extension.
constexpr size_t maxNameBytes = 200;
// " (99999)" plus an extension such as ".wav", ".sfz" or ".preset".
constexpr size_t suffixAndExtensionBytes = 16;

juce::String replaceControlCharacters (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto c : text)
        result << ((c < 0x20 || c == 0x7f) ? juce::String ("_") : juce::String::charToString (c));
    return result;
}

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

bool onlyDots (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly (".");
}

juce::String makeSafeOrEmpty (const juce::String& name)
{
    const auto safe = cutToBytes (sanitiseFileName (replaceControlCharacters (name)), maxNameBytes);
    return onlyDots (safe) ? juce::String() : safe;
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

bool isSafeExportFileName (const juce::String& name)
{
    return name.isNotEmpty() && makeSafeOrEmpty (name) == name;
}

juce::String bitwigSampleName (const juce::String& wavFileName)
{
    return wavFileName.replaceCharacter ('#', 's');
}

ExportFileNamer::ExportFileNamer (juce::String target)
    : targetId (std::move (target))
{
}

juce::String ExportFileNamer::storedNameKey (const juce::String& base) const
{
    const auto stored = targetId == "bitwig" ? bitwigSampleName (base) : base;
    return stored.toLowerCase();
}

juce::String ExportFileNamer::claimFileBase (const juce::String& exportName)
{
    auto base = makeSafeExportFileName (exportName, "sample");
    if (targetId == "other")
        base = makeSafeExportFileName (makeSfzSafeFileName (base), "sample");

    // Cut before numbering, so a suffix and the extension never push the name
    // over the limit, where cutting it again would drop the suffix and make
    // two samples share one file.
    base = cutToBytes (base, maxNameBytes - suffixAndExtensionBytes);

    auto candidate = base;
    for (int n = 2; taken.count (storedNameKey (candidate)) != 0; ++n)
        candidate = base + " (" + juce::String (n) + ")";

    if (candidate != base)
        ++disambiguated;

    taken.insert (storedNameKey (candidate));
    return candidate;
}

juce::StringArray makeDistinctExportFileBases (const juce::StringArray& exportNames, const juce::String& targetId)
{
    ExportFileNamer namer (targetId);
    juce::StringArray bases;
    for (const auto& name : exportNames)
        bases.add (namer.claimFileBase (name));
    return bases;
}

bool hasClashingExportFileNames (const juce::StringArray& fileNames)
{
    std::set<juce::String> seen;
    for (const auto& name : fileNames)
        if (! seen.insert (name.toLowerCase()).second)
            return true;
    return false;
}
