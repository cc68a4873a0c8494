/*
 * Checks how the host flags and the plug-in list cache are read, written and kept when a write
 * fails. Flags go from an XML file into a PluginHostFlags object and back, and lists go from a
 * KnownPluginList to a cache file and back. Much of it compares exact text or bytes, so attribute
 * order, line wrapping and line ends are part of what is fixed here. The cache formatter is held
 * against JUCE's own XML for the same list, and the removal helper is checked for order and for
 * how often it asks. The last test makes saves fail and looks at the log and the old files.
 */
#include "autosampler/pluginknowledge/PluginHostFlags.h"

#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace
{
// The text goes in as it is, unescaped, and becomes one self-closing element. That lets a row pass
// a broken attribute and get a damaged file.
juce::File flagsFileWith (const juce::String& name, const juce::String& rootAndAttributes)
{
    const auto file = testing_support::makeTempFolder (name).getChildFile ("plugin-host-flags.xml");
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootAndAttributes + "/>\n");
    return file;
}

// The maker holds an ampersand and angle brackets, so every entry made here needs escaping in XML.
// Callers that put several in one list give each its own uid or file, because JUCE treats entries
// with the same file and ids as one.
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
    // Fixed times, so that the same description gives the same text on every run.
    d.lastFileModTime = juce::Time (1700000000000);
    d.lastInfoUpdateTime = juce::Time (1700000001000);
    return d;
}
} // namespace

TEST (PluginHostFlags, ReadingFollowsEachAttributesRule)
{
    // A row lists just the flags that should differ after reading; all others must keep their
    // starting value. The last field is the expected return value, which is empty or holds a bool.
    struct Case
    {
        const char* name;
        const char* attributes;
        std::function<void (PluginHostFlags&)> expect; // changes from the construction values
        std::optional<bool> refreshWith;
    };
    // The first character that is not a space decides a value: y, T and 1 are true, while 2 and
    // empty text are false. Both include flags off would leave nothing to scan, so they read as
    // on. The return value is empty in the rows with a last-included attribute; in the others it
    // is false where the effects flag is read as off, and true otherwise.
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
        // No row names this switch, so it must still be on after every read; a reader that reset
        // absent switches would fail here.
        start.experimentalVst3InitWorker = true;
        PluginHostFlags expected = start;
        c.expect (expected);

        auto read = start;
        EXPECT_EQ (readPluginHostFlags (flagsFileWith ("flags-read", c.attributes), read), c.refreshWith) << c.name;
        // Comparing the XML text covers every written flag at once, including those the row does
        // not mention.
        EXPECT_EQ (createPluginHostFlagsXml (read)->toString(), createPluginHostFlagsXml (expected)->toString()) << c.name;
    }

    PluginHostFlags flags;
    EXPECT_EQ (readPluginHostFlags (testing_support::makeTempFolder ("flags-missing").getChildFile ("none.xml"), flags), true);
    // The path is a folder here, not a file, and must be treated like a file that is not there.
    EXPECT_EQ (readPluginHostFlags (testing_support::makeTempFolder ("flags-folder"), flags), true);
}

TEST (PluginHostFlags, WritesEveryAttributeInOrderAndReadsBackTheSame)
{
    const auto file = testing_support::makeTempFolder ("flags-write").getChildFile ("plugin-host-flags.xml");
    // The changed flags give a mix of ones and zeros, so that swapped attributes are likely to
    // show in the values below.
    PluginHostFlags flags;
    flags.experimentalVst3LoadGate = false;
    flags.scanPluginFilterAu = false;
    flags.scanPluginFilterVst2 = true;
    flags.pluginScanLastIncludedFx = true;
    ASSERT_TRUE (savePluginHostFlags (file, flags, {}));

    const auto text = file.loadFileAsString();
    // Pins the header, the blank line after it and the place of the first wrap, after the third
    // attribute.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGIN_HOST_FLAGS experimentalVst3LoadGate=\"0\" experimentalVst3InitWorker=\"0\" sourceIsHardwareMode=\"0\"\r\n"))
        << text;
    // With every pair of line-end characters removed, a line feed that is left must have stood
    // alone.
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Read by index, not by name, because the order of the attributes is part of the check.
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
    // One digit for each name above, in the same order: the sixth, 0, is scanPluginFilterAu, and
    // the eighth, 1, is scanPluginFilterVst2.
    EXPECT_EQ (values.joinIntoString (""), "000010111101");
    EXPECT_EQ (store_test::xmllintErrors (file), "");

    PluginHostFlags read;
    // The file holds both last-included attributes, so the return value is empty.
    EXPECT_EQ (readPluginHostFlags (file, read), std::nullopt);
    const auto before = text;
    ASSERT_TRUE (savePluginHostFlags (file, read, {}));
    // Saving what was read must give the same text, which also shows that no flag was lost on the
    // way in.
    EXPECT_EQ (file.loadFileAsString(), before);
}

