#pragma once

// The SoundFont 2 export run without its dialogs: the copies marked for
// export are mixed to mono when asked, brought to the chosen rate (loop points
// scaled along), handed to the writer, and the outcome worded for the status
// line and the alerts. Runs on whichever thread calls it; touches only its
// arguments and the target file.

#include "export/ExportJob.h"
#include "export/SoundFont2Writer.h"
#include "model/SampleModel.h"

#include <atomic>
#include <functional>
#include <vector>

struct SoundFont2ExportRequest
{
    juce::File file;          // ".sf2" already applied
    juce::String baseName;    // may be empty
    int audioFormatId = 1;    // export audio format box id
    bool mono = false;
    bool loopOnRelease = false;
};

struct SoundFont2ExportResult
{
    bool ok = false;
    bool cancelled = false;
    juce::String statusText;
    juce::String alertTitle; // empty: no alert
    juce::String alertText;
    bool alertIsWarning = false;
};

// progress gets 0..1 per converted copy; a raised cancel stops between copies.
SoundFont2ExportResult runSoundFont2ExportCopies (std::vector<SampleModel> copies, const SoundFont2ExportRequest& request,
                                                  const std::atomic<bool>& cancel,
                                                  const std::function<void (double)>& progress = {});

// The same as one export job: the target file is options.chosenLocation, the
// bank is named after the patch name (or the samples), and the outcome carries
// the status line and the alert, without a result toast.
ExportOutcome runSoundFont2ExportJob (std::vector<SampleModel> samples, const ExportJobOptions& options,
                                      const ExportProgressCallback& progress, const ExportCancelToken* cancel);
