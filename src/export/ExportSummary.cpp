/*
 * Turns the facts of a finished or failed export into the texts the user sees. The done and
 * incomplete lines share two halves, writtenAndWhere and countsAndPeak, so a change to either
 * shows in both. The toast texts and heights are worked out separately, and the last two functions
 * map a target id to the words for a preset that could not be built. The functions here keep no
 * state: the result depends on the arguments alone.
 */
#include "export/ExportSummary.h"

#include <cmath>

namespace
{
bool isAbletonZip (const ExportSummaryData& d) noexcept
{
    return d.isAbleton && d.abletonExportAsZip;
}

// The summary line's first half: what was written and where.
juce::String writtenAndWhere (const ExportSummaryData& d)
{
    juce::String text;
    const auto n = juce::String (d.wavCount);

    // The order matters: the Ableton ZIP case is a subset of isAbleton and must be tested before
    // it, and the target id and folder cases apply only to exports that are not Ableton ones.
    if (isAbletonZip (d))
        text << n << " WAV(s) + 1 .adv in ZIP";
    else if (d.isAbleton)
        text << n << " WAV(s) + 1 .adv preset";
    else if (d.targetId == "tonverk_bx")
        text << "1 pooled WAV + .elmulti (" << n << " region(s), gap 4800 samples)";
    else if (d.folderMode)
        text << n << " files in folder";
    else
        text << n << " files";

    // A folder is shown with its full path, a single file by its name alone.
    text << " -> " << (d.folderMode ? d.destinationFolder.getFullPathName() : d.destinationFile.getFileName());

    if (isAbletonZip (d))
        text << "  |  Extract ZIP into Ableton User Library";
    else if (d.isAbleton)
        text << "  |  WAVs: " << d.abletonSampleFolder.getFullPathName();
    return text;
}

// Every sample left out, by name and why; empty when none was.
juce::String skippedSamplesPiece (const ExportSummaryData& d)
{
    // Returns its own leading separator, so callers can append it unconditionally and no stray
    // divider appears when nothing was skipped. Two entries "A (x)" and "B (y)" give "Skipped: 2
    // sample(s): A (x), B (y)".
    if (d.skippedSamples.isEmpty())
        return {};
    return "  |  Skipped: " + juce::String (d.skippedSamples.size()) + " sample(s): "
           + d.skippedSamples.joinIntoString (", ");
}

// Its second half: counts and the peak.
juce::String countsAndPeak (const ExportSummaryData& d)
{
    juce::String text;
    text << "  |  One-Shots: " << d.oneShotCount;
    // The target is checked as well as the counter, so a count set for another target stays out of
    // the line.
    if (d.targetId == "op-xy" && d.opXySkipped >= 1)
        text << "  |  OP-XY: " << d.opXySkipped << " velocity layers skipped (1 per note kept)";
    if (d.targetId == "bento" && d.bentoSkipped >= 1)
        text << "  |  Bento: " << d.bentoSkipped << " round robin variants skipped (not supported).";
    if (d.loopOnlyMode && d.loopOnlySkipped >= 1)
        text << "  |  Loop-only: " << d.loopOnlySkipped << " sample(s) skipped (no loop).";
    text << skippedSamplesPiece (d);
    // Exactly one of the two peak pieces is written. The ceiling is printed with one decimal, so
    // -1.0f reads "-1.0 dBFS".
    if (d.multiLayerBatch)
        text << "  |  Export Peak disabled (multi-layer batch).";
    else
        text << "  |  Peak: " << juce::String (static_cast<double> (d.peakCeilingDb), 1) << " dBFS";
    return text;
}
} // namespace

juce::String buildExportSummaryLine (const ExportSummaryData& data)
{
    return "Export done: " + writtenAndWhere (data) + countsAndPeak (data);
}

// The missing samples go between the two halves, ahead of the counts. The piece is written even
// for an empty failedSamples, as "0 sample(s) ()", so this is meant for exports that did lose
// samples.
juce::String buildExportPartialLine (const ExportSummaryData& data)
{
    juce::String missing;
    missing << "  |  Not written: " << data.failedSamples.size() << " sample(s) ("
            << data.failedSamples.joinIntoString (", ") << ")";
    return "Export incomplete: " + writtenAndWhere (data) + missing + countsAndPeak (data);
}

