// libFuzzer target: the input is the whole file, read as the program reads it
// (FileReaderInputs.h). With BRINDLEX_FUZZ_SEED_DIR set, start-up writes a
// seed corpus of files the program writes (scripts/fuzz-stores.sh).
#include "FileReaderInputs.h"
#include "FuzzWorkFolder.h"
#include "ReaderSeeds.h"

namespace
{
juce::File& readerWork()
{
    static juce::File folder = fuzz_work::folderFor ("scan-result");
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto seeds = fuzz_work::seedFolder(); seeds != juce::File())
        reader_fuzz::writeScanResultSeeds (seeds, readerWork().getChildFile ("seeds"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    reader_fuzz::readScanResultInput (data, size, readerWork().getChildFile ("input"), fuzz_work::abortWith);
    return 0;
}
