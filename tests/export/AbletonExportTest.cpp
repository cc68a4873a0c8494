// Ableton Sampler exports through the whole job: the ZIP in User Library
// layout and the .adv beside a sample folder, each .adv checked with gzip
// and xmllint; a missing template and an earlier .adv; the one question before
// files of other exports in the shared sample folder are replaced; the sizes
// and dates the .adv records for its WAVs.

#include "export/ExportJob.h"
#include "export/ExportTargets.h"

#include "ExportTestSamples.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Status = ExportOutcome::Status;

// Builds the options for one export of the patch "Pad". For a ZIP, chosen is the path without its
// extension and the tests pass an empty sample folder; otherwise chosen is the .adv itself and the
// WAVs go to sampleFolder. Callers add a template loader or a confirmation callback afterwards.
ExportJobOptions abletonOptions (bool zip, const juce::File& chosen, const juce::File& sampleFolder)
{
    ExportJobOptions o;
    o.targetId = "ableton";
    o.isAbleton = true;
    o.ableton.exportAsZip = zip;
    o.ableton.sampleFolder = sampleFolder;
    o.chosenLocation = chosen;
    o.audioFormatId = 3;
    o.tailModeId = 1;
    o.patchNameText = "Pad";
    o.deviceBoxText = exportTargetItemText ("ableton");
    // Reads audioFormatId back from the options, so the id has to be set first for the text and
    // the id to agree.
    o.audioFormatBoxText = exportAudioFormatItemText (o.audioFormatId);
    return o;
}

// Exit code and output of a shell line.
std::pair<int, juce::String> shell (const juce::String& line)
{
    // The redirect binds to the last command of a pipeline, and the exit code is that command's
    // too. A program that cannot start gives -1, which fails a check for 0.
    juce::ChildProcess process;
    if (! testing_support::startProgram (process, juce::StringArray { "sh", "-c", line + " 2>&1" }))
        return { -1, {} };
    // Reading comes before waiting: a child that fills the output pipe blocks until someone reads
    // it, so waiting first could run into the 30 second limit.
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    return { static_cast<int> (process.getExitCode()), output };
}

// Checks that a preset is intact gzip, well-formed XML and holds three zones, the number of notes
// in the sets exported here. The ASSERT leaves only this helper, so the calling test carries on
// after a missing file.
void checkAdv (const juce::File& adv)
{
    ASSERT_TRUE (adv.existsAsFile()) << adv.getFullPathName();
    const auto path = adv.getFullPathName().quoted ('\'');
    // Runs on its own because the pipelines below report the exit code of xmllint or grep, not
    // that of zcat.
    const auto gzip = shell ("gzip -t " + path);
    EXPECT_EQ (gzip.first, 0) << gzip.second;
    const auto xml = shell ("zcat " + path + " | xmllint --noout -");
    EXPECT_EQ (xml.first, 0) << xml.second;
    // The space after the tag name keeps the enclosing MultiSampleParts element out of the count.
    // grep -c counts lines rather than matches, so this relies on each zone's opening tag having
    // its own line. The output ends in a newline, hence the trim.
    const auto zones = shell ("zcat " + path + " | grep -c '<MultiSamplePart '");
    EXPECT_EQ (zones.second.trim(), "3");
}

// Stands in for the template loader: the zone template comes back empty, every other name gets a
// stub with the zones placeholder. Building the preset then fails at the zones, which lets the
// tests look at what a failed export leaves behind.
juce::String missingZoneTemplate (const juce::String& name)
{
    return name == "ADV-Zone-Template.xml" ? juce::String() : juce::String ("<a>%MULTI_SAMPLE_PARTS%</a>");
}
} // namespace

