// Every target's export read back by the programs that read such files, for a
// patch named with 200 characters and one named far outside ASCII: every WAV
// by sndfile-info, JSON by jq, XML by xmllint, the .adv by gzip and xmllint,
// archives by unzip, the .elmulti by Python's tomllib, SoundFont banks by
// polyphone; SFZ and EXS by this program's own readers, for want of another.
// Every file the export wrote keeps to the length rule and every file a
// preset names lies where it says.

#include "export/ExportFileNames.h"
#include "export/ExportJob.h"
#include "export/ExportTargets.h"
#include "formats/ExsReader.h"
#include "formats/SfzReader.h"

#include "ExportTestFiles.h"
#include "ExportTestSamples.h"
#include "support/ElmultiTomllib.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using export_test::runProgram;

// The nine characters of "Long Pad " times 23 make 207, cut to 200, which are also 200 bytes
// because the text is ASCII.
const juce::String longName = juce::String::repeatedString ("Long Pad ", 23).substring (0, 200);
const juce::String unicodeName (juce::CharPointer_UTF8 ("Fl\xc3\xbcgel \xe2\x99\xaf \xe6\x9c\xa8\xe7\x90\xb4 \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xf0\x9f\x8e\xb9"));

// Runs a program and returns what it printed.
juce::String outputOf (const juce::StringArray& arguments, int* exitCode = nullptr)
{
    const auto result = runProgram (arguments);
    // Callers that pass no exitCode judge the program only by what it printed.
    if (exitCode != nullptr)
        *exitCode = result.exitCode;
    return result.output;
}

// The values of one attribute over an XPath, as xmllint prints them.
juce::StringArray xmlAttributes (const juce::File& xml, const juce::String& xpath)
{
    // Counts on one attribute to a line: filename="a.wav" yields a.wav, the text between the first
    // =" and the last quote. Lines without =" are dropped, so an XPath that matches nothing gives
    // an empty array, which the callers treat as a failure.
    juce::StringArray values;
    for (const auto& line : juce::StringArray::fromLines (outputOf ({ "xmllint", "--xpath", xpath, xml.getFullPathName() })))
        if (line.contains ("=\""))
            values.add (line.fromFirstOccurrenceOf ("=\"", false, false).upToLastOccurrenceOf ("\"", false, false));
    return values;
}

void expectXmlValid (const juce::File& xml)
{
    // No schema or DTD is passed, so this proves the file well formed and says nothing about its
    // elements; the attribute lookups in the checks cover those.
    int exitCode = -1;
    const auto out = outputOf ({ "xmllint", "--noout", xml.getFullPathName() }, &exitCode);
    EXPECT_EQ (exitCode, 0) << xml.getFullPathName() << ": " << out;
}

void expectWavsBeside (const juce::File& preset, const juce::StringArray& names)
{
    // An empty list would pass the loop below without a single file being looked up, so it counts
    // as a failure. A name may hold a relative path, since getSiblingFile resolves it against the
    // preset's folder.
    EXPECT_FALSE (names.isEmpty()) << preset.getFullPathName();
    for (const auto& name : names)
        EXPECT_TRUE (preset.getSiblingFile (name).existsAsFile()) << name;
}

juce::File onlyFile (const juce::File& folder, const juce::String& pattern)
{
    const auto found = folder.findChildFiles (juce::File::findFiles, true, pattern);
    // The ASSERT macros return without a value and so cannot stand in a function that returns a
    // File. The caller therefore goes on with the first match, or with an empty File when there is
    // none.
    EXPECT_EQ (found.size(), 1) << pattern << " in " << folder.getFullPathName();
    return found.isEmpty() ? juce::File() : found[0];
}

// The name first, then every slot's sample, as Python's TOML reader reads them.
void checkElmulti (const juce::File& root, const juce::String&)
{
    const auto mapping = onlyFile (root.getChildFile ("Out"), "*.elmulti");
    auto read = juce::StringArray::fromLines (readElmultiWithTomllib (mapping.loadFileAsString()));
    // The patch name and at least one sample must be there. The name is no file, so it is removed
    // before the rest is looked up.
    ASSERT_GE (read.size(), 2) << read.joinIntoString ("\n");
    read.remove (0);
    expectWavsBeside (mapping, read);
}

