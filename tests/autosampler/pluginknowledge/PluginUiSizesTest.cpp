#include "autosampler/pluginknowledge/PluginUiSizes.h"

#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

juce::File sizesFile (const juce::String& name) { return testing_support::makeTempFolder (name).getChildFile ("plugin-ui-sizes.xml"); }

juce::String elementsOf (const juce::File& file)
{
    juce::StringArray lines;
    if (auto xml = juce::parseXML (file))
        for (const auto* e : xml->getChildIterator())
        {
            juce::StringArray attributes { e->getTagName() };
            for (int i = 0; i < e->getNumAttributes(); ++i)
                attributes.add (e->getAttributeName (i) + "=" + e->getAttributeValue (i));
            lines.add (attributes.joinIntoString (" "));
        }
    return lines.joinIntoString ("\n");
}
} // namespace

TEST (PluginUiSizes, IdsAreTheStringHash)
{
    struct Case { juce::String key; const char* id; };
    const Case cases[] = {
        { "abc", "96354" },
        { "VST3-Big Synth", "-1362701013" },
        { "VST3-Big Synth-1a2b3c4d-51", "594471911" },
        { juce::String (juce::CharPointer_UTF8 ("Pad \xf0\x9f\x8e\xb9")), "76996428" }, // one code point, not four bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ (pluginUiSizeId (c.key), c.id) << c.key;
}

TEST (PluginUiSizes, SavesUpdateOneElementPerKey)
{
    const auto file = sizesFile ("ui-sizes");
    PluginUiSizes sizes (file, {});
    EXPECT_EQ (sizes.loadPluginUiSizes (true, "abc"), R());

    ASSERT_TRUE (sizes.savePluginUiSize (true, "abc", R (10, 20, 300, 200)));
    ASSERT_TRUE (sizes.savePluginUiSize (true, "VST3-Big Synth@@layer", R (-1910, 5, 640, 480)));
    ASSERT_TRUE (sizes.savePluginUiSize (true, "abc", R (11, 21, 301, 201)));
    EXPECT_EQ (elementsOf (file), "PLUGIN id=96354 name=abc x=11 y=21 w=301 h=201\n"
                                  "PLUGIN id=-1064902202 name=VST3-Big Synth x=-1910 y=5 w=640 h=480");
    EXPECT_EQ (sizes.loadPluginUiSizes (true, "abc"), R (11, 21, 301, 201));
    EXPECT_EQ (sizes.loadPluginUiSizes (true, "VST3-Big Synth@@layer"), R (-1910, 5, 640, 480));
    // The name is only for reading: the id alone finds the entry.
    EXPECT_EQ (sizes.loadPluginUiSizes (true, "VST3-Big Synth"), R());

    EXPECT_EQ (store_test::xmllintErrors (file), "");
    const auto written = store_test::bytesOf (file);
    EXPECT_TRUE (juce::String (written).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGIN_UI_SIZES>\r\n"));
    ASSERT_TRUE (sizes.savePluginUiSize (true, "abc", R (11, 21, 301, 201)));
    EXPECT_EQ (store_test::bytesOf (file), written);
}

TEST (PluginUiSizes, ExistingAttributesKeepTheirPlaces)
{
    const auto file = sizesFile ("ui-sizes-order");
    ASSERT_TRUE (file.replaceWithText ("<PLUGIN_UI_SIZES><OTHER h=\"1\" id=\"96354\" note=\"mine\"/>"
                                       "<PLUGIN id=\"96354\" x=\"1\"/></PLUGIN_UI_SIZES>"));
    PluginUiSizes sizes (file, {});
    // The first element with the id counts, whatever its name; missing values read 0.
    EXPECT_EQ (sizes.loadPluginUiSizes (true, "abc"), R (0, 0, 0, 1));
    ASSERT_TRUE (sizes.savePluginUiSize (true, "abc", R (5, 6, 7, 8)));
    EXPECT_EQ (elementsOf (file), "OTHER h=8 id=96354 note=mine name=abc x=5 y=6 w=7\nPLUGIN id=96354 x=1");
}

TEST (PluginUiSizes, UnusableFilesReadAsNothingAndAreReplaced)
{
    for (const auto* text : { "", "<PLUGIN_UI_SIZES><PLUGIN id=\"96354\"", "<plugin_ui_sizes><PLUGIN id=\"96354\" x=\"4\"/></plugin_ui_sizes>",
                              "<OTHER><PLUGIN id=\"96354\" x=\"4\"/></OTHER>" })
    {
        const auto file = sizesFile ("ui-sizes-bad");
        ASSERT_TRUE (file.replaceWithText (text));
        PluginUiSizes sizes (file, {});
        EXPECT_EQ (sizes.loadPluginUiSizes (true, "abc"), R()) << text;
        ASSERT_TRUE (sizes.savePluginUiSize (true, "Other", R (1, 2, 3, 4))) << text;
        EXPECT_EQ (elementsOf (file), "PLUGIN id=" + pluginUiSizeId ("Other") + " name=Other x=1 y=2 w=3 h=4") << text;
    }
}

TEST (PluginUiSizes, NoKeyOrNoPersistenceTouchesNothing)
{
    const auto file = sizesFile ("ui-sizes-off");
    PluginUiSizes sizes (file, {});
    EXPECT_TRUE (sizes.savePluginUiSize (false, "abc", R (1, 2, 3, 4)));
    EXPECT_TRUE (sizes.savePluginUiSize (true, "", R (1, 2, 3, 4)));
    EXPECT_FALSE (file.exists());

    ASSERT_TRUE (sizes.savePluginUiSize (true, "abc", R (1, 2, 3, 4)));
    const auto written = store_test::bytesOf (file);
    EXPECT_TRUE (sizes.savePluginUiSize (false, "abc", R (9, 9, 9, 9)));
    EXPECT_EQ (store_test::bytesOf (file), written);
    EXPECT_EQ (sizes.loadPluginUiSizes (false, "abc"), R());
    EXPECT_EQ (sizes.loadPluginUiSizes (true, ""), R());
    EXPECT_EQ (sizes.loadPluginUiSizes (true, "abc"), R (1, 2, 3, 4));
}
