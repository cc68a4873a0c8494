// libFuzzer target for the session reader (SessionInputs.h): the first input
// byte picks a whole archive or a session.json read against a real session's
// folder. With BRINDLEX_FUZZ_SEED_DIR set, start-up writes a seed corpus there
// (scripts/fuzz-session.sh builds, seeds and runs it).
#include "FuzzWorkFolder.h"
#include "SessionInputs.h"

namespace
{
const juce::File& workFolder()
{
    static const juce::File folder = fuzz_work::folderFor ("session");
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto seeds = fuzz_work::seedFolder(); seeds != juce::File())
        session_fuzz::writeSessionSeeds (seeds, workFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    session_fuzz::readSessionInput (data, size, workFolder(), fuzz_work::abortWith);
    return 0;
}
