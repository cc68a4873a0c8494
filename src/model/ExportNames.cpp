/*
 * Builds the file name a sample is exported under, in one of several styles chosen by a target id,
 * and works out a common base name for a set of samples. A style cleans the base name, adds the
 * note or position, then dynamics, articulation, a velocity or layer marker and a round-robin
 * suffix, and hands the result to makeExportNameFileSafe last. cleanSampleBaseName goes the other
 * way: it cuts velocity, note and number tokens out of existing file names and keeps what they
 * have in common. assignRoundRobinExportNames is a separate path that writes exportName into the
 * samples. Character work is done on Text, a string of code points, converted from and to
 * juce::String at the edges.
 */
#include "model/ExportNames.h"

#include "model/AudioFileLoader.h"
#include "model/FileNameSanitiser.h"
#include "model/NamePatterns.h"
#include "model/NameText.h"
#include "model/SampleNaming.h"

using namespace nametext;

namespace
{
// The digit count is a minimum width, so longer numbers stay whole: padded (5, 3) gives "005" and
// padded (1234, 3) gives "1234".
juce::String padded (int value, int digits)
{
    return juce::String (value).paddedLeft ('0', digits);
}

bool validNote (int note) { return note >= 0 && note <= 127; }

// A root note outside 0 to 127 cannot be named, so the one-based position stands in for it: index
// 0 gives "01".
juce::String noteOrPosition (const SampleModel& s, int index, bool upperCase)
{
    if (! validNote (s.rootNote))
        return padded (index + 1, 2);

    return upperCase ? formatNoteName (s.rootNote, s.noteNameMiddleCIs3) : midiNoteToName (s.rootNote, s.noteNameMiddleCIs3);
}

// Dynamics and articulation after the note, each left out when the base name
// already holds it (Tonverk and EXS styles).
juce::String spacedDynamicsAndArticulation (const SampleModel& s, const juce::String& base)
{
    juce::String out;

    if (s.importDynamicsLayer.isNotEmpty() && ! containsIgnoringCase (base, s.importDynamicsLayer))
        out << " " << s.importDynamicsLayer.toUpperCase();

    if (s.importSfzArticulationSlug.isNotEmpty())
    {
        // Compared in its spaced form because that is how these styles write it: the slug
        // "half_open" is not added to a base that already reads "Hat Half Open".
        const auto spaced = s.importSfzArticulationSlug.replace ("_", " ");

        if (! containsIgnoringCase (base, spaced))
            out << " " << spaced;
    }

    return out;
}

// " v64", or " u005" for a layered sample without a velocity.
juce::String spacedLayerMarker (const SampleModel& s, int index, const char* velocityPrefix, const char* unknownPrefix)
{
    if (auto velocity = readSampleNameVelocity (s))
        return velocityPrefix + juce::String (*velocity);

    // The position in the set keeps layers without a velocity apart, since two samples with the
    // same note have different indices.
    return unknownPrefix + padded (index + 1, 3);
}

// Shared body of the generic and WAV styles, which differ only in padNumbers: velocity 64 is
// written "_v064" or "_v64". A base "Warm Pad" at index 2 with no valid note becomes
// "Warm_Pad_03_v064" when padded, provided the suffix strippers find nothing to remove.
juce::String underscoreStyle (const SampleModel& s, int index, const juce::String& baseName,
                              bool hasVelocityLayers, bool hasRoundRobins, bool padNumbers)
{
    auto base = sanitiseFileName (baseName.trim());

    if (base.isEmpty())
        base = "sample";

    // Spaces must turn into underscores before the marker is stripped, because the stripper
    // accepts only "-" or "_" in front of "rr": "Pad rr" is recognised once it reads "Pad_rr".
    base = stripConsolidatedSuffix (stripTrailingRoundRobinMarker (base.replaceCharacter (' ', '_')));

    auto tail = noteOrPosition (s, index, false);

    if (s.importDynamicsLayer.isNotEmpty() && ! containsIgnoringCase (base, s.importDynamicsLayer))
        tail << "_" << s.importDynamicsLayer.toLowerCase();

    if (s.importSfzArticulationSlug.isNotEmpty() && ! containsIgnoringCase (base, s.importSfzArticulationSlug))
        tail << "_" << s.importSfzArticulationSlug.toLowerCase();

    auto name = base + "_" + tail;
    const auto velocity = readSampleNameVelocity (s);

    // A velocity found for the sample is written even if the set has no velocity layers, while the
    // "_u" position marker appears only in a layered set.
    if (hasVelocityLayers || velocity)
    {
        if (velocity)
            name << "_v" << (padNumbers ? padded (*velocity, 3) : juce::String (*velocity));
        else
            name << "_u" << (padNumbers ? padded (index + 1, 3) : juce::String (index + 1));
    }
    else if (hasRoundRobins)
    {
        // Reached only when there is neither a layer nor a velocity, so a round-robin name still
        // has a velocity field in front of its "_rr" part.
        name << "_v110";
    }

    return makeExportNameFileSafe (appendUnderscoreRoundRobin (s.importRoundRobinIndex, s.autosampleRoundRobinIndex, name, hasRoundRobins));
}

// The four cuts of the base-name cleaner, each removing a separator run and
// everything after it from the first place the token matches. They emulate
// anchored regular expressions ending in ".*$" (no line break may follow).
bool isCutSeparator (char32_t c) { return c == U'_' || c == U'-' || isRegexSpace (c); }

// The end of the text counts as a boundary, so "C3" matches at the end of a name, while in "C3x"
// the "x" prevents the match.
bool hasWordBoundaryAfter (const Text& s, size_t pos) { return pos >= s.size() || ! isRegexWordChar (s[pos]); }

bool sameIgnoringAsciiCase (char32_t a, char32_t b)
{
    auto lower = [] (char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; };
    return lower (a) == lower (b);
}

// tokenAt receives the text and the position just after a separator run, and returns the end of
// its match or no value. With velocityTokenAt, "Piano_C3_v64" is tried at "C3", then at "v64", and
// comes back as "Piano_C3".
template <typename TokenAt>
Text cutAtFirstSeparatedToken (const Text& s, TokenAt tokenAt)
{
    auto lineBreak = Text::npos;

    // The last line break is enough to know: the rest after a token is one line exactly when that
    // break lies before the token's end. Finding it once spares a scan for each candidate.
    for (size_t i = s.size(); i-- > 0;)
        if (s[i] == U'\n' || s[i] == U'\r')
        {
            lineBreak = i;
            break;
        }

    auto restIsOneLine = [&] (size_t from) { return lineBreak == Text::npos || lineBreak < from; };

    for (size_t a = 0; a < s.size();)
    {
        if (! isCutSeparator (s[a]))
        {
            ++a;
            continue;
        }

        auto b = a;

        while (b < s.size() && isCutSeparator (s[b]))
            ++b;

        if (auto end = tokenAt (s, b); end && restIsOneLine (*end))
            return s.substr (0, a);

        // No token can begin with a separator, so a single try after the whole run is enough and
        // the search resumes behind it.
        a = b;
    }

    return s;
}

// Digits of a count between 1 and maxDigits at pos, followed by a word boundary.
std::optional<size_t> boundedNumberEnd (const Text& s, size_t pos, size_t maxDigits)
{
    const auto digits = digitRunLength (s, pos);

    // A run that is too long fails instead of being cut short: with maxDigits 3, "1234" is no
    // match rather than "123".
    if (digits < 1 || digits > maxDigits || ! hasWordBoundaryAfter (s, pos + digits))
        return std::nullopt;

    return pos + digits;
}

// Only the text is folded to lower case, so the word must be passed in lower case and end with a
// zero.
bool matchesIgnoringCase (const Text& s, size_t pos, const char32_t* word)
{
    for (size_t i = 0; word[i] != 0; ++i)
        if (pos + i >= s.size() || juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) s[pos + i]) != (juce::juce_wchar) word[i])
            return false;

    return true;
}

