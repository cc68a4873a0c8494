#pragma once

// The session reader fuzz target's input, shared with the GoogleTest that runs
// the kept regression inputs. The first byte picks the path: even, the rest is
// a whole ".brindlex" archive to open; odd, the rest is a session.json read
// against a session folder holding a small real session (written into the
// work folder on first use). What must hold is checked through `fail`.

#include "ScreenChecks.h"
#include "session/SessionArchiveReader.h"
#include "session/SessionArchiveWriter.h"
#include "session/SessionDocument.h"
#include "session/SessionFiles.h"

#include <functional>

namespace session_fuzz
{
using Fail = std::function<void (const juce::String&)>;

// A small real session: two samples with loops and snapshots, written as an
// archive and unpacked beside it.
inline juce::File writeSessionFixture (const juce::File& base)
{
    const auto archive = base.getChildFile ("seed.brindlex");
    if (archive.existsAsFile())
        return archive;
    const auto work = base.getChildFile ("work");
    work.createDirectory();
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
    juce::String error;
    SessionSaveOptions options;
    options.workFolderParent = work;
    writeSessionArchive (archive, samples, ui, error, options);
    juce::ZipFile (archive).uncompressTo (base.getChildFile ("Folder.brindlex"));
    return archive;
}

inline SessionOpenRequest fuzzRequest (const juce::File& chosen, const juce::File& work)
{
    SessionOpenRequest r;
    r.chosen = chosen;
    r.workFolderParent = work;
    r.limits.maximumEntries = 64;
    r.limits.maximumTotalBytes = 8 << 20;
    return r;
}

inline void readSessionInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    if (size == 0)
        return;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    writeSessionFixture (folder);
    const auto work = folder.getChildFile ("work");
    SessionOpenResult result;
    juce::String error;
    if ((bytes[0] & 1) == 0)
    {
        const auto archive = folder.getChildFile ("input.brindlex");
        archive.replaceWithData (bytes + 1, size - 1);
        juce::File readFolder;
        readSessionArchive (fuzzRequest (archive, work), readFolder, result, error);
        deleteSessionWorkFolder (readFolder);
    }
    else
    {
        const auto sessionFolder = folder.getChildFile ("Folder.brindlex");
        juce::var document;
        if (parseSessionJson (juce::MemoryBlock (bytes + 1, size - 1), document))
            readSessionContent (document, sessionFolder, fuzzRequest (sessionFolder, work), result, error);
    }

    // Whatever was accepted must be safe to hand to playback, its texts UTF-8.
    for (const auto& s : result.samples)
    {
        const auto frames = (juce::int64) s.audio.getNumSamples();
        if (s.loopStart < 0 || s.loopEnd > frames || s.loopStart > std::max<juce::int64> (frames - 1, 0)
            || s.crossfadeSamples < 0 || s.crossfadeSamples > std::max<juce::int64> (s.loopEnd - s.loopStart, 0))
            fail ("a sample's loop lies outside its audio: " + juce::String (s.loopStart) + ".." + juce::String (s.loopEnd) + " of "
                  + juce::String (frames));
        for (const auto& snap : s.loopSnapshots)
            if (snap.loopStart < 0 || snap.loopEnd > frames)
                fail ("a loop snapshot lies outside its sample's audio");
        screen_checks::checkStrictUtf8 (s.fileName, "a sample's file name", fail);
    }
    screen_checks::checkStrictUtf8 (result.ui.namePrefix, "the name prefix", fail);
}

// Seeds: the fixture's archive (first byte even) and its session.json (odd).
inline void writeSessionSeeds (const juce::File& seeds, const juce::File& work)
{
    seeds.createDirectory();
    const auto archive = writeSessionFixture (work);
    juce::MemoryBlock data;
    archive.loadFileAsData (data);
    data.insert ("\0", 1, 0);
    seeds.getChildFile ("archive").replaceWithData (data.getData(), data.getSize());
    juce::MemoryBlock json;
    work.getChildFile ("Folder.brindlex").getChildFile ("session.json").loadFileAsData (json);
    json.insert ("\x01", 1, 0);
    seeds.getChildFile ("json").replaceWithData (json.getData(), json.getSize());
}
} // namespace session_fuzz