// One row of the table the test walks. The check finds the export by a fixed name, so chosen and
// the paths inside the check must change together: "Out" becomes Out.preset for op-xy and
// Out.multisample for bitwig. An ASSERT that fails in a check leaves only that check, and the test
// goes on with the next row.
struct Target
{
    const char* id;
    bool folderMode;
    const char* chosen;
    std::function<void (const juce::File& root, const juce::String& patch)> check;
};

const Target targets[] = {
    { "op-xy", true, "Out", [] (const juce::File& root, const juce::String& patch)
      {
          const auto json = root.getChildFile ("Out.preset/patch.json");
          int exitCode = -1;
          // jq prints the folder name first and then one sample to a line. Without trimEnd the
          // last newline would add an empty entry, which would be looked up as a sample.
          auto read = juce::StringArray::fromLines (outputOf ({ "jq", "-r", ".rootFolderName, .regions[].sample", json.getFullPathName() },
                                                              &exitCode).trimEnd());
          ASSERT_EQ (exitCode, 0) << read.joinIntoString ("\n");
          // Compared with the shortened or cleaned stem, as the raw patch name need not survive as
          // a file name.
          EXPECT_EQ (read[0], makeSafeExportFileStem (patch, "preset"));
          read.remove (0);
          expectWavsBeside (json, read);
      } },
    { "tonverk", true, "Out", checkElmulti },
    { "tonverk_bx", true, "Out", checkElmulti },
    { "bento", true, "Out", [] (const juce::File& root, const juce::String&)
      {
          const auto xml = root.getChildFile ("Out/patch.xml");
          expectXmlValid (xml);
          expectWavsBeside (xml, xmlAttributes (xml, "//params/@filename"));
      } },
    { "other", true, "Out", [] (const juce::File& root, const juce::String&)
      {
          const auto sfz = onlyFile (root.getChildFile ("Out"), "*.sfz");
          juce::StringArray samples;
          // In SFZ, default_path is a plain prefix of the sample opcode, so the two are joined as
          // text before the lookup beside the .sfz.
          for (const auto& region : readSfzRegions (sfz.loadFileAsString()))
              samples.add (region.defaultPath + region.sample);
          expectWavsBeside (sfz, samples);
      } },
    { "exs", true, "Out", [] (const juce::File& root, const juce::String&)
      {
          const auto exs = onlyFile (root.getChildFile ("Out"), "*.exs");
          juce::String error;
          juce::StringArray samples;
          for (const auto& zone : readExsInstrument (exs, error))
              samples.add (zone.sampleName);
          EXPECT_TRUE (error.isEmpty()) << error;
          expectWavsBeside (exs, samples);
      } },
    { "wav", true, "Out", [] (const juce::File&, const juce::String&) {} },
    { "decent", true, "Out", [] (const juce::File& root, const juce::String&)
      {
          const auto preset = onlyFile (root.getChildFile ("Out"), "*.dspreset");
          expectXmlValid (preset);
          expectWavsBeside (preset, xmlAttributes (preset, "//sample/@path"));
      } },
    { "bitwig", false, "Out", [] (const juce::File& root, const juce::String&)
      {
          const auto archive = root.getChildFile ("Out.multisample");
          int exitCode = -1;
          const auto tested = outputOf ({ "unzip", "-t", archive.getFullPathName() }, &exitCode);
          EXPECT_EQ (exitCode, 0) << tested;
          // Unpacking puts WAV files under root, which is harmless only because the test counts
          // them before it calls the check.
          const auto extracted = root.getChildFile ("extracted");
          ASSERT_TRUE (export_test::extractZip (archive, extracted));
          const auto xml = extracted.getChildFile ("multisample.xml");
          expectXmlValid (xml);
          expectWavsBeside (xml, xmlAttributes (xml, "//sample/@file"));
      } },
    { "ableton", false, "Out.adv", [] (const juce::File& root, const juce::String&)
      {
          const auto adv = root.getChildFile ("Out.adv");
          int exitCode = -1;
          // The comma operator runs gzip first, which fills exitCode, and then hands exitCode to
          // the comparison.
          EXPECT_EQ ((outputOf ({ "gzip", "-t", adv.getFullPathName() }, &exitCode), exitCode), 0);
          const auto xml = root.getChildFile ("Out.xml");
          ASSERT_TRUE (xml.replaceWithText (outputOf ({ "gzip", "-dc", adv.getFullPathName() })));
          expectXmlValid (xml);
          // These paths are opened as they stand, not beside the preset, so they have to be
          // absolute. The emptiness test is repeated here because expectWavsBeside is not used.
          const auto paths = xmlAttributes (xml, "//FileRef/Path/@Value");
          EXPECT_FALSE (paths.isEmpty());
          for (const auto& path : paths)
              EXPECT_TRUE (juce::File (path).existsAsFile()) << path;
      } },
    { "sf2", false, "Bank.sf2", [] (const juce::File& root, const juce::String&)
      {
          const auto out = root.getChildFile ("polyphone");
          ASSERT_TRUE (out.createDirectory());
          int exitCode = -1;
          // env sets the variable for this one program; Qt's offscreen platform lets polyphone
          // start without a display. The bank comes out as SFZ, so readSfzRegions can count one
          // region for each of the three notes.
          const auto said = outputOf ({ "env", "QT_QPA_PLATFORM=offscreen", "polyphone", "-3", "-i",
                                        root.getChildFile ("Bank.sf2").getFullPathName(), "-d", out.getFullPathName() },
                                      &exitCode);
          EXPECT_EQ (exitCode, 0) << said;
          const auto sfz = onlyFile (out, "*.sfz");
          EXPECT_EQ (readSfzRegions (sfz.loadFileAsString()).size(), 3u);
      } },
};
} // namespace

