/*
 * Checks the texts and choices the user meets around an export: the status and toast lines built
 * from an ExportSummaryData, and the tables that turn device and format ids into targets, dialogs,
 * rates and bit depths. The summary tests start from one base record and change single fields, so
 * each expected text shows the effect of that field. Full strings are compared, which means that a
 * change of wording, segment order or separator has to be made here too. Apart from the start
 * folder lookup, paths serve as text and need not exist.
 */
#include "export/ExportSummary.h"
#include "export/ExportTargets.h"
#include "platform/UserFolders.h"

#include <gtest/gtest.h>

namespace
{
// A plain zip export to the "other" target with no skips; the remaining fields keep the defaults
// of ExportSummaryData.
ExportSummaryData zipExport (int wavs, int oneShots, float peak)
{
    ExportSummaryData d;
    d.targetId = "other";
    d.wavCount = wavs;
    d.oneShotCount = oneShots;
    d.peakCeilingDb = peak;
    d.destinationFile = juce::File ("/Users/me/Exports/Pad.zip");
    d.presetName = "Pad";
    return d;
}
} // namespace

TEST (ExportSummary, SummaryLines)
{
    // A row names one variation, applies it to the base record and gives the complete line it must
    // produce.
    struct Case
    {
        const char* what;
        std::function<void (ExportSummaryData&)> change;
        const char* expected;
    };
    // Skip counts show up just for the target they belong to: opXySkipped = 8 on "other" adds
    // nothing. For the pooled target wavCount stands for regions, so 20 is reported as one WAV
    // with 20 regions. A multi-layer batch replaces the peak segment with a notice.
    const Case cases[] = {
        { "zip", [] (ExportSummaryData&) {}, "Export done: 12 files -> Pad.zip  |  One-Shots: 3  |  Peak: -0.3 dBFS" },
        { "multi-layer", [] (ExportSummaryData& d) { d.multiLayerBatch = true; },
          "Export done: 12 files -> Pad.zip  |  One-Shots: 3  |  Export Peak disabled (multi-layer batch)." },
        { "folder", [] (ExportSummaryData& d) { d.folderMode = true; d.wavCount = 24; d.oneShotCount = 0; d.peakCeilingDb = -1.0f;
                                                d.destinationFolder = juce::File ("/Volumes/Work/Exports/Pad"); },
          "Export done: 24 files in folder -> /Volumes/Work/Exports/Pad  |  One-Shots: 0  |  Peak: -1.0 dBFS" },
        { "op-xy skips", [] (ExportSummaryData& d) { d.targetId = "op-xy"; d.opXySkipped = 8; },
          "Export done: 12 files -> Pad.zip  |  One-Shots: 3  |  OP-XY: 8 velocity layers skipped (1 per note kept)  |  Peak: -0.3 dBFS" },
        { "op-xy count on another target", [] (ExportSummaryData& d) { d.opXySkipped = 8; d.bentoSkipped = 2; },
          "Export done: 12 files -> Pad.zip  |  One-Shots: 3  |  Peak: -0.3 dBFS" },
        { "bento skips", [] (ExportSummaryData& d) { d.targetId = "bento"; d.bentoSkipped = 2; },
          "Export done: 12 files -> Pad.zip  |  One-Shots: 3  |  Bento: 2 round robin variants skipped (not supported).  |  Peak: -0.3 dBFS" },
        { "loop-only skips", [] (ExportSummaryData& d) { d.loopOnlyMode = true; d.loopOnlySkipped = 4; },
          "Export done: 12 files -> Pad.zip  |  One-Shots: 3  |  Loop-only: 4 sample(s) skipped (no loop).  |  Peak: -0.3 dBFS" },
        { "pooled tonverk", [] (ExportSummaryData& d) { d.targetId = "tonverk_bx"; d.wavCount = 20; },
          "Export done: 1 pooled WAV + .elmulti (20 region(s), gap 4800 samples) -> Pad.zip  |  One-Shots: 3  |  Peak: -0.3 dBFS" },
        { "ableton zip", [] (ExportSummaryData& d) { d.targetId = "ableton"; d.isAbleton = true; d.abletonExportAsZip = true; },
          "Export done: 12 WAV(s) + 1 .adv in ZIP -> Pad.zip  |  Extract ZIP into Ableton User Library  |  One-Shots: 3  |  Peak: -0.3 dBFS" },
        { "ableton folder", [] (ExportSummaryData& d) { d.targetId = "ableton"; d.isAbleton = true;
                                                        d.destinationFile = juce::File ("/Users/me/Pad.adv");
                                                        d.abletonSampleFolder = juce::File ("/Users/me/Samples"); },
          "Export done: 12 WAV(s) + 1 .adv preset -> Pad.adv  |  WAVs: /Users/me/Samples  |  One-Shots: 3  |  Peak: -0.3 dBFS" },
    };
    for (const auto& c : cases)
    {
        // Rebuilt for each row, so changes from one row cannot reach the next.
        auto d = zipExport (12, 3, -0.3f);
        c.change (d);
        EXPECT_EQ (buildExportSummaryLine (d), juce::String (c.expected)) << c.what;
    }
}

