// libFuzzer target for every plug-in store reader: the first input byte picks
// the store (PluginStoreInputs.h), the rest is its file. Start-up writes a
// seed corpus made by the stores' own writers when BRINDLEX_FUZZ_SEED_DIR is
// set (scripts/fuzz-stores.sh builds, seeds and runs it).
#include "FuzzWorkFolder.h"
#include "PluginStoreInputs.h"

namespace
{
juce::File& storesWork()
{
    static juce::File folder = fuzz_work::folderFor ("stores");
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto seeds = fuzz_work::seedFolder(); seeds != juce::File())
        store_fuzz::writeStoreSeeds (seeds, storesWork().getChildFile ("seeds"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto store = (store_fuzz::Store) (data[0] % (uint8_t) store_fuzz::Store::count);
    store_fuzz::readStoreInput (store, data + 1, size - 1, storesWork().getChildFile ("store"), fuzz_work::abortWith);
    return 0;
}
