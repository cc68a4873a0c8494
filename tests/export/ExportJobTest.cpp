// The whole export job on generated notes: SFZ into a folder and into a ZIP
// (checked with unzip and read back by the tests' own SFZ reader and by
// libsndfile), cancelling, failures that must leave the destination alone,
// partial results, and names that try to leave the export.

#include "export/ExportJob.h"
#include "export/ExportSink.h"
#include "export/ExportTargets.h"

#include "ExportTestFiles.h"
#include "ExportTestSamples.h"
#include "SfzTestParser.h"
#include "SndfileProbe.h"
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <sys/stat.h>

namespace
{
using Status = ExportOutcome::Status;

// The default of six is relied on by the tests that expect "6 files", eight paths or six skipped
// samples. Tests that only care about the delivery ask for fewer.
std::vector<SampleModel> noteSetInExportJob (int count = 6)
{
    return export_test::makeNoteSet ("Pad", count, 48000.0, 24000, 2);
}

ExportJobOptions optionsForInExportJob (const juce::String& target, bool folder, const juce::File& chosen)
{
    ExportJobOptions o;
    o.targetId = target;
    o.folderMode = folder;
    o.chosenLocation = chosen;
    o.audioFormatId = 5; // 44.1 kHz / 24 bit
    o.tailModeId = 1;
    // This ceiling comes back in the status line as "Peak: -1.0 dBFS", so the expected texts
    // change with it.
    o.peakCeilingDb = -1.0;
    o.patchNameText = "Pad";
    o.deviceBoxText = exportTargetItemText (target);
    o.audioFormatBoxText = exportAudioFormatItemText (o.audioFormatId);
    return o;
}

using export_test::everythingUnder;
using export_test::runProgram;

// Reads the SFZ of an export back and checks it against its WAV files: every
// region names a WAV beside the preset, the key ranges tile the keyboard in
// note order, each WAV carries the region's root note and loop, and no WAV is
// unused or used twice.
void checkSfzExport (const juce::File& sfzFile, int expectedRegions, double expectedRate, int expectedSubtype)
{
    // The ASSERT macros return from this function only, so it has to be void. After a fatal
    // failure here the calling test still carries on with its own checks.
    ASSERT_TRUE (sfzFile.existsAsFile()) << sfzFile.getFullPathName();
    const auto regions = parseSfzRegions (sfzFile.loadFileAsString());
    ASSERT_EQ (static_cast<int> (regions.size()), expectedRegions);

    std::set<juce::String> samplesSeen;
    std::vector<std::pair<int, int>> keyRanges;
    for (const auto& region : regions)
    {
        const auto sampleName = region.at ("sample");
        // insert() reports false for a name already in the set, which catches two regions sharing
        // one WAV. Together with the file count at the end, this also proves that no WAV is left
        // unused.
        EXPECT_TRUE (samplesSeen.insert (sampleName).second) << sampleName;
        const auto wav = sfzFile.getParentDirectory().getChildFile (sampleName);
        ASSERT_TRUE (wav.existsAsFile()) << sampleName;

        const auto probe = probeWithSndfile (wav);
        ASSERT_TRUE (probe.has_value()) << sampleName;
        EXPECT_EQ (probe->sampleRate, static_cast<int> (expectedRate)) << sampleName;
        EXPECT_EQ (probe->subtype, expectedSubtype) << sampleName;
        EXPECT_EQ (probe->channels, 2) << sampleName;
        EXPECT_EQ (probe->baseNote, sfzInt (region, "pitch_keycenter")) << sampleName;

        const int lo = sfzInt (region, "lokey"), hi = sfzInt (region, "hikey");
        // A region has to cover its own root note; otherwise the key that plays the sample at its
        // original pitch would belong to another region.
        EXPECT_LE (lo, sfzInt (region, "pitch_keycenter")) << sampleName;
        EXPECT_GE (hi, sfzInt (region, "pitch_keycenter")) << sampleName;
        keyRanges.emplace_back (lo, hi);

        if (region.at ("loop_mode") == "loop_continuous")
        {
            // The size must be checked before loops[0] is read, since indexing an empty vector is
            // undefined.
            ASSERT_EQ (probe->loops.size(), 1u) << sampleName;
            EXPECT_EQ (static_cast<int> (probe->loops[0].start), sfzInt (region, "loop_start")) << sampleName;
            // The two formats count the end differently: the probe gives the frame after the loop,
            // SFZ gives the last frame inside it. A probe end of 1000 matches loop_end 999, and
            // such a file would then be 999 + 1 + 32 = 1032 frames long.
            EXPECT_EQ (static_cast<int> (probe->loops[0].end) - 1, sfzInt (region, "loop_end")) << sampleName;
            // Room after the loop: 32 frames.
            EXPECT_EQ (probe->frames, sfzInt (region, "loop_end") + 1 + 32) << sampleName;
        }
        else
        {
            EXPECT_TRUE (probe->loops.empty()) << sampleName;
        }
    }

    // Regions may stand in any order in the preset, so they are sorted by low key before
    // neighbours are compared. The region count asserted above keeps front() and back() from being
    // called on an empty vector.
    std::sort (keyRanges.begin(), keyRanges.end());
    EXPECT_EQ (keyRanges.front().first, 0);
    EXPECT_EQ (keyRanges.back().second, 127);
    // Each range must begin one key after the previous one ends: 0-49 has to be followed by 50. A
    // gap would leave silent keys and an overlap would sound two samples. With the ends fixed at 0
    // and 127, this covers the whole keyboard.
    for (size_t i = 1; i < keyRanges.size(); ++i)
        EXPECT_EQ (keyRanges[i].first, keyRanges[i - 1].second + 1);

    EXPECT_EQ (sfzFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.wav"), expectedRegions);
}

// A folder delivery renders its WAVs into the export folder's staging area, a
// ZIP delivery into the temporary folder: a full disk is named accordingly.
juce::String diskFullLine (bool folderDelivery)
{
    // The closing sentence is the reason the tests' own WAV writers return through
    // juce::Result::fail, so the texts have to be changed together.
    return folderDelivery ? "Export failed: could not write folder contents. The disk is full."
                          : "Export failed: could not write the temporary WAV files. The disk is full.";
}
} // namespace

TEST (ExportJob, SfzFolderExportReadsBack)
{
    const auto root = testing_support::makeTempFolder ("job-sfz-folder");
    const auto folder = root.getChildFile ("Pad");
    std::vector<ExportProgress> reports;

    const auto outcome = runMultisampleExport (noteSetInExportJob(), optionsForInExportJob ("other", true, folder),
                                               [&] (const ExportProgress& p) { reports.push_back (p); });

    ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;
    // One of the six notes is counted as a one-shot, so the set exercises regions both with and
    // without a loop.
    EXPECT_EQ (outcome.statusLine, "Export done: 6 files in folder -> " + folder.getFullPathName()
                                       + "  |  One-Shots: 1  |  Peak: -1.0 dBFS");
    checkSfzExport (folder.getChildFile ("Pad.sfz"), 6, 44100.0, sndfileSubtypePcm24());

    // Only the export's files: no staging folder, nothing beside the folder.
    EXPECT_EQ (everythingUnder (root).size(), 8u);
    // The eight paths above are the Pad folder, the preset and six WAVs. filesWritten lists files
    // only, hence 7, while exportNames has one name per sample.
    EXPECT_EQ (outcome.filesWritten.size(), 7);
    EXPECT_EQ (outcome.exportNames.size(), 6u);
    // The browser is pointed at the parent, where the new folder can be seen, and not at the
    // folder itself.
    EXPECT_EQ (outcome.exportBrowserPath, root.getFullPathName());

    ASSERT_TRUE (outcome.toast.has_value());
    EXPECT_EQ (outcome.toast->presetLine, "Preset: Pad");
    EXPECT_EQ (outcome.toast->targetLine, "Target: SFZ  |  44.1kHz / 24 Bit");
    EXPECT_EQ (outcome.toast->countLine, "WAV files written: 6");
    EXPECT_EQ (outcome.toast->message, "Saved as folder:\n" + folder.getFullPathName());
    EXPECT_TRUE (outcome.toast->sizeLine.startsWith ("Folder size: "));
    // A folder toast carries a message with the path and stays for 200 ticks. The ZIP toast in the
    // next test has no message and stays for 100.
    EXPECT_EQ (outcome.toast->hideAfterTicks, 200);

    // Six notes give at least one report each, and there has to be at least one more for the work
    // after rendering.
    ASSERT_GE (reports.size(), 7u);
    EXPECT_TRUE (reports.front().text.startsWith ("Rendering 1 of 6: "));
    EXPECT_DOUBLE_EQ (reports.back().fraction, 1.0);
}

TEST (ExportJob, SfzZipExportPassesUnzipAndReadsBack)
{
    const auto root = testing_support::makeTempFolder ("job-sfz-zip");
    // The extension is added when the user left it out.
    const auto outcome = runMultisampleExport (noteSetInExportJob(), optionsForInExportJob ("other", false, root.getChildFile ("Pad")));
    ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;

    const auto zipFile = root.getChildFile ("Pad.zip");
    EXPECT_EQ (outcome.statusLine, "Export done: 6 files -> Pad.zip  |  One-Shots: 1  |  Peak: -1.0 dBFS");
    // Compared as a whole set, so a work file, or a second file under the chosen name without its
    // extension, would fail here. This has to run before the archive is unpacked into the same
    // root.
    EXPECT_EQ (everythingUnder (root), std::set<juce::String> ({ "Pad.zip" }));

    // unzip is an independent reader: -t decompresses each entry and checks its CRC, so the
    // archive is not judged by the code that wrote it. The test needs the program to be installed.
    const auto test = runProgram ({ "unzip", "-t", zipFile.getFullPathName() });
    EXPECT_EQ (test.exitCode, 0) << test.output;
    EXPECT_TRUE (test.output.contains ("No errors detected")) << test.output;

    const auto extracted = root.getChildFile ("extracted");
    const auto unzip = runProgram ({ "unzip", "-q", zipFile.getFullPathName(), "-d", extracted.getFullPathName() });
    ASSERT_EQ (unzip.exitCode, 0) << unzip.output;
    EXPECT_EQ (everythingUnder (extracted).size(), 8u); // Pad/, Pad.sfz and six WAVs
    // In the archive the files sit inside one Pad folder, whereas a folder export puts them
    // straight into the chosen folder. Hence the extra path step.
    checkSfzExport (extracted.getChildFile ("Pad/Pad.sfz"), 6, 44100.0, sndfileSubtypePcm24());

    ASSERT_TRUE (outcome.toast.has_value());
    EXPECT_EQ (outcome.toast->sizeLine, "ZIP file size: " + juce::File::descriptionOfSizeInBytes (zipFile.getSize()));
    EXPECT_TRUE (outcome.toast->message.isEmpty());
    // Half the ticks of the folder toast, as there is no path to read.
    EXPECT_EQ (outcome.toast->hideAfterTicks, 100);
}

TEST (ExportJob, WavExportPutsTheSamplesInTheFolder)
{
    const auto folder = testing_support::makeTempFolder ("job-wav").getChildFile ("Takes");
    auto options = optionsForInExportJob ("wav", true, folder);
    options.audioFormatId = 3; // 48 kHz / 16 bit: no resampling
    const auto outcome = runMultisampleExport (noteSetInExportJob (3), options);
    ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;

    const auto files = everythingUnder (folder);
    // The listing includes folders and other file types, so 3 also means that this target wrote no
    // preset and no subfolder.
    EXPECT_EQ (files.size(), 3u);
    for (const auto& name : files)
    {
        EXPECT_TRUE (name.endsWith (".wav")) << name;
        const auto probe = probeWithSndfile (folder.getChildFile (name));
        ASSERT_TRUE (probe.has_value()) << name;
        EXPECT_EQ (probe->sampleRate, 48000);
        EXPECT_EQ (probe->subtype, sndfileSubtypePcm16());
    }
}

// Cancelling during the rendering leaves every kind of destination as it was:
// a new folder is not left behind, an existing one keeps its files, an
// existing archive keeps its bytes.
TEST (ExportJob, CancelMidExportLeavesNoPartialDestination)
{
    const auto root = testing_support::makeTempFolder ("job-cancel");
    // An existing folder and an existing archive, both with recognisable text inside, stand for
    // earlier exports. Neither needs to be a valid preset or ZIP for this test.
    const auto existing = root.getChildFile ("Existing");
    ASSERT_TRUE (existing.createDirectory());
    existing.getChildFile ("Pad.sfz").replaceWithText ("earlier preset");
    root.getChildFile ("Pad.zip").replaceWithText ("earlier archive");

    struct Case { bool folder; juce::File chosen; };
    const Case cases[] = { { true, root.getChildFile ("New") }, { true, existing }, { false, root.getChildFile ("Pad.zip") } };

    for (const auto& c : cases)
    {
        // Taken afresh for each case, so a leftover fails the case that caused it and not the ones
        // after it.
        const auto before = everythingUnder (root);
        // Each case has its own token, so cancelling one run cannot reach the next.
        ExportCancelToken cancel;
        const auto outcome = runMultisampleExport (noteSetInExportJob(), optionsForInExportJob ("other", c.folder, c.chosen),
                                                   [&] (const ExportProgress& p)
                                                   {
                                                       // Cancelling once two of the six notes are done
                                                       // means there is finished work to clean up.
                                                       // Cancelling before the first note would not test
                                                       // that.
                                                       if (p.samplesDone == 2)
                                                           cancel.cancel();
                                                   },
                                                   &cancel);
        EXPECT_EQ (outcome.status, Status::cancelled) << c.chosen.getFullPathName();
        EXPECT_EQ (outcome.statusLine, ExportTexts::cancelled);
        EXPECT_FALSE (outcome.toast.has_value());
        // This compares names only. The contents of the two existing files are checked after the
        // loop.
        EXPECT_EQ (everythingUnder (root), before) << c.chosen.getFullPathName();
    }
    EXPECT_EQ (existing.getChildFile ("Pad.sfz").loadFileAsString(), "earlier preset");
    EXPECT_EQ (root.getChildFile ("Pad.zip").loadFileAsString(), "earlier archive");
}

// An export that fails replaces nothing at the destination.
TEST (ExportJob, ExistingDestinationSurvivesAFailedExport)
{
    const auto root = testing_support::makeTempFolder ("job-failed");
    const auto folder = root.getChildFile ("Pad");
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("Pad.sfz").replaceWithText ("earlier preset");
    root.getChildFile ("Pad.zip").replaceWithText ("earlier archive");
    const auto before = everythingUnder (root);

    // Without loops, loop-only mode has to skip all six notes. The disk-full cases leave loopOnly
    // off, so the same notes get as far as being written.
    auto noLoops = noteSetInExportJob();
    for (auto& s : noLoops)
        s.hasExistingLoop = false;

    // A null line marks the disk-full cases. Their text depends on the kind of delivery and is
    // taken from diskFullLine instead.
    struct Case { const char* what; bool folder; bool loopOnly; bool diskFull; const char* line; };
    const Case cases[] = {
        { "loop-only without loops", true, true, false, "Export produced no WAV files. Loop-only mode skips samples without a valid loop." },
        { "loop-only without loops", false, true, false, "Export produced no WAV files. Loop-only mode skips samples without a valid loop." },
        { "disk full", true, false, true, nullptr },
        { "disk full", false, false, true, nullptr },
    };
    for (const auto& c : cases)
    {
        // Folder and ZIP cases aim at the destinations prepared above, so each run has something
        // it could overwrite.
        auto options = optionsForInExportJob ("other", c.folder, c.folder ? folder : root.getChildFile ("Pad.zip"));
        options.loopOnly = c.loopOnly;
        // Replaces the job's own WAV writer with one that fails on its first call, so no disk has
        // to be filled.
        if (c.diskFull)
            options.temporaryWavWriter = [] (const juce::File&, const juce::MemoryBlock&) { return juce::Result::fail ("The disk is full."); };

        const auto outcome = runMultisampleExport (noLoops, options);
        EXPECT_EQ (outcome.status, Status::failed) << c.what;
        // The status line names each skipped sample with its reason, in note order, after the
        // failure itself. The juce::String wrapper is needed because two C string pointers cannot
        // be joined with +.
        if (c.line != nullptr)
            EXPECT_EQ (outcome.statusLine, juce::String (c.line) + "  |  Skipped: 6 sample(s): Pad_c2 (no loop), Pad_d2 (no loop), "
                                                             "Pad_e2 (no loop), Pad_f#2 (no loop), Pad_g#2 (no loop), Pad_a#2 (no loop)")
                << c.what;
        else
            EXPECT_EQ (outcome.statusLine, diskFullLine (c.folder));
        EXPECT_FALSE (outcome.toast.has_value());
        EXPECT_EQ (everythingUnder (root), before) << c.what << (c.folder ? " folder" : " zip");
    }
    // The listings above compare names only, so the bytes are checked here once all four runs are
    // over.
    EXPECT_EQ (folder.getChildFile ("Pad.sfz").loadFileAsString(), "earlier preset");
    EXPECT_EQ (root.getChildFile ("Pad.zip").loadFileAsString(), "earlier archive");
}

// A temporary WAV that cannot be written part-way through (the disk filled
// up) ends the whole export as failed with the reason: the earlier export in
// the folder stays byte for byte, and no sample is silently dropped.
TEST (ExportJob, TemporaryWriteFailingPartWayFailsTheExport)
{
    const auto root = testing_support::makeTempFolder ("job-partway");
    const auto folder = root.getChildFile ("Pad");
    // Real exports this time, not placeholder text, so the new run would produce files with the
    // very names that have to survive.
    ASSERT_EQ (runMultisampleExport (noteSetInExportJob(), optionsForInExportJob ("other", true, folder)).status, Status::done);
    ASSERT_EQ (runMultisampleExport (noteSetInExportJob(), optionsForInExportJob ("other", false, root.getChildFile ("Pad.zip"))).status, Status::done);
    // Holds the bytes as well as the names. A rewrite under the same name would pass a comparison
    // of listings.
    std::map<juce::String, juce::MemoryBlock> before;
    for (const auto& name : everythingUnder (root))
        root.getChildFile (name).loadFileAsData (before[name]);

    for (const bool folderMode : { true, false })
    {
        auto options = optionsForInExportJob ("other", folderMode, folderMode ? folder : root.getChildFile ("Pad.zip"));
        // Starts again at 0 for each mode, so the failure comes at the third WAV both times.
        int writes = 0;
        options.temporaryWavWriter = [&] (const juce::File& file, const juce::MemoryBlock& bytes)
        {
            // Two WAVs have been written when the third fails, so the job has partial work to
            // discard. The counter goes up before the test and so includes the failing call.
            if (++writes == 3)
                return juce::Result::fail ("The disk is full.");
            // A real write error gives "?" as its reason, which does not match the expected line.
            // An unexpected disk problem thus cannot pass for the simulated one.
            return file.replaceWithData (bytes.getData(), bytes.getSize()) ? juce::Result::ok() : juce::Result::fail ("?");
        };

        const auto outcome = runMultisampleExport (noteSetInExportJob(), options);
        EXPECT_EQ (outcome.status, Status::failed);
        EXPECT_EQ (outcome.statusLine, diskFullLine (folderMode));
        // A count above 3 would mean that the job treated the failed WAV as one skipped sample and
        // went on.
        EXPECT_EQ (writes, 3) << "the export goes on after the disk filled up";
        EXPECT_FALSE (outcome.toast.has_value());

        // Collected from the keys of the earlier state, so the final comparison also notices files
        // that were added.
        std::set<juce::String> names;
        for (const auto& [name, bytes] : before)
        {
            names.insert (name);
            juce::MemoryBlock now;
            root.getChildFile (name).loadFileAsData (now);
            EXPECT_TRUE (now == bytes) << name;
        }
        EXPECT_EQ (everythingUnder (root), names);
    }
}

// Sample and patch names with separators and dot components stay single
// file names inside the export folder and inside the archive.
TEST (ExportJob, TraversalNamesStayInside)
{
    const auto root = testing_support::makeTempFolder ("job-traversal");
    // The exports go two levels below root so that climbing out of them is visible. From
    // a/b/Inside1, the name ../../Outside would land in a/Outside, which is still under root and
    // is found by the listing.
    const auto parent = root.getChildFile ("a/b");
    ASSERT_TRUE (parent.createDirectory());

    std::vector<SampleModel> samples;
    // The four names cover climbing up, dots alone, both kinds of separator inside a name, and an
    // absolute path.
    samples.push_back (export_test::makeNote ("../../escape", 48, 48000.0, 4800, 2, true));
    samples.push_back (export_test::makeNote ("..", 50, 48000.0, 4800, 2, true));
    samples.push_back (export_test::makeNote ("a/b\\c", 52, 48000.0, 4800, 2, false));
    samples.push_back (export_test::makeNote ("/etc/passwd", 54, 48000.0, 4800, 2, false));

    // Numbers the destinations Inside1 to Inside3 for folders and Inside4.zip to Inside6.zip for
    // archives. Each run starts on a fresh destination although all of them share one root.
    int run = 0;
    for (const bool folderMode : { true, false })
    {
        for (const auto* patch : { "../../Outside", "..", "/tmp/x" })
        {
            const auto name = "Inside" + juce::String (++run);
            const auto chosen = parent.getChildFile (folderMode ? name : name + ".zip");
            auto options = optionsForInExportJob ("other", folderMode, chosen);
            options.patchNameText = patch;
            const auto outcome = runMultisampleExport (samples, options);
            ASSERT_EQ (outcome.status, Status::done) << patch << " " << outcome.statusLine;

            // Lists the whole root after each run, so files from earlier runs are accepted by
            // their Inside prefix. The loop variable hides the outer name. A file that went
            // outside root cannot show up here; the counts below catch a sample missing from the
            // export.
            for (const auto& name : everythingUnder (root))
                EXPECT_TRUE (name == "a" || name == "a/b" || name.startsWith ("a/b/Inside")) << patch << ": " << name;

            if (folderMode)
            {
                for (const auto& file : everythingUnder (chosen))
                    EXPECT_FALSE (file.containsChar ('/')) << patch << ": " << file; // all at the top
                // All four samples have to arrive under separate names, even those whose name was
                // nothing but dots or separators.
                EXPECT_EQ (chosen.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 4);
                continue;
            }

            juce::ZipFile zip (chosen);
            // Four WAVs and the preset. The archive has no entry for the folder itself.
            ASSERT_EQ (zip.getNumEntries(), 5);
            for (int i = 0; i < zip.getNumEntries(); ++i)
            {
                const auto entry = zip.getEntry (i)->filename;
                EXPECT_TRUE (ExportSink::isContainedPath (entry)) << entry;
                // Splitting at the slash must give exactly two parts, the one top folder and a
                // file name. This does not rely on isContainedPath being right.
                EXPECT_EQ (juce::StringArray::fromTokens (entry, "/", {}).size(), 2) << entry;
            }
            const auto test = runProgram ({ "unzip", "-t", chosen.getFullPathName() });
            EXPECT_EQ (test.exitCode, 0) << test.output;
        }
    }
}

TEST (ExportJob, TwoSamplesNeverShareAFile)
{
    const auto folder = testing_support::makeTempFolder ("job-clash").getChildFile ("Pad");
    std::vector<SampleModel> samples;
    samples.push_back (export_test::makeNote ("Pad C3", 48, 48000.0, 4800, 2, true));
    // The same name on a different note. If the names were not made distinct, the second WAV would
    // replace the first and only one file would be found.
    samples.push_back (export_test::makeNote ("Pad C3", 60, 48000.0, 4800, 2, true));

    auto options = optionsForInExportJob ("wav", true, folder);
    const auto outcome = runMultisampleExport (samples, options);
    ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 2);
}

