/*
 * Checks how the plugin host flags and the list of known plugins are stored as XML. Cases built
 * from raw text show what a read makes of odd, partial or damaged files. Round trips then save,
 * load and save again, and compare the two texts, so a value lost on either way shows without a
 * check of its own. The last test makes both saves fail over existing files and looks at what is
 * left on disk and in the log.
 */
#include "autosampler/PluginHostFlags.h"

#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// The text goes in unescaped straight after the opening bracket, so a case chooses the root name
// as well as the attributes. One that leaves a quote open, as scanIncludeFx="0 does, yields a
// document that cannot be parsed.
juce::File flagsFileWith (const juce::String& name, const juce::String& rootAndAttributes)
{
    const auto file = testing_support::makeTempFolder (name).getChildFile ("plugin-host-flags.xml");
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootAndAttributes + "/>\n");
    return file;
}

// The manufacturer holds an ampersand and angle brackets, which must be escaped in XML. The two
// ids differ, so a mix-up of them would show, and the times are fixed, so repeated runs describe
// the same plugin.
juce::PluginDescription makeDescription (const juce::String& name, const juce::String& file, int uid)
{
    juce::PluginDescription d;
    d.name = name;
    d.descriptiveName = name + " synth";
    d.pluginFormatName = "VST3";
    d.category = "Instrument";
    d.manufacturerName = "Maker & Sons <x>";
    d.version = "1.2";
    d.fileOrIdentifier = file;
    d.uniqueId = uid;
    d.deprecatedUid = uid + 1;
    d.isInstrument = true;
    d.numOutputChannels = 2;
    d.lastFileModTime = juce::Time (1700000000000);
    d.lastInfoUpdateTime = juce::Time (1700000001000);
    return d;
}
} // namespace

TEST (PluginHostFlags, ReadingFollowsEachAttributesRule)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        std::function<void (PluginHostFlags&)> expect; // changes from the construction values
        // The expected return value. It is empty when the file has either last-included attribute;
        // otherwise it carries scanIncludeFx as the file gave it, or true when that is absent or
        // nothing was read. In the first case it is false although the flag itself ends up true,
        // because both kinds being off turns both on.
        std::optional<bool> refreshWith;
    };
    const Case cases[] = {
        { "both kinds off turn both on", "PLUGIN_HOST_FLAGS scanIncludeInstruments=\"0\" scanIncludeFx=\"0\"",
          [] (PluginHostFlags&) {}, false },
        { "lower-case root", "plugin_host_flags scanPluginFilterVst3=\"0\" pluginScanLastIncludedFx=\"1\"",
          [] (PluginHostFlags& f) { f.scanPluginFilterVst3 = false; f.pluginScanLastIncludedFx = true; }, std::nullopt },
        { "y and T read true, 2 and empty false",
          "PLUGIN_HOST_FLAGS scanPluginFilterVst2=\"yes\" minimalAuHostUiForAll=\" True\" scanPluginFilterClap=\"2\" scanIncludeFx=\"\"",
          [] (PluginHostFlags& f) { f.scanPluginFilterVst2 = true; f.minimalAuHostUiForAll = true; f.scanPluginFilterClap = false; f.scanIncludeFx = false; },
          false },
        { "one last-included flag present", "PLUGIN_HOST_FLAGS pluginScanLastIncludedInstruments=\"1\"",
          [] (PluginHostFlags& f) { f.pluginScanLastIncludedInstruments = true; }, std::nullopt },
        { "missing AU keeps the panel's box", "PLUGIN_HOST_FLAGS scanPluginFilterVst3=\"1\"",
          [] (PluginHostFlags&) {}, true },
        { "optional switches read only when present", "PLUGIN_HOST_FLAGS experimentalVst3LoadGate=\"0\" sourceIsHardwareMode=\"1\"",
          [] (PluginHostFlags& f) { f.experimentalVst3LoadGate = false; f.sourceIsHardwareMode = true; }, true },
        { "damaged file is not read", "PLUGIN_HOST_FLAGS scanIncludeFx=\"0", [] (PluginHostFlags&) {}, true },
        { "other root is not read", "OTHER scanPluginFilterVst3=\"0\"", [] (PluginHostFlags&) {}, true },
    };

    for (const auto& c : cases)
    {
        PluginHostFlags start;
        start.scanPluginFilterAu = false; // as a panel that hides the box
        // No case names this switch in its file, so it must still be true after each read: an
        // absent optional switch may not be reset to false.
        start.experimentalVst3InitWorker = true;
        PluginHostFlags expected = start;
        c.expect (expected);

        auto read = start;
        EXPECT_EQ (readPluginHostFlags (flagsFileWith ("flags-read", c.attributes), read), c.refreshWith) << c.name;
        // Comparing the written XML covers all the attributes at once and names the case on
        // failure. Files that are not read must leave the starting values as they were.
        EXPECT_EQ (createPluginHostFlagsXml (read)->toString(), createPluginHostFlagsXml (expected)->toString()) << c.name;
    }

    PluginHostFlags flags;
    // A missing file and, below, a folder in place of a file give the same answer as a damaged
    // one: true, not an empty result.
    EXPECT_EQ (readPluginHostFlags (testing_support::makeTempFolder ("flags-missing").getChildFile ("none.xml"), flags), true);
    EXPECT_EQ (readPluginHostFlags (testing_support::makeTempFolder ("flags-folder"), flags), true);
}

