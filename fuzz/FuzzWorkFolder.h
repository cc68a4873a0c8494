#pragma once

// A fuzz target's private work folder: under BRINDLEX_FUZZ_WORK_DIR, which the
// calling script removes afterwards (libFuzzer may end the process without
// destructors), else under the temporary folder. BRINDLEX_FUZZ_SEED_DIR names
// where start-up writes the target's seed corpus.

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace fuzz_work
{
inline juce::File folderFor (const juce::String& name)
{
    const auto* base = std::getenv ("BRINDLEX_FUZZ_WORK_DIR");
    const auto folder = (base != nullptr ? juce::File (base) : juce::File::getSpecialLocation (juce::File::tempDirectory))
                            .getChildFile ("brindlex-fuzz-" + name + "-" + juce::String (juce::Time::currentTimeMillis()));
    folder.createDirectory();
    return folder;
}

inline juce::File seedFolder()
{
    const auto* seeds = std::getenv ("BRINDLEX_FUZZ_SEED_DIR");
    return seeds != nullptr ? juce::File (seeds) : juce::File();
}

// What the checks call on a broken property: the input is reported.
[[noreturn]] inline void abortWith (const juce::String& why)
{
    std::fprintf (stderr, "%s\n", why.toRawUTF8());
    std::abort();
}
} // namespace fuzz_work
