// The OP-XY, Bento, Decent Sampler and Bitwig exports end to end, and their
// files checked by the programs that read such files: jq for JSON, xmllint
// for XML, unzip, zipinfo and Python's zipfile for the .multisample archive.

#include "export/ExportFileNames.h"
#include "export/ExportJob.h"
#include "export/ExportTargets.h"
#include "export/MultisampleArchiveFile.h"
#include "export/writers/BentoWriter.h"
#include "export/writers/BitwigWriter.h"
#include "export/writers/DecentSamplerWriter.h"
#include "export/writers/OpXyWriter.h"
#include "platform/BundledAssets.h"

#include "ExportTestFiles.h"
#include "ExportTestSamples.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

namespace
{
using Status = ExportOutcome::Status;
using export_test::everythingUnder;
using export_test::runProgram;

// Every character a name may bring that a careless writer breaks on.
const juce::String awkwardName (juce::CharPointer_UTF8 ("R&B <Lead> \"Q\" 'y' back\\slash\ttab Flügel é"));

juce::var record (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The var takes a counted reference to the object, which frees it with the last var that holds
    // it; nothing here deletes it.
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        object->setProperty (key, value);
    return juce::var (object);
}

juce::File writeText (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    const auto file = folder.getChildFile (name);
    // The arguments ask for UTF-8 without a byte order mark and for "\n" line ends, where JUCE
    // would by default write "\r\n".
    EXPECT_TRUE (file.replaceWithText (text, false, false, "\n"));
    return file;
}

ExportJobOptions optionsForInExportPresetTargets (const juce::String& target, bool folder, const juce::File& chosen)
{
    ExportJobOptions o;
    o.targetId = target;
    o.folderMode = folder;
    o.chosenLocation = chosen;
    o.audioFormatId = 5;
    // Shows up in the expected layouts, as in Pad/Pad.dspreset. Tests that want the name taken
    // from elsewhere set it to an empty string.
    o.patchNameText = "Pad";
    o.deviceBoxText = exportTargetItemText (target);
    o.audioFormatBoxText = exportAudioFormatItemText (o.audioFormatId);
    return o;
}

juce::MemoryBlock makePicture()
{
    // Three bytes that are no real image, enough because the layout tests only look for the file.
    // The length leaves out the terminating zero of the literal.
    return { "png", 3 };
}

// The entries that are not WAV files, and how many WAV files there are.
struct Layout
{
    std::set<juce::String> others;
    int wavs = 0;

