#pragma once

#include "export/ExportSummary.h"
#include "model/SampleModel.h"
#include "platform/ZipLimits.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The multisample export job: renders every sample whose Export toggle is on,
// places the WAVs and the target's preset in a folder or a ZIP and reports the
// outcome. It works on its own copy of the samples and options, holds no
// pointer to the editor and may run on any thread (one job per thread).
//
// Nothing at the destination is replaced before the whole export is complete:
// a ZIP is written beside the chosen file and renamed over it; a folder export
// is assembled in a hidden staging folder inside the export folder and its
// files are moved in only at the end. Cancelled and failed exports leave the
// destination as it was. Every write is checked: a failed one (a full disk,
// a read-only folder) ends the export as failed, its status line saying why.

// The name of the job's private folder of temporary WAVs in the temporary
// folder starts with this, followed by a UUID.
inline constexpr const char* exportTemporaryFolderPrefix = "brindlex_export_";

// Ableton delivery: one ZIP in User Library layout, or a .adv with the WAVs
// in a sample folder.
struct AbletonExportOptions
{
    bool exportAsZip = false;
    juce::File sampleFolder; // may be empty: the default sample folder
};

// Everything the job reads of the editor, copied when the export starts.
struct ExportJobOptions
{
    juce::String targetId = "other";  // exportTargetIdForDeviceBoxId; "ableton" for every Ableton export
    bool isAbleton = false;
    AbletonExportOptions ableton;
    bool folderMode = false;          // exportAsFolder when the dialog opened (false for Ableton)
    juce::File chosenLocation;        // the dialog's first result; empty = cancelled

    int audioFormatId = 1;            // exportAudioFormatBox id
    int tailModeId = 1;               // 1 "Cut at LoopEnd (+32)", else "Original (As Is)"
    double peakCeilingDb = -1.0;      // exportPeakSlider; clamped to -6.0 .. -0.1
    bool loopOnly = false;            // exportLoopOnlyToggle
    bool mono = false;                // exportMonoToggle
    bool oneShotReleaseTail = false;  // "Loop on Release"
    bool releaseTail = false;         // the header's "Release tail" toggle
    int selectedLoopAlgorithm = 0;    // 0 Flux, 1 X-ray, 2 Helix
    juce::String patchNameText;       // patchNameField as typed
    // The bytes of the Decent Sampler background picture bundled with the
    // program; empty leaves the export without it.
    juce::MemoryBlock decentBackgroundPicture;
    // True when the caller already ran prepareSamplesForExport on the set it
    // copied (the editor does, so the model and the copy agree).
    bool samplesPrepared = false;

    // The texts the device and audio format boxes show, for the result toast.
    juce::String deviceBoxText;
    juce::String audioFormatBoxText;

    // Writes one temporary WAV file; empty writes it to disk (on the worker
    // threads). A writer given here is called on the job's thread, in the
    // order of the samples. A failure says why and ends the export. Tests
    // replace it to stand in for a full disk.
    std::function<juce::Result (const juce::File&, const juce::MemoryBlock&)> temporaryWavWriter;

    // Where the job's private folder of temporary WAVs goes; empty: the
    // system temporary folder.
    juce::File temporaryFolder;

    // ZIP deliveries past these are refused before anything is written
    // (tests make them small).
    ZipLimits zipLimits;

    // Asked once, before a delivery into the Ableton sample folder, which
    // other exports share, would replace files of the same names (given as
    // names in that folder): true replaces them all, false keeps every file
    // and ends the export as cancelled. Runs on the job's thread; empty
    // answers false.
    std::function<bool (const juce::File& sampleFolder, const juce::StringArray& fileNames)> confirmReplacingSampleFiles;
    // Threads that render the samples and compress the archive's entries;
    // 0 uses every core, 1 does all of it on the job's own thread. The
    // delivered files are the same whatever the count.
    int workerThreads = 0;

    // Reads an Ableton template by file name; empty reads the shipped ones.
    // Tests replace it to stand in for a missing template.
    std::function<juce::String (const juce::String&)> abletonTemplateLoader;
};

// Thread-safe cancel flag; the job checks it between samples and stages.
class ExportCancelToken
{
public:
    void cancel() noexcept { cancelled.store (true); }
    bool isCancelled() const noexcept { return cancelled.load(); }

private:
    std::atomic<bool> cancelled { false };
};

struct ExportProgress
{
    juce::String text;       // e.g. "Rendering 3 of 24: Piano C3"
    int samplesDone = 0;
    int samplesTotal = 0;
    double fraction = 0.0;   // 0..1 over the whole job
};

// Called on the job's thread; keep it short (post to the message thread).
using ExportProgressCallback = std::function<void (const ExportProgress&)>;

// The folder a folder delivery writes into, from the dialog's choice: beside
// a chosen file, under its name without the extension; for "op-xy" and
// "bitwig" with ".preset" or ".multisample" added when the name lacks it, the
// folder as chosen then being set in rememberedChoice.
juce::File exportFolderFor (const juce::File& chosen, const juce::String& targetId, juce::File& rememberedChoice);

// The copy of the set the job works on: every sample, but excluded samples
// without their audio (only their names and mapping fields are read).
std::vector<SampleModel> copySamplesForExport (const std::vector<SampleModel>& samples);

// The model changes an export makes before it renders (velocities from names,
// then the sample mapping of the whole set). The editor runs this on its own
// samples on the message thread before copying them and sets samplesPrepared;
// otherwise the job runs it on its copy.
void prepareSamplesForExport (std::vector<SampleModel>& samples);

// Runs the whole export synchronously on the calling thread.
ExportOutcome runMultisampleExport (std::vector<SampleModel> samples, const ExportJobOptions& options,
                                    const ExportProgressCallback& progress = {},
                                    const ExportCancelToken* cancel = nullptr);

// Runs one export on a thread of its own and reports on the message thread.
// Destroying the runner cancels the job, waits for it, and drops its pending
// reports.
class ExportJobRunner
{
public:
    ExportJobRunner();
    ~ExportJobRunner();

    // Both called on the message thread.
    std::function<void (const ExportProgress&)> onProgress;
    std::function<void (const ExportOutcome&)> onFinished;
    // Called on the message thread when the job asks before replacing files
    // in the Ableton sample folder (see confirmReplacingSampleFiles, which
    // start() fills when the options leave it empty); the job waits for
    // answer. Unset, or the runner gone, answers no.
    std::function<void (const juce::File& sampleFolder, const juce::StringArray& fileNames,
                        std::function<void (bool replace)> answer)>
        onConfirmReplace;

    // False when a job is still running. Call on the message thread.
    bool start (std::vector<SampleModel> samples, ExportJobOptions options);

    bool isRunning() const noexcept;
    void cancel() noexcept;

    // Waits for the job to end (for tests and shutdown); true when it ended in time.
    bool waitForFinish (int timeoutMs);

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    std::unique_ptr<juce::Thread> thread;
};
