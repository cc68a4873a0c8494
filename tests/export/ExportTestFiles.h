#pragma once

#include "export/ExportJob.h"
#include "export/ExportTargets.h"
#include "support/OutsidePrograms.h"

#include <juce_core/juce_core.h>

#include <set>

// Files and outside programs for the export tests.
namespace export_test
{
// Every file and folder under root, relative to it, hidden ones included.
inline std::set<juce::String> everythingUnder (const juce::File& root)
{
    std::set<juce::String> names;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        names.insert (entry.getFile().getRelativePathFrom (root));
    return names;
}

struct ProgramResult
{
    int exitCode = -1;
    juce::String output;
};

inline ProgramResult runProgram (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    ProgramResult result;
    if (! testing_support::startProgram (process, arguments))
        return result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

// Unpacks an archive by the names its entries carry in UTF-8 (Python's
// zipfile: unzip's reading of such names depends on the locale).
inline bool extractZip (const juce::File& archive, const juce::File& folder)
{
    return runProgram ({ "python3", "-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])",
                         archive.getFullPathName(), folder.getFullPathName() })
               .exitCode
           == 0;
}

// A folder export of `targetId` into `folder`, 24-bit WAV, no tail.
inline ExportJobOptions folderExportOptions (const juce::String& targetId, const juce::File& folder,
                                             const juce::String& patchName)
{
    ExportJobOptions o;
    o.targetId = targetId;
    o.folderMode = true;
    o.chosenLocation = folder;
    o.audioFormatId = 3;
    o.tailModeId = 1;
    o.patchNameText = patchName;
    o.deviceBoxText = exportTargetItemText (targetId);
    o.audioFormatBoxText = exportAudioFormatItemText (o.audioFormatId);
    return o;
}
} // namespace export_test
