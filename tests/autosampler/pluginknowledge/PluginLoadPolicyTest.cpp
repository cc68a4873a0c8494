/*
 * Checks how a plug-in's format, name, maker, size on disk and remembered stability reason are
 * turned into one load policy, and tests the parts that feed it. The policy is flattened into a
 * short text, so a table row covers its values and flags at once. Bundles with exact byte counts
 * are built in temporary folders to test the size limit and the folder walk. The remaining tests
 * cover the native UI allow list, its default file, and the matching of model and effect names.
 */
#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"

#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
// The text holds risk, settle time and warm-up blocks, then the names of the flags that are on, in
// the order of the table below. A flag that is off leaves no trace, so comparing the text also
// catches one that is on by mistake. Changing the table's order changes the expected texts.
juce::String summary (const PluginLoadPolicy& p)
{
    juce::StringArray flags { describePluginRisk (p.risk), juce::String (p.settleMs), juce::String (p.warmupBlocks) };
    const std::pair<bool, const char*> named[] = {
        { p.isolated, "isolated" }, { p.requireIsolated, "requireIsolated" }, { p.genericEditor, "genericEditor" },
        { p.pauseDeviceOnUiOpen, "pauseOpen" }, { p.pauseDeviceOnUiClose, "pauseClose" },
        { p.skipWarmupProcessBlock, "skipWarmup" }, { p.requireAudioThreadForWarmup, "audioThreadWarmup" },
        { p.strictBlockSizeMatch, "strict" }, { p.useAVAudioEngineRendering, "avEngine" },
        { p.noPersistUiBounds, "noPersist" }, { p.simpleUiEmbed, "simpleEmbed" },
    };
    for (const auto& [on, name] : named)
        if (on)
            flags.add (name);
    return flags.joinIntoString (" ");
}

juce::PluginDescription makeInPluginLoadPolicy (const char* format, const char* name, const char* maker, const juce::String& file)
{
    auto d = store_test::describedPlugin (name, file, format);
    d.manufacturerName = maker;
    return d;
}

// A bundle folder holding one sparse file of `bytes`, a hidden empty file and
// a link back to the bundle itself.
juce::String makeSparseBundle (const juce::File& folder, const juce::String& name, std::uintmax_t bytes)
{
    namespace fs = std::filesystem;
    const auto bundle = folder.getChildFile (name);
    const fs::path root (bundle.getFullPathName().toStdString());
    fs::create_directories (root / "Contents" / "x86_64-linux");
    std::ofstream (root / "Contents" / "x86_64-linux" / "plugin.so").close();
    // Resizing sets the length without writing data, so a bundle of 50 MiB costs next to no time
    // to make.
    fs::resize_file (root / "Contents" / "x86_64-linux" / "plugin.so", bytes);
    std::ofstream (root / ".hidden").close();
    // A walk that followed this link would enter the bundle again from inside itself.
    fs::create_directory_symlink (root, root / "Contents" / "loop");
    return bundle.getFullPathName();
}
} // namespace

