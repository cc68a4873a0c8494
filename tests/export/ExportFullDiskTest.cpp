// Exports onto a small tmpfs that is full or read-only, and ZIPs past the
// format's limits: each fails with its reason, writes nothing and leaves the
// earlier export byte for byte as it was.
#include "export/ExportJob.h"
#include "export/ExportTargets.h"

#include "ExportTestSamples.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using Status = ExportOutcome::Status;

// Both kinds of delivery get the same target, audio format and patch name. Only the folder flag
// and the location differ between calls, so a different outcome comes from the destination or from
// an option the test changes itself.
ExportJobOptions optionsFor (bool folder, const juce::File& chosen)
{
    ExportJobOptions o;
    o.targetId = "other";
    o.folderMode = folder;
    o.chosenLocation = chosen;
    o.audioFormatId = 5; // 44.1 kHz / 24 bit
    o.tailModeId = 1;
    o.patchNameText = "Pad";
    o.deviceBoxText = exportTargetItemText ("other");
    o.audioFormatBoxText = exportAudioFormatItemText (o.audioFormatId);
    return o;
}

std::vector<SampleModel> noteSet()
{
    return export_test::makeNoteSet ("Pad", 6, 48000.0, 24000, 2);
}

// Every file under root (hidden ones included) with its bytes.
std::map<juce::String, juce::MemoryBlock> snapshot (const juce::File& root)
{
    // Keyed by path relative to root, so one map comparison notices an added, a removed and a
    // changed file alike.
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        if (! entry.isDirectory())
            entry.getFile().loadFileAsData (files[entry.getFile().getRelativePathFrom (root)]);
        else
            files[entry.getFile().getRelativePathFrom (root) + "/"];
    return files;
}
} // namespace