TEST (PluginListCache, KeepsTheListsOrderAcrossLoadAndSave)
{
    const auto folder = testing_support::makeTempFolder ("list-cache");
    const auto file = folder.getChildFile ("plugin-cache.xml");

    juce::KnownPluginList list;
    ASSERT_TRUE (saveInstrumentPluginListCache (file, list, {})); // an empty list still gives a document
    EXPECT_EQ (store_test::xmllintErrors (file), "");

    // addType puts each entry at the front, so the list runs Mid, Alpha, Zeta, which is neither
    // sorted by name nor the order of adding. Loading the saved entries one by one with addType
    // would turn it round.
    for (const auto& d : { makeDescription ("Zeta", "/p/Zeta.vst3", 3), makeDescription ("Alpha", "/p/Alpha.vst3", 1),
                           makeDescription ("Mid \"quoted\"", "/p/Mid.vst3", 2) })
        list.addType (d);
    // The blacklist is kept in the same file and has to come back with the entries.
    list.addToBlacklist ("/p/Bad.vst3");
    ASSERT_TRUE (saveInstrumentPluginListCache (file, list, {}));
    EXPECT_EQ (store_test::xmllintErrors (file), "");
    const auto written = file.loadFileAsString();

    juce::KnownPluginList loaded;
    loadPluginListCache (file, loaded);
    ASSERT_EQ (loaded.getNumTypes(), 3);
    EXPECT_EQ (loaded.getTypes()[0].name, list.getTypes()[0].name);
    EXPECT_EQ (loaded.getTypes()[2].name, list.getTypes()[2].name);
    EXPECT_EQ (loaded.getBlacklistedFiles(), juce::StringArray ("/p/Bad.vst3"));

    // Saving the loaded list again covers what the checks above leave out, such as the middle
    // entry and the remaining fields.
    ASSERT_TRUE (saveInstrumentPluginListCache (file, loaded, {}));
    EXPECT_EQ (file.loadFileAsString(), written);
}

TEST (KnownPluginRemoval, KeepsTheOrderOfTheRestAndAsksEachEntryOnceInOrder)
{
    // "x" marks the entries that go.
    for (const juce::String pattern : { "......", "xxxxxx", "x.....", ".....x", "x.x.x.", ".xxxx.", "..xx.." })
    {
        juce::KnownPluginList list;
        // Added from last to first, because addType puts each at the front; P0 then ends up first
        // and list order follows the pattern's.
        for (int i = pattern.length(); --i >= 0;)
            list.addType (makeDescription ("P" + juce::String (i), "/p/P" + juce::String (i) + ".vst3", i + 1));
        juce::StringArray asked, expectedLeft;
        for (int i = 0; i < pattern.length(); ++i)
            if (pattern[i] != 'x')
                expectedLeft.add ("P" + juce::String (i));

        // The number at the end of the name picks the character in the pattern, so the answer
        // depends on the entry and not on how often the function was called.
        const auto removed = removeKnownPlugins (list, [&] (const juce::PluginDescription& d)
        {
            asked.add (d.name);
            return pattern[d.name.getTrailingIntValue()] == 'x';
        });

        // The return value is the number removed, for example 3 for x.x.x. with three left.
        EXPECT_EQ (removed, pattern.length() - expectedLeft.size()) << pattern;
        // Holds for every pattern, so removing an entry must not make the next one be skipped or
        // asked twice. The fixed list needs patterns of exactly six characters.
        EXPECT_EQ (asked, juce::StringArray ({ "P0", "P1", "P2", "P3", "P4", "P5" })) << pattern;
        juce::StringArray left;
        for (const auto& d : list.getTypes())
            left.add (d.name);
        EXPECT_EQ (left, expectedLeft) << pattern;
    }
}

