/*
 * Checks how looksLikeInstrument and looksLikeEffect pick one entry from a list of plug-in
 * descriptions. A table feeds them single descriptions to pin which words count, and the later
 * tests pin list order, null entries, empty lists and which fields are read. The lists hold
 * addresses of local descriptions, so results are compared by address.
 */
#include "pluginscan/PluginClassification.h"

#include <gtest/gtest.h>

namespace
{
// The instrument flag is on by default, so an effect match has to come from the words and not from
// a cleared flag.
juce::PluginDescription described (const juce::String& category, const juce::String& name, bool isInstrument = true,
                                   const juce::String& descriptiveName = {})
{
    juce::PluginDescription d;
    d.category = category;
    d.name = name;
    d.descriptiveName = descriptiveName;
    d.isInstrument = isInstrument;
    return d;
}

struct WordCase
{
    const char* category;
    const char* name;
    bool instrument;
    bool effect; // with the description flagged as an instrument
};

// The two answers are independent: "Synth Delay" expects both and "Grand Piano" neither. The last
// two rows expect matching to ignore letter case.
const WordCase wordCases[] = {
    { "Instrument|Synth", "Keys", true, false },
    { "Fx|Reverb", "Room", false, true },       // "fx|" marks an effect
    { "Fx", "Drum Generator", true, false },    // "fx " is no effect mark
    { "Audio Effect", "Sampler Delay", false, true },
    { "Audio Effect", "Synth Delay", true, true },
    { "", "Sequencer", false, true },           // "eq" inside "sequencer"
    { "", "Grand Piano", false, false },
    { "", "Rompler", true, false },
    { "Other", "SFX Box", false, true },        // "fx" inside "sfx"
    { "INSTRUMENT", "KEYS", true, false },
    { "fx|reverb", "room", false, true },
};
} // namespace

TEST (PluginClassification, WordsPickInstrumentsAndEffects)
{
    for (const auto& c : wordCases)
    {
        const auto d = described (c.category, c.name);
        const juce::Array<const juce::PluginDescription*> list { &d };
        EXPECT_EQ (looksLikeInstrument (list) == &d, c.instrument) << c.category << " / " << c.name;
        EXPECT_EQ (looksLikeEffect (list) == &d, c.effect) << c.category << " / " << c.name;
    }
}

TEST (PluginClassification, FirstAcceptedInListOrderAndNullsSkipped)
{
    const auto flaggedKeys = described ("", "Keys");
    const auto unflagged = described ("Instrument", "Anything", false);
    const auto reverb = described ("", "Big Reverb");
    const auto synth = described ("Synth", "Lead");
    const juce::Array<const juce::PluginDescription*> list { nullptr, &flaggedKeys, &reverb, &unflagged, &synth };

    // Pass 1 (not flagged) wins over the earlier word match of pass 3.
    EXPECT_EQ (looksLikeEffect (list), &unflagged);
    // List order decides here: the category word accepts &unflagged before &synth is reached,
    // although its instrument flag is off.
    EXPECT_EQ (looksLikeInstrument (list), &unflagged);

    const juce::Array<const juce::PluginDescription*> flaggedOnly { &flaggedKeys, &reverb };
    EXPECT_EQ (looksLikeEffect (flaggedOnly), &reverb);
    // Both are flagged as instruments and neither name holds an effect word, so nothing is picked.
    EXPECT_EQ (looksLikeEffect ({ &flaggedKeys, &synth }), nullptr);
    EXPECT_EQ (looksLikeEffect ({}), nullptr);
    EXPECT_EQ (looksLikeInstrument ({ nullptr }), nullptr);
}

TEST (PluginClassification, EffectNameWordsReadOnlyTheName)
{
    // Pass 3 ignores the category and the descriptive name.
    const auto d = described ("Delay", "Keys", true, "Reverb");
    EXPECT_EQ (looksLikeEffect ({ &d }), nullptr);
}