    // Compares both members, so one EXPECT_EQ covers a whole layout. The set makes the order of a
    // listing irrelevant.
    bool operator== (const Layout&) const = default;
};

Layout layoutOf (const juce::StringArray& paths)
{
    Layout layout;
    for (const auto& path : paths)
    {
        // Zip listings name folders with a trailing slash, and these are skipped: "Pad/",
        // "Pad/patch.xml" and "Pad/a.wav" give one other entry and one WAV. Folders listed from
        // disk carry no slash and do count, which is why "Images" is expected in the folder export
        // but not in the zip.
        if (path.endsWith (".wav"))
            ++layout.wavs;
        else if (path.isNotEmpty() && ! path.endsWith ("/"))
            layout.others.insert (path);
    }
    return layout;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Layout;
// otherwise a failed comparison would print raw bytes.
void PrintTo (const Layout& layout, std::ostream* os)
{
    for (const auto& p : layout.others)
        *os << p << ", ";
    *os << layout.wavs << " WAV files";
}

// Checks the archive with unzip -t, zipinfo (stored, UTF-8 names,
// multisample.xml first) and Python's zipfile (every CRC).
void checkArchive (const juce::File& archive, int expectedEntries)
{
    const auto test = runProgram ({ "unzip", "-t", archive.getFullPathName() });
    EXPECT_EQ (test.exitCode, 0) << test.output;
    EXPECT_TRUE (test.output.contains ("No errors detected")) << test.output;

    const auto info = runProgram ({ "zipinfo", "-v", archive.getFullPathName() });
    EXPECT_EQ (info.exitCode, 0) << info.output;
    // Matches a complete line, spaces included, and so proves just one stored entry. The search
    // for "deflated" and the script below cover the others.
    EXPECT_EQ (juce::StringArray::fromLines (info.output).indexOf ("  compression method:                             none (stored)") >= 0, true) << info.output;
    EXPECT_FALSE (info.output.contains ("deflated")) << info.output;

    const auto names = runProgram ({ "zipinfo", "-1", archive.getFullPathName() });
    EXPECT_TRUE (names.output.startsWith ("multisample.xml\n")) << names.output;

    // A failed assert ends Python with a nonzero exit code and its message in the output. testzip
    // returns None when each CRC matches, and flag bit 0x800 marks an entry name as UTF-8. The
    // printed count includes multisample.xml.
    const juce::String script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "infos = z.infolist()\n"
        "assert all(i.compress_type == zipfile.ZIP_STORED for i in infos)\n"
        "assert all(i.flag_bits & 0x800 for i in infos)\n"
        "assert infos[0].filename == 'multisample.xml'\n"
        "print(len(infos))\n";
    const auto python = runProgram ({ "python3", "-c", script, archive.getFullPathName() });
    EXPECT_EQ (python.exitCode, 0) << python.output;
    EXPECT_EQ (python.output.trim(), juce::String (expectedEntries)) << python.output;
}
} // namespace

TEST (ExportPresetTargets, AwkwardNamesGiveFilesTheirReadersAccept)
{
    const auto folder = testing_support::makeTempFolder ("preset-outside");
    // Handed to the writers as it is, without the cleaning an export does first, so that their own
    // escaping is what gets tested.
    const auto wavName = awkwardName + ".wav";

    juce::Array<juce::var> opXy { record ({ { "sample", wavName }, { "pitch", 60 }, { "lokey", 0 }, { "hikey", 127 },
                                            { "framecount", 100 }, { "loopEnabled", false } }) };
    const auto json = writeText (folder, "patch.json", writeOpXyPatchJson (opXy, awkwardName));
    const auto jq = runProgram ({ "jq", "-r", ".regions[0].sample, .rootFolderName", json.getFullPathName() });
    EXPECT_EQ (jq.exitCode, 0) << jq.output;
    // With -r jq undoes the JSON escapes and ends each value with a newline, so quotes, backslash
    // and tab must come back as they went in.
    EXPECT_EQ (jq.output, wavName + "\n" + awkwardName + "\n");

    // The character 0x01 is forbidden in XML 1.0, even as a character reference, so xmllint
    // accepts the document only if the writer does not let it through.
    const auto bento = writeText (folder, "patch.xml",
                                  writeBentoPatchXml ({ record ({ { "fileName", wavName }, { "rootnote", 60 }, { "velocity", 100 } }) },
                                                      awkwardName + juce::String::charToString (0x01)));
    const juce::Array<juce::var> sampleRecords { record ({ { "sample", wavName }, { "pitch", 60 }, { "velocity", 100 } }) };
    const auto decent = writeText (folder, "p.dspreset", writeDecentSamplerPreset (sampleRecords));
    const auto bitwig = writeText (folder, "multisample.xml", writeBitwigMultisampleXml (sampleRecords, awkwardName));

    for (const auto& file : { bento, decent, bitwig })
    {
        const auto lint = runProgram ({ "xmllint", "--noout", file.getFullPathName() });
        EXPECT_EQ (lint.exitCode, 0) << file.getFileName() << ": " << lint.output;
    }

    // The names come back whole through an XML reader.
    const auto read = runProgram ({ "xmllint", "--xpath", "string(/multisample/@name)", bitwig.getFullPathName() });
    // string() resolves the escapes. An XML reader turns a literal tab in an attribute into a
    // space, so the tab comes back only if it was written as a character reference.
    EXPECT_EQ (read.output, awkwardName + "\n");
    const auto path = runProgram ({ "xmllint", "--xpath", "string(//sample/@path)", decent.getFullPathName() });
    EXPECT_EQ (path.output, wavName + "\n");

    // The archive stores the names the export gives such samples.
    const auto entryName = bitwigSampleName (makeSafeExportFileName (wavName, "sample.wav"));
    const auto wav = folder.getChildFile ("a.wav");
    // The archive test needs bytes to store, not audio, so a short text will do.
    ASSERT_TRUE (wav.replaceWithText ("RIFF....WAVE"));
    const auto xml = bitwig.loadFileAsString();
    const auto archive = folder.getChildFile ("x.multisample");
    // Files and entry names are paired by position, so the same WAV can go in twice under two
    // names. The length of the document is passed in bytes, since the name in it holds characters
    // outside ASCII and its character count would cut off the end.
    ASSERT_TRUE (writeMultisampleArchive (archive, xml.toRawUTF8(), xml.getNumBytesAsUTF8(), { wav, wav },
                                          { entryName, "second.wav" }, juce::Time::getCurrentTime()));
    checkArchive (archive, 3);
    // Python reads the names back by the UTF-8 flag (zipinfo's printing of
    // them depends on the locale).
    const auto names = runProgram ({ "python3", "-c",
                                     "import sys, zipfile\n"
                                     "names = [i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist()]\n"
                                     "sys.stdout.buffer.write('\\n'.join(names).encode('utf-8'))\n",
                                     archive.getFullPathName() });
    // join puts newlines between the names only, hence none at the end.
    EXPECT_EQ (names.output, "multisample.xml\n" + entryName + "\nsecond.wav");
}

TEST (ExportPresetTargets, ArchiveFailuresKeepTheEarlierFile)
{
    const auto folder = testing_support::makeTempFolder ("preset-archive-fail");
    const auto archive = folder.getChildFile ("Pad.multisample");
    ASSERT_TRUE (archive.replaceWithText ("earlier archive"));
    const auto wav = folder.getChildFile ("a.wav");
    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());
    // 20000 zero bytes, well above the limit of 8192 set further down, so that a write of the
    // stored WAV has to break off.
    juce::MemoryBlock big (20000, true);
    ASSERT_TRUE (wav.replaceWithData (big.getData(), big.getSize()));
    const juce::String xml ("<multisample/>\n");