TEST (ExportSummary, FailureAndPartialLines)
{
    auto d = zipExport (0, 0, -1.0f);
    EXPECT_EQ (buildNoWavFilesLine (d), "Export produced no WAV files.");
    // The flags pile up on the same record: loop-only adds the hint, and isAbleton below changes
    // the start of the sentence while the hint stays.
    d.loopOnlyMode = true;
    EXPECT_EQ (buildNoWavFilesLine (d), "Export produced no WAV files. Loop-only mode skips samples without a valid loop.");
    d.isAbleton = true;
    EXPECT_EQ (buildNoWavFilesLine (d), "ADV export produced no WAV files. Loop-only mode skips samples without a valid loop.");

    auto partial = zipExport (10, 1, -1.0f);
    // The file count covers what was written, so these two names come on top of the 10 files and
    // are not taken off them.
    partial.failedSamples = { "Pad C3", "Pad D3" };
    EXPECT_EQ (buildExportPartialLine (partial),
               "Export incomplete: 10 files -> Pad.zip  |  Not written: 2 sample(s) (Pad C3, Pad D3)  |  One-Shots: 1  |  Peak: -1.0 dBFS");

    EXPECT_EQ (presetFailureStatusLine ("other"), "Export failed: could not build SFZ mapping (no valid regions).");
    EXPECT_EQ (presetFailureAlert ("other").title, "SFZ export failed");
    EXPECT_EQ (presetFailureAlert ("other").message,
               "No valid SFZ regions could be built from the current samples.\nWAV files were not packaged. Check key/velocity mapping and try again.");
    // Plain WAV export has no preset that could fail to build, so there is no line for it.
    EXPECT_TRUE (presetFailureStatusLine ("wav").isEmpty());
}

TEST (ExportSummary, ToastTexts)
{
    auto d = zipExport (12, 3, -0.3f);
    // An empty name must not leave the line blank; the word "preset" stands in.
    d.presetName = {};
    auto t = buildExportToastTexts (d, "SFZ", "44.1kHz / 16 Bit", 1536);
    // 1536 bytes divided by 1024 give 1.5 KB. Below 1024 the size is given in bytes, with the
    // singular for exactly 1.
    EXPECT_EQ (t.presetLine, "Preset: preset");
    EXPECT_EQ (t.targetLine, "Target: SFZ  |  44.1kHz / 16 Bit");
    EXPECT_EQ (t.sizeLine, "ZIP file size: 1.5 KB");
    EXPECT_EQ (t.countLine, "WAV files written: 12");
    EXPECT_TRUE (t.message.isEmpty());
    // Without a message the toast hides after 100 ticks; the folder case below, which has a path
    // to read, stays for 200.
    EXPECT_EQ (t.hideAfterTicks, 100);
    EXPECT_EQ (buildExportToastTexts (d, "SFZ", "x", 1).sizeLine, "ZIP file size: 1 byte");

    d.folderMode = true;
    d.destinationFolder = juce::File ("/Volumes/Work/Exports/Pad");
    // Folder mode changes the label of the size line as well as adding the message, and takes the
    // path from destinationFolder, not destinationFile.
    t = buildExportToastTexts (d, "SFZ", "x", 2048);
    EXPECT_EQ (t.message, "Saved as folder:\n/Volumes/Work/Exports/Pad");
    EXPECT_EQ (t.sizeLine, "Folder size: 2.0 KB");
    EXPECT_EQ (t.hideAfterTicks, 200);

    // Has to be switched off again, since the record is reused and the next case is an Ableton
    // export to a single file.
    d.folderMode = false;
    d.isAbleton = true;
    d.destinationFile = juce::File ("/Users/me/Pad.adv");
    // The samples lie outside the folder of the preset by default layout, so the message has to
    // give both places.
    d.abletonSampleFolder = juce::File ("/Users/me/Samples");
    t = buildExportToastTexts (d, "Ableton Sampler", "x", 10);
    EXPECT_EQ (t.message, "WAVs are not next to the .adv. They were saved to:\n/Users/me/Samples\n(.adv preset: /Users/me/Pad.adv)");
    EXPECT_EQ (t.sizeLine, "Preset file: 10 bytes");

    // The count line depends on the target id: for the pooled target the same wavCount is labelled
    // as regions, not as written files.
    d.targetId = "tonverk_bx";
    d.isAbleton = false;
    d.wavCount = 20;
    EXPECT_EQ (buildExportToastTexts (d, "Tonverk+", "x", 10).countLine, "Bundled regions: 20");

    // Message height and toast size.
    EXPECT_EQ (exportToastMessageHeight ({}, 50.0f), 0);
    EXPECT_EQ (exportToastHeight (0), 136);
    // 52.0 below becomes 58, which is 6 more, while 15.0 becomes 36, well above 21: a short text
    // still gets a minimum height.
    EXPECT_EQ (exportToastMessageHeight ("one line", 15.0f), 36);
    // A message adds its own height and 8 more to the base of 136: 136 + 36 + 8 = 180, and 136 +
    // 58 + 8 = 202. Without a message the extra 8 is left out as well.
    EXPECT_EQ (exportToastHeight (36), 180);
    EXPECT_EQ (exportToastMessageHeight ("two\nlines", 52.0f), 58);
    EXPECT_EQ (exportToastHeight (58), 202);
}

