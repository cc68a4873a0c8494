// The scan result reader: which branch a result takes, what it lists, what
// it stores, and how damaged entry lines and oversized results are bounded.
#include "autosampler/pluginknowledge/ScanTestFixture.h"
#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/panel/PluginChooserLists.h"
#include "autosampler/pluginknowledge/PluginScanner.h"

namespace
{
// A complete result with one instrument, written as key=value lines. It has no line end after the
// last key, so a test that adds keys must start them with a line break, or they would become part
// of the preflight value.
const char* const synthTop = "status=ok\ninstrument=true\nname=Synth\nformat=VST3\nmanufacturer=Maker\ncategory=Instrument\n"
                             "version=1.2\nuniqueId=77\nnumInputs=0\nnumOutputs=2\npreflight=ok";
} // namespace

// Several of these cases need at least two valid entries: with just one, the top-level keys win
// and "Synth" would be listed, which would hide how the entries were read. Entries of one bundle
// also need different ids, or the list would take them for the same plug-in.
TEST (PluginScanResultReader, InstrumentResultsListTheirPlugins)
{
    struct Case
    {
        const char* label;
        juce::String text;
        // Expected names in sorted order, as ScanFixture::names returns them, so "Gain" comes
        // before "Verb" although the result has them the other way round.
        juce::StringArray instruments;
        juce::StringArray effects;
    } const cases[] = {
        { "capital TRUE, 0 outputs kept", "status=ok\ninstrument=TRUE\nname=Solo\nformat=VST3\nnumOutputs=0", { "Solo" }, {} },
        { "one entry: top-level keys win", juce::String (synthTop) + "\nplugin[0].name=Entry\nplugin[0].format=VST3", { "Synth" }, {} },
        { "entries 0 and 2 with 1 empty",
          juce::String (synthTop) + "\nplugin[0].name=A\nplugin[0].uniqueId=1\nplugin[2].name=C\nplugin[2].uniqueId=3",
          { "A", "C" }, {} },
        { "effect entries", juce::String (synthTop) + "\neffectCount=2\neffect[0].name=Verb\neffect[0].uniqueId=5\neffect[1].name=Gain"
                                                      "\neffect[1].uniqueId=6\neffect[1].category=Dynamics",
          { "Synth" }, { "Gain", "Verb" } },
        { "empty brackets and negative index ignored",
          juce::String (synthTop) + "\nplugin[].name=X\nplugin[-1].name=Y\nplugin[0].name=A\nplugin[0].uniqueId=1\nplugin[1].name=B\nplugin[1].uniqueId=2", { "A", "B" }, {} },
        { "indices past 4095 ignored",
          juce::String (synthTop) + "\nplugin[2000000000].name=Huge\nplugin[4096].name=Past\nplugin[0].name=A\nplugin[0].uniqueId=1"
                                "\nplugin[4095].name=Last\nplugin[4095].uniqueId=2",
          { "A", "Last" }, {} },
    };
    // A gap in the numbering does not end the reading: entry 2 is listed although entry 1 is
    // absent. Valid indices run from 0 to 4095, so plugin[4095] is taken, while plugin[4096] and
    // plugin[2000000000] are dropped.
    for (const auto& c : cases)
    {
        ScanFixture f;
        PluginScanResultReader reader (f.targets);
        const auto bundle = f.bundle ("Synth.vst3");
        const auto reading = reader.readSandboxScanResult (0, c.text, bundle.getFullPathName());
        EXPECT_EQ (reading.branch, ScanResultBranch::instrument) << c.label;
        EXPECT_EQ (ScanFixture::names (f.instruments), c.instruments) << c.label;
        EXPECT_EQ (ScanFixture::names (f.effects), c.effects) << c.label;
    }
}