    // The three files are the earlier archive, a.wav and empty.wav. A fourth would be a partial or
    // temporary file left behind by the failed write.
    auto unchanged = [&] { return archive.loadFileAsString() == "earlier archive"
                                  && folder.getNumberOfChildFiles (juce::File::findFiles, "*") == 3; };

    // Three inputs are refused in turn: a WAV without bytes, a WAV that does not exist and a
    // document of length 0. Passing length() works here because this document is plain ASCII.
    EXPECT_FALSE (writeMultisampleArchive (archive, xml.toRawUTF8(), xml.length(), { empty }, { "e.wav" }, juce::Time::getCurrentTime()));
    EXPECT_TRUE (unchanged());
    EXPECT_FALSE (writeMultisampleArchive (archive, xml.toRawUTF8(), xml.length(), { folder.getChildFile ("missing.wav") }, { "m.wav" },
                                           juce::Time::getCurrentTime()));
    EXPECT_TRUE (unchanged());
    EXPECT_FALSE (writeMultisampleArchive (archive, xml.toRawUTF8(), 0, { wav }, { "a.wav" }, juce::Time::getCurrentTime()));
    EXPECT_TRUE (unchanged());

    // A write that fails half way (the file size limit of this process).
    ::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    rlimit small = previous;
    small.rlim_cur = 8192;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    // The result is kept and the limit restored before anything is checked: a macro that returned
    // early would leave the limit on for the tests that follow. With SIGXFSZ ignored, a write past
    // the limit fails with an error instead of ending the process.
    const bool written = writeMultisampleArchive (archive, xml.toRawUTF8(), xml.length(), { wav }, { "a.wav" }, juce::Time::getCurrentTime());
    ::setrlimit (RLIMIT_FSIZE, &previous);
    EXPECT_FALSE (written);
    EXPECT_TRUE (unchanged());
}