TEST (ExportJob, LongNamesKeepTheirSuffixAndExtension)
{
    // Names near the length limit: a cut after numbering would drop " (2)"
    // and ".wav" and let the second sample overwrite the first.
    const auto longName = juce::String::repeatedString ("a", 195);
    for (const auto* target : { "wav", "other" })
    {
        SCOPED_TRACE (target);
        const auto folder = testing_support::makeTempFolder ("job-long-names").getChildFile ("Long");
        std::vector<SampleModel> samples;
        // 195 letters and "_c3_v64" make 202 bytes, already over 200 without the extension. With
        // ".wav" inside the limit, 196 bytes remain for the stem: the letters and one underscore,
        // the same for both samples. So cutting alone makes the names clash, and they have to be
        // told apart afterwards.
        samples.push_back (export_test::makeNote (longName + "_c3_v64", 48, 48000.0, 4800, 2, true));
        samples.push_back (export_test::makeNote (longName + "_c3_v127", 60, 48000.0, 4800, 2, true));

        auto options = optionsForInExportJob (target, true, folder);
        // 199 letters and ".sfz" make 203 bytes, so the preset's name has to be shortened too,
        // without losing its extension.
        options.patchNameText = juce::String::repeatedString ("p", 199);
        const auto outcome = runMultisampleExport (samples, options);
        ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;

        const auto wavs = folder.findChildFiles (juce::File::findFiles, true, "*.wav");
        ASSERT_EQ (wavs.size(), 2);
        EXPECT_NE (wavs[0].getFileName(), wavs[1].getFileName());
        // The limit is counted in UTF-8 bytes, not characters, and includes the extension.
        for (const auto& wav : wavs)
            EXPECT_LE (wav.getFileName().getNumBytesAsUTF8(), 200u) << wav.getFileName();
        // The wav target writes no preset, so only the SFZ run is searched for one.
        if (juce::String (target) == "other")
        {
            EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*.sfz").size(), 1);
        }

        // The size reported is what this export wrote.
        std::int64_t written = 0;
        for (const auto& file : outcome.filesWritten)
            written += file.getSize();
        EXPECT_GT (written, 0);
    }
}

