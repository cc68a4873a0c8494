#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

// What an export did, and the texts that report it. The editor shows
// statusLine in its status line (whole text, no notification), opens alert
// when present (warning icon, one button) and shows toast when present.

// The counters and facts the summary line is made of.
struct ExportSummaryData
{
    int wavCount = 0;
    int oneShotCount = 0;
    int loopOnlySkipped = 0;
    int opXySkipped = 0;
    int bentoSkipped = 0;
    bool loopOnlyMode = false;
    float peakCeilingDb = -1.0f; // as used: clamped to -6.0 .. -0.1
    bool multiLayerBatch = false;
    juce::String targetId;
    bool isAbleton = false;
    bool abletonExportAsZip = false;
    bool folderMode = false;
    juce::File destinationFile;   // the ZIP, .multisample or .adv
    juce::File destinationFolder; // folder delivery
    juce::File abletonSampleFolder;
    juce::String presetName;      // may be empty
    // Samples that were chosen but whose WAV could not be written, by name.
    juce::StringArray failedSamples;
    // Samples with Export on that the export left out on purpose, each as
    // "name (why)".
    juce::StringArray skippedSamples;
};

// One sample whose WAV could not be made or placed.
struct ExportSampleFailure
{
    juce::String sampleName;
    juce::String reason;
};

struct ExportAlert
{
    juce::String title;
    juce::String message;
};

struct ExportToastTexts
{
    juce::String presetLine;
    juce::String targetLine;
    juce::String sizeLine;
    juce::String countLine;
    juce::String message;   // may be empty
    int hideAfterTicks = 100; // of 50 ms: 200 with a message, else 100
};

struct ExportOutcome
{
    enum class Status
    {
        notStarted,  // dialog cancelled: nothing to report
        skipped,     // no sample chosen
        failed,      // nothing delivered (or a delivery failure)
        cancelled,   // the user cancelled; the destination is as it was
        partial,     // delivered, but some samples could not be written
        done
    };

    Status status = Status::notStarted;
    juce::String statusLine; // empty for notStarted
    std::optional<ExportAlert> alert;
    std::optional<ExportToastTexts> toast; // only when done
    ExportSummaryData summary;
    std::vector<ExportSampleFailure> failures;
    juce::Array<juce::File> filesWritten; // files now at the destination (the archive itself for ZIP delivery)

    // The folder the next export dialog starts in; empty when unchanged.
    juce::String exportBrowserPath;
    // The export names the job gave the samples, by SampleModel::jobIdentity.
    std::vector<std::pair<juce::uint64, juce::String>> exportNames;
};

// The "Export done: ..." line (pieces in the fixed order).
juce::String buildExportSummaryLine (const ExportSummaryData& data);

// The line of an export that delivered but lost samples: like the summary,
// but "Export incomplete: " and the count and names of the missing samples.
juce::String buildExportPartialLine (const ExportSummaryData& data);

// "Export produced no WAV files." / "ADV export produced no WAV files.", with
// the loop-only hint in loop-only mode.
juce::String buildNoWavFilesLine (const ExportSummaryData& data);

// The texts of the result toast; sizeInBytes is the folder's total or the file's size.
ExportToastTexts buildExportToastTexts (const ExportSummaryData& data, const juce::String& deviceBoxText,
                                        const juce::String& audioFormatBoxText, std::int64_t sizeInBytes);

// As juce::File::descriptionOfSizeInBytes ("1 byte", "12 bytes", "1.5 KB").
juce::String describeExportSize (std::int64_t bytes);

// The message height (0 without a message) and toast size of a message laid
// out messageLayoutHeight pixels high (the editor lays it out at width 404).
int exportToastMessageHeight (const juce::String& message, float messageLayoutHeight);
int exportToastHeight (int messageHeight);
constexpr int exportToastWidth = 440;

// Status and alert texts of a preset writer that refused (SFZ, EXS, Decent
// Sampler, Bitwig); empty texts for other targets.
juce::String presetFailureStatusLine (const juce::String& targetId);
ExportAlert presetFailureAlert (const juce::String& targetId);

// Fixed texts.
namespace ExportTexts
{
inline constexpr const char* couldNotCreateFolder = "Export failed: could not create folder.";
inline constexpr const char* noSamplesSelected = "Export skipped: no samples selected (toggle Export on at least one sample).";
inline constexpr const char* couldNotWriteFolder = "Export failed: could not write folder contents.";
inline constexpr const char* couldNotWriteBitwigMultisample = "Export failed: could not write Bitwig .multisample.";
inline constexpr const char* couldNotWriteMultisample = "Export failed: could not write .multisample.";
inline constexpr const char* couldNotWriteZip = "Export failed: could not write ZIP file.";
inline constexpr const char* zipWriteFailed = "Export failed: ZIP write failed.";
inline constexpr const char* advCouldNotBuild = "ADV export failed: could not build .adv preset.";
inline constexpr const char* advCouldNotWrite = "ADV export failed: could not write .adv file.";
inline constexpr const char* cancelled = "Export cancelled: nothing was written to the destination.";
} // namespace ExportTexts
