// Feeds arbitrary bytes to the audio file readers: the chunk readers, the
// chunk-layout check, the CAF parser, the loader and the loop-point reader.
// The first byte picks the file extension, the rest is the file.

#include "FuzzWorkFolder.h"
#include "model/AudioFileLoader.h"
#include "model/LoopChunkReaders.h"
#include "platform/AudioFormats.h"
#include "platform/CafAudioFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::File folder = fuzz_work::folderFor ("audio-chunks");

    static juce::AudioFormatManager formats;
    static const bool registered = [] { registerBasicAudioFormats (formats); return true; }();
    juce::ignoreUnused (registered);

    if (size == 0)
        return 0;

    static const char* const extensions[] = { "wav", "aif", "caf", "flac" };
    const auto file = folder.getChildFile (juce::String ("input.") + extensions[data[0] % 4]);
    file.replaceWithData (data + 1, size - 1);

    (void) readWavUnityNote (file);
    (void) readWavFirstSmplLoop (file);
    (void) readAiffLoopAndRoot (file);
    (void) readFlacKeptSmpl (file);
    (void) describeChunkLayoutProblem (file);

    juce::MemoryInputStream in (data + 1, size - 1, false);
    (void) CafAudioFormat::describeProblem (in);

    juce::String error;
    (void) loadAudioFileWithLoop (file, formats, &error);

    juce::int64 start = 0, end = 0;
    (void) readLoopPoints (file, start, end);
    return 0;
}
