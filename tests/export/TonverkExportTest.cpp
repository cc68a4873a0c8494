// Tonverk exports through the whole job: one WAV per sample with the
// .elmulti beside them, and the pooled WAV; every slot names a file that is
// there, and Python's TOML reader reads every mapping.

#include "export/ExportJob.h"
#include "export/ExportTargets.h"

#include "ExportTestSamples.h"
#include "SndfileProbe.h"
#include "support/ElmultiTomllib.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using Status = ExportOutcome::Status;

// Options shared by the tests in this file. Both box texts are looked up from the ids, so they
// cannot disagree with the chosen target and format.
ExportJobOptions tonverkOptions (const juce::String& target, bool folder, const juce::File& chosen, const juce::String& patch)
{
    ExportJobOptions o;
    o.targetId = target;
    o.folderMode = folder;
    o.chosenLocation = chosen;
    o.audioFormatId = 3; // 48 kHz / 16 bit
    o.tailModeId = 1;
    o.patchNameText = patch;
    o.oneShotReleaseTail = true;
    o.deviceBoxText = exportTargetItemText (target);
    o.audioFormatBoxText = exportAudioFormatItemText (o.audioFormatId);
    return o;
}

// Returns the program's output. If it cannot be started, the text is empty and exitCode keeps the
// value the caller gave it.
juce::String runProgramInTonverkExport (const juce::StringArray& arguments, int& exitCode)
{
    juce::ChildProcess process;
    if (! testing_support::startProgram (process, arguments))
        return {};
    // Reading to the end comes before the wait, because a child with a full output pipe would
    // block and never finish.
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    exitCode = static_cast<int> (process.getExitCode());
    return output;
}
} // namespace

TEST (TonverkExport, EverySlotNamesAWavBesideTheMapping)
{
    const auto folder = testing_support::makeTempFolder ("tonverk-folder").getChildFile ("Bob's Pad");
    // Apostrophe, quotation marks and # all have a meaning in TOML, so the names try out the
    // quoting in the mapping as well as the file names.
    auto notes = export_test::makeNoteSet ("O'Hara \"#1\"", 3, 48000.0, 9600, 2);
    notes[1].fileName = juce::String (juce::CharPointer_UTF8 ("Fl\xc3\xbbte's D3.wav"));
    const auto outcome = runMultisampleExport (notes, tonverkOptions ("tonverk", true, folder, "Bob's Pad"));
    ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;

    // The chosen folder keeps its apostrophe, while the mapping's name loses it.
    const auto mapping = folder.getChildFile ("Bobs Pad.elmulti");
    ASSERT_TRUE (mapping.existsAsFile()) << outcome.statusLine;
    const auto text = mapping.loadFileAsString();
    EXPECT_TRUE (text.contains ("keep-looping-on-release = true"));

    auto read = juce::StringArray::fromLines (readElmultiWithTomllib (text));
    // The reader gives the mapping's name first and then one line per slot, so three notes make
    // four lines.
    ASSERT_EQ (read.size(), 4) << read.joinIntoString ("\n");
    EXPECT_EQ (read[0], "Bobs Pad");
    for (int i = 1; i < read.size(); ++i)
    {
        // The slot must hold the cleaned name and also match a real file, so mapping and WAV names
        // have to be changed in the same way.
        EXPECT_FALSE (read[i].containsChar ('\'')) << read[i];
        const auto wav = folder.getChildFile (read[i]);
        ASSERT_TRUE (wav.existsAsFile()) << read[i];
        EXPECT_TRUE (probeWithSndfile (wav).has_value()) << read[i];
    }
    // Exactly one WAV per note, with no spare ones left in the folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 3);
}