TEST (ExportTargets, DeviceBoxIdsAndDispatch)
{
    // Box ids start at 1, so id 1 is read from index 0. The position in this list is the id, and
    // reordering it would change what a given id exports.
    const char* expected[] = { "op-xy", "tonverk", "bento", "other", "exs", "wav", "decent", "tonverk_bx",
                               "sf2", "ableton", "bitwig", "tonverk_wt" };
    for (int id = 1; id <= 12; ++id)
        EXPECT_EQ (exportTargetIdForDeviceBoxId (id), juce::String (expected[id - 1])) << id;
    // Ids just below and above the range, and negative ones, fall back to "other" instead of
    // reading past the table.
    EXPECT_EQ (exportTargetIdForDeviceBoxId (0), "other");
    EXPECT_EQ (exportTargetIdForDeviceBoxId (13), "other");
    EXPECT_EQ (exportTargetIdForDeviceBoxId (-1), "other");

    juce::StringArray listed;
    // The display order is a list of ids, kept apart from the table, which is indexed by id - 1.
    // The box therefore starts with Ableton Sampler although id 1 is OP-XY.
    for (const int id : exportDeviceBoxListOrder())
        listed.add (exportTargetTable()[static_cast<size_t> (id - 1)].itemText);
    EXPECT_EQ (listed.joinIntoString ("|"), "Ableton Sampler|Bento|Bitwig Sampler|Decent Sampler|Logic EXS|OP-XY|SFZ|"
                                            "SoundFont 2 (SF2)|Tonverk|Tonverk+ (1 elmulti & 1 wav file)|Wavetable|WAV");

    // Three targets have a flow of their own; bitwig stands for those that go through the shared
    // dialog.
    EXPECT_EQ (exportDispatchForTarget ("sf2"), ExportDispatch::soundFont2Dialog);
    EXPECT_EQ (exportDispatchForTarget ("ableton"), ExportDispatch::abletonFlow);
    EXPECT_EQ (exportDispatchForTarget ("tonverk_wt"), ExportDispatch::wavetableChooser);
    EXPECT_EQ (exportDispatchForTarget ("bitwig"), ExportDispatch::multisampleDialog);
}

