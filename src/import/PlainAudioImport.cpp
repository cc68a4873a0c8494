#include "import/PlainAudioImport.h"

#include "import/ImportAudioFunctions.h"
#include "import/ImportFileList.h"
#include "model/AudioFileLoader.h"

#include <string>
#include <unordered_set>

namespace
{
std::string lowerPathKey (const juce::File& file)
{
    return file.getFullPathName().toLowerCase().toStdString();
}
} // namespace

int importPlainAudioFiles (const juce::Array<juce::File>& list, bool hasExs, juce::AudioFormatManager& formats,
                           std::vector<SampleModel>& collected, juce::String& importErrorText,
                           ImportFailures& failures, const PlainAudioImportProgress& progress)
{
    std::unordered_set<std::string> importedPaths;
    for (const auto& s : collected)
        if (isUsableImportFile (s.audioFile))
            importedPaths.insert (lowerPathKey (s.audioFile));

    const size_t firstAudioIndex = collected.size();
    const int count = list.size();
    for (int i = 0; i < count; ++i)
    {
        const auto& file = list.getReference (i);
        if (! isUsableImportFile (file) || ! isPlainAudioImportFile (file))
            continue;
        if (hasExs && importedPaths.count (lowerPathKey (file)) > 0)
            continue;

        if (progress.beforeFile)
            progress.beforeFile (juce::jlimit (0.0, 1.0, 0.05 + 0.9 * i / count), file.getFileName());

        juce::String error;
        if (auto sample = loadAudioFileWithLoop (file, formats, &error))
        {
            normalizeToMinus3Db (*sample);
            if (hasExs)
                importedPaths.insert (lowerPathKey (file));
            collected.push_back (std::move (*sample));
        }
        else
        {
            if (error.isNotEmpty())
                importErrorText = error;
            failures.add (error.isNotEmpty() ? error : "Unsupported or unreadable file: " + file.getFullPathName());
        }

        if (progress.afterFile)
            progress.afterFile();
    }

    return mergeMonoPairsToStereo (collected, firstAudioIndex, false);
}
