/*
 * Checks when two plug-in descriptions count as the same plug-in, and what replacing an effect in
 * a known list removes. The first test runs a table of pairs through pluginDescriptionsMatch in
 * both directions, then tries the path normaliser on its own. The second fills a KnownPluginList
 * with entries that match a new one in different ways and checks what is left and in which order.
 * Real folders are made on disk, because the outcome depends on whether a bundle exists.
 */
#include "autosampler/pluginknowledge/PluginDescriptionMatch.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Sets just the six fields that the pairs vary; the rest keep JUCE's defaults, so they are equal
// on both sides.
juce::PluginDescription make (const juce::String& format, const juce::String& name, const juce::String& maker, const juce::String& file,
                              int uniqueId, int deprecatedUid)
{
    juce::PluginDescription d;
    d.pluginFormatName = format;
    d.name = name;
    d.manufacturerName = maker;
    d.fileOrIdentifier = file;
    d.uniqueId = uniqueId;
    d.deprecatedUid = deprecatedUid;
    return d;
}
} // namespace

TEST (PluginDescriptionMatch, RulesInOrder)
{
    const auto folder = testing_support::makeTempFolder ("match");
    const auto one = folder.getChildFile ("One.vst3");
    const auto two = folder.getChildFile ("Two.vst3");
    // Both must exist before the table runs. If one were missing, rows about two existing bundles
    // would test the missing-bundle case instead.
    ASSERT_TRUE (one.createDirectory() && two.createDirectory());
    const auto onePath = one.getFullPathName();
    const auto twoPath = two.getFullPathName();
    const juce::String missing ("/no/such/Fx.vst3");

    struct Case { const char* what; juce::PluginDescription a, b; bool match; };
    // Ids may match crosswise, 5/0 against 0/5, but zero stands for no id. Equal name and maker
    // join two different bundles if no ids speak against it. Ids 1 and 2 block that while both
    // bundles exist, but not when one is missing, as for a plug-in that has moved. Two empty
    // makers are not equal makers. Identifiers that are not paths must agree exactly, case
    // included.
    const Case cases[] = {
        { "same unique id, different files", make ("VST3", "Fx", "M", onePath, 7, 0), make ("vst3", "Other", "N", twoPath, 7, 0), true },
        { "formats differ", make ("VST3", "Fx", "M", onePath, 7, 0), make ("CLAP", "Fx", "M", onePath, 7, 0), false },
        { "same deprecated id", make ("VST3", "Fx", "", "/a", 1, 9), make ("VST3", "Gx", "", "/b", 2, 9), true },
        { "unique id of one is the other's deprecated id", make ("VST3", "Fx", "", "/a", 5, 0), make ("VST3", "Gx", "", "/b", 0, 5), true },
        { "... either way round", make ("VST3", "Fx", "", "/a", 0, 5), make ("VST3", "Gx", "", "/b", 5, 0), true },
        { "zero ids are no match", make ("VST3", "Fx", "", "/a", 0, 0), make ("VST3", "Gx", "", "/b", 0, 0), false },
        { "same existing bundle, name in other case", make ("VST3", "FX", "", onePath + "/", 1, 0),
          make ("VST3", "fx", "", " " + onePath + " ", 2, 0), true },
        { "same existing bundle, other name", make ("VST3", "Fx", "", onePath, 1, 0), make ("VST3", "Fx 2", "", onePath, 2, 0), false },
        { "same missing bundle, different ids", make ("VST3", "Fx", "", missing, 1, 0), make ("VST3", "Fx", "", missing, 2, 0), false },
        { "rule 4: no ids, different bundles", make ("VST3", "Fx", "Maker", onePath, 0, 0), make ("VST3", "FX", "MAKER", twoPath, 0, 0), true },
        { "rule 4 pair with differing ids", make ("VST3", "Fx", "Maker", onePath, 1, 0), make ("VST3", "Fx", "Maker", twoPath, 2, 0), false },
        { "one bundle exists, ids differ", make ("VST3", "Fx", "Maker", onePath, 1, 0), make ("VST3", "Fx", "Maker", missing, 2, 0), true },
        { "no makers", make ("VST3", "Fx", "", onePath, 0, 0), make ("VST3", "Fx", "", twoPath, 0, 0), false },
        { "makers differ", make ("VST3", "Fx", "Maker", onePath, 0, 0), make ("VST3", "Fx", "Other", twoPath, 0, 0), false },
        { "identifiers, same and ids", make ("AudioUnit", "Fx", "", "aufx,abcd,Mkr", 0, 3), make ("AudioUnit", "Gx", "", "aufx,abcd,Mkr", 0, 3), true },
        { "rule 5 exact file", make ("AudioUnit", "Fx", "", "aufx,abcd,Mkr", 0, 0), make ("AudioUnit", "Gx", "", "aufx,abcd,Mkr", 0, 0), true },
        { "rule 5 file case", make ("AudioUnit", "Fx", "", "aufx,abcd,Mkr", 0, 0), make ("AudioUnit", "Gx", "", "AUFX,abcd,Mkr", 0, 0), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (pluginDescriptionsMatch (c.a, c.b), c.match) << c.what;
        // The answer must not depend on which description comes first, which matters most for the
        // rows with crossed ids or one missing bundle.
        EXPECT_EQ (pluginDescriptionsMatch (c.b, c.a), c.match) << c.what << " (swapped)";
    }

    // Spaces are trimmed and the case is folded, so two spellings of one existing bundle compare
    // equal.
    EXPECT_EQ (normalisedBundlePath ("  " + onePath + "  "), onePath.toLowerCase());
    // Missing, relative and empty paths all give empty text. A caller must not take two empty
    // results for the same bundle, as the row with one missing bundle and ids 1 and 2 shows.
    EXPECT_EQ (normalisedBundlePath (missing), "");
    EXPECT_EQ (normalisedBundlePath ("relative/One.vst3"), "");
    EXPECT_EQ (normalisedBundlePath (""), "");
}

TEST (PluginDescriptionMatch, ReplacingAnEffectDropsEveryEntryForIt)
{
    // An earlier scan's bundle that is still there, and one that moved away.
    const auto oldBundle = testing_support::makeTempFolder ("replace-effect").getChildFile ("Verb.vst3");
    // The old bundle has to exist, so that the replaced entry is one that a check for missing
    // files would have kept.
    ASSERT_TRUE (oldBundle.createDirectory());
    juce::KnownPluginList effects;
    // Has no ids, so it can be tied to the new entry by name and maker alone.
    const auto older = make ("VST3", "Verb", "Maker", oldBundle.getFullPathName(), 0, 0);
    // Has another name, but its deprecated id 44 is the new entry's unique id.
    const auto oldId = make ("VST3", "Verb Legacy", "Maker", "/older/Verb.vst3", 0, 44);
    const auto keep = make ("VST3", "Delay", "Maker", "/p/Delay.vst3", 0, 0);
    // Same name and maker in another format, which must survive.
    const auto clapVerb = make ("CLAP", "Verb", "Maker", "/p/Verb.clap", 0, 0);
    for (const auto& d : { older, keep, oldId, clapVerb })
        effects.addType (d);

    const auto found = make ("VST3", "Verb", "Maker", "/new/Verb.vst3", 44, 0);
    replaceKnownEffectEntry (effects, found);

    juce::StringArray listed;
    for (const auto& d : effects.getTypes())
        listed.add (d.pluginFormatName + " " + d.name + " " + d.fileOrIdentifier);
    // JUCE's addType puts a new entry at the front, so the list reads newest first: the
    // replacement, then the CLAP entry added last, then the delay.
    EXPECT_EQ (listed, juce::StringArray ({ "VST3 Verb /new/Verb.vst3", "CLAP Verb /p/Verb.clap", "VST3 Delay /p/Delay.vst3" }));

    // The same entry again leaves one copy, still first.
    replaceKnownEffectEntry (effects, found);
    // Four would mean that the earlier copy had not been dropped.
    EXPECT_EQ (effects.getNumTypes(), 3);
    EXPECT_EQ (effects.getTypes()[0].fileOrIdentifier, "/new/Verb.vst3");
}