// "(?:V|VEL|VELOCITY)[_\-\s]?\d{1,3}\b", ignoring case
std::optional<size_t> velocityTokenAt (const Text& s, size_t k)
{
    // The short word comes first but does not hide the longer ones: in "vel_90", "v" is followed
    // by "e" and fails, then "vel" skips one separator and finds 90.
    for (const auto* word : { U"v", U"vel", U"velocity" })
    {
        if (! matchesIgnoringCase (s, k, word))
            continue;

        auto p = k + std::char_traits<char32_t>::length (word);

        if (p < s.size() && isCutSeparator (s[p]))
            ++p;

        if (auto end = boundedNumberEnd (s, p, 3))
            return end;
    }

    return std::nullopt;
}

// "[A-Ga-g](?:#|b)?-?\d{1,2}\b"
std::optional<size_t> noteTokenAt (const Text& s, size_t k)
{
    if (k >= s.size() || ! ((s[k] >= U'A' && s[k] <= U'G') || (s[k] >= U'a' && s[k] <= U'g')))
        return std::nullopt;

    // The two loops replay the backtracking of the optional "#" or "b" and the optional minus,
    // longest reading first. "Bb-1" matches with both taken, "C-2" with the minus alone, and
    // "C123" fails because it has three digits.
    for (auto p : { k + 1 + (k + 1 < s.size() && (s[k + 1] == U'#' || s[k + 1] == U'b') ? 1 : 0), k + 1 })
    {
        for (auto q : { p + (p < s.size() && s[p] == U'-' ? 1 : 0), p })
            if (auto end = boundedNumberEnd (s, q, 2))
                return end;
    }

    return std::nullopt;
}

