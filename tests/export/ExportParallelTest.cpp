// Exports rendered and compressed on several threads deliver exactly what an
// export on the job's own thread delivers (the samples one after another, as
// exports always ran): the same files, byte for byte, the same archive apart
// from the times of its entries, the same progress and the same outcome.

#include "export/ExportJob.h"
#include "export/ExportTargets.h"

#include "ExportTestFiles.h"
#include "ExportTestSamples.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using Status = ExportOutcome::Status;

// A keyboard with what makes renders differ: stereo and mono, 48 and 44.1 kHz
// sources, loops with crossfades, a Helix loop, an SFZ transpose, a one-shot
// and a sample without audio.
std::vector<SampleModel> mixedSet()
{
    auto set = export_test::makeNoteSet ("Keys", 14, 48000.0, 30000, 2);
    set[1] = export_test::makeNote ("Keys mono", 51, 44100.0, 26000, 1, true);
    set[2].crossfadeSamples = 900;
    set[3].crossfadeSamples = 400;
    set[3].helixMode = true;
    set[4].importSfzTransposeSemitones = 2;
    set[5].audio = juce::AudioBuffer<float>();
    set[6].crossfadeSamples = 1200;
    set[6].fluxMode = true;
    return set;
}

ExportJobOptions optionsForInExportParallel (const juce::String& target, bool folder, const juce::File& chosen, int threads)
{
    ExportJobOptions o;
    o.targetId = target;
    o.folderMode = folder;
    o.chosenLocation = chosen;
    o.audioFormatId = 5; // 44.1 kHz / 24 bit
    o.patchNameText = "Keys";
    o.deviceBoxText = exportTargetItemText (target);
    o.audioFormatBoxText = exportAudioFormatItemText (o.audioFormatId);
    o.workerThreads = threads;
    return o;
}

std::map<juce::String, juce::MemoryBlock> filesUnder (const juce::File& root)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
        entry.getFile().loadFileAsData (files[entry.getFile().getRelativePathFrom (root)]);
    return files;
}

juce::uint32 readLE (const juce::uint8* p, int bytes)
{
    juce::uint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The archive with the DOS time and date of every local header and directory
// record zeroed (entries carry the time their temporary file was written);
// empty when the archive's records do not chain up.
juce::MemoryBlock withoutEntryTimes (juce::MemoryBlock zip)
{
    auto* b = static_cast<juce::uint8*> (zip.getData());
    const size_t size = zip.getSize();
    size_t at = 0;
    while (at + 30 <= size && readLE (b + at, 4) == 0x04034b50)
    {
        std::fill (b + at + 10, b + at + 14, 0);
        at += 30 + readLE (b + at + 26, 2) + readLE (b + at + 28, 2) + readLE (b + at + 18, 4);
    }
    int records = 0;
    while (at + 46 <= size && readLE (b + at, 4) == 0x02014b50)
    {
        std::fill (b + at + 12, b + at + 16, 0);
        at += 46 + readLE (b + at + 28, 2) + readLE (b + at + 30, 2) + readLE (b + at + 32, 2);
        ++records;
    }
    if (at + 22 != size || readLE (b + at, 4) != 0x06054b50 || static_cast<int> (readLE (b + at + 10, 2)) != records)
        return {};
    return zip;
}

struct Delivered
{
    ExportOutcome outcome;
    juce::String statusLine; // with the export's own folder as "<root>"
    std::vector<juce::String> exportNames;
    std::vector<juce::String> progress;
    std::map<juce::String, juce::MemoryBlock> files;
};

Delivered exportWith (const juce::String& target, bool folder, const juce::File& root, int threads)
{
    Delivered d;
    root.createDirectory();
    const auto chosen = root.getChildFile (folder ? "Keys" : "Keys.zip");
    d.outcome = runMultisampleExport (mixedSet(), optionsForInExportParallel (target, folder, chosen, threads),
                                      [&] (const ExportProgress& p)
                                      { d.progress.push_back (p.text + " " + juce::String (p.samplesDone) + "/" + juce::String (p.samplesTotal)); });
    d.statusLine = d.outcome.statusLine.replace (root.getFullPathName(), "<root>");
    for (const auto& [identity, name] : d.outcome.exportNames)
        d.exportNames.push_back (name);
    d.files = filesUnder (root);
    if (! folder)
        d.files[chosen.getFileName()] = withoutEntryTimes (d.files[chosen.getFileName()]);
    return d;
}
} // namespace

