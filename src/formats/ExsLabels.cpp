/*
 * Reduces the group names of zones to articulation labels and counts the zones under each label.
 * The label passes through a fixed chain of text steps that strip numbering, velocity tokens and
 * number ranges, so groups that differ only in these fall together. buildExsArticulations makes
 * the table in order of first occurrence, a stable sort puts the largest entries first, and the
 * option list is made from that sorted table.
 */
#include "formats/ExsLabels.h"

#include <algorithm>

namespace
{
constexpr juce::juce_wchar enDash = 0x2013, emDash = 0x2014;

bool isDash (juce::juce_wchar c) { return c == '-' || c == enDash || c == emDash; }
bool isBlank (juce::juce_wchar c) { return c == ' ' || c == '\t'; }
bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

juce::String trimBlanksAtEnd (const juce::String& s) { return s.trimCharactersAtEnd (" \t"); }

// "Legato:Forte" -> "Legato" when the part before the first colon (not at 0) has 2+ characters.
juce::String foldColon (const juce::String& name)
{
    const int colon = name.indexOfChar (':');
    if (colon >= 1)
    {
        // A shorter part is not taken as a name: "1: Pad" stays whole here and loses its number in
        // dropLeadingNumber.
        const auto before = name.substring (0, colon).trim();
        if (before.length() >= 2)
            return before;
    }
    return name;
}

// "01 - Spiccato" -> "Spiccato", "A1.5: Pad" -> "Pad".
juce::String dropLeadingNumber (const juce::String& name)
{
    const int n = name.length();
    int i = 0;
    if (n >= 2 && juce::CharacterFunctions::isLetter (name[0]) && isDigit (name[1]))
        i = 1;
    if (i >= n || ! isDigit (name[i]))
        return name;
    while (i < n && isDigit (name[i]))
        ++i;
    if (i < n && name[i] == '.')
    {
        if (i + 1 >= n || ! isDigit (name[i + 1]))
            return name;
        ++i;
        while (i < n && isDigit (name[i]))
            ++i;
    }
    while (i < n && isBlank (name[i]))
        ++i;
    // Without a dash or colon the number belongs to the name, so "12 Strings" stays whole.
    if (i >= n || ! (isDash (name[i]) || name[i] == ':'))
        return name;
    ++i;
    while (i < n && isBlank (name[i]))
        ++i;
    return name.substring (i);
}

// "Legato V2_ff" -> "Legato ff", "Pad v3" -> "Pad ".
juce::String dropVelocityTokens (const juce::String& name)
{
    juce::String out;
    const int n = name.length();
    int i = 0;
    while (i < n)
    {
        const auto c = name[i];
        // Looks at the original text, not at the output, so a token straight after a removed one
        // is found too, as in "V1-V2".
        const bool atWordStart = i == 0 || isBlank (name[i - 1]) || name[i - 1] == '-' || name[i - 1] == '_';
        if ((c == 'V' || c == 'v') && atWordStart && i + 1 < n && isDigit (name[i + 1]))
        {
            int j = i + 1;
            while (j < n && isDigit (name[j]))
                ++j;
            if (j >= n)
                break; // the rest is the token
            const auto next = name[j];
            if (next == ' ' || next == '.' || next == '-' || next == '_')
            {
                // A dash or underscore goes with the token; a blank or point stays as the
                // separator.
                i = (next == '-' || next == '_') ? j + 1 : j;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// "Tremolo 1-40" -> "Tremolo"; needs a letter before the first number.
juce::String dropTrailingRange (const juce::String& name)
{
    const auto s = trimBlanksAtEnd (name);
    int i = s.length();
    while (i > 0 && isDigit (s[i - 1]))
        --i;
    if (i == s.length() || i == 0 || ! isDash (s[i - 1]))
        return s;
    int j = i - 1; // the dash
    while (j > 0 && isBlank (s[j - 1]))
        --j;
    const int runEnd = j;
    while (j > 0 && isDigit (s[j - 1]))
        --j;
    // No number before the dash, so it is no range: "Tremolo-40" stays.
    if (j == runEnd)
        return s;
    for (int k = 0; k < j; ++k)
        if (juce::CharacterFunctions::isLetter (s[k]))
            return trimBlanksAtEnd (s.substring (0, j));
    return s;
}
} // namespace

juce::String exsArticulationLabel (const juce::String& groupName)
{
    auto name = groupName.trim();
    if (name.isEmpty())
        name = "(no group)";
    // The order matters: "Legato 1-40 V2" must lose its V2 before the range stands at the end and
    // can be dropped, which leaves "Legato".
    name = dropTrailingRange (dropVelocityTokens (dropLeadingNumber (foldColon (name))));
    // Removed tokens can leave double blanks: "Pad V1-V2 ff" comes out of the chain with two.
    while (name.contains ("  "))
        name = name.replace ("  ", " ");
    name = name.trim();
    // A name made only of removed parts ends up empty, such as "01 -".
    return name.isEmpty() ? juce::String ("(no group)") : name;
}

juce::String exsZoneGroupKey (const ExsZone& zone)
{
    const auto name = zone.groupName.trim();
    return name.isEmpty() ? juce::String ("(no group)") : name.toLowerCase();
}

// Zones are first matched by group, and the label is worked out only for a new group. Two zones in
// "Legato V1" and one in "Legato V2" give one entry "legato" with two groups and a zone count of
// 3.
std::vector<ExsArticulation> buildExsArticulations (const std::vector<ExsZone>& zones)
{
    std::vector<ExsArticulation> table;
    juce::StringArray seenGroups;
    // Runs parallel to seenGroups. It holds indexes because an insert may move the table's
    // elements.
    std::vector<size_t> articulationOfGroup;
    for (const auto& zone : zones)
    {
        const auto group = exsZoneGroupKey (zone);
        const int seen = seenGroups.indexOf (group);
        if (seen >= 0)
        {
            ++table[articulationOfGroup[(size_t) seen]].zoneCount;
            continue;
        }
        const auto key = exsArticulationLabel (zone.groupName.trim()).toLowerCase();
        auto it = std::find_if (table.begin(), table.end(), [&] (const ExsArticulation& a) { return a.key == key; });
        if (it == table.end())
            it = table.insert (table.end(), ExsArticulation { key, {}, 0 });
        it->groups.add (group);
        ++it->zoneCount;
        seenGroups.add (group);
        articulationOfGroup.push_back ((size_t) std::distance (table.begin(), it));
    }
    return table;
}

// Equal counts keep their order of first occurrence. The table is passed by value, so the caller's
// copy keeps its order.
std::vector<ExsArticulation> sortExsArticulationsForChoice (std::vector<ExsArticulation> articulations)
{
    std::stable_sort (articulations.begin(), articulations.end(),
                      [] (const ExsArticulation& a, const ExsArticulation& b) { return a.zoneCount > b.zoneCount; });
    return articulations;
}

// Option i stands for sorted[i], so both lists must stay in the same order.
SfzOptionList exsArticulationOptions (const std::vector<ExsArticulation>& sorted)
{
    SfzOptionList options;
    for (const auto& a : sorted)
    {
        auto text = a.key;
        if (a.groups.size() >= 2)
            text << "  (" << a.groups.size() << " velocity layers)";
        options.emplace_back (text, a.zoneCount);
    }
    return options;
}
