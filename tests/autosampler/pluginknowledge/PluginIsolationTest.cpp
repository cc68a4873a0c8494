/*
 * Feeds plug-in descriptions and lists of text entries to the isolation rules and checks two
 * separate answers: whether a plug-in goes to the isolated host, and whether that isolation is
 * mandatory. The first answer also depends on an allow list, the second on the entries alone, so a
 * row can expect false for one and true for the other. A last table checks which names and makers
 * count as large libraries.
 */
#include "autosampler/pluginknowledge/PluginIsolation.h"

#include "StoreTestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::PluginDescription makeInPluginIsolation (const char* format, const char* name, const char* maker)
{
    auto d = store_test::describedPlugin (name, "/p/x", format);
    d.manufacturerName = maker;
    return d;
}
} // namespace

TEST (PluginIsolation, EntriesDecideIsolationAndItsFallback)
{
    const auto omnisphere = makeInPluginIsolation ("VST3", "Omnisphere 2", "Spectrasonics");
    const auto mini = makeInPluginIsolation ("VST3", "MiniFreak V", "Arturia");
    const auto modular = makeInPluginIsolation ("VST3", "Modular", "Softube");
    const juce::StringArray allowList { "MiniFreak|Arturia", "Vital|" };

    struct Case { juce::PluginDescription plugin; juce::StringArray entries; bool isolated; bool mandatory; };
    // CLAP plug-ins stay out of the isolated host in both of their rows, but the mandatory answer
    // still follows the entry. So "require:Omnisphere|" on a CLAP plug-in gives false, then true.
    const Case cases[] = {
        { makeInPluginIsolation ("CLAP", "Omnisphere", "Spectrasonics"), { "require:Omnisphere|" }, false, true },
        { makeInPluginIsolation ("clap", "Modular", "Softube"), { "Modular|Softube" }, false, false },
        // The allow list wins over a plain entry, not over a mandatory one.
        { mini, { "MiniFreak|Arturia" }, false, false },
        { mini, { "!MiniFreak|Arturia" }, true, true },
        { mini, { "  ! MiniFreak|Arturia  " }, true, true },
        // Any maker, any letter case, and the fallback is blocked.
        { omnisphere, { "REQUIRE: Omnisphere|" }, true, true },
        { makeInPluginIsolation ("VST3", "omnisphere", "Someone Else"), { "require:Omnisphere|" }, true, true },
        { makeInPluginIsolation ("VST3", "Keyscape", "Spectrasonics"), { "require:Omnisphere|" }, false, false },
        { modular, { "Modular|Softube" }, true, false },
        { modular, { "modular|softube", "# Modular|Softube" }, true, false },
        { modular, { "|" }, true, false },
        // Both prefixes count as one "require:"; an entry left empty matches nothing.
        { modular, { "require:!Modular|Softube" }, true, true },
        { modular, { "require:", "!", "require:  ! " }, false, false },
        { modular, { "Modular|Arturia" }, false, false },
        { modular, { "Modular" }, false, false },
        { modular, { "!" + modular.createIdentifierString().toUpperCase() }, true, true },
        { modular, { "require:x:" + modular.createIdentifierString() }, false, false },
        { modular, {}, false, false },
    };
    for (const auto& c : cases)
    {
        const auto what = c.plugin.pluginFormatName + " " + c.plugin.name + " <- " + c.entries.joinIntoString (" , ");
        EXPECT_EQ (shouldUseIsolatedHost (c.plugin, c.entries, allowList), c.isolated) << what;
        EXPECT_EQ (isIsolationMandatory (c.plugin, c.entries), c.mandatory) << what;
    }

    // The flag is an output and is carried from the first call into the second. It is true by
    // then, so the second call has to write false itself. A "!" at the end is part of the maker,
    // not a prefix.
    bool mandatory = true;
    EXPECT_EQ (isolatedHostEntryForm (" Require:Name|Maker ", mandatory), "Name|Maker");
    EXPECT_TRUE (mandatory);
    EXPECT_EQ (isolatedHostEntryForm ("Name|Maker!", mandatory), "Name|Maker!");
    EXPECT_FALSE (mandatory);
}

TEST (PluginIsolation, LargeLibraryWords)
{
    struct Case { const char* name; const char* maker; bool large; };
    // The maker counts as well as the name: "Keys" is large because of its maker, and "Komplete"
    // is large with maker "Kontrol" but not with "NI".
    const Case cases[] = {
        { "Omnisphere", "", true }, { "Keys", "SPECTRASONICS", true }, { "Komplete", "Kontrol", true },
        { "Komplete Kontrol", "Native Instruments", true }, { "HALion Sonic", "Steinberg", true }, { "Falcon", "UVI", true },
        { "Trilian", "x", true }, { "Kontakt 7", "NI", true }, { "Komplete", "NI", false }, { "Piano", "Maker", false },
        { "", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isLargePluginForCompat (c.name, c.maker), c.large) << c.name << " / " << c.maker;
}