TEST (PluginLoadPolicy, FollowsTheRulesInOrder)
{
    const auto folder = testing_support::makeTempFolder ("load-policy");
    // These two sizes sit on either side of the limit: 50 * 1024 * 1024 = 52,428,800. The exact
    // size still gives "low 200 4", and one byte more gives "medium 2200 20 strict".
    const auto exact = makeSparseBundle (folder, "Exact.vst3", 52428800);
    const auto larger = makeSparseBundle (folder, "Larger.vst3", 52428801);

    struct Case { juce::PluginDescription plugin; const char* reason; const char* expected; };
    // Earlier rules win over later ones. With "sandbox-timeout", a large library such as Kontakt
    // keeps "medium 2200 20 strict", while a small maker's VST3 goes to "high 1500 16 isolated
    // strict". The "history-crash" rows show the allow list at work: Vital and Bass get the same
    // risk and timing, but just Bass pauses the device around its UI, because "Vital|" matches the
    // other.
    const Case cases[] = {
        { makeInPluginLoadPolicy ("CLAP", "Synth", "Waves", "/p/a.clap"), "", "medium 400 0 skipWarmup" },
        { makeInPluginLoadPolicy ("clap", "Synth", "Native Instruments", "/p/a.clap"), "runtime-probe-failed",
          "medium 400 0 pauseOpen pauseClose skipWarmup strict noPersist simpleEmbed" },
        { makeInPluginLoadPolicy ("VST3", "Kontakt", "Native Instruments", "/p/k.vst3"), "", "medium 2200 20 strict" },
        { makeInPluginLoadPolicy ("VST3", "Kontakt", "native instruments", "/p/k.vst3"), "sandbox-timeout", "medium 2200 20 strict" },
        { makeInPluginLoadPolicy ("VST3", "Exact", "Small Maker", exact), "", "low 200 4" },
        { makeInPluginLoadPolicy ("VST3", "Larger", "Small Maker", larger), "", "medium 2200 20 strict" },
        { makeInPluginLoadPolicy ("VST3", "Synth", "Small Maker", "/p/s.vst3"), "sandbox-timeout", "high 1500 16 isolated strict" },
        { makeInPluginLoadPolicy ("VST3", "Synth", "Small Maker", "/p/s.vst3"), "preflight-timeout", "medium 1200 12 strict" },
        { makeInPluginLoadPolicy ("AudioUnit", "Synth", "Small Maker", "com.maker.synth"), "", "medium 600 8" },
        { makeInPluginLoadPolicy ("AudioUnit", "Modular", "Softube", "com.softube.modular"), "",
          "high 1800 8 isolated pauseOpen pauseClose skipWarmup audioThreadWarmup strict" },
        { makeInPluginLoadPolicy ("VST3", "Comp", "Waves", "/p/w.vst3"), "", "high 1800 4 isolated skipWarmup audioThreadWarmup strict" },
        { makeInPluginLoadPolicy ("VST3", "Protected Synth", "Small Maker", "/p/p.vst3"), "",
          "high 1800 4 isolated skipWarmup audioThreadWarmup strict" },
        { makeInPluginLoadPolicy ("AudioUnit", "Vital", "Matt", "com.vital"), "history-crash", "high 1500 16 isolated strict noPersist simpleEmbed" },
        { makeInPluginLoadPolicy ("AudioUnit", "Bass", "Small Maker", "com.maker.bass"), "history-crash",
          "high 1500 16 isolated pauseOpen pauseClose strict noPersist simpleEmbed" },
        { makeInPluginLoadPolicy ("AudioUnit", "Promars", "Maker", "jp.co.roland.px"), "", "medium 600 8 pauseOpen pauseClose strict noPersist" },
        { makeInPluginLoadPolicy ("AudioUnit", "Juno", "Roland", "com.roland.juno"), "", "medium 600 8 pauseOpen pauseClose strict" },
        { makeInPluginLoadPolicy ("VST3", "Promars", "Roland", "/p/promars.vst3"), "", "low 200 4" },
        { makeInPluginLoadPolicy ("AudioUnit", "Pad", "ExtraBold Audio", "com.extrabold.pad"), "",
          "medium 600 8 pauseOpen pauseClose strict noPersist simpleEmbed" },
        { makeInPluginLoadPolicy ("VST3", "Pad", "Maker", "/p/extrabold.vst3"), "", "low 200 4" },
        // The allow list clears the device pause that caution set.
        { makeInPluginLoadPolicy ("AudioUnit", "MiniFreak V", "Arturia Pace", "com.arturia"), "",
          "high 1800 8 isolated skipWarmup audioThreadWarmup strict" },
    };

    const juce::StringArray allowList { "MiniFreak|Arturia", "Vital|" };
    for (const auto& c : cases)
    {
        // Each row gets its own store, so no reason leaks into the next. The reason is put
        // straight into the map under the identifier key and nothing is saved.
        PluginStabilityStore stability ({}, {});
        stability.pluginStabilityReasons.set (pluginIdentifierKey (c.plugin), c.reason);
        EXPECT_EQ (summary (makePluginLoadPolicy (c.plugin, stability, allowList)), c.expected)
            << c.plugin.pluginFormatName << " " << c.plugin.name << " / " << c.plugin.manufacturerName << " / " << c.reason;
    }
}