TEST (ExportPresetTargets, FolderExportsLayOutEachTarget)
{
    const auto root = testing_support::makeTempFolder ("preset-folders");
    const auto picture = makePicture();

    struct Case { const char* target; const char* chosen; const char* folder; Layout layout; };
    // The second column is the location asked for, the third the folder that appears: op-xy and
    // bitwig append their extension, bento and decent use the location unchanged. All four share
    // one root, so the locations must differ.
    const Case cases[] = {
        { "op-xy", "Pad", "Pad.preset", { { "patch.json" }, 6 } },
        { "bento", "Bento", "Bento", { { "patch.xml" }, 6 } },
        { "decent", "Decent", "Decent", { { "Pad.dspreset", "Images", "Images/ds_background.png" }, 6 } },
        { "bitwig", "Bw", "Bw.multisample", { { "multisample.xml" }, 6 } },
    };
    for (const auto& c : cases)
    {
        auto options = optionsForInExportPresetTargets (c.target, true, root.getChildFile (c.chosen));
        // Set for each target, though only the decent layout lists a picture; the others would
        // fail if they delivered it.
        options.decentBackgroundPicture = picture;
        const auto outcome = runMultisampleExport (export_test::makeNoteSet ("Pad", 6, 48000.0, 12000, 2), options);
        ASSERT_EQ (outcome.status, Status::done) << c.target << ": " << outcome.statusLine;
        juce::StringArray paths;
        for (const auto& path : everythingUnder (root.getChildFile (c.folder)))
            paths.add (path);
        EXPECT_EQ (layoutOf (paths), c.layout) << c.target;
    }

    // Notes two semitones apart split between neighbours, the key in the middle going to the lower
    // one: 48 reaches up to 49 and 50 starts at 50. The first range is stretched down to 0 and the
    // last up to 127. Without -r the folder name keeps its quotes.
    const auto json = runProgram ({ "jq", "-c", "[.regions[] | [.lokey, .hikey, .[\"pitch.keycenter\"]]], .rootFolderName",
                                    root.getChildFile ("Pad.preset/patch.json").getFullPathName() });
    EXPECT_EQ (json.output, "[[0,49,48],[50,51,50],[52,53,52],[54,55,54],[56,57,56],[58,127,58]]\n\"Pad\"\n");
    for (const auto* file : { "Bento/patch.xml", "Decent/Pad.dspreset", "Bw.multisample/multisample.xml" })
        EXPECT_EQ (runProgram ({ "xmllint", "--noout", root.getChildFile (file).getFullPathName() }).exitCode, 0) << file;
}

TEST (ExportPresetTargets, ZipExportsLayOutEachTarget)
{
    const auto root = testing_support::makeTempFolder ("preset-zips");
    struct Case { const char* target; juce::MemoryBlock picture; Layout layout; };
    // Both decent rows write to decent.zip. The one without a picture comes second, so it also
    // shows that the earlier archive is replaced and not added to.
    const Case cases[] = {
        { "op-xy", {}, { { "Pad.preset/patch.json" }, 6 } },
        { "bento", {}, { { "Pad/patch.xml" }, 6 } },
        { "decent", makePicture(), { { "Pad/Pad.dspreset", "Pad/Images/ds_background.png" }, 6 } },
        { "decent", {}, { { "Pad/Pad.dspreset" }, 6 } },
    };
    for (const auto& c : cases)
    {
        const auto chosen = root.getChildFile (juce::String (c.target) + ".zip");
        auto options = optionsForInExportPresetTargets (c.target, false, chosen);
        options.decentBackgroundPicture = c.picture;
        const auto outcome = runMultisampleExport (export_test::makeNoteSet ("Pad", 6, 48000.0, 12000, 2), options);
        ASSERT_EQ (outcome.status, Status::done) << c.target << ": " << outcome.statusLine;

        const auto listing = runProgram ({ "zipinfo", "-1", chosen.getFullPathName() });
        ASSERT_EQ (listing.exitCode, 0) << listing.output;
        EXPECT_EQ (layoutOf (juce::StringArray::fromLines (listing.output)), c.layout) << c.target;
    }
}

