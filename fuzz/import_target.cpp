// libFuzzer target for one import route of ImportInputs.h, named by
// BRINDLEX_IMPORT_FUZZ_TARGET ("sfz_import" and so on): the input is the
// file a user drops. With BRINDLEX_FUZZ_SEED_DIR set, start-up writes a seed
// corpus there (scripts/fuzz-imports.sh).
#include "FuzzWorkFolder.h"
#include "ImportInputs.h"

namespace
{
const import_fuzz::Target& target()
{
    static const auto& chosen = []() -> const import_fuzz::Target&
    {
        for (const auto& t : import_fuzz::targets)
            if (juce::String (t.name) == BRINDLEX_IMPORT_FUZZ_TARGET)
                return t;
        fuzz_work::abortWith ("no such target: " BRINDLEX_IMPORT_FUZZ_TARGET);
    }();
    return chosen;
}

const juce::File& workFolder()
{
    static const juce::File folder = fuzz_work::folderFor (BRINDLEX_IMPORT_FUZZ_TARGET);
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto seeds = fuzz_work::seedFolder(); seeds != juce::File())
        target().writeSeeds (seeds, workFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    target().read (data, size, workFolder(), fuzz_work::abortWith);
    return 0;
}