// "\d{1,3}\b"
std::optional<size_t> numberTokenAt (const Text& s, size_t k)
{
    return boundedNumberEnd (s, k, 3);
}

Text withoutTrailingCutSeparators (Text s)
{
    while (! s.empty() && isCutSeparator (s.back()))
        s.pop_back();

    return s;
}

// Gives one file name's share of the set's base name, or no value when the name is empty or
// consists of nothing but a dynamics mark.
std::optional<juce::String> baseNameCandidate (const SampleModel& s)
{
    const auto dot = s.fileName.lastIndexOfChar ('.');
    const auto n = (dot < 0 ? s.fileName : s.fileName.substring (0, dot)).trim();

    if (n.isEmpty())
        return std::nullopt;

    auto name = toText (n);
    auto spaced = name;

    // The spaced copy exists so that the first word can be tested whatever separator follows it.
    // If that word is a dynamics mark, the spaced remainder replaces the name; otherwise the name
    // keeps its own separators.
    for (auto& c : spaced)
        if (c == U'_' || c == U'-')
            c = U' ';

    spaced = collapseSpaces (spaced);

    if (const auto space = spaced.find (U' '); isDynamicsMark (toString (trimmed (spaced.substr (0, space)))))
    {
        name = space == Text::npos ? Text() : trimmedStart (spaced.substr (space + 1));

        if (name.empty())
            return std::nullopt;
    }

    if (auto cleaned = stripConsolidatedSuffix (cutBaseNameTokens (toString (name))); cleaned.isNotEmpty())
        return cleaned;

    // Cutting can leave nothing, as for "_C3", where the note cut starts at the first character.
    // The first usable word of the uncut name is then taken, here "C3".
    for (const auto& token : juce::StringArray::fromTokens (n, "-_ ", {}))
        if (token.trim().isNotEmpty() && ! isDynamicsMark (token))
            return stripConsolidatedSuffix (token.trim());

    return std::nullopt;
}
} // namespace

// Each cut works on what the one before it left: "Piano_C3_v64" becomes "Piano_C3", then "Piano".
// A token at the very start has no separator before it and stays, so "C3_Pad" comes back
// unchanged.
juce::String cutBaseNameTokens (const juce::String& name)
{
    auto t = toText (name);
    t = cutAtFirstSeparatedToken (t, velocityTokenAt);
    t = cutAtFirstSeparatedToken (t, noteTokenAt);
    t = cutAtFirstSeparatedToken (t, numberTokenAt);
    return toString (withoutTrailingCutSeparators (t));
}

