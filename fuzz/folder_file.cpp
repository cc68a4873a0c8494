// libFuzzer target for one reader of FolderFileSeeds.h, named by
// BRINDLEX_FOLDER_FUZZ_TARGET: the input is the whole file, read as the
// program reads it. With BRINDLEX_FUZZ_SEED_DIR set, start-up writes a seed
// corpus of files the program writes (scripts/fuzz-stores.sh).
#include "FolderFileSeeds.h"
#include "FuzzWorkFolder.h"

namespace
{
const folder_fuzz::Target& target()
{
    static const auto chosen = []
    {
        for (const auto& t : folder_fuzz::targets())
            if (juce::String (t.name) == BRINDLEX_FOLDER_FUZZ_TARGET)
                return t;
        fuzz_work::abortWith ("no such target: " BRINDLEX_FOLDER_FUZZ_TARGET);
    }();
    return chosen;
}

juce::File& readerWork()
{
    static juce::File folder = fuzz_work::folderFor (BRINDLEX_FOLDER_FUZZ_TARGET);
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto seeds = fuzz_work::seedFolder(); seeds != juce::File())
        target().writeSeeds (seeds, readerWork().getChildFile ("seeds"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    target().read (data, size, readerWork().getChildFile ("input"), fuzz_work::abortWith);
    return 0;
}
