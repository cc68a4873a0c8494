/*
 * Picks one description out of a list by matching lower-case substrings, mainly for callers that
 * found no entry with the isInstrument flag they wanted. Both pickers run their tests through
 * firstAccepted, so within one test the earliest match in list order wins. The returned pointer
 * belongs to the caller's list, and nullptr means that no entry matched.
 */
#include "pluginscan/PluginClassification.h"

namespace
{
juce::String wordText (const juce::PluginDescription& description)
{
    // The spaces keep a single word from forming across the end of one field and the start of the
    // next.
    return (description.category + " " + description.name + " " + description.descriptiveName).toLowerCase();
}

bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (const auto* word : words)
        if (text.contains (word))
            return true;
    return false;
}

// "|fx" and "fx|" catch the framework's sub-category notation ("Fx|Reverb").
bool hasEffectMark (const juce::String& text)
{
    return containsAny (text, { "audio effect", "|fx", "fx|" });
}

template <typename Accept>
const juce::PluginDescription* firstAccepted (const juce::Array<const juce::PluginDescription*>& descriptions,
                                              Accept accept)
{
    for (const auto* description : descriptions)
        if (description != nullptr && accept (*description))
            return description;
    return nullptr;
}
} // namespace

const juce::PluginDescription* looksLikeInstrument (const juce::Array<const juce::PluginDescription*>& descriptions)
{
    return firstAccepted (descriptions, [] (const juce::PluginDescription& description) {
        const auto text = wordText (description);
        // The first two words win even beside an effect mark. The others need its absence:
        // "Fx|Generator" becomes "fx|generator", holds "fx|" and is passed over.
        return containsAny (text, { "instrument", "synth" })
               || (! hasEffectMark (text) && containsAny (text, { "sampler", "rompler", "generator" }));
    });
}

const juce::PluginDescription* looksLikeEffect (const juce::Array<const juce::PluginDescription*>& descriptions)
{
    // Each test runs over the whole list before the next one starts, so a marked entry late in the
    // list beats an earlier one that only has an effect word in its name.
    if (auto* unflagged = firstAccepted (descriptions, [] (const juce::PluginDescription& d) { return ! d.isInstrument; }))
        return unflagged;
    if (auto* marked = firstAccepted (descriptions, [] (const juce::PluginDescription& d) { return hasEffectMark (wordText (d)); }))
        return marked;
    return firstAccepted (descriptions, [] (const juce::PluginDescription& d) {
        return containsAny (d.name.toLowerCase(), { "reverb", "delay", "compressor", "limiter", "eq", "chorus", "phaser",
                                                    "flanger", "saturator", "distortion", "filter", "fx" });
    });
}
