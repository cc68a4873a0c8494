/*
 * Derives articulation, variant and keyswitch names from a region's label or, failing that, from
 * other fields such as its file name, counts regions under them and turns the counts into sorted
 * option lists. sfzArticulationKey gives the normalised text, splitSfzArticulationKey cuts it into
 * parts, and the two build functions count the results. sfzRegionMatchesLabel accepts the same
 * "default" text that sfzSubArticulationOptions shows for the empty label, so the two must change
 * together.
 */
#include "formats/SfzLabels.h"

#include <algorithm>

namespace
{
// "_", "-" (when asked) and blanks become one blank each run.
juce::String collapseSeparators (const juce::String& text, bool underscoresAndHyphens)
{
    auto t = underscoresAndHyphens ? text.replaceCharacter ('_', ' ').replaceCharacter ('-', ' ') : text;
    // One pass only halves a run: four blanks become two, then one.
    while (t.contains ("  "))
        t = t.replace ("  ", " ");
    return t;
}

struct TokenRule
{
    const char* token;
    const char* displayName;
    // Whole words of a file name that name the token: the token, its stems and full forms.
    std::initializer_list<const char*> words;
};

// The order decides when a name fits several rules: "sus_leg_C3" gives "sus". File names are
// lowered before the comparison, so new entries must be lower case too.
const TokenRule tokenRules[] = {
    { "sus", "Sustain", { "sus", "sustain" } },
    { "stc", "Staccato", { "stc", "staccato" } },
    { "piz", "Pizzicato", { "piz", "pizz", "pizzicato" } },
    { "trm", "Tremolo", { "trm", "trem", "tremolo" } },
    { "hrm", "Harmonics", { "hrm", "harm", "harmonic", "harmonics" } },
    { "mar", "Marcato", { "mar", "marc", "marcato" } },
    { "leg", "Legato", { "leg", "legato" } },
    { "spc", "Spiccato", { "spc", "spicc", "spiccato" } },
};

std::string keyOf (const juce::String& text)
{
    return text.toStdString();
}

SfzOptionList sortedByCount (SfzOptionList options)
{
    // Stable, so equal counts keep the order they came in.
    std::stable_sort (options.begin(), options.end(), [] (const auto& a, const auto& b) { return a.second > b.second; });
    return options;
}
} // namespace

// "Strings/Violin_Pizz_C3.wav" becomes the words "violin", "pizz" and "c3" and gives "piz". A
// digit joined to a word is part of it, so "pizz2" matches nothing.
juce::String sfzPathArticulationToken (const SfzRegion& region)
{
    auto path = normalizeSfzPath (region.sample);
    const int slash = path.lastIndexOfChar ('/');
    if (slash >= 0 && slash + 1 < path.length())
        path = path.substring (slash + 1);
    const int dot = path.lastIndexOfChar ('.');
    if (dot >= 0)
        path = path.substring (0, dot);
    // Words are the runs of letters and digits: a stem inside a longer word
    // ("harm" in "Harmonica", "leg" in "allegro") names nothing.
    const auto name = path.toLowerCase();
    juce::StringArray words;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        if (! juce::CharacterFunctions::isLetterOrDigit (*p))
        {
            ++p;
            continue;
        }
        const auto start = p;
        while (! p.isEmpty() && juce::CharacterFunctions::isLetterOrDigit (*p))
            ++p;
        words.add (juce::String (start, p));
    }

    for (const auto& rule : tokenRules)
        for (const auto* form : rule.words)
            if (words.contains (form))
                return rule.token;
    return {};
}

juce::String classifySfzArticulation (const juce::String& label)
{
    const auto t = label.trim().toLowerCase();
    // Only the exact token gets a display name: "piz" gives "Pizzicato", while "pizz" falls
    // through to the capitalising below and gives "Pizz", as "con_sordino" gives "Con Sordino".
    for (const auto& rule : tokenRules)
        if (t == rule.token)
            return rule.displayName;
    if (t.isEmpty())
        return "Other";

    auto spaced = collapseSeparators (t, true);
    juce::String result;
    bool upper = true;
    for (auto p = spaced.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        result << juce::String::charToString (upper ? juce::CharacterFunctions::toUpperCase (c) : c);
        upper = c == ' ';
    }
    // Text made of separators only, such as "--", is blank by now and becomes "Other".
    result = result.trim();
    return result.isEmpty() ? juce::String ("Other") : result;
}

// A written label wins over the file name. "Legato_Slow" gives "legato slow"; an empty result
// means that neither names an articulation, and the tables count the region as unlabelled.
juce::String sfzArticulationKey (const SfzRegion& region)
{
    const auto label = region.label.trim();
    if (label.isEmpty())
        return sfzPathArticulationToken (region);
    return collapseSeparators (label.toLowerCase(), true);
}