juce::String makeExportNameFileSafe (const juce::String& name)
{
    // Slashes become "_" and every run of dots one dot, in one pass.
    Text safe;
    safe.reserve ((size_t) name.length());

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        auto c = (char32_t) p.getAndAdvance();
        if (c == U'/' || c == U'\\')
            c = U'_';
        // Looking at the last character already written collapses a dot run of any length:
        // "a/../b" becomes "a_._b", which no longer contains a step to a parent folder.
        if (! (c == U'.' && ! safe.empty() && safe.back() == U'.'))
            safe.push_back (c);
    }

    // A lone dot would name the current directory instead of a file. Empty input stays empty, so
    // callers supply their own fallback.
    return safe == U"." ? juce::String ("_") : toString (safe);
}

juce::String stripTrailingRoundRobinMarker (const juce::String& text)
{
    // On code points: repeated markers are dropped in one pass from the end.
    auto t = trimmed (toText (text));
    // Reads the three code points before end, so end must be at least 3. The loop asks for more
    // than 3, which also leaves a text that is only "_rr" as it is.
    const auto isMarkerAt = [&t] (size_t end)
    {
        const auto r1 = t[end - 1], r2 = t[end - 2], sep = t[end - 3];
        return (r1 == U'r' || r1 == U'R') && (r2 == U'r' || r2 == U'R') && (sep == U'-' || sep == U'_');
    };

    auto end = t.size();
    // "Pad_rr -RR" loses "-RR", then the space, then "_rr", and ends as "Pad". A numbered marker
    // such as "_rr2" stays, because the last character must be an "r".
    while (end > 3 && isMarkerAt (end))
    {
        end -= 3;
        while (end > 0 && isWhitespace (t[end - 1]))
            --end;
    }

    return toString (t, 0, end);
}

// An empty or blank token counts as not contained, although a plain substring search would find
// the empty one in every text.
bool containsIgnoringCase (const juce::String& text, const juce::String& token)
{
    if (text.isEmpty() || token.trim().isEmpty())
        return false;

    return text.toLowerCase().contains (token.toLowerCase());
}

// A positive import index wins over the autosample index. With 0 and 2 the text "Pad" becomes "Pad
// rr2"; with neither positive, or when not enabled, it is returned unchanged.
juce::String appendSpacedRoundRobin (int importRoundRobinIndex, int autosampleRoundRobinIndex, const juce::String& text, bool enabled)
{
    const auto n = importRoundRobinIndex > 0 ? importRoundRobinIndex : autosampleRoundRobinIndex;
    return enabled && n > 0 ? text + " rr" + juce::String (n) : text;
}

juce::String appendUnderscoreRoundRobin (int importRoundRobinIndex, int autosampleRoundRobinIndex, const juce::String& text, bool enabled)
{
    const auto n = importRoundRobinIndex > 0 ? importRoundRobinIndex : autosampleRoundRobinIndex;
    return enabled && n > 0 ? text + "_rr" + juce::String (n) : text;
}

juce::String asciiPresetName (const juce::String& text)
{
    auto name = sanitiseFileName (text);

    if (name.isEmpty())
        name = "preset";

    Text ascii;
    ascii.reserve ((size_t) name.length());

    // Characters outside printable ASCII are dropped, not transliterated: "Café" becomes "Caf".
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (const auto c = (char32_t) p.getAndAdvance(); c >= 32 && c <= 126)
            ascii.push_back (c);

    // Dropping characters can expose a space at either end, as in "Pad é", so the text is trimmed
    // again, and a name that consisted only of dropped characters falls back to "preset".
    ascii = trimmed (ascii);

    while (! ascii.empty() && ascii.back() == U'.')
        ascii.pop_back();

    return ascii.empty() ? juce::String ("preset") : toString (ascii);
}