TEST (ExportOutsideTools, EveryTargetReadsBackWithLongAndUnicodeNames)
{
    ASSERT_TRUE (juce::File ("/usr/bin/polyphone").existsAsFile()) << "polyphone reads the SoundFont banks";
    for (const auto& patch : { longName, unicodeName })
    {
        for (const auto& target : targets)
        {
            SCOPED_TRACE (juce::String (target.id) + " named " + patch);
            const auto root = testing_support::makeTempFolder ("outside-tools");
            auto notes = export_test::makeNoteSet ("Pad", 3, 48000.0, 9600, 2);
            // All three names now begin with the same patch name. If shortening a name merely cut
            // off its end, the samples would collide, and the count of WAV files below would show
            // it.
            for (auto& note : notes)
                note.fileName = patch + " " + note.fileName;
            auto options = export_test::folderExportOptions (target.id, root.getChildFile (target.chosen), patch);
            options.folderMode = target.folderMode;
            options.isAbleton = juce::String (target.id) == "ableton";
            // Lies under root so that the samples of the Ableton export are found by the count and
            // the length check too.
            options.ableton.sampleFolder = root.getChildFile ("Samples");
            const auto outcome = runMultisampleExport (notes, options);
            // Ends the whole test, not just this target, because the code is in the test body
            // itself.
            ASSERT_EQ (outcome.status, ExportOutcome::Status::done) << outcome.statusLine;

            int wavs = 0;
            for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
            {
                const auto file = entry.getFile();
                // Measured in UTF-8 bytes, not characters: a name of 100 characters at three bytes
                // each counts as 300. Only files are visited, so folder names are not measured
                // here.
                EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), exportFileNameBytes) << file.getFileName();
                if (file.hasFileExtension ("wav"))
                {
                    ++wavs;
                    const auto info = outputOf ({ "sndfile-info", file.getFullPathName() });
                    EXPECT_FALSE (info.contains ("Error")) << info;
                    EXPECT_TRUE (info.contains ("Sample Rate")) << info;
                }
            }
            const juce::String id (target.id);
            // Three notes give three WAV files, except that tonverk_bx puts its samples into one,
            // and sf2 and bitwig leave none beside the bank or archive.
            EXPECT_EQ (wavs, id == "sf2" || id == "bitwig" ? 0 : id == "tonverk_bx" ? 1 : 3); // the others hold them inside
            // Has to follow the loop above, since some checks write files of their own under root.
            target.check (root, patch);
        }
    }
}
