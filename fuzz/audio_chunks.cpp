// Feeds arbitrary bytes to the audio file readers (AudioChunkInputs.h): the
// first byte picks the file extension, the rest is the file. With
// BRINDLEX_FUZZ_SEED_DIR set, start-up writes a seed corpus there.
#include "AudioChunkInputs.h"
#include "FuzzWorkFolder.h"

#include <cstddef>
#include <cstdint>

namespace
{
const juce::File& workFolder()
{
    static const juce::File folder = fuzz_work::folderFor ("audio-chunks");
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto seeds = fuzz_work::seedFolder(); seeds != juce::File())
        audio_fuzz::writeAudioChunkSeeds (seeds, workFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    audio_fuzz::readAudioChunkInput (data, size, workFolder(), fuzz_work::abortWith);
    return 0;
}
