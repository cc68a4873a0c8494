/*
 * Reads the plain audio files of an import, appends them to the collected samples and has mono
 * pairs merged. A first pass picks the files to decode ahead, and their estimated size is checked
 * against free memory before any is read. Pool threads then load and level them while the calling
 * thread takes the results in list order, so samples, failures and progress keep that order. Files
 * not decoded ahead are read in turn on the calling thread.
 */
#include "import/PlainAudioImport.h"

#include "import/ImportAudioFunctions.h"
#include "import/ImportFileList.h"
#include "import/ImportMemoryCheck.h"
#include "jobs/LoopJobPool.h"
#include "model/AudioFileLoader.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

namespace
{
// Paths that differ only in letter case give the same key and count as one file.
std::string lowerPathKey (const juce::File& file)
{
    return file.getFullPathName().toLowerCase().toStdString();
}

// Files decoded ahead on a bounded pool; taken back one by one in list order.
class DecodeAhead
{
public:
    // Both vectors keep this size for good, so an index stays valid while tasks write.
    explicit DecodeAhead (int count) : results ((size_t) count), ready ((size_t) count, false) {}

    void submit (LoopJobPool& pool, int index, const juce::File& file, juce::AudioFormatManager& formats)
    {
        pool.submit ([this, index, file, &formats]
                     {
                         // Decoding runs outside the lock so that files load in parallel. The
                         // loader turns standard exceptions into an error text, so the slot is
                         // still marked ready and take() does not wait forever.
                         auto loaded = loadLevelledAudioFile (file, formats);
                         std::lock_guard<std::mutex> lock (mutex);
                         results[(size_t) index] = std::move (loaded);
                         // A vector of bool packs its flags together, so even flags of different
                         // files must be written under the lock.
                         ready[(size_t) index] = true;
                         changed.notify_all();
                     });
    }

    LevelledAudioFile take (int index)
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [&] { return ready[(size_t) index]; });
        // Moves the audio out, so an index can be taken only once.
        return std::move (results[(size_t) index]);
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LevelledAudioFile> results;
    std::vector<bool> ready;
};
} // namespace

int importPlainAudioFiles (const juce::Array<juce::File>& list, bool hasExs, juce::AudioFormatManager& formats,
                           std::vector<SampleModel>& collected, juce::String& importErrorText,
                           ImportFailures& failures, const PlainAudioImportProgress& progress, int threadCount)
{
    // Seeded with the files earlier routes already delivered; it is consulted only when EXS files
    // are in the import.
    std::unordered_set<std::string> importedPaths;
    for (const auto& s : collected)
        if (isUsableImportFile (s.audioFile))
            importedPaths.insert (lowerPathKey (s.audioFile));

    const int count = list.size();
    auto readable = [&] (const juce::File& file) { return isUsableImportFile (file) && isPlainAudioImportFile (file); };

    // Decode ahead every file that will certainly be read: with EXS files only
    // the first entry of each path not taken by an earlier route (a repeated
    // entry is read only if the first one failed, and then here, in turn).
    std::vector<bool> ahead ((size_t) count, false);
    {
        std::unordered_set<std::string> planned;
        for (int i = 0; i < count; ++i)
        {
            const auto& file = list.getReference (i);
            if (! readable (file))
                continue;
            if (hasExs)
            {
                const auto key = lowerPathKey (file);
                // A failed insert means the path is already planned, so a file listed twice is
                // decoded ahead once.
                if (importedPaths.count (key) > 0 || ! planned.insert (key).second)
                    continue;
            }
            ahead[(size_t) i] = true;
        }
    }

    {
        std::vector<juce::File> planned;
        for (int i = 0; i < count; ++i)
            if (ahead[(size_t) i])
                planned.push_back (list.getReference (i));
        const auto what = planned.size() == 1 ? planned.front().getFileName() : juce::String ((int) planned.size()) + " files";
        // Mono files count as two channels here. A refusal returns before anything is appended, so
        // the collected samples stay as they were.
        if (const auto refusal = importMemoryRefusal (decodedAudioBytes (planned, formats, true), what); refusal.isNotEmpty())
        {
            importErrorText = refusal;
            failures.add (refusal);
            return 0;
        }
    }

    // Declared before the pool, so it outlives the pool whose tasks write into it.
    DecodeAhead decoded (count);
    std::optional<LoopJobPool> pool;
    pool.emplace (threadCount > 0 ? threadCount : LoopJobPool::defaultThreadCount());
    for (int i = 0; i < count; ++i)
    {
        if (! ahead[(size_t) i])
            continue;
        try
        {
            decoded.submit (*pool, i, list.getReference (i), formats);
        }
        catch (const std::system_error&)
        {
            // No thread could start: the pool dropped what it held; read here instead.
            std::fill (ahead.begin(), ahead.end(), false);
            break;
        }
    }

    // Marks where this call's samples begin; the pair merge at the end receives it as its starting
    // point.
    const size_t firstAudioIndex = collected.size();
    for (int i = 0; i < count; ++i)
    {
        const auto& file = list.getReference (i);
        // Tested again at this point because the file may have vanished since the list was made.
        if (isPlainAudioImportFile (file) && ! isUsableImportFile (file))
        {
            // Listed, then gone (deleted or moved while the import ran).
            importErrorText = "File not found: " + file.getFullPathName();
            failures.add (importErrorText);
            continue;
        }
        if (! readable (file))
            continue;
        // Paths are added only after a successful read, so a repeated entry gets another try if
        // the first failed. Without EXS files each repeat is imported again.
        if (hasExs && importedPaths.count (lowerPathKey (file)) > 0)
            continue;

        // Runs from 0.05 upward: the sixth of 10 files reports 0.05 + 0.9 x 5 / 10 = 0.5.
        if (progress.beforeFile)
            progress.beforeFile (juce::jlimit (0.0, 1.0, 0.05 + 0.9 * i / count), file.getFileName());

        // Waits if the file is still decoding, even when later files are ready.
        auto loaded = ahead[(size_t) i] ? decoded.take (i) : loadLevelledAudioFile (file, formats);
        if (loaded.sample)
        {
            if (hasExs)
                importedPaths.insert (lowerPathKey (file));
            collected.push_back (std::move (*loaded.sample));
        }
        else
        {
            // A later error replaces an earlier one in the text, while the failure list keeps each
            // of them.
            if (loaded.error.isNotEmpty())
                importErrorText = loaded.error;
            failures.add (loaded.error.isNotEmpty() ? loaded.error
                                                    : "Unsupported or unreadable file: " + file.getFullPathName());
        }

        if (progress.afterFile)
            progress.afterFile();
    }
    pool.reset();

    return mergeMonoPairsToStereo (collected, firstAudioIndex, false);
}

// Runs on pool threads as well as on the calling thread. Levelling is part of the task, so samples
// reach the list already normalized.
LevelledAudioFile loadLevelledAudioFile (const juce::File& file, juce::AudioFormatManager& formats)
{
    LevelledAudioFile result;
    try
    {
        result.sample = loadAudioFileWithLoop (file, formats, &result.error);
        if (result.sample)
            normalizeToMinus3Db (*result.sample);
    }
    catch (const std::exception& e)
    {
        // Levelling can throw after the sample was loaded; clearing it makes the caller see a
        // failure, not a half-processed sample.
        result.sample.reset();
        result.error = "Failed to read audio data: " + file.getFullPathName() + " (" + e.what() + ")";
    }
    return result;
}