TEST (ExportFullDisk, FullDiskFailsWithItsReasonAndKeepsTheEarlierExport)
{
    testing_support::SmallDisk disk ("export-disk", 4 * 1024 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();

    const auto folder = disk.folder().getChildFile ("Pad");
    const auto zip = disk.folder().getChildFile ("Pad.zip");
    // Both exports must succeed while the disk has room. They are the earlier results that the
    // failing runs below could damage.
    ASSERT_EQ (runMultisampleExport (noteSet(), optionsFor (true, folder)).status, Status::done);
    ASSERT_EQ (runMultisampleExport (noteSet(), optionsFor (false, zip)).status, Status::done);
    disk.fill();
    // Taken after fill(), so whatever filling adds to the folder is on both sides of the final
    // comparison.
    const auto before = snapshot (disk.folder());

    const auto toFolder = runMultisampleExport (noteSet(), optionsFor (true, folder));
    EXPECT_EQ (toFolder.status, Status::failed);
    EXPECT_EQ (toFolder.statusLine, "Export failed: could not write folder contents. The disk is full.");

    const auto toZip = runMultisampleExport (noteSet(), optionsFor (false, zip));
    EXPECT_EQ (toZip.status, Status::failed);
    EXPECT_EQ (toZip.statusLine, "Export failed: ZIP write failed. The disk is full.");

    // The temporary WAVs cannot be written: the ZIP is not packed from empty files.
    const auto root = testing_support::makeTempFolder ("export-roomy");
    const auto elsewhere = root.getChildFile ("Pad.zip");
    auto options = optionsFor (false, elsewhere);
    // The archive's own folder has room here. Only the temporary folder is on the full disk, which
    // pins the failure to writing the WAVs.
    options.temporaryFolder = disk.folder();
    const auto fullTemporary = runMultisampleExport (noteSet(), options);
    EXPECT_EQ (fullTemporary.status, Status::failed);
    EXPECT_EQ (fullTemporary.statusLine, "Export failed: could not write the temporary WAV files. The disk is full.");
    EXPECT_FALSE (elsewhere.exists());

    for (const auto* outcome : { &toFolder, &toZip, &fullTemporary })
    {
        EXPECT_FALSE (outcome->toast.has_value());
        EXPECT_TRUE (outcome->filesWritten.isEmpty());
    }
    // One comparison covers all three runs, including work files the third might have left in its
    // temporary folder on this disk.
    EXPECT_TRUE (snapshot (disk.folder()) == before) << "the earlier export changed or a work file was left";
}

TEST (ExportFullDisk, ReadOnlyDiskSaysSo)
{
    testing_support::SmallDisk disk ("export-read-only", 1024 * 1024, true);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();

    // Both deliveries must end with this same reason. Only the step named before it differs,
    // creating the folder or writing the ZIP.
    const auto readOnly = "The folder \"" + disk.folder().getFullPathName() + "\" is on a read-only disk.";
    const auto toFolder = runMultisampleExport (noteSet(), optionsFor (true, disk.folder().getChildFile ("Pad")));
    EXPECT_EQ (toFolder.statusLine, "Export failed: could not create folder. " + readOnly);
    const auto toZip = runMultisampleExport (noteSet(), optionsFor (false, disk.folder().getChildFile ("Pad.zip")));
    EXPECT_EQ (toZip.statusLine, "Export failed: could not write ZIP file. " + readOnly);
}

// The ZIP format's limits, made small: an archive past them is refused before
// anything is written, and the export stops as soon as it gets there.
TEST (ExportFullDisk, ZipPastTheFormatsLimitsIsRefusedBeforeWriting)
{
    const auto root = testing_support::makeTempFolder ("zip-limits");
    const auto zip = root.getChildFile ("Pad.zip");
    // Plain text is enough for an earlier archive, since the test only needs bytes it can
    // recognise afterwards.
    ASSERT_TRUE (zip.replaceWithText ("earlier archive"));

    struct Case
    {
        const char* what;
        ZipLimits limits;
        const char* line;
    };
    // Each case tightens one limit and keeps the other at the format's maximum, so only the
    // intended one can trip. Six WAVs and a preset make 7 entries, over the 3 allowed. The byte
    // limit is 307,199, one below 300 * 1024, and is reported as 300 KB just as 0xffffffff is
    // reported as 4 GB below.
    const Case cases[] = {
        { "entries", { 0xffffffffLL, 3 },
          "Export failed: ZIP file too large. The archive would hold more than 3 files, the most a ZIP file can hold. Export to a folder instead." },
        { "bytes", { 300 * 1024 - 1, 0xffff },
          "Export failed: ZIP file too large. The archive would be larger than 300 KB, the most a ZIP file can hold. Export to a folder instead." },
    };
    for (const auto& c : cases)
    {
        auto options = optionsFor (false, zip);
        options.zipLimits = c.limits;
        int rendered = 0;
        const auto outcome = runMultisampleExport (noteSet(), options, [&] (const ExportProgress& p)
        {
            // Counts the notes that reached rendering. With six notes in the set, fewer than 6
            // means the job stopped early instead of rendering everything and then refusing.
            if (p.text.startsWith ("Rendering"))
                ++rendered;
        });
        EXPECT_EQ (outcome.status, Status::failed) << c.what;
        EXPECT_EQ (outcome.statusLine, c.line) << c.what;
        EXPECT_LT (rendered, 6) << c.what << ": the export went on past the limit";
        EXPECT_EQ (zip.loadFileAsString(), "earlier archive") << c.what;
    }
    // The earlier archive is the one child left, so neither case put a partial file beside it.
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // The real limits: 65,535 entries and 4 GB.
    ZipPlan plan;
    // Exactly 65,535 entries still fit; the one added after the check is the first to be refused.
    // The entries are empty, so their headers stay far below the size limit.
    for (int i = 0; i < 65535; ++i)
        plan.addEntry ("x", 0, false);
    EXPECT_EQ (plan.problem ({}), "");
    plan.addEntry ("x", 0, false);
    EXPECT_EQ (plan.problem ({}), "The archive would hold more than 65,535 files, the most a ZIP file can hold.");
    ZipPlan big;
    // The data alone is 50 bytes short of the limit. The ZIP's headers, directory record and end
    // record add more than that, so the refusal shows that they are counted too.
    big.addEntry ("Pad/Pad C3.wav", 0xffffffffLL - 50, false);
    EXPECT_EQ (big.problem ({}), "The archive would be larger than 4 GB, the most a ZIP file can hold.");
}