TEST (ExportPresetTargets, BitwigArchiveHoldsTheDocumentAndEveryWav)
{
    const auto root = testing_support::makeTempFolder ("preset-bitwig");
    const auto chosen = root.getChildFile ("Pad");
    auto options = optionsForInExportPresetTargets ("bitwig", false, chosen);
    // With no patch name, the file is still named after the chosen location, Pad, while the
    // document inside takes its name from the samples, Lead.
    options.patchNameText = "";
    auto set = export_test::makeNoteSet ("Lead", 6, 48000.0, 12000, 2);
    set[1].fileName = "Lead C#3.wav"; // "#" becomes "s" inside the archive

    const auto outcome = runMultisampleExport (set, options);
    ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;
    const auto archive = root.getChildFile ("Pad.multisample");
    // Must come before the archive is unpacked into the same root, or the extracted files would be
    // listed as well.
    EXPECT_EQ (everythingUnder (root), std::set<juce::String> ({ "Pad.multisample" }));
    // Six WAV files and multisample.xml.
    checkArchive (archive, 7);

    const auto extracted = root.getChildFile ("x");
    ASSERT_EQ (runProgram ({ "unzip", "-q", archive.getFullPathName(), "-d", extracted.getFullPathName() }).exitCode, 0);
    const auto xml = extracted.getChildFile ("multisample.xml");
    EXPECT_EQ (runProgram ({ "xmllint", "--noout", xml.getFullPathName() }).exitCode, 0);
    const auto files = runProgram ({ "xmllint", "--xpath", "//sample/@file", xml.getFullPathName() });
    int referenced = 0;
    for (auto line : juce::StringArray::fromLines (files.output))
    {
        // The last newline of the output leaves an empty line, which is no reference.
        if (line.trim().isEmpty())
            continue;
        const auto name = line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
        EXPECT_TRUE (extracted.getChildFile (name).existsAsFile()) << name;
        EXPECT_FALSE (name.contains ("#")) << name;
        ++referenced;
    }
    // Without this count the loop would pass even if xmllint had found no sample at all.
    EXPECT_EQ (referenced, 6);
    EXPECT_TRUE (xml.loadFileAsString().contains ("<multisample name=\"Lead\">"));
}

TEST (ExportPresetTargets, ShippedBackgroundPictureFitsThePresetWindow)
{
    const auto png = findBundledAsset ("ds_background.png");
    // A PNG starts with an 8-byte signature, then the length and type of the IHDR chunk at 4 bytes
    // each, then width at offset 16 and height at 20. The height ends at byte 24, so a shorter
    // file must not be read.
    ASSERT_GT (png.getSize(), 24u);
    // Unsigned, so that bytes of 0x80 and above do not turn negative when they are shifted
    // together.
    const auto* b = static_cast<const unsigned char*> (png.getData());
    auto bigEndian = [&] (size_t at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (b + 1), 3), "PNG");
    EXPECT_EQ (bigEndian (16), 812);
    EXPECT_EQ (bigEndian (20), 375);
}