// The cache is written straight from the descriptions: every byte must be
// what JUCE's own XML gives in the store format, or older files would differ
// from new ones and a reader of JUCE's format could lose fields.
TEST (PluginListCache, WritesTheBytesOfTheListsOwnXml)
{
    // 9 x 11 = 99 characters, longer than a whole line may be before it wraps.
    const auto longText = juce::String::repeatedString ("long value ", 9);
    struct Case
    {
        const char* what;
        std::function<void (juce::PluginDescription&)> change;
    };
    // Each row aims at a place where a hand-written formatter could part from JUCE: escaping,
    // characters of two, three and four bytes, empty values, wrapping, signs and flags.
    const Case cases[] = {
        { "plain", [] (juce::PluginDescription&) {} },
        { "descriptive name equal to the name", [] (juce::PluginDescription& d) { d.descriptiveName = d.name; } },
        { "entities and control characters", [] (juce::PluginDescription& d)
          { d.name = "A&B \"q\" <x> 'y' tab\there\nline\rret ^`"; d.category = "Fx|Synth; [1] {2} ~%*#@$!?=+_\\/"; } },
        { "letters beyond ASCII", [] (juce::PluginDescription& d)
          { d.manufacturerName = juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9"); } },
        { "empty fields", [] (juce::PluginDescription& d) { d.name = d.descriptiveName = d.category = d.version = {}; } },
        { "values that wrap lines", [&] (juce::PluginDescription& d) { d.name = longText; d.fileOrIdentifier = "/p/" + longText; } },
        { "negative and large numbers", [] (juce::PluginDescription& d)
          { d.uniqueId = -5; d.deprecatedUid = std::numeric_limits<int>::min(); d.numInputChannels = -1;
            // The largest time value and a small negative one, to test the number format at its
            // ends.
            d.lastFileModTime = juce::Time (std::numeric_limits<juce::int64>::max()); d.lastInfoUpdateTime = juce::Time (-2); } },
        { "flags set", [] (juce::PluginDescription& d) { d.isInstrument = false; d.hasSharedContainer = d.hasARAExtension = true; } },
    };
    juce::KnownPluginList all;
    // A list without entries has a form of its own, so it is compared before anything is added.
    EXPECT_EQ (formatPluginListCache (all), formatPluginStoreXml (*all.createXml()).toStdString());
    for (const auto& c : cases)
    {
        auto d = makeDescription ("Synth", "/p/Synth.vst3", 7);
        c.change (d);
        // First alone, so that a difference can be tied to its row; the entry then joins the list
        // that is compared as a whole at the end.
        juce::KnownPluginList one;
        one.addType (d);
        EXPECT_EQ (formatPluginListCache (one), formatPluginStoreXml (*one.createXml()).toStdString()) << c.what;
        // Most rows share one file and one pair of ids, so JUCE would let a later entry take an
        // earlier one's place. The ids run 100, 101 and so on, well below the 1000 and up used
        // further down.
        d.uniqueId = all.getNumTypes() + 100;
        all.addType (d);
    }
    // Names of every length up to past the wrap width put each attribute
    // where the line is just under, at and just over it.
    for (int length = 0; length < 80; ++length)
    {
        auto d = makeDescription (juce::String::repeatedString ("n", length), "/p/Synth.vst3", 1000 + length);
        // Both names together stay at 79 characters, for example 10 and 69, so the break moves
        // through the attributes while their joint length stays the same.
        d.descriptiveName = juce::String::repeatedString ("d", 79 - length);
        all.addType (d);
    }
    // Blacklisted paths need escaping as well, and two of them show the order in which they are
    // written.
    all.addToBlacklist ("/p/Bad & \"worse\".vst3");
    all.addToBlacklist ("/p/Other.clap");
    EXPECT_EQ (formatPluginListCache (all), formatPluginStoreXml (*all.createXml()).toStdString());
    // Blacklisted files with no plug-in entries before them.
    juce::KnownPluginList blacklistOnly;
    blacklistOnly.addToBlacklist ("/p/Bad.vst3");
    EXPECT_EQ (formatPluginListCache (blacklistOnly), formatPluginStoreXml (*blacklistOnly.createXml()).toStdString());

    const auto file = testing_support::makeTempFolder ("list-cache-bytes").getChildFile ("plugin-cache.xml");
    ASSERT_TRUE (savePluginListCache (file, all, {}));
    // Read as raw bytes, so that no text decoding can hide a difference in encoding or line ends.
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), written.getSize()), formatPluginListCache (all));
    EXPECT_EQ (store_test::xmllintErrors (file), "");
}