TEST (ExportParallel, SameDeliveryOnOneThreadAndOnMany)
{
    const auto root = testing_support::makeTempFolder ("parallel-same");
    struct Case { const char* target; bool folder; };
    const Case cases[] = {
        { "other", true }, { "other", false }, { "decent", false }, { "tonverk_bx", true },
        { "tonverk", false }, { "exs", true }, { "wav", true },
    };
    for (const auto& c : cases)
    {
        const auto what = juce::String (c.target) + (c.folder ? " folder" : " zip");
        const auto serial = exportWith (c.target, c.folder, root.getChildFile (what + " 1"), 1);
        ASSERT_EQ (serial.outcome.status, Status::done) << what << ": " << serial.outcome.statusLine;
        ASSERT_GE (serial.files.size(), 1u) << what;

        for (const int threads : { 3, 0 })
        {
            const auto parallel = exportWith (c.target, c.folder, root.getChildFile (what + " " + juce::String (threads)), threads);
            EXPECT_EQ (parallel.outcome.status, serial.outcome.status) << what << " " << threads;
            EXPECT_EQ (parallel.statusLine, serial.statusLine) << what << " " << threads;
            EXPECT_EQ (parallel.exportNames, serial.exportNames) << what << " " << threads;
            EXPECT_EQ (parallel.progress, serial.progress) << what << " " << threads;

            ASSERT_EQ (parallel.files.size(), serial.files.size()) << what << " " << threads;
            for (const auto& [name, bytes] : serial.files)
            {
                ASSERT_EQ (parallel.files.count (name), 1u) << what << ": " << name;
                EXPECT_FALSE (bytes.isEmpty()) << what << ": " << name;
                EXPECT_TRUE (parallel.files.at (name) == bytes) << what << " " << threads << ": " << name;
            }
        }
    }
}

// Cancelling while later samples are already rendering ahead ends the export
// at once, wherever it is, and leaves nothing behind: no export, no staging
// folder, no temporary WAV.
TEST (ExportParallel, CancelWhileRenderingAheadLeavesNothing)
{
    const auto root = testing_support::makeTempFolder ("parallel-cancel");
    const auto temporary = root.getChildFile ("temporary");
    ASSERT_TRUE (temporary.createDirectory());
    for (const bool folder : { true, false })
        for (const int cancelAt : { 0, 1, 7, 13 })
        {
            const auto place = root.getChildFile ("out");
            ASSERT_TRUE (place.createDirectory());
            auto options = optionsForInExportParallel ("other", folder, place.getChildFile (folder ? "Keys" : "Keys.zip"), 4);
            options.temporaryFolder = temporary;
            ExportCancelToken cancel;
            int lastReported = -1;
            const auto outcome = runMultisampleExport (mixedSet(), options,
                                                       [&] (const ExportProgress& p)
                                                       {
                                                           lastReported = p.samplesDone;
                                                           if (p.samplesDone == cancelAt)
                                                               cancel.cancel();
                                                       },
                                                       &cancel);
            EXPECT_EQ (outcome.status, Status::cancelled) << folder << " " << cancelAt;
            EXPECT_EQ (lastReported, cancelAt) << "the export went on after the cancel";
            EXPECT_TRUE (outcome.filesWritten.isEmpty());
            EXPECT_EQ (export_test::everythingUnder (place), std::set<juce::String> {}) << folder << " " << cancelAt;
            EXPECT_EQ (export_test::everythingUnder (temporary), std::set<juce::String> {}) << folder << " " << cancelAt;
            ASSERT_TRUE (place.deleteRecursively());
        }
}