TEST (ExportPresetTargets, OpXyKeyRangesComeFromThePitchOrder)
{
    const auto root = testing_support::makeTempFolder ("preset-opxy-ranges");
    std::vector<SampleModel> set;
    // Added out of order on purpose, so the expected output shows the writer sorting by pitch.
    // Note 60 alone passes false as last argument, and its loop.enabled is expected to be missing,
    // which jq prints as null.
    for (const int note : { 72, 48, 60 })
        set.push_back (export_test::makeNote ("Keys " + juce::String (note), note, 48000.0, 6000, 2, note != 60));
    auto options = optionsForInExportPresetTargets ("op-xy", true, root.getChildFile ("Keys"));
    options.patchNameText = "";
    const auto outcome = runMultisampleExport (set, options);
    ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;

    const auto json = root.getChildFile ("Keys.preset/patch.json");
    const auto ranges = runProgram ({ "jq", "-c", "[.regions[] | [.[\"pitch.keycenter\"], .lokey, .hikey, .[\"loop.enabled\"], .[\"sample.end\"] == .framecount]]",
                                      json.getFullPathName() });
    EXPECT_EQ (ranges.exitCode, 0) << ranges.output;
    // Ranges meet halfway between neighbours: 48 and 60 meet at 54, which goes to the lower note,
    // so 60 starts at 55; 60 and 72 meet at 66 in the same way. The last column compares
    // sample.end with framecount.
    EXPECT_EQ (ranges.output, "[[48,0,54,true,true],[60,55,66,null,true],[72,67,127,true,true]]\n");
}

TEST (ExportPresetTargets, OpXyRootFolderNameIsTheFolderItLiesIn)
{
    const auto root = testing_support::makeTempFolder ("preset-opxy-root");
    struct Case { const char* what; juce::String patch; };
    // "Very long name " has 15 characters, so 17 of them make 255. The Unicode case has only 180
    // characters, but each group of two ideographs and a space takes 7 bytes, 420 in all, so it is
    // too long only when bytes are counted.
    const Case cases[] = {
        { "plain", "Pad" },
        { "leading dots", "..Dots" },
        { "a tab", "Tab\tName" },
        { "past the length rule", juce::String::repeatedString ("Very long name ", 17) },
        { "unicode past the length rule",
          juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xe6\x9c\xa8\xe7\x90\xb4 ")), 60) },
        { "slashes and colons", "A/B:C" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Named after the case, not the patch, so the folder inside the zip cannot match by taking
        // its name from the zip.
        const auto chosen = root.getChildFile (juce::String (c.what).replaceCharacter (' ', '-') + ".zip");
        auto options = optionsForInExportPresetTargets ("op-xy", false, chosen);
        options.patchNameText = c.patch;
        const auto outcome = runMultisampleExport (export_test::makeNoteSet ("Pad", 2, 48000.0, 4800, 1), options);
        ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;

        // Picks an unused name for each case, so the search below finds the folder of this archive
        // alone.
        const auto extracted = root.getChildFile ("x").getNonexistentChildFile ("zip", {}, false);
        ASSERT_EQ (runProgram ({ "unzip", "-tq", chosen.getFullPathName() }).exitCode, 0);
        ASSERT_TRUE (export_test::extractZip (chosen, extracted));
        const auto folders = extracted.findChildFiles (juce::File::findDirectories, false);
        ASSERT_EQ (folders.size(), 1);
        const auto json = folders[0].getChildFile ("patch.json");
        // With -j jq prints the raw value without a newline, so ".preset" can be appended directly
        // for the comparison.
        const auto name = runProgram ({ "jq", "-j", ".rootFolderName", json.getFullPathName() });
        ASSERT_EQ (name.exitCode, 0) << name.output;
        EXPECT_EQ (name.output + ".preset", folders[0].getFileName());
        // The extension counts towards the limit, so the stem has to be shortened far enough to
        // leave room for ".preset".
        EXPECT_LE (folders[0].getFileName().getNumBytesAsUTF8(), exportFileNameBytes);
    }
}