// Store documents other than the caches still go through XmlElement; the
// writer must give the bytes of its own text form.
TEST (PluginStoreFiles, XmlWritesTheBytesOfTheElementsText)
{
    // The small tree brings together what the writer must handle: escaped text, a letter beyond
    // ASCII, an attribute value of 80 characters followed by another attribute, mixed text and an
    // element with no content.
    juce::XmlElement root ("ROOT");
    root.setAttribute ("a", juce::CharPointer_UTF8 ("x & \"y\" \xc3\xa9"));
    auto* child = root.createNewChildElement ("CHILD");
    child->setAttribute ("long", juce::String::repeatedString ("0123456789", 8));
    child->setAttribute ("next", "after a wrapped line");
    child->addTextElement ("text <with> & line\nbreak");
    root.createNewChildElement ("EMPTY");

    // The wrap length and line ends are set by hand here, so a change to the store's own format
    // shows up instead of moving both sides of the comparison.
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    const auto expected = root.toString (format);
    EXPECT_EQ (formatPluginStoreXml (root), expected);

    const auto file = testing_support::makeTempFolder ("store-xml-bytes").getChildFile ("store.xml");
    ASSERT_TRUE (writePluginStoreXml (file, root, {}));
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    // The expected text is turned into UTF-8 bytes, because the file is compared byte by byte.
    EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), written.getSize()), expected.toStdString());
}

TEST (PluginHostFlags, FailedWritesKeepTheOldFilesAndAreLogged)
{
    const auto folder = testing_support::makeTempFolder ("flags-fail");
    const auto flagsFile = folder.getChildFile ("plugin-host-flags.xml");
    const auto cacheFile = folder.getChildFile ("plugin-cache.xml");
    // Plain text that no save would write, so it can be recognised afterwards if it is still
    // there.
    ASSERT_TRUE (flagsFile.replaceWithText ("earlier flags"));
    ASSERT_TRUE (cacheFile.replaceWithText ("earlier cache"));

    // Both documents must be longer than the limit of 200 for the saves to fail. The flags with
    // their twelve attributes are, and the cache gets there with its four entries.
    const auto log = store_test::logOfSavesOverFileSizeLimit (200, [&] (const PluginStoreLog& childLog)
    {
        // A save that wrongly succeeds leaves a line in the log, which the checks after the run
        // look for.
        if (savePluginHostFlags (flagsFile, PluginHostFlags {}, childLog))
            childLog ("flags save reported success");
        juce::KnownPluginList list;
        for (int i = 0; i < 4; ++i)
            list.addType (makeDescription ("Synth" + juce::String (i), "/p/Synth" + juce::String (i) + ".vst3", i + 1));
        if (saveInstrumentPluginListCache (cacheFile, list, childLog))
            childLog ("cache save reported success");
    });
    EXPECT_FALSE (log.contains ("child:") || log.contains ("reported success")) << log;
    // Each failure must name the file it concerns, so the log tells which of the two saves failed.
    EXPECT_TRUE (log.contains (flagsFile.getFullPathName())) << log;
    EXPECT_TRUE (log.contains (cacheFile.getFullPathName())) << log;
    EXPECT_EQ (flagsFile.loadFileAsString(), "earlier flags");
    EXPECT_EQ (cacheFile.loadFileAsString(), "earlier cache");
    // The two old files and nothing else; a partly written file left beside them would raise the
    // count, unless it is hidden, as hidden files are not counted.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 2);
}
