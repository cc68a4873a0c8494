/*
 * Checks that addAudioComponentsFromInfoPlist turns the AudioComponents entries of a bundle's
 * Info.plist into plug-in descriptions. The tests write small bundles to temporary folders, scan
 * them by path and inspect the list, which the scan appends to and also consults for duplicates.
 * The bundle's own name and version keys supply what an entry lacks.
 */
#include "pluginscan/InfoPlistComponents.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
struct Component
{
    juce::String type, subtype, manufacturer, name, description;
};

// Text goes into the XML unescaped, so keys and values must not contain & or <.
juce::String stringEntry (const juce::String& key, const juce::String& value)
{
    return "<key>" + key + "</key><string>" + value + "</string>";
}

// A bundle folder with Contents/Info.plist; `components` replaces the whole
// AudioComponents value when given as raw XML.
juce::File makeBundle (const juce::String& components)
{
    const auto bundle = testing_support::makeTempFolder ("plist").getChildFile ("Test.component");
    // Creates missing parent folders as well, so the bundle folder itself exists before the plist
    // is written.
    bundle.getChildFile ("Contents").createDirectory();
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      + stringEntry ("CFBundleName", "Bundle Name") + stringEntry ("CFBundleShortVersionString", "2.5")
                      + components + "</dict></plist>";
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
    EXPECT_TRUE (bundle.getChildFile ("Contents").getChildFile ("Info.plist").replaceWithText (text));
    return bundle;
}

juce::String componentList (const std::vector<Component>& components)
{
    juce::String xml = "<key>AudioComponents</key><array>";
    for (const auto& c : components)
        xml += "<dict>" + stringEntry ("type", c.type) + stringEntry ("subtype", c.subtype)
               + stringEntry ("manufacturer", c.manufacturer) + stringEntry ("name", c.name)
               + stringEntry ("description", c.description) + "</dict>";
    return xml + "</array>";
}

juce::OwnedArray<juce::PluginDescription> scanned (const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> list;
    addAudioComponentsFromInfoPlist (bundle.getFullPathName(), list);
    return list;
}
} // namespace

TEST (InfoPlistComponents, MusicDeviceBecomesFrameworkShapedDescription)
{
    const auto bundle = makeBundle (componentList ({ { "aumu", "abcd", "Wxyz", "Maker: Grand Piano", "A piano" } }));
    const auto list = scanned (bundle);
    // Stops the test on a wrong count, since list[0] is dereferenced next.
    ASSERT_EQ (list.size(), 1);
    const auto& d = *list[0];
    EXPECT_EQ (d.name, "Grand Piano");
    EXPECT_EQ (d.manufacturerName, "Maker");
    EXPECT_EQ (d.descriptiveName, "A piano");
    EXPECT_EQ (d.pluginFormatName, "AudioUnit");
    EXPECT_EQ (d.category, "Synth");
    EXPECT_EQ (d.version, "2.5");
    EXPECT_EQ (d.fileOrIdentifier, "AudioUnit:Synths/aumu,abcd,Wxyz");
    // The expected id equals the XOR of the three codes read as big-endian numbers: aumu
    // 0x61756d75 ^ abcd 0x61626364 ^ Wxyz 0x5778797a = 0x576f776b, which is 1466922859.
    EXPECT_EQ (d.uniqueId, 1466922859);
    EXPECT_EQ (d.deprecatedUid, 1466922859);
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (d.lastFileModTime, bundle.getLastModificationTime());
}

TEST (InfoPlistComponents, NamesMakersAndSkippedComponents)
{
    const auto list = scanned (makeBundle (componentList ({
        { "aufx", "efx1", "Wxyz", "Maker: Reverb", "" },   // an effect: never added
        { "aumu", "ab", "Wxyz", "Short", "" },              // subtype too short
        { "aumu", "abcd", "Wx", "Short", "" },              // manufacturer too short
        { "aumu", "one1", "Wxyz", "Plain Name", "" },       // no colon: maker is the code
        { "aumu", "one1", "Wxyz", "Again", "" },            // same id: added once
        { "aumu", "two2", "Wxyz", "Maker:", "" },           // empty name: the bundle's
    })));
    // Two of the six survive, in plist order: one1 from its first entry, so "Again" is dropped,
    // then two2.
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0]->name, "Plain Name");
    EXPECT_EQ (list[0]->manufacturerName, "Wxyz");
    // An empty description falls back to the component's name.
    EXPECT_EQ (list[0]->descriptiveName, "Plain Name");
    EXPECT_EQ (list[1]->name, "Bundle Name");
    EXPECT_EQ (list[1]->manufacturerName, "Maker");
}

TEST (InfoPlistComponents, ComponentTheFrameworkReportedIsNotAddedAgain)
{
    juce::OwnedArray<juce::PluginDescription> list;
    auto* known = list.add (new juce::PluginDescription());
    known->pluginFormatName = "AudioUnit";
    // The id of aumu,abcd,Wxyz. Only it and the format name are set here, so the match cannot
    // depend on the name "X" below.
    known->uniqueId = 1466922859;
    addAudioComponentsFromInfoPlist (makeBundle (componentList ({ { "aumu", "abcd", "Wxyz", "X", "" } })).getFullPathName(), list);
    EXPECT_EQ (list.size(), 1);
}

TEST (InfoPlistComponents, MissingOrMisshapenListAddsNothing)
{
    // In turn: no AudioComponents key, a dict where the array belongs, and a folder with no
    // Contents/Info.plist.
    EXPECT_TRUE (scanned (makeBundle ("")).isEmpty());
    EXPECT_TRUE (scanned (makeBundle ("<key>AudioComponents</key><dict></dict>")).isEmpty());
    EXPECT_TRUE (scanned (testing_support::makeTempFolder ("no-plist")).isEmpty());
    juce::OwnedArray<juce::PluginDescription> list;
    // An empty path must leave the list untouched too.
    addAudioComponentsFromInfoPlist ({}, list);
    EXPECT_TRUE (list.isEmpty());
}