TEST (ExportJob, NothingChosenOrNothingToDo)
{
    const auto root = testing_support::makeTempFolder ("job-nothing");

    // A cancelled dialog: nothing to report.
    const auto notStarted = runMultisampleExport (noteSetInExportJob(), optionsForInExportJob ("other", true, {}));
    // A status of its own with an empty line, so that a caller can tell a closed dialog from a
    // skipped or failed export.
    EXPECT_EQ (notStarted.status, Status::notStarted);
    EXPECT_TRUE (notStarted.statusLine.isEmpty());

    // Export toggles all off: the chosen folder is created, then the job stops.
    auto samples = noteSetInExportJob();
    for (auto& s : samples)
        s.includeInExport = false;
    const auto skipped = runMultisampleExport (samples, optionsForInExportJob ("other", true, root.getChildFile ("Pad")));
    // Skipped, unlike notStarted, comes with a line that tells the user what to change.
    EXPECT_EQ (skipped.status, Status::skipped);
    EXPECT_EQ (skipped.statusLine, "Export skipped: no samples selected (toggle Export on at least one sample).");
    EXPECT_TRUE (root.getChildFile ("Pad").isDirectory());
}

TEST (ExportJob, RunnerReportsOnTheMessageThreadAndCancels)
{
    const auto root = testing_support::makeTempFolder ("job-runner");
    // The test's thread has to be the message thread, since it runs the dispatch loop that
    // delivers the runner's callbacks.
    auto* mm = juce::MessageManager::getInstance();

    // These are declared outside the runner's scope because its callbacks write to them by
    // reference, and finished is read again after the runner is gone.
    std::vector<ExportOutcome> finished;
    int progressReports = 0;
    bool progressOnMessageThread = true;
    {
        ExportJobRunner runner;
        runner.onProgress = [&] (const ExportProgress&)
        {
            ++progressReports;
            // Joined with && so that a single report on another thread leaves the flag false for
            // good.
            progressOnMessageThread = progressOnMessageThread && mm->isThisTheMessageThread();
        };
        runner.onFinished = [&] (const ExportOutcome& o) { finished.push_back (o); };

        // As the editor does it: the model is prepared first, then copied.
        auto model = noteSetInExportJob();
        // Preparation changes the model in place, so the copy has to be taken after it.
        // samplesPrepared goes with this copy; the later runs pass unprepared notes and leave the
        // flag alone.
        prepareSamplesForExport (model);
        auto options = optionsForInExportJob ("other", true, root.getChildFile ("Pad"));
        options.samplesPrepared = true;
        ASSERT_TRUE (runner.start (copySamplesForExport (model), options));
        // A second start is refused while the first job is unfinished. It must not queue or
        // replace anything, which is why exactly one outcome is expected below.
        EXPECT_FALSE (runner.start (noteSetInExportJob(), optionsForInExportJob ("other", true, root.getChildFile ("Again"))));
        // Callbacks arrive only while this loop dispatches messages. It stops at the first outcome
        // and gives up after 400 rounds of 10 ms, about 4 seconds, so a stuck job fails the next
        // check and does not hang the test.
        for (int i = 0; i < 400 && finished.empty(); ++i)
            mm->runDispatchLoopUntil (10);
        ASSERT_EQ (finished.size(), 1u);
        EXPECT_EQ (finished[0].status, Status::done) << finished[0].statusLine;
        EXPECT_GE (progressReports, 1);
        EXPECT_TRUE (progressOnMessageThread);
        // The runner has to be free again once the outcome is delivered; the next start on the
        // same object depends on it.
        EXPECT_FALSE (runner.isRunning());

        // Cancelled before the first sample: nothing is written.
        finished.clear();
        ASSERT_TRUE (runner.start (noteSetInExportJob(), optionsForInExportJob ("other", true, root.getChildFile ("Cancelled"))));
        // Follows start() directly, before any message is dispatched. A cancelled run must still
        // report its outcome through onFinished.
        runner.cancel();
        for (int i = 0; i < 400 && finished.empty(); ++i)
            mm->runDispatchLoopUntil (10);
        ASSERT_EQ (finished.size(), 1u);
        EXPECT_EQ (finished[0].status, Status::cancelled);
        EXPECT_FALSE (root.getChildFile ("Cancelled").exists());

        // Destroyed while running: joins, and reports nothing afterwards.
        finished.clear();
        // The scope ends right after this start, with no dispatching in between, so the runner is
        // destroyed before it could deliver an outcome.
        ASSERT_TRUE (runner.start (noteSetInExportJob(), optionsForInExportJob ("other", true, root.getChildFile ("Dropped"))));
    }
    // Gives a message still queued from the destroyed runner 50 ms to arrive. Without this, an
    // empty list would prove nothing.
    mm->runDispatchLoopUntil (50);
    EXPECT_TRUE (finished.empty());
}