TEST (AbletonExport, ZipHasTheUserLibraryLayout)
{
    const auto root = testing_support::makeTempFolder ("ableton-zip");
    const auto outcome = runMultisampleExport (export_test::makeNoteSet ("Pad", 3, 48000.0, 9600, 2),
                                               abletonOptions (true, root.getChildFile ("Pad"), {}));
    ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;

    // The job adds the extension itself: the chosen location was "Pad".
    const auto zip = root.getChildFile ("Pad.zip");
    const auto listing = shell ("unzip -l " + zip.getFullPathName().quoted ('\''));
    EXPECT_EQ (listing.first, 0) << listing.second;
    EXPECT_TRUE (listing.second.contains ("Presets/Instruments/Sampler/Pad.adv")) << listing.second;
    // unzip -l prints the path last on each line, so a line that ends in .wav is an entry and not
    // a header or the total.
    int wavs = 0;
    for (const auto& line : juce::StringArray::fromLines (listing.second))
        if (line.contains ("Samples/Imported/") && line.endsWith (".wav"))
            ++wavs;
    EXPECT_EQ (wavs, 3) << listing.second;

    const auto extracted = root.getChildFile ("x");
    ASSERT_EQ (shell ("unzip -q " + zip.getFullPathName().quoted ('\'') + " -d " + extracted.getFullPathName().quoted ('\'')).first, 0);
    checkAdv (extracted.getChildFile ("Presets/Instruments/Sampler/Pad.adv"));

    // A new target name is needed here: Pad.zip already exists, so only an unused name can show
    // that a failed export leaves no ZIP.
    auto options = abletonOptions (true, root.getChildFile ("Other"), {});
    options.abletonTemplateLoader = missingZoneTemplate;
    const auto failed = runMultisampleExport (export_test::makeNoteSet ("Pad", 3, 48000.0, 9600, 2), options);
    EXPECT_EQ (failed.statusLine, "ADV export failed: could not build .adv preset.");
    EXPECT_FALSE (root.getChildFile ("Other.zip").exists());
}

