// The fuzz targets' checks on the inputs they once crashed or hung on (kept in
// fuzz/regressions/<target>/) and on their seed corpora, run without the
// fuzzer so every build's tests meet them. Every folder there is a target's:
// one without a target, or without an input, fails.
#include "fuzz/AudioChunkInputs.h"
#include "fuzz/FileReaderInputs.h"
#include "fuzz/FolderFileSeeds.h"
#include "fuzz/ImportInputs.h"
#include "fuzz/PluginStoreInputs.h"
#include "fuzz/ReaderSeeds.h"
#include "fuzz/SessionInputs.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using Reader = std::function<void (const void*, size_t, const juce::File&, const std::function<void (const juce::String&)>&)>;

// Adapts the plugin stores' reader to the Reader signature the table needs: the input's first byte
// picks the store and the bytes after it are what that store reads.
void storesInput (const void* data, size_t size, const juce::File& folder, const std::function<void (const juce::String&)>& fail)
{
    // An empty input has no byte to pick a store with, and size - 1 below would wrap round to a
    // huge length.
    if (size == 0)
        return;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // The remainder keeps any byte within the enum: were count 4, a first byte of 6 would pick
    // store 2. A one-byte input is valid and hands the store zero bytes.
    store_fuzz::readStoreInput ((store_fuzz::Store) (bytes[0] % (juce::uint8) store_fuzz::Store::count), bytes + 1, size - 1,
                                folder, fail);
}

// Runs every file of the folder through the reader; returns how many ran.
int runInputsOf (const juce::File& inputs, const Reader& reader, const juce::File& work)
{
    int ran = 0;
    // The search doesn't recurse, so an input in a nested folder is not run.
    for (const auto& file : inputs.findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
        {
            ADD_FAILURE() << "cannot read " << file.getFullPathName();
            continue;
        }
        // A failed check is recorded without ending the loop, so one run reports on all the
        // inputs, and a failing input still counts as run. The callback holds file by reference,
        // so it is good only during this call.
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
    juce::String name; // the program fuzz_<name> and its folder fuzz/regressions/<name>
    Reader reader;
    std::function<void (const juce::File& seeds, const juce::File& work)> writeSeeds;
};

// Every target of fuzz/CMakeLists.txt.
std::vector<Target> targets()
{
    // These targets are listed by hand. Those of the two loops below come from their own headers'
    // lists, so one added there is picked up here unchanged.
    std::vector<Target> all {
        { "audio_chunks", audio_fuzz::readAudioChunkInput, audio_fuzz::writeAudioChunkSeeds },
        { "session_reader", session_fuzz::readSessionInput, session_fuzz::writeSessionSeeds },
        { "plugin_stores", storesInput, store_fuzz::writeStoreSeeds },
        { "settings_file", reader_fuzz::readSettingsInput, reader_fuzz::writeSettingsSeeds },
        { "profile_file", reader_fuzz::readProfileInput, reader_fuzz::writeProfileSeeds },
        { "scan_result", reader_fuzz::readScanResultInput, reader_fuzz::writeScanResultSeeds },
        { "rendered_note", reader_fuzz::readRenderedNoteInput, reader_fuzz::writeRenderedNoteSeeds },
    };
    for (const auto& target : import_fuzz::targets)
        all.push_back ({ target.name, target.read, target.writeSeeds });
    for (const auto& target : folder_fuzz::targets())
        all.push_back ({ target.name, target.read, target.writeSeeds });
    return all;
}

// The result points into the vector, which must outlive it and not grow meanwhile; null means no
// target has exactly this name.
const Target* targetNamed (const std::vector<Target>& all, const juce::String& name)
{
    for (const auto& target : all)
        if (target.name == name)
            return &target;
    return nullptr;
}
} // namespace

TEST (FuzzRegressions, EveryKeptInputPassesItsTargetsChecks)
{
    const auto work = testing_support::makeTempFolder ("fuzz-regressions");
    const auto all = targets();
    const auto folders = regressions().findChildFiles (juce::File::findDirectories, false);
    // Without this, a missing or empty regressions folder would give the loop nothing to do and
    // the test would pass.
    EXPECT_FALSE (folders.isEmpty()) << regressions().getFullPathName();
    for (const auto& folder : folders)
    {
        SCOPED_TRACE (folder.getFileName());
        const auto* target = targetNamed (all, folder.getFileName());
        if (target == nullptr)
        {
            ADD_FAILURE() << "fuzz/regressions/" << folder.getFileName() << " is no target's: its inputs would never run";
            continue;
        }
        // Zero also results when none of the files could be read.
        EXPECT_GT (runInputsOf (folder, target->reader, work.getChildFile (target->name)), 0) << "a folder without inputs";
    }
    for (const auto& file : regressions().findChildFiles (juce::File::findFiles, false))
        ADD_FAILURE() << "fuzz/regressions/" << file.getFileName() << " lies in no target's folder";
}

TEST (FuzzRegressions, EverySeedTheProgramWritesPassesItsTargetsChecks)
{
    const auto work = testing_support::makeTempFolder ("fuzz-seeds");
    for (const auto& target : targets())
    {
        SCOPED_TRACE (target.name);
        // Seeds, the writer's scratch files and the reader's work get sibling folders, such as
        // scan_result-seeds, scan_result-seed-work and scan_result-input, so only what lands in
        // the first is run as input.
        const auto seeds = work.getChildFile (target.name + "-seeds");
        target.writeSeeds (seeds, work.getChildFile (target.name + "-seed-work"));
        EXPECT_GT (runInputsOf (seeds, target.reader, work.getChildFile (target.name + "-input")), 0);
    }
}
