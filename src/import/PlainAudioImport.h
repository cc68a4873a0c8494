#pragma once

// The plain audio route of an import: every audio file of the list becomes one
// sample with the loop and root note stored in it, levelled to -3 dBFS, then
// split left/right mono files are joined into stereo. Runs where the caller
// runs (the editor reads files on the message thread).

#include "import/ImportFailures.h"
#include "model/SampleModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>
#include <vector>

// One file decoded with its stored loop and root and levelled to -3 dBFS; on
// failure no sample and the loader's text (a throwing decoder included).
struct LevelledAudioFile
{
    std::optional<SampleModel> sample;
    juce::String error;
};
LevelledAudioFile loadLevelledAudioFile (const juce::File& file, juce::AudioFormatManager& formats);

struct PlainAudioImportProgress
{
    // Before a file is decoded: progress 0.05 + 0.9 x i / N (clamped to 0..1)
    // and the file's name.
    std::function<void (double progress, const juce::String& fileName)> beforeFile;
    // After each decoded file, read or not.
    std::function<void()> afterFile;
};

// Appends the audio files of `list` to `collected` and merges left/right pairs
// among the samples it appended. With hasExs, files whose lower-case path an
// earlier route (or an earlier entry) already made a sample from are skipped.
// A failed load replaces importErrorText with the loader's text and is counted
// in `failures`. Returns the number of pairs joined.
//
// Files are decoded ahead on a bounded pool (threadCount threads, 0: hardware
// concurrency) and taken in list order, so results, errors and progress calls
// are those of reading one file after the other; the progress calls come on
// the calling thread. `formats` is shared read-only by the decoding threads: it
// must not change while the call runs.
int importPlainAudioFiles (const juce::Array<juce::File>& list, bool hasExs, juce::AudioFormatManager& formats,
                           std::vector<SampleModel>& collected, juce::String& importErrorText,
                           ImportFailures& failures, const PlainAudioImportProgress& progress = {},
                           int threadCount = 0);
