// The fuzz targets' checks on the inputs they once crashed or hung on (kept in
// fuzz/regressions/<target>/) and on their seed corpora, run without the
// fuzzer so every build's tests meet them.
#include "fuzz/FileReaderInputs.h"
#include "fuzz/FolderFileSeeds.h"
#include "fuzz/PluginStoreInputs.h"
#include "fuzz/ReaderSeeds.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using Reader = std::function<void (const void*, size_t, const juce::File&, const std::function<void (const juce::String&)>&)>;

void storesInput (const void* data, size_t size, const juce::File& folder, const std::function<void (const juce::String&)>& fail)
{
    if (size == 0)
        return;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    store_fuzz::readStoreInput ((store_fuzz::Store) (bytes[0] % (juce::uint8) store_fuzz::Store::count), bytes + 1, size - 1,
                                folder, fail);
}

// Runs every file of the folder through the reader; returns how many ran.
int runInputsOf (const juce::File& inputs, const Reader& reader, const juce::File& work)
{
    int ran = 0;
    for (const auto& file : inputs.findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
        {
            ADD_FAILURE() << "cannot read " << file.getFullPathName();
            continue;
        }
        reader (bytes.getData(), bytes.getSize(), work,
                [&file] (const juce::String& why) { ADD_FAILURE() << file.getFileName() << ": " << why; });
        ++ran;
    }
    return ran;
}

juce::File regressions()
{
    return testing_support::sourceDir().getChildFile ("fuzz/regressions");
}

struct Target
{
    const char* name;
    Reader reader;
    std::function<void (const juce::File& seeds, const juce::File& work)> writeSeeds;
};

std::vector<Target> targets()
{
    std::vector<Target> all {
        { "plugin_stores", storesInput, store_fuzz::writeStoreSeeds },
        { "settings_file", reader_fuzz::readSettingsInput, reader_fuzz::writeSettingsSeeds },
        { "profile_file", reader_fuzz::readProfileInput, reader_fuzz::writeProfileSeeds },
        { "scan_result", reader_fuzz::readScanResultInput, reader_fuzz::writeScanResultSeeds },
        { "rendered_note", reader_fuzz::readRenderedNoteInput, reader_fuzz::writeRenderedNoteSeeds },
    };
    for (const auto& target : folder_fuzz::targets())
        all.push_back ({ target.name, target.read, target.writeSeeds });
    return all;
}
} // namespace

TEST (FuzzRegressions, EveryKeptInputPassesItsTargetsChecks)
{
    const auto work = testing_support::makeTempFolder ("fuzz-regressions");
    int ran = 0;
    for (const auto& target : targets())
    {
        SCOPED_TRACE (target.name);
        ran += runInputsOf (regressions().getChildFile (target.name), target.reader, work);
    }
    EXPECT_GE (ran, 16);
}

TEST (FuzzRegressions, EverySeedTheProgramWritesPassesItsTargetsChecks)
{
    const auto work = testing_support::makeTempFolder ("fuzz-seeds");
    for (const auto& target : targets())
    {
        SCOPED_TRACE (target.name);
        const auto seeds = work.getChildFile (juce::String (target.name) + "-seeds");
        target.writeSeeds (seeds, work.getChildFile ("seed-work"));
        EXPECT_GT (runInputsOf (seeds, target.reader, work.getChildFile ("input")), 0);
    }
}