TEST (ExportJob, UnwritableDestinationsAreReported)
{
    const auto root = testing_support::makeTempFolder ("job-unwritable");
    // An ordinary file used as a parent folder makes creating anything below it fail, whatever
    // rights the test runs with.
    const auto blocker = root.getChildFile ("file.txt");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    const auto folder = runMultisampleExport (noteSetInExportJob (2), optionsForInExportJob ("other", true, blocker.getChildFile ("Pad")));
    EXPECT_EQ (folder.status, Status::failed);
    EXPECT_EQ (folder.statusLine, "Export failed: could not create folder. \"" + blocker.getFullPathName() + "\" is a file, not a folder.");

    // Here the parent is simply absent. The final listing shows that the job did not create it to
    // make room for the archive.
    const auto zip = runMultisampleExport (noteSetInExportJob (2), optionsForInExportJob ("other", false, root.getChildFile ("missing/Pad.zip")));
    EXPECT_EQ (zip.status, Status::failed);
    EXPECT_EQ (zip.statusLine, "Export failed: could not write ZIP file. The folder \""
                                   + root.getChildFile ("missing").getFullPathName() + "\" does not exist.");
    EXPECT_FALSE (zip.toast.has_value());

    EXPECT_EQ (everythingUnder (root), std::set<juce::String> ({ "file.txt" }));
}