TEST (AbletonExport, AdvBesideTheSampleFolderReplacesAnEarlierOneOnlyWhenComplete)
{
    const auto root = testing_support::makeTempFolder ("ableton-folder");
    const auto samples = root.getChildFile ("Samples");
    const auto adv = root.getChildFile ("Presets/Pad.adv");
    // The failing export needs an earlier preset to threaten, so its folder must exist before the
    // text is written. The sample folder is deliberately not created, because its absence is
    // checked after the failure.
    ASSERT_TRUE (adv.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (adv.replaceWithText ("earlier preset"));

    auto options = abletonOptions (false, adv, samples);
    options.abletonTemplateLoader = missingZoneTemplate;
    const auto failed = runMultisampleExport (export_test::makeNoteSet ("Pad", 3, 48000.0, 9600, 2), options);
    // The wording differs from the ZIP case, although the same loader causes both failures.
    EXPECT_EQ (failed.statusLine, "ADV export failed: could not write .adv file.");
    EXPECT_EQ (adv.loadFileAsString(), "earlier preset");
    EXPECT_FALSE (samples.exists()) << "a failed export delivers no WAV either";

    // Same destination, now with the default templates. No confirmation callback is set, and none
    // is needed: the failed run left no WAVs, so no names clash.
    const auto outcome = runMultisampleExport (export_test::makeNoteSet ("Pad", 3, 48000.0, 9600, 2), abletonOptions (false, adv, samples));
    ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;
    checkAdv (adv);
    EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 3);
    // Counts hidden entries too, as no flag excludes them. One entry means the preset alone,
    // without a temporary file beside it.
    EXPECT_EQ (adv.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // Every zone's absolute path is a WAV in the sample folder.
    const auto paths = shell ("zcat " + adv.getFullPathName().quoted ('\'') + " | grep -o '<Path Value=\"[^\"]*\"' | cut -d'\"' -f2");
    // Trimming first drops the final newline, which could otherwise add an empty entry to the
    // expected three.
    const auto lines = juce::StringArray::fromLines (paths.second.trim());
    EXPECT_EQ (lines.size(), 3);
    for (const auto& path : lines)
        EXPECT_TRUE (juce::File (path).existsAsFile() && juce::File (path).getParentDirectory() == samples) << path;
}

// Runs a clash in the shared sample folder under three conditions. Without a callback the job
// behaves as if the user had refused: it cancels and writes nothing. Only an explicit yes replaces
// the WAVs.
TEST (AbletonExport, SameNamedFilesInTheSampleFolderAreReplacedOnlyWhenTheUserSaysSo)
{
    enum class Answer
    {
        nobodyAsks,
        keep,
        replace
    };
    for (const auto answer : { Answer::nobodyAsks, Answer::keep, Answer::replace })
    {
        SCOPED_TRACE (static_cast<int> (answer));
        const auto root = testing_support::makeTempFolder ("ableton-shared");
        const auto samples = root.getChildFile ("Samples");
        const auto adv = root.getChildFile ("Pad.adv");
        // A real first export supplies the WAV names, so the test does not need to know how they
        // are built.
        const auto first = runMultisampleExport (export_test::makeNoteSet ("Pad", 3, 48000.0, 9600, 2),
                                                 abletonOptions (false, adv, samples));
        ASSERT_EQ (first.status, Status::done) << first.statusLine;

        // Another export's files under the same names, one unrelated file, an earlier preset.
        auto wavs = samples.findChildFiles (juce::File::findFiles, false, "*.wav");
        // Collected before Unrelated.wav is added, so the list holds just the three names that
        // will clash. Sorting gives it a fixed order for the comparison with the names asked
        // about.
        wavs.sort();
        ASSERT_EQ (wavs.size(), 3);
        for (const auto& wav : wavs)
            ASSERT_TRUE (wav.replaceWithText ("other export"));
        ASSERT_TRUE (samples.getChildFile ("Unrelated.wav").replaceWithText ("unrelated"));
        ASSERT_TRUE (adv.replaceWithText ("earlier preset"));

        // The same patch name makes the WAV names clash, while a new preset name keeps Pad.adv out
        // of it. Whether Pad2.adv exists afterwards shows if anything was delivered.
        auto options = abletonOptions (false, root.getChildFile ("Pad2.adv"), samples);
        juce::StringArray askedNames;
        juce::File askedFolder;
        int questions = 0;
        // For nobodyAsks the callback stays unset. The lambda captures locals of this iteration by
        // reference, so the options must not be used after it ends.
        if (answer != Answer::nobodyAsks)
            options.confirmReplacingSampleFiles = [&] (const juce::File& folder, const juce::StringArray& names)
            {
                ++questions;
                askedFolder = folder;
                askedNames = names;
                return answer == Answer::replace;
            };
        const auto outcome = runMultisampleExport (export_test::makeNoteSet ("Pad", 3, 48000.0, 9600, 2), options);

        if (answer != Answer::nobodyAsks)
        {
            // One question covers all three files, not one question per file.
            EXPECT_EQ (questions, 1);
            EXPECT_EQ (askedFolder, samples);
            juce::StringArray expected;
            for (const auto& wav : wavs)
                expected.add (wav.getFileName());
            // The order of the names in the question is not part of the check, so they are sorted
            // like the expected ones.
            askedNames.sort (false);
            EXPECT_EQ (askedNames, expected);
        }
        if (answer == Answer::replace)
        {
            ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;
            checkAdv (root.getChildFile ("Pad2.adv"));
            // The placeholder text is 12 bytes long, and 9600 frames of audio take far more than
            // 1000, so the size alone tells a new WAV from a kept one.
            for (const auto& wav : wavs)
                EXPECT_GT (wav.getSize(), 1000) << wav.getFileName();
        }
        else
        {
            // A refusal counts as cancelled, not as a failure, and the status line gives the
            // number of files and the folder.
            EXPECT_EQ (outcome.status, Status::cancelled);
            EXPECT_EQ (outcome.statusLine, "Export cancelled: 3 file(s) of the same names in " + samples.getFullPathName()
                                               + " were kept; nothing was written.");
            EXPECT_FALSE (root.getChildFile ("Pad2.adv").exists());
            for (const auto& wav : wavs)
                EXPECT_EQ (wav.loadFileAsString(), "other export") << wav.getFileName();
        }
        // Nothing else changed: no staging leftovers, the earlier preset and the unrelated file stay.
        EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 4);
        // Dot entries are counted separately, because the count above skips hidden files and would
        // miss a hidden staging folder.
        EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
        EXPECT_EQ (samples.getChildFile ("Unrelated.wav").loadFileAsString(), "unrelated");
        EXPECT_EQ (adv.loadFileAsString(), "earlier preset");
    }
}