TEST (PluginHostFlags, WritesEveryAttributeInOrderAndReadsBackTheSame)
{
    const auto file = testing_support::makeTempFolder ("flags-write").getChildFile ("plugin-host-flags.xml");
    PluginHostFlags flags;
    flags.experimentalVst3LoadGate = false;
    flags.scanPluginFilterAu = false;
    flags.scanPluginFilterVst2 = true;
    flags.pluginScanLastIncludedFx = true;
    ASSERT_TRUE (savePluginHostFlags (file, flags, {}));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGIN_HOST_FLAGS experimentalVst3LoadGate=\"0\" experimentalVst3InitWorker=\"0\" sourceIsHardwareMode=\"0\"\r\n"))
        << text;
    // With the CRLF pairs taken out no line feed may remain, so a bare one anywhere in the
    // document fails here.
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::StringArray names, values;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        names.add (xml->getAttributeName (i));
        values.add (xml->getAttributeValue (i));
    }
    EXPECT_EQ (names.joinIntoString (" "),
               "experimentalVst3LoadGate experimentalVst3InitWorker sourceIsHardwareMode minimalAuHostUiForAll scanPluginFilterVst3 "
               "scanPluginFilterAu scanPluginFilterClap scanPluginFilterVst2 scanIncludeInstruments scanIncludeFx "
               "pluginScanLastIncludedInstruments pluginScanLastIncludedFx");
    // One digit per name above, in the same order. The four flags set earlier are digits 1 (load
    // gate, 0), 6 (AU, 0), 8 (VST2, 1) and 12 (last included effects, 1); the other eight are
    // construction values.
    EXPECT_EQ (values.joinIntoString (""), "000010111101");
    EXPECT_EQ (store_test::xmllintErrors (file), "");

    PluginHostFlags read;
    // Empty because a saved file carries both last-included attributes. The flags read into start
    // from construction values, so the four changes can only come from the file, and the second
    // save must repeat the text exactly.
    EXPECT_EQ (readPluginHostFlags (file, read), std::nullopt);
    const auto before = text;
    ASSERT_TRUE (savePluginHostFlags (file, read, {}));
    EXPECT_EQ (file.loadFileAsString(), before);
}

TEST (PluginListCache, KeepsTheListsOrderAcrossLoadAndSave)
{
    const auto folder = testing_support::makeTempFolder ("list-cache");
    const auto file = folder.getChildFile ("plugin-cache.xml");

    juce::KnownPluginList list;
    ASSERT_TRUE (saveInstrumentPluginListCache (file, list, {})); // an empty list still gives a document
    EXPECT_EQ (store_test::xmllintErrors (file), "");

    // Added in neither name nor id order (3, 1, 2), so a load that sorted the entries would be
    // noticed. The quotes in the last name test escaping inside an attribute.
    for (const auto& d : { makeDescription ("Zeta", "/p/Zeta.vst3", 3), makeDescription ("Alpha", "/p/Alpha.vst3", 1),
                           makeDescription ("Mid \"quoted\"", "/p/Mid.vst3", 2) })
        list.addType (d);
    list.addToBlacklist ("/p/Bad.vst3");
    ASSERT_TRUE (saveInstrumentPluginListCache (file, list, {}));
    EXPECT_EQ (store_test::xmllintErrors (file), "");
    const auto written = file.loadFileAsString();

    juce::KnownPluginList loaded;
    loadPluginListCache (file, loaded);
    ASSERT_EQ (loaded.getNumTypes(), 3);
    // Compared with the source list, not with fixed names, so the test does not depend on where
    // addType puts a new entry. Checking the first and the last is enough to catch a reversed
    // list.
    EXPECT_EQ (loaded.getTypes()[0].name, list.getTypes()[0].name);
    EXPECT_EQ (loaded.getTypes()[2].name, list.getTypes()[2].name);
    EXPECT_EQ (loaded.getBlacklistedFiles(), juce::StringArray ("/p/Bad.vst3"));

    // Saving the loaded list must give the same text, which also covers the fields not compared
    // above, such as ids, times and the manufacturer.
    ASSERT_TRUE (saveInstrumentPluginListCache (file, loaded, {}));
    EXPECT_EQ (file.loadFileAsString(), written);
}

TEST (PluginHostFlags, FailedWritesKeepTheOldFilesAndAreLogged)
{
    const auto folder = testing_support::makeTempFolder ("flags-fail");
    const auto flagsFile = folder.getChildFile ("plugin-host-flags.xml");
    const auto cacheFile = folder.getChildFile ("plugin-cache.xml");
    ASSERT_TRUE (flagsFile.replaceWithText ("earlier flags"));
    ASSERT_TRUE (cacheFile.replaceWithText ("earlier cache"));

    // The twelve attribute names alone take more than 250 characters, so the flags cannot fit into
    // 200, and four plugin entries are longer still. The callback reports an unwanted success as a
    // line in the log, which is searched for afterwards.
    const auto log = store_test::logOfSavesOverFileSizeLimit (200, [&] (const PluginStoreLog& childLog)
    {
        if (savePluginHostFlags (flagsFile, PluginHostFlags {}, childLog))
            childLog ("flags save reported success");
        juce::KnownPluginList list;
        for (int i = 0; i < 4; ++i)
            list.addType (makeDescription ("Synth" + juce::String (i), "/p/Synth" + juce::String (i) + ".vst3", i + 1));
        if (saveInstrumentPluginListCache (cacheFile, list, childLog))
            childLog ("cache save reported success");
    });
    EXPECT_FALSE (log.contains ("child:") || log.contains ("reported success")) << log;
    // Each failed save must name its own file in the log, so one message cannot stand for both.
    EXPECT_TRUE (log.contains (flagsFile.getFullPathName())) << log;
    EXPECT_TRUE (log.contains (cacheFile.getFullPathName())) << log;
    EXPECT_EQ (flagsFile.loadFileAsString(), "earlier flags");
    EXPECT_EQ (cacheFile.loadFileAsString(), "earlier cache");
    // Just the two files themselves: a failed save may leave no visible temporary file beside
    // them.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 2);
}