// Delivered files get what any new file of the user's gets (0666 less the
// umask); the rendered WAVs stay owner-only while they wait in a shared
// temporary folder or in the staging folder.
TEST (ExportJob, DeliveredFilesGetOrdinaryPermissionsAndWaitingWavsStayPrivate)
{
    // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
    // file type. A file that cannot be examined gives -1, which equals none of the expected modes.
    const auto modeOf = [] (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int> (info.st_mode & 07777) : -1;
    };
    struct Case { const char* target; bool folder; mode_t umask; };
    // Each target is paired with a umask written in octal. New files should come out as 0644 for
    // 022, 0600 for 077, 0664 for 002 and 0640 for 027.
    const Case cases[] = {
        { "other", true, 022 }, { "wav", true, 077 }, { "op-xy", true, 002 },
        { "ableton", true, 027 }, { "other", false, 022 },
    };
    for (const auto& c : cases)
    {
        // Spells the umask digit by digit in octal, as juce::String would print it in decimal. 027
        // is 23, which gives 23 / 64 = 0, 23 / 8 % 8 = 2 and 23 % 8 = 7, shown as 0027.
        SCOPED_TRACE (juce::String (c.target) + (c.folder ? " folder, umask 0" : " zip, umask 0") + juce::String (c.umask / 64)
                      + juce::String (c.umask / 8 % 8) + juce::String (c.umask % 8));
        // The umask belongs to the whole process, so the old value is kept and put back after the
        // export. It also has to be in place before the job creates its first file.
        const auto previous = ::umask (c.umask);
        const auto root = testing_support::makeTempFolder ("job-permissions");
        // Placed under root so that one walk finds the waiting WAVs whether they are in the
        // temporary folder or in the export's staging folder.
        const auto temporary = root.getChildFile ("shared-temp");
        ASSERT_TRUE (temporary.createDirectory());
        const bool ableton = juce::String (c.target) == "ableton";
        // Ableton is delivered as a single .adv file with its samples in a separate folder, so
        // folder mode is switched off for it whatever the case says.
        auto options = optionsForInExportJob (c.target, c.folder && ! ableton, root.getChildFile (ableton ? "Pad.adv" : "Pad"));
        options.isAbleton = ableton;
        options.ableton.sampleFolder = root.getChildFile ("Samples");
        options.temporaryFolder = temporary;

        // Where the WAVs wait just before the preset is written, and their modes.
        std::map<juce::String, int> waiting;
        const auto outcome = runMultisampleExport (noteSetInExportJob (3), options, [&] (const ExportProgress& p)
        {
            // By this report the WAVs are rendered but not yet delivered, the one moment their
            // waiting state can be seen. If the text changed, nothing would be collected and the
            // count of waiting WAVs would fail.
            if (p.text != "Writing preset")
                return;
            for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
            {
                const auto file = entry.getFile();
                // Collects the WAVs and the work folders holding them, recognised by their name
                // prefix. Other folders, such as shared-temp, are not the job's and may have other
                // modes.
                if (file.hasFileExtension ("wav") || file.getFileName().startsWith (exportTemporaryFolderPrefix))
                    waiting[file.getRelativePathFrom (root)] = modeOf (file);
            }
        });
        ::umask (previous);
        // The umask is already restored here, since a failing ASSERT leaves the test at once and
        // later tests would otherwise inherit the changed value.
        ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;

        int waitingWavs = 0;
        for (const auto& [path, mode] : waiting)
        {
            if (path.endsWith (".wav"))
                ++waitingWavs;
            // Owner-only in both cases: 0600 to read and write a WAV, 0700 for a folder because
            // entering it needs the execute bit as well.
            EXPECT_EQ (mode, path.endsWith (".wav") ? 0600 : 0700) << path;
        }
        // Guards the loop above, which would pass without checking anything if no WAV had been
        // found.
        EXPECT_EQ (waitingWavs, 3);

        ASSERT_FALSE (outcome.filesWritten.isEmpty());
        // For a umask of 022 this is 0666 & ~022 = 0644. The mode has to follow the umask of the
        // moment and not keep the 0600 the WAV had while waiting.
        for (const auto& file : outcome.filesWritten)
            EXPECT_EQ (modeOf (file), 0666 & ~static_cast<int> (c.umask)) << file.getFullPathName();
    }
}

