// libFuzzer target for the session reader. The first input byte picks the
// path: even, the rest is a whole ".brindlex" archive to open; odd, the rest is
// a session.json read against a session folder holding one valid audio entry.
// With BRINDLEX_FUZZ_SEED_DIR set, start-up writes a seed corpus there
// (scripts/fuzz-session.sh builds, seeds and runs it).
#include "session/SessionArchiveReader.h"
#include "session/SessionArchiveWriter.h"
#include "session/SessionDocument.h"
#include "session/SessionFiles.h"

#include <cstdlib>

namespace
{
struct FuzzFolders
{
    // libFuzzer may end the process without destructors: the script gives a
    // folder it removes afterwards.
    juce::File base = (std::getenv ("BRINDLEX_FUZZ_WORK_DIR") != nullptr
                           ? juce::File (std::getenv ("BRINDLEX_FUZZ_WORK_DIR"))
                           : juce::File::getSpecialLocation (juce::File::tempDirectory))
                          .getChildFile ("brindlex-fuzz-session-" + juce::String (juce::Time::currentTimeMillis()));
    juce::File archive = base.getChildFile ("input.brindlex");
    juce::File sessionFolder = base.getChildFile ("Folder.brindlex");
    juce::File work = base.getChildFile ("work");
    juce::String seedJson;

    FuzzFolders()
    {
        work.createDirectory();

        // A small real session: its archive and JSON are the seeds, its audio the fixture.
        std::vector<SampleModel> samples (2);
        for (int n = 0; n < 2; ++n)
        {
            auto& s = samples[(size_t) n];
            s.audio.setSize (2 - n, 64);
            for (int i = 0; i < 64; ++i)
                s.audio.setSample (0, i, (float) i / 64.0f);
            s.sampleRate = 44100.0;
            s.numberOfChannels = 2 - n;
            s.length = 64;
            s.loopStart = 8;
            s.loopEnd = 60;
            s.hasExistingLoop = true;
        }
        SessionUiState ui;
        ui.batchLoopSnapshotFilled = { true, false, true, false };
        ui.batchLoopSnapshots[0].resize (2);
        ui.batchLoopSnapshots[2].resize (2);
        const auto seedArchive = base.getChildFile ("seed.brindlex");
        juce::String error;
        SessionSaveOptions options;
        options.workFolderParent = work;
        writeSessionArchive (seedArchive, samples, ui, error, options);
        juce::ZipFile (seedArchive).uncompressTo (sessionFolder);
        seedJson = sessionFolder.getChildFile ("session.json").loadFileAsString();

        if (const char* seedDir = std::getenv ("BRINDLEX_FUZZ_SEED_DIR"))
        {
            const juce::File dir (seedDir);
            dir.createDirectory();
            juce::MemoryBlock data;
            seedArchive.loadFileAsData (data);
            data.insert ("\0", 1, 0);
            dir.getChildFile ("archive").replaceWithData (data.getData(), data.getSize());
            dir.getChildFile ("json").replaceWithText ("\x01" + seedJson, false, false, nullptr);
        }
    }

    ~FuzzFolders() { base.deleteRecursively(); }
};

FuzzFolders& folders()
{
    static FuzzFolders f;
    return f;
}

SessionOpenRequest request (const juce::File& chosen)
{
    SessionOpenRequest r;
    r.chosen = chosen;
    r.workFolderParent = folders().work;
    r.limits.maximumEntries = 64;
    r.limits.maximumTotalBytes = 8 << 20;
    return r;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    folders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    auto& f = folders();
    SessionOpenResult result;
    juce::String error;

    if ((data[0] & 1) == 0)
    {
        f.archive.replaceWithData (data + 1, size - 1);
        juce::File readFolder;
        readSessionArchive (request (f.archive), readFolder, result, error);
        deleteSessionWorkFolder (readFolder);
    }
    else
    {
        juce::var document;
        if (parseSessionJson (juce::MemoryBlock (data + 1, size - 1), document))
            readSessionContent (document, f.sessionFolder, request (f.sessionFolder), result, error);
    }

    // Whatever was accepted must be safe to hand to playback.
    for (const auto& s : result.samples)
    {
        const auto frames = (juce::int64) s.audio.getNumSamples();
        if (s.loopStart < 0 || s.loopEnd > frames || s.loopStart > std::max<juce::int64> (frames - 1, 0)
            || s.crossfadeSamples < 0 || s.crossfadeSamples > std::max<juce::int64> (s.loopEnd - s.loopStart, 0))
            std::abort();
        for (const auto& snap : s.loopSnapshots)
            if (snap.loopStart < 0 || snap.loopEnd > frames)
                std::abort();
    }
    return 0;
}