// Plug-in entries and effect entries fill their gaps by different rules. A mixes its own keys with
// missing ones, B sets other keys than A, and E tries values that an effect may not decide for
// itself.
TEST (PluginScanResultReader, DescriptionsTakeTheirFieldsAsTheTableSays)
{
    ScanFixture f;
    PluginScanResultReader reader (f.targets);
    const auto path = f.bundle ("Multi.vst3").getFullPathName();
    const auto text = juce::String (synthTop)
                      + "\nplugin[0].name=A\nplugin[0].category=Keys\nplugin[0].file=/elsewhere/a\nplugin[0].numOutputs=0"
                        "\nplugin[1].name=B\nplugin[1].format=AudioUnit\nplugin[1].manufacturer=Other\nplugin[1].numOutputs=6"
                        "\neffect[0].name=E\neffect[0].file=/elsewhere/e\neffect[0].uniqueId= -12abc\neffect[0].numInputs=2";
    reader.readSandboxScanResult (0, text, path);

    const auto a = ScanFixture::find (f.instruments, "A");
    const auto b = ScanFixture::find (f.instruments, "B");
    const auto e = ScanFixture::find (f.effects, "E");
    ASSERT_TRUE (a && b && e);
    // A has no format or manufacturer of its own and takes "VST3" and "Maker" from the top-level
    // keys, while B's own values win below.
    EXPECT_EQ (a->pluginFormatName, "VST3");
    EXPECT_EQ (a->manufacturerName, "Maker");
    EXPECT_EQ (a->category, "Keys");
    EXPECT_EQ (a->fileOrIdentifier, "/elsewhere/a");
    // The entry says 0 outputs, but an entry's 0 is not taken over and 2 is listed instead. B's 6
    // is kept.
    EXPECT_EQ (a->numOutputChannels, 2);
    EXPECT_EQ (b->pluginFormatName, "AudioUnit");
    EXPECT_EQ (b->manufacturerName, "Other");
    // The category is not inherited: B names none and stays empty although the top level says
    // "Instrument".
    EXPECT_EQ (b->category, "");
    EXPECT_EQ (b->fileOrIdentifier, path);
    EXPECT_EQ (b->numOutputChannels, 6);
    EXPECT_TRUE (a->isInstrument);
    EXPECT_FALSE (e->isInstrument);
    EXPECT_EQ (e->category, "Effect");
    // A plug-in entry may name its own file, as A does, but an effect's file key is ignored and
    // the path of the scanned bundle is used.
    EXPECT_EQ (e->fileOrIdentifier, path);
    // Taken from " -12abc": the leading blank is skipped, the sign is kept and reading ends at the
    // first letter.
    EXPECT_EQ (e->uniqueId, -12);
    EXPECT_EQ (e->numInputChannels, 2);
    EXPECT_EQ (e->numOutputChannels, 2);
    EXPECT_EQ (f.stores.stability.getPluginStabilityState (*a), "ok");
}

TEST (PluginScanResultReader, BoxesDecideWhatIsKept)
{
    {
        ScanFixture f;
        // With the instruments box off the instrument is not listed, but the effects in the same
        // result are, and the progress text still reports the instrument as scanned.
        f.flags.scanIncludeInstruments = false;
        PluginScanResultReader reader (f.targets);
        const auto reading = reader.readSandboxScanResult (0, juce::String (synthTop) + "\neffect[0].name=Gain",
                                                           f.bundle ("Synth.vst3").getFullPathName());
        EXPECT_EQ (f.instruments.getNumTypes(), 0);
        EXPECT_EQ (ScanFixture::names (f.effects), juce::StringArray ({ "Gain" }));
        EXPECT_EQ (reading.progressText, "Scan OK: Synth (VST3)");
    }
    {
        ScanFixture f;
        PluginScanResultReader reader (f.targets);
        const auto path = f.bundle ("Synth.vst3").getFullPathName();
        reader.readSandboxScanResult (0, synthTop, path);
        // An instrument without any effect entry gets this reason while effects are being scanned
        // for, which records that the bundle had none to offer.
        EXPECT_EQ (f.stores.stability.pluginStabilityReasons[path], "instrument-or-non-effect");
    }
    {
        ScanFixture f;
        f.flags.scanIncludeFx = false;
        PluginScanResultReader reader (f.targets);
        const auto path = f.bundle ("Synth.vst3").getFullPathName();
        reader.readSandboxScanResult (0, juce::String (synthTop) + "\neffect[0].name=Gain", path);
        EXPECT_EQ (f.effects.getNumTypes(), 0);
        // With the effects box off the missing effects are no finding, so no reason is stored. A
        // StringPairArray gives an empty string for an absent key, so this holds whether the key
        // is absent or empty.
        EXPECT_EQ (f.stores.stability.pluginStabilityReasons[path], "");
    }
}

