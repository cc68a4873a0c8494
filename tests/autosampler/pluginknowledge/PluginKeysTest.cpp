/*
 * Checks how text entries are matched to a plug-in and how reason tags are split and classified.
 * Quarantine matching exists in two forms, a plain search through the list and a prebuilt index,
 * and most cases run through both because they have to agree. The tag tests cover splitting at
 * semicolons and the question whether a reason holds nothing but known scan tags.
 */
#include "autosampler/pluginknowledge/PluginKeys.h"

#include "StoreTestSupport.h"

#include <gtest/gtest.h>

TEST (PluginKeys, QuarantineMatchesByNameFileOrIdentifier)
{
    // Name and path carry outer spaces on purpose: the entries below are written without them and
    // still have to match.
    const auto synth = store_test::describedPlugin ("  Big Synth ", " /Plug-Ins/Big.vst3 ");
    const auto identifier = synth.createIdentifierString();
    struct Case { juce::String entry; bool matches; };
    // The text before the first bar is the key and the rest is a note, so "x | /Plug-Ins/Big.vst3"
    // has the key "x" and does not match. A key must equal the whole name, path or identifier:
    // "Big" does not find "Big Synth".
    const Case cases[] = {
        { "/plug-ins/BIG.vst3", true },
        { "/Plug-Ins/Big.vst3 | chosen by user", true },
        { "  /Plug-Ins/Big.vst3   | x", true },
        { "__BX_QNAME__:big synth | hidden", true },
        { "__BX_QNAME__: Big Synth", true },
        { "BIG SYNTH", true },
        { identifier.toUpperCase() + " | x", true },
        { "/Plug-Ins/Big.vst3.bak", false },
        { "/Other/Big.vst3", false },
        { "__BX_QNAME__:Big", false },
        { "x | /Plug-Ins/Big.vst3", false },
        { " | ", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (listContainsPluginKey (juce::StringArray (c.entry), synth), c.matches) << c.entry;
        EXPECT_EQ (QuarantineKeyIndex (juce::StringArray (c.entry)).contains (synth), c.matches) << "index: " << c.entry;
    }

    // Letters beyond ASCII fold as JUCE folds them (by the C library's locale).
    const auto umlaut = store_test::describedPlugin (juce::String::fromUTF8 ("\xc3\xa4rger verb"), "/p/a.vst3");
    // The expected value is the list search itself, since the result for these letters can change
    // with the locale. What must hold is that both forms give the same answer.
    for (const auto& entry : { juce::String::fromUTF8 ("\xc3\x84RGER VERB"), juce::String::fromUTF8 ("\xc3\xa4RGER VERB"),
                               juce::String ("__BX_QNAME__:") + juce::String::fromUTF8 ("\xc3\x84rger Verb") })
        EXPECT_EQ (QuarantineKeyIndex (juce::StringArray (entry)).contains (umlaut),
                   listContainsPluginKey (juce::StringArray (entry), umlaut))
            << entry;
    // Here the accented letter is the same on both sides and just the ASCII letters differ in
    // case, so a match can be demanded outright.
    EXPECT_TRUE (QuarantineKeyIndex (juce::StringArray (juce::String::fromUTF8 ("\xc3\xa4RGER VERB"))).contains (umlaut));
    // File keys too, where the index skips folding most paths: an ASCII path
    // against a key with other letters (the dotless i folds to "I") and back.
    const auto ascii = store_test::describedPlugin ("Verb", "/p/file.vst3");
    const auto accented = store_test::describedPlugin ("Verb", juce::String::fromUTF8 ("/p/f\xc3\xa4le.vst3"));
    for (const auto& entry : { juce::String::fromUTF8 ("/P/F\xc4\xb1LE.VST3"), juce::String::fromUTF8 ("/P/F\xc3\x84LE.vst3"),
                               juce::String::fromUTF8 ("/P/F\xc3\xa4LE.VST3"), juce::String ("/P/FILE.VST3"), juce::String ("/p/filf.vst3") })
        for (const auto* plugin : { &ascii, &accented })
            EXPECT_EQ (QuarantineKeyIndex (juce::StringArray (entry)).contains (*plugin),
                       listContainsPluginKey (juce::StringArray (entry), *plugin))
                << entry << " / " << plugin->fileOrIdentifier;
    EXPECT_TRUE (QuarantineKeyIndex (juce::StringArray (juce::String::fromUTF8 ("/P/F\xc3\xa4LE.VST3"))).contains (accented));

    EXPECT_FALSE (listContainsPluginKey ({}, synth));
    EXPECT_FALSE (QuarantineKeyIndex ({}).contains (synth));
    // An empty name or file never matches an entry by itself.
    EXPECT_FALSE (listContainsPluginKey (juce::StringArray ("__BX_QNAME__:"), store_test::describedPlugin ("", "/x.vst3")));
}

TEST (PluginKeys, OnlyKnownScanReasonTags)
{
    struct Case { const char* reason; bool expected; };
    // One tag outside the known set makes the whole reason false, as in "sandbox-timeout;
    // create-instance-failed". Tags starting with "preflight-" pass even when new, except those
    // starting with "preflight-failed". A blank reason has no tags and gives false.
    const Case cases[] = {
        { "", false },
        { "   ", false },
        { "history-crash", true },
        { " Sandbox-Timeout ; license ", true },
        { "preflight-anything-new", true },
        { "preflight-failed", false },
        { "preflight-failed-to-load", false },
        { "no-types-found;;not-an-instrument", true },
        { "recovered-after-reprepare-crash; manually-skipped", true },
        { "history-slow-load", false },
        { "sandbox-timeout; create-instance-failed", false },
        { "exit-3", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isOnlyKnownScanReasonTags (c.reason), c.expected) << '"' << c.reason << '"';
}

TEST (PluginKeys, ReasonTagsSplitOutsideQuotesOnly)
{
    // Quotes of both kinds shield a semicolon and stay in the tag. Empty pieces between separators
    // are dropped.
    EXPECT_EQ (splitReasonTags (" a ;; b;\"c; d\" ; 'e;f'"), juce::StringArray ({ "a", "b", "\"c; d\"", "'e;f'" }));
    EXPECT_TRUE (splitReasonTags (" ; ").isEmpty());
}