// Each failure of a delivery says why: a folder removed while the export runs,
// a .adv, a Bitwig archive or a SoundFont bank that cannot be written.
TEST (ExportJob, DeliveryFailuresSayWhy)
{
    const auto root = testing_support::makeTempFolder ("job-reasons");
    const auto blocker = root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
    // The two reasons are built once and shared by the cases. Targets word the failed step
    // differently, but the same obstacle has to be explained in the same words.
    const auto notAFolder = "\"" + blocker.getFullPathName() + "\" is a file, not a folder.";
    const auto missing = root.getChildFile ("missing");
    const auto doesNotExist = "The folder \"" + missing.getFullPathName() + "\" does not exist.";

    struct Case
    {
        const char* what;
        const char* target;
        bool folder;
        juce::File chosen;
        bool removeFolderMidway;
        juce::String statusLine;
    };
    // Does not exist yet: the job creates it, and the progress callback removes it again.
    const auto removed = root.getChildFile ("Removed");
    const Case cases[] = {
        { "folder removed mid-export", "other", true, removed, true,
          "Export failed: could not write folder contents. The folder \"" + removed.getFullPathName() + "\" does not exist." },
        { "Ableton .adv in a folder that cannot be made", "ableton", false, blocker.getChildFile ("Pad.adv"), false,
          "ADV export failed: could not write .adv file. " + notAFolder },
        { "Ableton .adv where a folder stands", "ableton", false, root.getChildFile ("Folder.adv"), false,
          "ADV export failed: could not write .adv file. A folder named \"Folder.adv\" stands where the file was to go." },
        { "Bitwig archive into a missing folder", "bitwig", false, missing.getChildFile ("Pad.multisample"), false,
          "Export failed: could not write Bitwig .multisample. " + doesNotExist },
        { "SoundFont bank into a missing folder", "sf2", false, missing.getChildFile ("Pad.sf2"), false,
          "SF2 export failed: Could not move temp file to: " + missing.getChildFile ("Pad.sf2").getFullPathName() + ". "
              + doesNotExist },
    };
    // Made before the loop, because this case needs a folder already standing under the very name
    // of the file to be written.
    ASSERT_TRUE (root.getChildFile ("Folder.adv").createDirectory());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const bool ableton = juce::String (c.target) == "ableton";
        auto options = optionsForInExportJob (c.target, c.folder, c.chosen);
        options.isAbleton = ableton;
        // A place where samples can be written, so the Ableton cases fail at the .adv file and not
        // at its samples.
        options.ableton.sampleFolder = root.getChildFile ("Samples");
        const auto outcome = runMultisampleExport (noteSetInExportJob (2), options, [&] (const ExportProgress& p)
        {
            // Deletes the chosen folder with everything in it after rendering and before delivery.
            // The job has to notice this at the last step, although creating the folder had
            // succeeded.
            if (c.removeFolderMidway && p.text == "Writing preset")
                c.chosen.deleteRecursively();
        });
        EXPECT_EQ (outcome.status, Status::failed);
        EXPECT_EQ (outcome.statusLine, c.statusLine);
        // A failed delivery lists no files, even when its WAVs had already been rendered.
        EXPECT_TRUE (outcome.filesWritten.isEmpty());
    }
}