// A failed scan still lists the bundle, as a placeholder built from its path, so the user can try
// to load it. The table covers how the branch and the reason follow from the exit code, the status
// and the reason key.
TEST (PluginScanResultReader, FailuresBecomePlaceholdersWithTheirReason)
{
    struct Case
    {
        int exitCode;
        juce::String text;
        ScanResultBranch branch;
        juce::String reason;
    } const cases[] = {
        { 139, "status=fail\nreason=plugin-crash-signal-11", ScanResultBranch::failure, "plugin-crash-signal-11" },
        { 3, "status=fail", ScanResultBranch::failure, "exit-3" },
        { 137, "status=fail", ScanResultBranch::failure, "exit-137" },
        { -2, "", ScanResultBranch::failure, "exit--2" },
        { 0, "status=License\nreason=no-types-found", ScanResultBranch::unclassified, "no-types-found" },
        { 0, "status=License\nreason=whatever", ScanResultBranch::failure, "license-prompt" },
        { 0, "status=fail\nreason=no-scan-output", ScanResultBranch::failure, "no-scan-output" },
        // A non-zero exit never lists an instrument, whatever the status says.
        { 1, synthTop, ScanResultBranch::failure, "exit-1" },
        { 0, "instrument=true\nname=NoStatus", ScanResultBranch::failure, "exit-0" },
    };
    for (const auto& c : cases)
    {
        ScanFixture f;
        PluginScanResultReader reader (f.targets);
        const auto path = f.bundle ("Odd Synth.vst3").getFullPathName();
        const auto reading = reader.readSandboxScanResult (c.exitCode, c.text, path);
        EXPECT_EQ (reading.branch, c.branch) << c.text;
        // Stops the case here if nothing was listed, because the next line takes the first
        // element.
        ASSERT_EQ (f.instruments.getNumTypes(), 1) << c.text;
        const auto placeholder = f.instruments.getTypes()[0];
        EXPECT_EQ (placeholder.name, "Odd Synth");
        EXPECT_EQ (placeholder.category, "Instrument (permissive scan)");
        // The path's hash serves as the id, so scanning the same path again yields the same id,
        // and two bundles of different paths will normally differ.
        EXPECT_EQ (placeholder.uniqueId, path.hashCode());
        EXPECT_EQ (f.stores.stability.getPluginStabilityState (placeholder), "warn") << c.text;
        EXPECT_EQ (f.stores.stability.getPluginStabilityReason (placeholder), c.reason) << c.text;
        // Only the failure branch puts the reason from the table into its text. The other branch
        // has a single possible reason, so its text is fixed.
        if (c.branch == ScanResultBranch::failure)
            EXPECT_EQ (reading.progressText, "Scan incomplete - listed anyway: Odd Synth.vst3 [" + c.reason + "]");
        else
            EXPECT_EQ (reading.progressText, "Scan could not classify Odd Synth.vst3 - added to list anyway (no-types-found). Try Load.");
    }
}

TEST (PluginScanResultReader, PlaceholdersSkipEffectPathsAndListedBundles)
{
    ScanFixture f;
    PluginScanResultReader reader (f.targets);
    // The same failure that lists "Odd Synth" as a placeholder lists nothing here, because the
    // bundle's name marks it as an effect and placeholders go to the instrument list.
    const auto effectPath = f.bundle ("Big Reverb.vst3").getFullPathName();
    reader.readSandboxScanResult (3, "status=fail", effectPath);
    EXPECT_EQ (f.instruments.getNumTypes(), 0);

    const auto listed = f.bundle ("Synth.vst3").getFullPathName();
    reader.readSandboxScanResult (0, synthTop, listed);
    // The bundle is already listed from a good scan, so the failure adds no placeholder and keeps
    // the real entry. Only its stability changes, to "warn" with the new reason.
    reader.readSandboxScanResult (0, "status=fail\nreason=sandbox-timeout", listed);
    ASSERT_EQ (f.instruments.getNumTypes(), 1);
    EXPECT_EQ (f.instruments.getTypes()[0].name, "Synth");
    EXPECT_EQ (f.stores.stability.getPluginStabilityState (f.instruments.getTypes()[0]), "warn");
    EXPECT_EQ (f.stores.stability.getPluginStabilityReason (f.instruments.getTypes()[0]), "sandbox-timeout");
}