// Exports three times into one folder with different lengths and compares each preset with the
// files on disk. A size or date taken from the file being replaced, or from before delivery, would
// show up as a mismatch.
TEST (AbletonExport, RecordedSizesAndDatesAreThoseOfTheDeliveredWavs)
{
    // Each zone's recorded file: its path, size and date as the .adv states them.
    struct Recorded
    {
        juce::File file;
        juce::int64 size = -1;
        juce::int64 seconds = -1;
    };
    // Unpacks a preset and returns one entry for each SampleRef in it. Text that is not XML gives
    // an empty list, which the caller's check for three zones catches.
    const auto recordedIn = [] (const juce::File& adv)
    {
        juce::FileInputStream in (adv);
        // The stream does not own its source (false), as the file stream lives on the stack. It is
        // declared after that stream and so is destroyed first. The format argument makes it
        // expect a gzip header instead of a zlib one.
        juce::GZIPDecompressorInputStream gzip (&in, false, juce::GZIPDecompressorInputStream::gzipFormat);
        std::vector<Recorded> zones;
        const auto xml = juce::XmlDocument::parse (gzip.readEntireStreamAsString());
        if (xml == nullptr)
            return zones;
        // A std::function rather than auto, because the lambda calls itself through the captured
        // name.
        std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e)
        {
            if (e.hasTagName ("SampleRef"))
            {
                const auto* fileRef = e.getChildByName ("FileRef");
                // Accepts a null parent, so a SampleRef without a FileRef yields empty strings
                // instead of a crash. Empty text reads as 0, and the size check against 44 below
                // rejects that.
                const auto value = [] (const juce::XmlElement* parent, const char* name)
                {
                    const auto* child = parent != nullptr ? parent->getChildByName (name) : nullptr;
                    return child != nullptr ? child->getStringAttribute ("Value") : juce::String();
                };
                // Path and size sit under FileRef, but the date is a child of SampleRef itself.
                zones.push_back ({ juce::File (value (fileRef, "Path")), value (fileRef, "OriginalFileSize").getLargeIntValue(),
                                   value (&e, "LastModDate").getLargeIntValue() });
            }
            for (const auto* child : e.getChildIterator())
                visit (*child);
        };
        visit (*xml);
        return zones;
    };

    const auto root = testing_support::makeTempFolder ("ableton-sizes");
    const auto samples = root.getChildFile ("Samples");
    struct Case
    {
        const char* what;
        int frames;
    };
    // The second and third exports replace the files of the first, longer and shorter.
    for (const auto& c : { Case { "fresh folder", 9600 }, Case { "over shorter files", 24000 },
                           Case { "over longer files", 4800 } })
    {
        SCOPED_TRACE (c.what);
        // Named after the frame count, so each case writes its own preset, such as 24000.adv,
        // while the WAVs share their names.
        const auto adv = root.getChildFile (juce::String (c.frames) + ".adv");
        auto options = abletonOptions (false, adv, samples);
        // From the second case on the WAV names clash, and without a yes the job would cancel.
        options.confirmReplacingSampleFiles = [] (const juce::File&, const juce::StringArray&) { return true; };
        const auto outcome = runMultisampleExport (export_test::makeNoteSet ("Pad", 3, 48000.0, c.frames, 2), options);
        ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;

        const auto zones = recordedIn (adv);
        ASSERT_EQ (zones.size(), 3u);
        for (const auto& zone : zones)
        {
            ASSERT_TRUE (zone.file.existsAsFile()) << zone.file.getFullPathName();
            EXPECT_EQ (zone.file.getParentDirectory(), samples);
            EXPECT_EQ (zone.size, zone.file.getSize()) << zone.file.getFileName();
            // 44 bytes is the header of a plain PCM WAV, so a larger size means that audio data
            // was there when it was recorded.
            EXPECT_GT (zone.size, 44) << zone.file.getFileName();
            // The preset holds whole seconds since 1970, so the file time is cut by integer
            // division: 1999 ms counts as 1.
            EXPECT_EQ (zone.seconds, zone.file.getLastModificationTime().toMilliseconds() / 1000) << zone.file.getFileName();
        }
    }
}