TEST (TonverkExport, PooledZipHoldsOneWavAndItsMapping)
{
    const auto root = testing_support::makeTempFolder ("tonverk-pool-zip");
    const auto notes = export_test::makeNoteSet ("Pad", 3, 48000.0, 9600, 2);
    const auto outcome = runMultisampleExport (notes, tonverkOptions ("tonverk_bx", false, root.getChildFile ("Pad"), "Pad"));
    ASSERT_EQ (outcome.status, Status::done) << outcome.statusLine;

    const auto zip = root.getChildFile ("Pad.zip");
    // Stays -1 if unzip cannot be started, which then fails the check for 0.
    int exitCode = -1;
    const auto listing = runProgramInTonverkExport ({ "unzip", "-l", zip.getFullPathName() }, exitCode);
    EXPECT_EQ (exitCode, 0) << listing;
    EXPECT_TRUE (listing.contains ("Pad/Pad.wav")) << listing;
    EXPECT_TRUE (listing.contains ("Pad/Pad.elmulti")) << listing;
    // The first and last .wav are at the same place, so there is just one. The check for
    // Pad/Pad.wav above rules out that both searches found nothing.
    EXPECT_EQ (listing.indexOf (".wav"), listing.lastIndexOf (".wav")) << listing;

    const auto extracted = root.getChildFile ("x");
    runProgramInTonverkExport ({ "unzip", "-q", zip.getFullPathName(), "-d", extracted.getFullPathName() }, exitCode);
    ASSERT_EQ (exitCode, 0);
    // From here on the checks use the unpacked files, so they cover what the archive really
    // delivers.
    const auto text = extracted.getChildFile ("Pad/Pad.elmulti").loadFileAsString();
    const auto probe = probeWithSndfile (extracted.getChildFile ("Pad/Pad.wav"));
    ASSERT_TRUE (probe.has_value());
    EXPECT_EQ (probe->channels, 2);
    EXPECT_EQ (probe->sampleRate, 48000);

    // The trims tile the pool: each starts 4800 frames after the last ended,
    // and the last runs to the end of the file.
    juce::Array<int> starts, ends;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        // Collects the numbers from the raw text, since the TOML reader's output used here gives
        // only names.
        if (line.startsWith ("trim-start = "))
            starts.add (line.getTrailingIntValue());
        if (line.startsWith ("trim-end = "))
            ends.add (line.getTrailingIntValue());
    }
    // Three slots but two ends: the last slot has no trim-end and plays to the end of the WAV.
    ASSERT_EQ (starts.size(), 3) << text;
    ASSERT_EQ (ends.size(), 2) << text;
    // Sorted so that each start can be paired with the end before it, whatever the order of the
    // slots in the text.
    starts.sort();
    ends.sort();
    EXPECT_EQ (starts[0], 0);
    // The gap of 4800 frames is 0.1 s at 48 kHz.
    EXPECT_EQ (starts[1], ends[0] + 4800);
    EXPECT_EQ (starts[2], ends[1] + 4800);
    EXPECT_GT (probe->frames, starts[2]);

    const auto read = juce::StringArray::fromLines (readElmultiWithTomllib (text));
    // All three slots name the one pooled WAV; just their trims differ.
    EXPECT_EQ (read.joinIntoString ("|"), "Pad|Pad.wav|Pad.wav|Pad.wav");
    EXPECT_TRUE (outcome.statusLine.startsWith ("Export done")) << outcome.statusLine;
}

TEST (TonverkExport, PooledExportOfOnlyOneShotsInLoopOnlyModeSaysWhy)
{
    const auto root = testing_support::makeTempFolder ("tonverk-pool-none");
    auto notes = export_test::makeNoteSet ("Pad", 1, 48000.0, 9600, 1); // the last note is a one-shot
    auto options = tonverkOptions ("tonverk_bx", false, root.getChildFile ("Pad"), "Pad");
    // With its only note skipped for lack of a loop, the pool is empty, so the job must fail with
    // the reason and write no zip.
    options.loopOnly = true;
    const auto outcome = runMultisampleExport (notes, options);
    EXPECT_EQ (outcome.status, Status::failed);
    EXPECT_EQ (outcome.statusLine, "Export produced no pooled regions. Loop-only mode skips samples without a valid loop.");
    EXPECT_FALSE (root.getChildFile ("Pad.zip").exists());
}