TEST (PluginLoadPolicy, BundleWalkStopsPastTheLimitAndFollowsNoLinks)
{
    const auto folder = testing_support::makeTempFolder ("bundle-bytes");
    const auto bundle = makeSparseBundle (folder, "B.vst3", 1000);
    // The hidden file is empty and the link back to the bundle adds nothing, so the library's 1000
    // bytes are the whole sum.
    EXPECT_EQ (pluginBundleBytes (bundle, 1 << 30), 1000);
    // A path to a single file gives that file's full size even when it is over the limit: 1000,
    // not 10. A missing or empty path gives 0.
    EXPECT_EQ (pluginBundleBytes (bundle + "/Contents/x86_64-linux/plugin.so", 10), 1000);
    EXPECT_EQ (pluginBundleBytes (folder.getChildFile ("missing").getFullPathName(), 10), 0);
    EXPECT_EQ (pluginBundleBytes ("", 10), 0);

    const auto many = folder.getChildFile ("Many.vst3");
    ASSERT_TRUE (many.createDirectory());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE (many.getChildFile ("f" + juce::String (i)).replaceWithText ("0123456789"));
    EXPECT_EQ (pluginBundleBytes (many.getFullPathName(), 1000), 500);
    // Each file has 10 bytes. Nine of them make 90, which is not past 95, so the tenth is still
    // counted and the result is 100. The result is therefore a lower bound once the limit is
    // passed, not the bundle's size.
    EXPECT_EQ (pluginBundleBytes (many.getFullPathName(), 95), 100); // stops at the first total past 95

    // A link to a file of the bundle is not that file again; one to a file
    // outside counts what it reaches.
    namespace fs = std::filesystem;
    const fs::path linked ((bundle + "/Contents").toStdString());
    // One link is absolute and the other relative to its own folder; both lead to the library that
    // was already counted, so the sum stays 1000.
    fs::create_symlink (linked / "x86_64-linux" / "plugin.so", linked / "again.so");
    fs::create_symlink ("plugin.so", linked / "x86_64-linux" / "relative.so");
    EXPECT_EQ (pluginBundleBytes (bundle, 1 << 30), 1000);
    // This link leaves the bundle and reaches a file of 10 bytes, hence 1000 + 10.
    fs::create_symlink (many.getChildFile ("f0").getFullPathName().toStdString(), linked / "outside.so");
    EXPECT_EQ (pluginBundleBytes (bundle, 1 << 30), 1010);
}

TEST (PluginLoadPolicy, BundleWalkStopsOncePast50MiB)
{
    // Five sparse 20 MiB libraries: the walk stops at the third, the first
    // total past 52,428,800 bytes, and the plug-in counts as large.
    namespace fs = std::filesystem;
    const auto bundle = testing_support::makeTempFolder ("bundle-large").getChildFile ("Big.vst3");
    const fs::path root (bundle.getFullPathName().toStdString());
    fs::create_directories (root / "Contents");
    for (int i = 0; i < 5; ++i)
    {
        const auto part = root / "Contents" / ("part" + std::to_string (i) + ".so");
        std::ofstream (part).close();
        fs::resize_file (part, 20 * 1024 * 1024);
    }
    // Two parts make 41,943,040 bytes, still under the limit; the third brings 62,914,560 and ends
    // the walk. The parts are equal in size, so the result does not depend on the order in which
    // the folder is listed.
    EXPECT_EQ (pluginBundleBytes (bundle.getFullPathName(), 52428800), 3 * 20 * 1024 * 1024);
    // The LL suffix is needed because shifting a 32-bit int by 40 is undefined. With a limit this
    // high, the five parts are counted in full.
    EXPECT_EQ (pluginBundleBytes (bundle.getFullPathName(), 1LL << 40), 5 * 20 * 1024 * 1024);

    PluginStabilityStore stability ({}, {});
    // Name, maker and reason give no cause for caution here, so the medium risk comes from the
    // size alone.
    const auto policy = makePluginLoadPolicy (makeInPluginLoadPolicy ("VST3", "Big", "Small Maker", bundle.getFullPathName()), stability, {});
    EXPECT_EQ (summary (policy), "medium 2200 20 strict");
}

