/*
 * Checks the text form of the quarantine list and the object that holds it: how lines are split
 * and joined, how reasons are normalised, which entries are purged, and what a failed save leaves
 * behind. The tests set up raw bytes or fill quarantineEntries directly, run one operation, then
 * compare the entries in memory with the bytes on disk. Reading accepts several line ends while
 * writing gives CR LF, so the line ends also tell a rewritten file from an untouched one.
 */
#include "autosampler/pluginknowledge/PluginQuarantine.h"

#include "StoreTestSupport.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// The bytes go to disk with no line-end conversion, which the CR and LF cases depend on. The
// length comes from strlen, so the text can't hold a NUL byte.
juce::File writeRaw (const juce::File& file, const char* bytes)
{
    file.replaceWithData (bytes, std::strlen (bytes));
    return file;
}
} // namespace

TEST (PluginListFiles, ReadFormSplitsAnyLineEndAndDropsBlanks)
{
    const auto folder = testing_support::makeTempFolder ("list-read");
    struct Case { const char* name; const char* bytes; juce::StringArray lines; };
    // Blank lines vanish and entries are trimmed. Byte order marks are dropped only in front of an
    // entry, in any mix with blanks: a mark after the "b" is kept as part of the text, with the
    // blank before it.
    const Case cases[] = {
        { "crlf", "a\r\nb\r\nc", { "a", "b", "c" } },
        { "lf", "a\nb\nc\n", { "a", "b", "c" } },
        { "bare cr", "a\rb\rc\r", { "a", "b", "c" } },
        { "mixed and blanks", "  a  \r\n\r\n \t \nb\r\rc", { "a", "b", "c" } },
        { "no final line end", "/x/A.vst3 | why", { "/x/A.vst3 | why" } },
        { "byte order marks and blanks before an entry", "a\n\xEF\xBB\xBF \xEF\xBB\xBF\xEF\xBB\xBF\tb \xEF\xBB\xBF", { "a", juce::String (juce::CharPointer_UTF8 ("b \xEF\xBB\xBF")) } },
        { "empty", "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readListFileLines (writeRaw (folder.getChildFile ("list.txt"), c.bytes)), c.lines) << c.name;

    // A missing file and a folder both read as an empty list instead of an error.
    EXPECT_TRUE (readListFileLines (folder.getChildFile ("missing.txt")).isEmpty());
    EXPECT_TRUE (readListFileLines (folder).isEmpty());
}

TEST (PluginListFiles, WriteFormUsesCrLfBetweenTrimmedEntriesOnly)
{
    // The two blank entries disappear before joining, so no empty line is written, and the last
    // entry gets no line end.
    EXPECT_EQ (formatListFileText ({ " a ", "", "   ", "b" }), "a\r\nb");
    EXPECT_EQ (formatListFileText ({}), "");

    // The test never creates "sub", so writeListFile has to make the parent folder itself.
    const auto file = testing_support::makeTempFolder ("list-write").getChildFile ("sub/list.txt");
    const juce::StringArray expected { juce::String (juce::CharPointer_UTF8 ("\xc3\xa9 | \xc3\xbc")), juce::String ("b") };
    ASSERT_TRUE (writeListFile (file, expected, {}));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Raw bytes are compared because loading as text would hide a byte order mark. The file must
    // be plain UTF-8, with CR LF between the two entries and nothing after "b".
    EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()), "\xc3\xa9 | \xc3\xbc\r\nb");
    EXPECT_EQ (readListFileLines (file), expected);
}