SfzKeyParts splitSfzArticulationKey (const juce::String& key, const SfzRegion& region)
{
    const auto t = key.trim();
    const int open = t.indexOfChar ('(');
    const int close = t.lastIndexOfChar (')');
    SfzKeyParts parts;
    // The variant runs from the first "(" to the last ")": "sustain (long) ks1" gives "sustain",
    // "long" and "ks1". Without such a pair the whole key is the articulation.
    if (open < 0 || close < 0 || open >= close)
    {
        parts.articulation = t.toLowerCase();
    }
    else
    {
        parts.articulation = t.substring (0, open).trim().toLowerCase();
        parts.variant = t.substring (open + 1, close).trim().toLowerCase();
        parts.rest = t.substring (close + 1).trim().toLowerCase();
    }

    // A key like "(long) ks1" names no articulation, and its other parts are dropped with it.
    if (parts.articulation.isEmpty())
        return {};
    // A named articulation therefore always has a variant; the empty one is left to the unlabelled
    // regions in buildSfzArticulationTable.
    if (parts.variant.isEmpty())
        parts.variant = region.loopMode.contains ("one_shot") ? "short" : region.loopMode.contains ("loop") ? "looped" : "long";
    return parts;
}

juce::String sfzLengthVariantLabel (const juce::String& variantKey)
{
    const auto t = variantKey.trim().toLowerCase();
    if (t.isEmpty())
        return "Default";
    if (t == "short")
        return "Short (one-shot)";
    if (t == "long")
        return "Long";
    return classifySfzArticulation (t);
}

// Text after the brackets comes first, then the switch keys, then the file name. swLast 24 with
// swDown 30 gives "last_24|down_30"; the prefixes keep the same key in different roles apart.
juce::String sfzKeyswitchLabel (const SfzRegion& region)
{
    const auto parts = splitSfzArticulationKey (sfzArticulationKey (region), region);
    if (parts.rest.trim().isNotEmpty())
        return parts.rest.trim().toLowerCase();

    juce::StringArray switches;
    if (region.swLast)
        switches.add ("last_" + juce::String (*region.swLast));
    if (region.swDown)
        switches.add ("down_" + juce::String (*region.swDown));
    if (region.swUp)
        switches.add ("up_" + juce::String (*region.swUp));
    if (region.swLokey && region.swHikey)
        switches.add ("range_" + juce::String (*region.swLokey) + "_" + juce::String (*region.swHikey));
    if (! switches.isEmpty())
        return switches.joinIntoString ("|").toLowerCase();

    return sfzPathArticulationToken (region);
}

bool sfzRegionMatchesLabel (const SfzRegion& region, const juce::String& chosenLabel)
{
    const auto choice = chosenLabel.trim().toLowerCase();
    if (choice.isEmpty())
        return true;
    const auto label = sfzKeyswitchLabel (region);
    // A region without a label fits only an empty choice or "default".
    if (label.isEmpty())
        return choice == "default";
    if (label == choice)
        return true;
    // Display names are accepted too: the label "piz" fits the choice "Pizzicato".
    return classifySfzArticulation (label).trim().toLowerCase() == choice;
}

SfzArticulationTable buildSfzArticulationTable (const std::vector<SfzRegion>& regions)
{
    SfzArticulationTable table;
    int unlabelled = 0;
    for (const auto& region : regions)
    {
        const auto key = sfzArticulationKey (region);
        if (key.isEmpty())
        {
            ++unlabelled;
            continue;
        }
        const auto parts = splitSfzArticulationKey (key, region);
        if (parts.articulation.isEmpty())
        {
            ++unlabelled;
            continue;
        }
        ++table[keyOf (parts.articulation)][keyOf (parts.variant)];
    }
    // Unlabelled regions count as sustain only beside named ones: 3 "legato" and 2 unlabelled give
    // both entries, while unlabelled ones alone leave the table empty. The empty variant keeps
    // them apart from regions that are labelled sustain.
    if (unlabelled > 0 && ! table.empty())
        table["sustain"][""] += unlabelled;
    return table;
}

SfzSubArticulationTable buildSfzSubArticulationTable (const std::vector<SfzRegion>& regions)
{
    SfzSubArticulationTable table;
    int unlabelled = 0;
    for (const auto& region : regions)
    {
        const auto label = sfzKeyswitchLabel (region);
        if (sfzArticulationKey (region).isNotEmpty() && label.isNotEmpty())
            ++table[keyOf (label)];
        else
            ++unlabelled;
    }
    // The empty label is added only beside real ones, so a table without labels stays empty.
    if (unlabelled > 0 && ! table.empty())
        table[""] += unlabelled;
    return table;
}

SfzOptionList sfzArticulationOptions (const SfzArticulationTable& table)
{
    SfzOptionList options;
    for (const auto& [articulation, variants] : table)
    {
        int count = 0;
        for (const auto& [variant, n] : variants)
            count += n;
        // The key itself is the option text, so it can be passed straight to sfzVariantOptions,
        // whose lookup is exact.
        options.emplace_back (juce::String (articulation), count);
    }
    return sortedByCount (std::move (options));
}

SfzOptionList sfzVariantOptions (const SfzArticulationTable& table, const juce::String& articulation)
{
    SfzOptionList options;
    const auto it = table.find (keyOf (articulation));
    if (it == table.end())
        return options;
    for (const auto& [variant, n] : it->second)
    {
        const auto text = juce::String (variant).trim().isEmpty() ? juce::String ("Default") : sfzLengthVariantLabel (variant);
        options.emplace_back (text, n);
    }
    return sortedByCount (std::move (options));
}

SfzOptionList sfzSubArticulationOptions (const SfzSubArticulationTable& table)
{
    SfzOptionList options;
    for (const auto& [label, n] : table)
    {
        const auto text = juce::String (label).trim().toLowerCase();
        options.emplace_back (text.isEmpty() ? juce::String ("default") : text, n);
    }
    return sortedByCount (std::move (options));
}