TEST (ExportTargets, DialogSpecs)
{
    struct Case { const char* target; bool ableton, abletonZip, folder; const char* title; const char* file; const char* pattern; bool dirs; };
    // In folder mode the pattern is empty and directories are selected, but the suggested name may
    // still carry an extension: "Pad.preset" for op-xy, plain "Pad" for wav. For ableton the zip
    // flag decides between .adv and .zip.
    const Case cases[] = {
        { "ableton", true, false, false, "Export Ableton Sampler Preset", "Pad.adv", "*.adv", false },
        { "ableton", true, true, false, "Export Ableton Sampler ZIP", "Pad.zip", "*.zip", false },
        { "bitwig", false, false, false, "Export Bitwig Sampler", "Pad.multisample", "*.multisample", false },
        { "other", false, false, false, "Export ZIP", "Pad.zip", "*.zip", false },
        { "bitwig", false, false, true, "Export Bitwig Sampler Folder", "Pad.multisample", "", true },
        { "op-xy", false, false, true, "Export Folder", "Pad.preset", "", true },
        { "wav", false, false, true, "Export Folder", "Pad", "", true },
    };
    for (const auto& c : cases)
    {
        const auto spec = multisampleExportDialogSpec (c.target, c.ableton, c.abletonZip, c.folder, "Pad");
        EXPECT_EQ (spec.title, juce::String (c.title)) << c.target;
        EXPECT_EQ (spec.initialFileName, juce::String (c.file)) << c.target;
        EXPECT_EQ (spec.pattern, juce::String (c.pattern)) << c.target;
        EXPECT_EQ (spec.selectDirectories, c.dirs) << c.target;
    }

    // Blanks at the ends are trimmed, and the colon and slash each become an underscore, while the
    // blank inside stays.
    EXPECT_EQ (exportDefaultBaseName (" Strings: a/b ", {}, false), "Strings_ a_b");
    EXPECT_EQ (exportDefaultBaseName ("Pad_consolidated", {}, false), "Pad");
    // Replaced characters still count as a name, so this does not fall back to a default. A name
    // of dots alone does, and the last argument picks which default.
    EXPECT_EQ (exportDefaultBaseName ("///", {}, false), "___");
    EXPECT_EQ (exportDefaultBaseName ("..", {}, true), "Brindlex Bank");
    EXPECT_EQ (exportDefaultBaseName ("..", {}, false), "Brindlex Export");

    // A remembered folder that no longer exists leads to the documents folder; one that exists is
    // returned unchanged.
    EXPECT_EQ (exportDialogStartFolder ("/no/such/folder"), defaultDocumentsFolder());
    const auto here = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_EQ (exportDialogStartFolder (here.getFullPathName()), here);
}

TEST (ExportTargets, AudioFormats)
{
    struct Case { int id; double rate; int depth; const char* text; };
    // The last two rows use ids without a format of their own, 6 and 0, which give the same result
    // as id 1. Id 4 is left out because its result depends on the sample; it is checked further
    // down.
    const Case cases[] = {
        { 1, 44100.0, 16, "44.1kHz / 16 Bit" }, { 2, 48000.0, 24, "48kHz / 24 Bit" }, { 3, 48000.0, 16, "48kHz / 16 Bit" },
        { 5, 44100.0, 24, "44.1kHz / 24 Bit" }, { 7, 22050.0, 16, "22.05kHz / 16 Bit" }, { 8, 11025.0, 16, "11.025kHz / 16 Bit" },
        { 6, 44100.0, 16, "44.1kHz / 16 Bit" }, { 0, 44100.0, 16, "44.1kHz / 16 Bit" },
    };
    SampleModel sample;
    // Differs from every rate in the table, so a fixed format that wrongly followed the sample
    // would be noticed.
    sample.sampleRate = 96000.0;
    for (const auto& c : cases)
    {
        const auto format = exportAudioFormatForId (c.id);
        EXPECT_EQ (exportTargetRateForSample (format, sample), c.rate) << c.id;
        EXPECT_EQ (exportBitDepthForSample (format, sample), c.depth) << c.id;
        EXPECT_EQ (exportAudioFormatItemText (c.id), juce::String (c.text)) << c.id;
    }

    // "Original": the sample's rate (44100 when it has none) and a depth the WAV writer really writes.
    const auto original = exportAudioFormatForId (4);
    EXPECT_EQ (exportTargetRateForSample (original, sample), 96000.0);
    // A rate of 0 means that the sample has none, and 44100 takes its place.
    sample.sampleRate = 0.0;
    EXPECT_EQ (exportTargetRateForSample (original, sample), 44100.0);
    // At this point the sample is not marked as coming directly from a lossless file, so its
    // source depth is not consulted and 24 is used.
    EXPECT_EQ (exportBitDepthForSample (original, sample), 24);
    sample.importDirectFromLosslessUpload = true;
    // With the flag set the source depth decides, mapped to 16 or 24: 8 goes up to 16, 20 goes up
    // to 24, and 32 comes down to 24.
    for (const auto& [source, written] : { std::pair { 8, 16 }, { 16, 16 }, { 20, 24 }, { 24, 24 }, { 32, 24 } })
    {
        sample.importSourceFileBitsPerSample = source;
        EXPECT_EQ (exportBitDepthForSample (original, sample), written) << source;
    }
}