juce::String buildSampleExportName (const SampleModel& s, int index, const juce::String& targetId,
                                    const juce::String& baseName, bool hasVelocityLayers, bool hasRoundRobins)
{
    const auto b0 = stripConsolidatedSuffix (baseName.trim());

    // Without a base there is no name at all, rather than one that starts with a space and a note.
    if (b0.isEmpty())
        return {};

    if (targetId == "bento")
    {
        // This style has fixed numeric fields, so a missing note or velocity is filled with 60 or
        // 110: base "Pad" with note 48 and no velocity gives "Pad-048-110".
        const auto note = validNote (s.rootNote) ? s.rootNote : 60;
        const auto velocity = readSampleNameVelocity (s).value_or (110);
        auto name = b0 + "-" + padded (note, 3) + "-" + padded (velocity, 3);

        if (s.importDynamicsLayer.isNotEmpty())
            name << "-" << s.importDynamicsLayer.toLowerCase();

        return makeExportNameFileSafe (name);
    }

    if (targetId == "tonverk" || targetId == "tonverk_bx")
    {
        // A marker left at the end of the base is removed first, since a numbered round-robin
        // suffix may be appended below.
        const auto base = stripConsolidatedSuffix (stripTrailingRoundRobinMarker (b0));
        auto name = base + " " + noteOrPosition (s, index, true) + spacedDynamicsAndArticulation (s, base);

        if (hasVelocityLayers)
            name << spacedLayerMarker (s, index, " v", " u");
        else if (hasRoundRobins)
            name << " v110";

        return makeExportNameFileSafe (appendSpacedRoundRobin (s.importRoundRobinIndex, s.autosampleRoundRobinIndex, name, hasRoundRobins));
    }

    auto name = b0 + " " + noteOrPosition (s, index, false);

    if (s.importDynamicsLayer.isNotEmpty())
        name << " " << s.importDynamicsLayer.toUpperCase();

    if (s.importSfzArticulationSlug.isNotEmpty())
        name << " " << s.importSfzArticulationSlug.replace ("_", " ");

    // Without a velocity marker two layers of one note would share a file name.
    if (hasVelocityLayers)
        name << spacedLayerMarker (s, index, " v", " u");

    return makeExportNameFileSafe (appendSpacedRoundRobin (s.importRoundRobinIndex, s.autosampleRoundRobinIndex, name, hasRoundRobins));
}

juce::String buildSampleExportNameExs (const SampleModel& s, int index, const juce::String& baseName,
                                       bool hasVelocityLayers, bool hasRoundRobins)
{
    const auto base = stripConsolidatedSuffix (stripTrailingRoundRobinMarker (asciiPresetName (baseName.trim())));
    auto name = base + " " + noteOrPosition (s, index, true) + spacedDynamicsAndArticulation (s, base);

    if (hasVelocityLayers || readSampleNameVelocity (s))
        name << spacedLayerMarker (s, index, " V", " U");

    name = appendSpacedRoundRobin (s.importRoundRobinIndex, s.autosampleRoundRobinIndex, name.trim(), hasRoundRobins).trim();
    // The base is already sanitised, but dynamics and articulation text joined it afterwards, so
    // the whole name goes through the sanitiser once more.
    return makeExportNameFileSafe (sanitiseFileName (name));
}

juce::String buildSampleExportNameGeneric (const SampleModel& s, int index, const juce::String& baseName,
                                           bool hasVelocityLayers, bool hasRoundRobins)
{
    return underscoreStyle (s, index, baseName, hasVelocityLayers, hasRoundRobins, true);
}

juce::String buildSampleExportNameWav (const SampleModel& s, int index, const juce::String& baseName,
                                       bool hasVelocityLayers, bool hasRoundRobins)
{
    return underscoreStyle (s, index, baseName, hasVelocityLayers, hasRoundRobins, false);
}

std::optional<juce::String> buildExportNameForTarget (const SampleModel& s, int index, const juce::String& targetId,
                                                      const juce::String& baseName, bool hasVelocityLayers, bool hasRoundRobins)
{
    // Must be tested before the last return, which would otherwise give this id a name in the
    // default style.
    if (targetId == "tonverk_wt")
        return std::nullopt;

    if (targetId == "exs")
        return buildSampleExportNameExs (s, index, baseName, hasVelocityLayers, hasRoundRobins);

    if (targetId == "wav")
        return buildSampleExportNameWav (s, index, baseName, hasVelocityLayers, hasRoundRobins);

    if (targetId == "other" || targetId == "decent" || targetId == "ableton" || targetId == "bitwig")
        return buildSampleExportNameGeneric (s, index, baseName, hasVelocityLayers, hasRoundRobins);

    return buildSampleExportName (s, index, targetId, baseName, hasVelocityLayers, hasRoundRobins);
}

