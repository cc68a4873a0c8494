// Saves a session, exports it into a folder and into a ZIP, as the editor does,
// with this process's work record begun as the program begins it. Run with
// "once" it makes the files and exits 0; with "loop" it repeats until killed.
//
//   write_safety_helper <record folder> <session file> <export folder> <zip file> once|loop
#include "export/ExportJob.h"
#include "platform/WorkLeftovers.h"
#include "session/SessionArchiveWriter.h"

#include "ExportTestSamples.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 6)
    {
        std::cerr << "usage: write_safety_helper <record folder> <session> <export folder> <zip> once|loop\n";
        return 2;
    }
    beginWorkRecord (juce::File (argv[1]));
    const juce::File session (argv[2]), folder (argv[3]), zip (argv[4]);
    const bool loop = juce::String (argv[5]) == "loop";

    // Six notes of four seconds: each write takes long enough to be caught.
    const auto samples = export_test::makeNoteSet ("Pad", 6, 48000.0, 4 * 48000, 2);

    SessionUiState ui;
    SessionSaveOptions saveOptions;
    saveOptions.savedAt = juce::Time (2026, 0, 1, 12, 0);

    ExportJobOptions exportOptions;
    exportOptions.targetId = "other";
    exportOptions.audioFormatId = 5;
    exportOptions.tailModeId = 1;
    exportOptions.patchNameText = "Pad";

    do
    {
        juce::String error;
        if (! writeSessionArchive (session, samples, ui, error, saveOptions))
        {
            std::cerr << "save: " << error << "\n";
            return 1;
        }
        for (const bool folderMode : { true, false })
        {
            exportOptions.folderMode = folderMode;
            exportOptions.chosenLocation = folderMode ? folder : zip;
            const auto outcome = runMultisampleExport (samples, exportOptions);
            if (outcome.status != ExportOutcome::Status::done)
            {
                std::cerr << "export: " << outcome.statusLine << "\n";
                return 1;
            }
        }
    } while (loop);
    return 0;
}