TEST (PluginLoadPolicy, NativeUiAllowListEntries)
{
    const auto arturia = makeInPluginLoadPolicy ("VST3", "MiniFreak V", "Arturia", "/p/mf.vst3");
    struct Case { const char* entry; bool matches; };
    // An entry with a bar is a name part and a maker part, each searched for inside the plug-in's
    // own text in any letter case. An empty part fits everything, so "|" matches any plug-in, and
    // text after a second bar is ignored. Without a bar the entry has to be the full identifier,
    // which is why "MiniFreak" alone fails. A leading "#" makes it a note.
    const Case cases[] = {
        { "MiniFreak|Arturia", true }, { "minifreak|ARTURIA", true }, { "|Arturia", true }, { "Mini|", true },
        { "|", true }, { "MiniFreak|Arturia|ignored", true }, { "MiniFreak|Other", false }, { "# MiniFreak|Arturia", false },
        { "   ", false }, { "MiniFreak", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isNativeUiAllowListed (juce::StringArray (c.entry), arturia), c.matches) << c.entry;
    EXPECT_TRUE (isNativeUiAllowListed (juce::StringArray (arturia.createIdentifierString().toLowerCase()), arturia));
    EXPECT_FALSE (isNativeUiAllowListed ({}, arturia));
}

TEST (PluginLoadPolicy, AllowListFileGetsItsDefaultsAppended)
{
    const auto file = testing_support::makeTempFolder ("allow-list").getChildFile ("plugin-native-ui-allow-list.txt");
    const juce::String defaults ("# Plugins that should always use native editor UI (one per line)\n"
                                 "# Format: Name|Manufacturer (contains match) OR full plugin identifier\n"
                                 "MiniFreak|Arturia\nVital|\n");
    const juce::StringArray defaultEntries { "MiniFreak|Arturia", "Vital|" };

    // The file does not exist yet, so this call creates it with the defaults and returns their two
    // entries without the note lines.
    EXPECT_EQ (loadNativeUiAllowList (file, {}), defaultEntries);
    EXPECT_EQ (file.loadFileAsString(), defaults);

    // A file holding nothing but notes has no entries, so the defaults are added after the user's
    // text. That text has no line end, and one is put in first; otherwise the first default line
    // would run on from the note.
    ASSERT_TRUE (file.replaceWithText ("# only a note", false, false, nullptr));
    EXPECT_EQ (loadNativeUiAllowList (file, {}), defaultEntries);
    EXPECT_EQ (file.loadFileAsString(), "# only a note\n" + defaults);

    // One entry is enough to leave the file alone, byte for byte, with its spaces and line ends.
    // Trimming applies to the returned entry, not to the file.
    ASSERT_TRUE (file.replaceWithText ("  Pad|Maker \r\n# x\r\n", false, false, nullptr));
    EXPECT_EQ (loadNativeUiAllowList (file, {}), juce::StringArray ("Pad|Maker"));
    EXPECT_EQ (file.loadFileAsString(), "  Pad|Maker \r\n# x\r\n");
}

TEST (PluginLoadPolicy, RolandModelsAndEffectNames)
{
    // The list is strict about spelling: "sh-101" matches but "sh 101" does not, while "system
    // 100" and "system101" both do.
    for (const auto* text : { "zenology pro", "jp.co.roland.px", "sh-101", "system 100", "system101" })
        EXPECT_TRUE (matchesRolandModelList (text)) << text;
    for (const auto* text : { "Zenology", "jupiter-8", "sh 101" })
        EXPECT_FALSE (matchesRolandModelList (text)) << text;

    struct Case { const char* name; bool effect; };
    // "eq" has to stand as a word of its own, so "Pro EQ 3" is an effect but "Equator" and "Freq
    // Synth" are not. Other words may be part of a longer one: "Delayed Pad" counts as an effect.
    const Case cases[] = {
        { "EQ Eight", true }, { "Pro EQ 3", true }, { "Channel eq", true }, { "eq", true }, { "Equator", false },
        { "Freq Synth", false }, { "Big Reverb", true }, { "OZONE 11", true }, { "Vari Speed", true }, { "De-Esser", true },
        { "Delayed Pad", true }, { "Piano", false }, { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (looksLikeEffectName (c.name), c.effect) << c.name;
}