TEST (PluginScanResultReader, EffectResultsKeepACrashTagAndSkipQuarantinedEffects)
{
    ScanFixture f;
    PluginScanResultReader reader (f.targets);
    const auto path = f.bundle ("Gainer.vst3").getFullPathName();
    // An earlier crash must not be forgotten when a later scan succeeds: the tag is joined to the
    // new reason, giving "effect-or-non-instrument; history-crash", and the state stays "warn".
    f.stores.stability.pluginStabilityReasons.set (path, "history-crash");
    // This entry names a plug-in instead of a path. It hides the one effect called "Hidden", while
    // "Shown" from the same bundle is still listed.
    f.stores.quarantine.quarantineEntries.add ("__BX_QNAME__:Hidden | by user");

    const auto reading = reader.readSandboxScanResult (
        0, "status=ok\ninstrument=false\nreason=effect-or-non-instrument\neffect[0].name=Shown\neffect[1].name=Hidden", path);
    EXPECT_EQ (reading.branch, ScanResultBranch::effect);
    // The text shown to the user has its own wording, "not-an-instrument", and differs from the
    // reason that goes into the store.
    EXPECT_EQ (reading.progressText, "Scan classified as effect: Gainer.vst3 [not-an-instrument]");
    EXPECT_EQ (ScanFixture::names (f.effects), juce::StringArray ({ "Shown" }));
    EXPECT_EQ (f.stores.stability.pluginStabilityStates[path], "warn");
    EXPECT_EQ (f.stores.stability.pluginStabilityReasons[path], "effect-or-non-instrument; history-crash");

    // Without effect entries the top-level keys describe the effect; a
    // status "ok" without an "instrument" key counts as an effect.
    ScanFixture g;
    PluginScanResultReader other (g.targets);
    other.readSandboxScanResult (0, "status=ok\nname=Top\nformat=VST3\nnumOutputs=0", g.bundle ("Top.vst3").getFullPathName());
    const auto top = ScanFixture::find (g.effects, "Top");
    ASSERT_TRUE (top.has_value());
    EXPECT_EQ (top->category, "Effect");
    // A 0 in the top-level keys is kept as it is, unlike a 0 in a plug-in entry, which is listed
    // as 2.
    EXPECT_EQ (top->numOutputChannels, 0);
}

// A retry is the user's way out of the quarantine, so a good result must both lift it and list the
// plug-ins. An instrument keeps its usual branch, while an effect result is reported as a retry.
TEST (PluginScanResultReader, RetriesLeaveTheQuarantineAndAreListed)
{
    for (const bool instrument : { true, false })
    {
        ScanFixture f;
        PluginScanResultReader reader (f.targets);
        reader.pluginScanIsRetry = true;
        const auto path = f.bundle ("Retried.vst3").getFullPathName();
        // Two entries mean the bundle, one in upper case with a note and one as a plain path. Both
        // have to leave, in memory and in the file, while the entry of the other plug-in stays.
        f.stores.quarantine.quarantineEntries = { path.toUpperCase() + " | crashed", "/other/plugin.vst3", path };
        const auto text = instrument ? juce::String (synthTop) + "\neffect[0].name=Fx"
                                     : juce::String ("status=ok\ninstrument=false\neffect[0].name=Fx");
        const auto reading = reader.readSandboxScanResult (0, text, path);
        EXPECT_EQ (reading.branch, instrument ? ScanResultBranch::instrument : ScanResultBranch::retry);
        EXPECT_EQ (f.stores.quarantine.quarantineEntries, juce::StringArray ({ "/other/plugin.vst3" }));
        EXPECT_EQ (f.stores.quarantine.file().loadFileAsString(), "/other/plugin.vst3");
        EXPECT_EQ (ScanFixture::names (f.effects), juce::StringArray ({ "Fx" })) << instrument;
        EXPECT_EQ (f.instruments.getNumTypes(), instrument ? 1 : 0);
    }
}