// Skipped samples are listed here too, because they may be the reason that no WAV was produced.
juce::String buildNoWavFilesLine (const ExportSummaryData& data)
{
    juce::String text (data.isAbleton ? "ADV export produced no WAV files." : "Export produced no WAV files.");
    if (data.loopOnlyMode)
        text << " Loop-only mode skips samples without a valid loop.";
    text << skippedSamplesPiece (data);
    return text;
}

juce::String describeExportSize (std::int64_t bytes)
{
    return juce::File::descriptionOfSizeInBytes (bytes);
}

ExportToastTexts buildExportToastTexts (const ExportSummaryData& d, const juce::String& deviceBoxText,
                                        const juce::String& audioFormatBoxText, std::int64_t sizeInBytes)
{
    ExportToastTexts t;
    t.presetLine = "Preset: " + (d.presetName.isEmpty() ? juce::String ("preset") : d.presetName);
    t.targetLine = "Target: " + deviceBoxText + "  |  " + audioFormatBoxText;

    // message stays empty when none of the three cases applies, and that emptiness steers the size
    // label and the display time below.
    if (d.folderMode)
        t.message = "Saved as folder:\n" + d.destinationFolder.getFullPathName();
    else if (isAbletonZip (d))
        t.message = "ZIP contains .adv + WAVs in Ableton User Library layout.\nExtract into your Ableton User Library folder, then open the preset.";
    else if (d.isAbleton)
        t.message = "WAVs are not next to the .adv. They were saved to:\n" + d.abletonSampleFolder.getFullPathName()
                    + "\n(.adv preset: " + d.destinationFile.getFullPathName() + ")";

    const auto size = describeExportSize (sizeInBytes);
    // The label is chosen by the message's wording, so the "Saved as folder" prefix here and above
    // must change together; otherwise a folder's size would be labelled "Preset file".
    if (t.message.isEmpty())
        t.sizeLine = "ZIP file size: " + size;
    else if (t.message.startsWith ("Saved as folder"))
        t.sizeLine = "Folder size: " + size;
    else
        t.sizeLine = "Preset file: " + size;

    t.countLine = (d.targetId == "tonverk_bx" ? "Bundled regions: " : "WAV files written: ") + juce::String (d.wavCount);
    // At 50 ms a tick this is 5 seconds without a message and 10 with one.
    t.hideAfterTicks = t.message.isEmpty() ? 100 : 200;
    return t;
}

// Rounds to whole pixels, applies a minimum of 30 and adds 6: a layout height of 20.4 gives 36,
// and 47.6 gives 54.
int exportToastMessageHeight (const juce::String& message, float messageLayoutHeight)
{
    if (message.isEmpty())
        return 0;
    return std::max (static_cast<int> (std::lround (messageLayoutHeight)), 30) + 6;
}

// Expects the result of exportToastMessageHeight, whose 0 selects the fixed height without a
// message. A message height of 36 gives 180.
int exportToastHeight (int messageHeight)
{
    return messageHeight > 0 ? messageHeight + 144 : 136;
}

// An empty string means that the target has no text of its own here, so callers must be ready for
// it. The ids are compared exactly, including case.
juce::String presetFailureStatusLine (const juce::String& targetId)
{
    if (targetId == "other")  return "Export failed: could not build SFZ mapping (no valid regions).";
    if (targetId == "exs")    return "Export failed: could not build .exs instrument (no valid zones).";
    if (targetId == "decent") return "Export failed: could not build Decent Sampler preset (no valid regions).";
    if (targetId == "bitwig") return "Export failed: could not build Bitwig multisample (no valid regions).";
    if (targetId == "ableton") return ExportTexts::advCouldNotBuild; // ZIP delivery; folder delivery fails when it writes
    return {};
}

// Unlike the status line, this has no entry for "ableton": that target gets a status text but an
// alert with empty title and message.
ExportAlert presetFailureAlert (const juce::String& targetId)
{
    const juce::String tail ("\nWAV files were not packaged. Check key/velocity mapping and try again.");
    if (targetId == "other")  return { "SFZ export failed", "No valid SFZ regions could be built from the current samples." + tail };
    if (targetId == "exs")    return { "EXS export failed", "No valid EXS zones could be built from the current samples." + tail };
    if (targetId == "decent") return { "Decent Sampler export failed", "No valid Decent Sampler regions could be built from the current samples." + tail };
    if (targetId == "bitwig") return { "Bitwig Sampler export failed", "No valid multisample zones could be built from the current samples." + tail };
    return {};
}