// Works on the half-open range from first to last. Samples that are skipped keep whatever
// exportName they had.
void assignRoundRobinExportNames (SampleModel* first, SampleModel* last)
{
    for (auto* s = first; s != last; ++s)
    {
        if (s->importRoundRobinIndex <= 0 || ! s->importUsedRoundRobinLayers || ! validNote (s->rootNote)
            || s->importExsSource || sampleNameHasVelocityAndRoundRobin (*s))
            continue;

        auto name = s->audioFile.getFileNameWithoutExtension().trim();

        if (name.isEmpty())
            name = fileNameWithoutLastExtension (s->fileName).trim();

        auto key = makeSampleGroupKey (name);

        if (key.isEmpty())
            continue;

        // Underscores are put in before sanitising, because the sanitiser collapses runs of spaces
        // and turns tabs into spaces: "a", two spaces and "b" give "a__b".
        key = sanitiseFileName (key.replaceCharacters (" \t", "__"));

        if (s->importDynamicsLayer.isNotEmpty())
            key << "_" << s->importDynamicsLayer.toLowerCase();

        if (s->importSfzArticulationSlug.isNotEmpty())
            key << "_" << s->importSfzArticulationSlug.toLowerCase();

        // The group key drops velocity tokens: layers of one note keep theirs
        // so that no two layers share a file name.
        if (s->autosampleUsedVelocityLayers)
            if (auto velocity = readSampleNameVelocity (*s))
                key << "_v" << *velocity;

        // With the key "violin_c3", dynamics "P", velocity 64 in a layered set and round robin 2,
        // the name is "violin_c3_p_v64_rr2".
        s->exportName = makeExportNameFileSafe (key + "_rr" + juce::String (s->importRoundRobinIndex));
    }
}

juce::String cleanSampleBaseName (const SampleModel* first, const SampleModel* last)
{
    if (first == last)
        return "preset";

    juce::StringArray candidates;
    juce::String folderName;

    for (auto* s = first; s != last; ++s)
    {
        if (auto candidate = baseNameCandidate (*s))
            candidates.add (*candidate);

        // Remembers the folder of the first sample whose audio file exists; it is used only if no
        // file name yields a candidate.
        if (folderName.isEmpty() && s->audioFile.getFullPathName().isNotEmpty() && s->audioFile.exists())
            folderName = s->audioFile.getParentDirectory().getFileName().trim();
    }

    if (candidates.isEmpty())
        return folderName.isNotEmpty() ? makeExportNameFileSafe (folderName) : juce::String ("preset");

    auto prefix = toText (candidates[0]);

    // The prefix can only shrink and keeps the letter case of the first candidate: "Grand Soft"
    // and "grand Hard" share "Grand ", which is trimmed to "Grand" below.
    for (int i = 1; i < candidates.size() && ! prefix.empty(); ++i)
    {
        const auto other = toText (candidates[i]);
        size_t common = 0;

        while (common < prefix.size() && common < other.size() && sameIgnoringAsciiCase (prefix[common], other[common]))
            ++common;

        prefix.resize (common);
    }

    prefix = trimmed (prefix);
    while (! prefix.empty() && (prefix.back() == U'-' || prefix.back() == U'_' || isWhitespace (prefix.back())))
        prefix.pop_back();
    const auto p = toString (prefix);

    // Fewer than two characters say too little about the set, so the first candidate is used
    // whole: "Kick" and "Snare" give "Kick".
    if (p.length() < 2)
    {
        const auto firstCandidate = candidates[0].trim();
        return firstCandidate.isNotEmpty() ? makeExportNameFileSafe (firstCandidate) : juce::String ("preset");
    }

    return makeExportNameFileSafe (p);
}