TEST (PluginScanResultReader, FailureLinesOfTheBundleAreRemoved)
{
    ScanFixture f;
    const auto path = f.bundle ("Synth.vst3").getFullPathName();
    // The first two lines belong to the bundle, one with a reason after the bar and one without.
    // The third merely begins with the same path, so comparing by prefix would wrongly remove it
    // too.
    ASSERT_TRUE (f.targets.failuresFile.replaceWithText (path + "\r\n" + path + "|timeout\r\n" + path + "x\r\n/kept.vst3"));
    // The path is passed with blanks around it and in upper case, so it must be trimmed and
    // compared without regard to case.
    EXPECT_TRUE (removePathFromListFile (f.targets.failuresFile, "  " + path.toUpperCase() + " ", {}));
    EXPECT_EQ (f.targets.failuresFile.loadFileAsString(), path + "x\r\n/kept.vst3");

    const auto missing = f.folder.getChildFile ("new-list.txt");
    // A list that does not exist counts as success, and the file is there afterwards.
    EXPECT_TRUE (removePathFromListFile (missing, path, {}));
    EXPECT_TRUE (missing.existsAsFile());
}

TEST (PluginScanResultFile, ReadsAtMostOneMebibyteAndDropsTheCutLine)
{
    const auto folder = testing_support::makeTempFolder ("scanresult");
    const auto file = folder.getChildFile ("result.txt");
    // 2 MiB of lines, one of which straddles the 1 MiB limit.
    juce::MemoryOutputStream text;
    text << "status=ok\r\ninstrument=true\r\n";
    int line = 0;
    // The index stays below 4000, so a line has at most 7 + 4 + 10 + 40 + 2 = 63 bytes.
    while (text.getDataSize() < 2 * maxScanResultBytes)
        text << "plugin[" << (line++ % 4000) << "].version=" << juce::String::repeatedString ("v", 40) << "\r\n";
    ASSERT_TRUE (file.replaceWithData (text.getData(), text.getDataSize()));

    const auto read = readScanResultFile (file);
    ASSERT_TRUE (read.has_value());
    EXPECT_LE ((size_t)read->getNumBytesAsUTF8(), maxScanResultBytes);
    // Dropping the cut line costs less than one line, at most 62 bytes, so a margin of 100 proves
    // that nothing else was lost.
    EXPECT_GT ((size_t)read->getNumBytesAsUTF8(), maxScanResultBytes - 100);
    EXPECT_TRUE (read->endsWith ("\r\n"));
    EXPECT_TRUE (read->startsWith ("status=ok\r\ninstrument=true"));

    // Bytes that are not UTF-8 read as Latin-1; missing files and folders read as nothing.
    ASSERT_TRUE (file.replaceWithData ("name=Caf\xe9", 9));
    EXPECT_EQ (*readScanResultFile (file), juce::String (juce::CharPointer_UTF8 ("name=Caf\xc3\xa9")));
    EXPECT_FALSE (readScanResultFile (folder.getChildFile ("missing")).has_value());
    EXPECT_FALSE (readScanResultFile (folder).has_value());
}