TEST (PluginQuarantine, NormalisesReasonsExactly)
{
    struct Case { const char* reason; const char* expected; };
    // Blanks are trimmed first, then the whole reason is matched with its case: " license "
    // becomes "license-prompt" while "LICENSE" passes through. A reason that is empty after
    // trimming becomes "unknown".
    const Case cases[] = {
        { "", "unknown" },
        { "   ", "unknown" },
        { " license ", "license-prompt" },
        { "license-prompt", "license-prompt" },
        { "LICENSE", "LICENSE" },
        { "effect-or-non-instrument", "not-an-instrument" },
        { "Effect-or-non-instrument", "Effect-or-non-instrument" },
        { "sandbox-timeout", "sandbox-timeout" },
        { "no-scan-output", "no-scan-output" },
        { "no-matching-format", "no-matching-format" },
        { "no-types-found", "no-types-found" },
        { "sandbox-start-failed", "sandbox-start-failed" },
        { " plugin-crash-signal-11 ", "plugin-crash-signal-11" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (normaliseQuarantineReason (c.reason), c.expected) << '"' << c.reason << '"';
}

TEST (PluginQuarantine, LoadingPurgesLegacyScanFailuresAndSavesOnlyThen)
{
    const auto folder = testing_support::makeTempFolder ("quarantine-load");
    const auto file = folder.getChildFile ("plugin-quarantine.txt");

    struct Case { const char* entry; bool kept; };
    // The old failure texts count in any case and with varying tails, such as "(exit 0)" and
    // "(exit 3)". Entries with other reasons stay, also when they hold a name instead of a path.
    const Case cases[] = {
        { "/p/Keep.vst3 | chosen by user", true },
        { "/p/A.vst3 | sandbox scan TIMEOUT", false },
        { "/p/B.vst3 | sandbox scan failed (exit 0)", false },
        { "/p/C.vst3 | Sandbox scan failed (exit 3)", false },
        { "/p/D.vst3 | NO-TYPES-FOUND", false },
        { "/p/E.vst3 | Recovered after previous scan crash", false },
        { "/p/F.vst3 | failed to start sandbox scan process", false },
        { "/p/G.vst3 | License prompt during sandbox scan", false },
        { "/p/H.vst3 | Manually skipped by user during sandbox scan", false },
        { "__BX_QNAME__:Synth | also kept", true },
        // Not ASCII: the markers are still found in any case.
        { "/p/Caf\xc3\xa9.vst3 | SANDBOX SCAN TIMEOUT", false },
        { "/p/Caf\xc3\xa9.vst3 | chosen", true },
    };
    // Kept entries are gathered in file order, so the comparison below also checks that a purge
    // doesn't reorder the list.
    juce::StringArray all, kept;
    for (const auto& c : cases)
    {
        all.add (juce::String::fromUTF8 (c.entry));
        if (c.kept)
            kept.add (juce::String::fromUTF8 (c.entry));
    }
    ASSERT_TRUE (file.replaceWithText (all.joinIntoString ("\n")));

    PluginQuarantine quarantine (file, {});
    EXPECT_TRUE (quarantine.loadPluginQuarantineList());
    EXPECT_EQ (quarantine.quarantineEntries, kept);
    // The purge has saved the file too: CR LF between entries and no final line end.
    EXPECT_EQ (file.loadFileAsString(), kept.joinIntoString ("\r\n"));

    // What the program wrote reads back and saves to the same bytes.
    const auto written = store_test::bytesOf (file);
    PluginQuarantine reread (file, {});
    EXPECT_TRUE (reread.loadPluginQuarantineList());
    EXPECT_EQ (reread.quarantineEntries, kept);
    EXPECT_TRUE (reread.savePluginQuarantineList());
    EXPECT_EQ (store_test::bytesOf (file), written);

    // Nothing to purge: the file (here with LF line ends) is left untouched.
    const char* plain = "/p/Keep.vst3\n/p/Other.vst3\n";
    writeRaw (file, plain);
    EXPECT_TRUE (quarantine.loadPluginQuarantineList());
    // A save would have changed LF to CR LF and dropped the last line end, so equal text shows
    // that none took place.
    EXPECT_EQ (file.loadFileAsString(), plain);
}

TEST (PluginQuarantine, RefreshDropsEffectClassificationsAndBuildsTheView)
{
    const auto file = testing_support::makeTempFolder ("quarantine-view").getChildFile ("plugin-quarantine.txt");
    PluginQuarantine quarantine (file, {});

    quarantine.quarantineEntries = { "/p/Fx.vst3 | EFFECT-OR-NON-INSTRUMENT" };
    EXPECT_TRUE (quarantine.refreshQuarantineView());
    EXPECT_TRUE (quarantine.quarantineEntries.isEmpty());
    // An emptied list is still written, as a file of zero bytes.
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0);
    EXPECT_EQ (quarantine.quarantineViewText, "No quarantined plugins.");

    // Entries beyond ASCII are searched apart from the rest: both kinds drop
    // a classification in any case and keep a near miss.
    const juce::String cafe = juce::CharPointer_UTF8 ("/p/Caf\xc3\xa9.vst3"), deja = juce::CharPointer_UTF8 ("/p/D\xc3\xa9j\xc3\xa0.vst3");
    // The near misses are "not-an-instrumen", one letter short, and "not an instrument", with
    // blanks for hyphens. Both must stay.
    quarantine.quarantineEntries = { "/p/A.vst3 | x",          "/p/B.vst3 | Not-An-Instrument", "/p/C.vst3",
                                     cafe + " | effect-or-NON-instrument", deja + " | not-an-instrumen",
                                     "/p/D.vst3 | not an instrument" };
    EXPECT_TRUE (quarantine.refreshQuarantineView());
    // The view joins entries with LF, while the file checked next uses CR LF.
    EXPECT_EQ (quarantine.quarantineViewText, "/p/A.vst3 | x\n/p/C.vst3\n" + deja + " | not-an-instrumen\n/p/D.vst3 | not an instrument");
    EXPECT_EQ (file.loadFileAsString(), "/p/A.vst3 | x\r\n/p/C.vst3\r\n" + deja + " | not-an-instrumen\r\n/p/D.vst3 | not an instrument");
}

TEST (PluginQuarantine, AFailedSaveKeepsTheOldFileAndIsLogged)
{
    const auto file = testing_support::makeTempFolder ("quarantine-fail").getChildFile ("plugin-quarantine.txt");
    const char* earlier = "/p/Earlier.vst3 | chosen";
    writeRaw (file, earlier);

    juce::StringArray big;
    // An entry has at least 62 characters, so 200 of them come to more than 12,000 bytes, well
    // past the 4096-byte limit set below.
    for (int i = 0; i < 200; ++i)
        big.add ("/Library/Audio/Plug-Ins/VST3/Plugin" + juce::String (i) + ".vst3 | chosen by the user");

    // The callback reports an unexpected success as a log line, since the log is what this call
    // gives back to the test.
    const auto log = store_test::logOfSavesOverFileSizeLimit (4096, [&] (const PluginStoreLog& childLog)
    {
        PluginQuarantine quarantine (file, childLog);
        quarantine.quarantineEntries = big;
        if (quarantine.savePluginQuarantineList())
            childLog ("save reported success");
    });
    EXPECT_FALSE (log.startsWith ("child:")) << log;
    EXPECT_FALSE (log.contains ("save reported success")) << log;
    EXPECT_TRUE (log.contains (file.getFullPathName())) << log;
    EXPECT_EQ (file.loadFileAsString(), earlier);
    // The list is the only file in the folder, so the failed save has left no temporary file
    // beside it.
    EXPECT_EQ (testing_support::namesIn (file.getParentDirectory()), juce::StringArray ({ "plugin-quarantine.txt" }));
}