// A result file as the scan child leaves it, read the way the scan reads it:
// a name that is cut off (with every key after it), empty or missing never
// lists a plug-in by an empty name; the bundle is listed under its file name
// with the reason, tagged in the chooser. Plug-ins of one name stay apart.
TEST (PluginScanResultReader, UnnamedOrCutInstrumentsAreListedUnderTheirFileName)
{
    // The name alone fills the limit, so any file that contains it runs over once the other keys
    // are added.
    const auto hugeName = juce::String::repeatedString ("N", (int) maxScanResultBytes);
    struct Case
    {
        const char* label;
        juce::String text;
        juce::StringArray listed;   // instrument names, sorted
        juce::String reason;        // of the placeholder; empty: none
        juce::String chooserText;   // of the first listed entry
    } const cases[] = {
        { "a 1 MiB name cuts the file", "status=ok\ninstrument=true\nname=" + hugeName + "\nformat=VST3\nuniqueId=5\n",
          { "Odd Synth" }, "scan-output-too-long", "Odd Synth (VST3) [warn]" },
        { "a cut after the name", "status=ok\ninstrument=true\nname=Named\nformat=VST3\nversion=" + hugeName + "\n",
          { "Odd Synth" }, "scan-output-too-long", "Odd Synth (VST3) [warn]" },
        { "an empty name", "status=ok\ninstrument=true\nname=\nformat=VST3\nuniqueId=5", { "Odd Synth" }, "no-plugin-name",
          "Odd Synth (VST3) [warn]" },
        { "no name key", "status=ok\ninstrument=true\nformat=VST3", { "Odd Synth" }, "no-plugin-name", "Odd Synth (VST3) [warn]" },
        { "entries all nameless", "status=ok\ninstrument=true\nformat=VST3\nplugin[0].name=\nplugin[1].uniqueId=2",
          { "Odd Synth" }, "no-plugin-name", "Odd Synth (VST3) [warn]" },
        { "a long name under the limit", "status=ok\ninstrument=true\nname=" + juce::String::repeatedString ("L", 4000)
                                           + "\nformat=VST3\nuniqueId=5",
          { juce::String::repeatedString ("L", 4000) }, {}, juce::String::repeatedString ("L", 4000) + " (VST3)" },
        { "two plug-ins of one name", "status=ok\ninstrument=true\nname=Twin\nformat=VST3\nplugin[0].name=Twin\nplugin[0].uniqueId=1"
                                      "\nplugin[1].name=Twin\nplugin[1].uniqueId=2",
          { "Twin", "Twin" }, {}, "Twin (VST3)" },
    };
    // A cut file fails as a whole: the second case has its name and format intact before the cut
    // and is still not listed as "Named". A name of 4000 letters is within the limit and listed in
    // full, and the twins stay apart by their ids.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ScanFixture f;
        PluginScanResultReader reader (f.targets);
        const auto path = f.bundle ("Odd Synth.vst3").getFullPathName();
        const auto file = f.folder.getChildFile ("result.txt");
        ASSERT_TRUE (file.replaceWithText (c.text));
        // Starts with the opposite of the expected value, so the check shows that the call sets
        // it. The last part of this test does the same the other way round.
        bool noFile = true;
        const auto text = scanResultTextForReader (file, noFile);
        EXPECT_FALSE (noFile);
        // The exit code is 0 in every case, so a failure here comes from the text alone.
        const auto reading = reader.readSandboxScanResult (0, text, path);
        ASSERT_EQ (ScanFixture::names (f.instruments), c.listed);
        const auto first = f.instruments.getTypes()[0];
        EXPECT_NE (first.name.trim(), "");
        const auto& stability = f.stores.stability;
        if (c.reason.isNotEmpty())
        {
            EXPECT_EQ (reading.branch, ScanResultBranch::failure);
            EXPECT_EQ (first.category, "Instrument (permissive scan)");
            EXPECT_EQ (stability.getPluginStabilityReason (first), c.reason);
            EXPECT_EQ (reading.progressText, "Scan incomplete - listed anyway: Odd Synth.vst3 [" + c.reason + "]");
        }
        else
        {
            EXPECT_EQ (reading.branch, ScanResultBranch::instrument);
        }
        // The chooser adds the tag from the stored state, so a placeholder reads "Odd Synth (VST3)
        // [warn]" and a properly read plug-in has no tag.
        EXPECT_EQ (pluginChooserItemText (first, stability.getPluginStabilityState (first), stability.getPluginStabilityReason (first)),
                   c.chooserText);
    }

    // No file at all: the reader is told there was no output.
    ScanFixture f;
    bool noFile = false;
    // A missing file is turned into an ordinary failure text, so the reader needs no special case
    // and stores "no-scan-output" like any other reason. The flag tells the caller apart from a
    // child that wrote the same words itself.
    EXPECT_EQ (scanResultTextForReader (f.folder.getChildFile ("missing.txt"), noFile), "status=fail\nreason=no-scan-output");
    EXPECT_TRUE (noFile);
}
