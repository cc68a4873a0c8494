// A set exported by our SFZ writer comes back through the SFZ import route with
// the same roots, loops, velocity-layer order and round-robin positions.

#include "export/ExportFileNames.h"
#include "export/ExportRegions.h"
#include "export/WavWithLoopWriter.h"
#include "export/writers/SfzWriter.h"
#include "import/SfzImportRoute.h"
#include "platform/AudioFormats.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

// The test builds a set, exports it by calling the namer, the WAV writer and the SFZ writer
// directly, imports the resulting file and compares the two by name. Each step needs the one
// before it, so the setup uses ASSERT and stops at the first failure.
TEST (SfzImportRoundTrip, ExportedSetImportsBackUnchanged)
{
    struct Generated
    {
        juce::String name;
        int root, velocity, roundRobin, loopStart, loopEnd, frames;
    };
    std::vector<Generated> generated;
    int n = 0;
    for (const int root : { 48, 60, 72 })
        for (const int velocity : { 40, 100 })
            for (const int rr : { 1, 2 })
            {
                // No rr token in the names: the positions must come from the SFZ.
                const auto name = "Keys " + juce::String (root) + " V" + juce::String (velocity) + (rr == 1 ? " A" : " B");
                // Every third entry (n = 2, 5, 8, 11) is a one-shot; these fall on both velocities
                // and on both takes.
                const bool loops = n % 3 != 2;
                // Loop points and lengths change with n, so values swapped between samples show
                // up: n = 4 loops from 128 to 2896 in 3004 frames. A one-shot gets 0 and 0, which
                // the later end > start tests read as no loop.
                generated.push_back ({ name, root, velocity, rr, loops ? 100 + 7 * n : 0, loops ? 2900 - n : 0, 3000 + n });
                ++n;
            }

    const auto exportFolder = testing_support::makeTempFolder ("sfz-import-roundtrip");
    const auto temporaryFolder = testing_support::makeTempFolder ("sfz-import-temp");
    // Sized once and not resized afterwards, because each RenderedSample keeps a pointer to its
    // element.
    std::vector<SampleModel> samples (generated.size());
    for (size_t i = 0; i < generated.size(); ++i)
    {
        // The velocity is not set on the model; it reaches the export only through the V40 or V100
        // in the name.
        samples[i].fileName = generated[i].name + ".wav";
        samples[i].rootNote = generated[i].root;
        samples[i].importRoundRobinIndex = generated[i].roundRobin;
        samples[i].importUsedRoundRobinLayers = true;
        samples[i].sampleRate = 48000.0;
    }

    juce::Array<juce::var> regions;
    ExportRegionContext context;
    context.targetId = "other";
    context.folderMode = true;
    context.names = { "Keys", "Keys", "Keys.preset", "Keys" };
    context.regions = &regions;
    // Drops the leading folder of the path, so the WAVs land directly in exportFolder, where the
    // SFZ is written too. A path without a slash would yield an empty name, so the folder prefix
    // is required.
    context.addFileToExport = [&] (const juce::File& source, int, const juce::String& path)
    { EXPECT_TRUE (source.copyFileTo (exportFolder.getChildFile (path.fromFirstOccurrenceOf ("/", false, false)))); };

    // The fixed seed gives the same noise on every run.
    juce::Random random (7);
    ExportFileNamer namer ("other");
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& g = generated[i];
        RenderedSample r;
        r.sample = &samples[i];
        r.fileBase = namer.claimFileBase (g.name);
        r.wavFileName = r.fileBase + ".wav";
        r.buffer.setSize (2, g.frames);
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < g.frames; ++f)
                r.buffer.setSample (c, f, random.nextFloat() - 0.5f);
        r.rate = 48000.0;
        r.bitDepth = 24;
        r.loopEnabled = g.loopEnd > g.loopStart;
        r.loopStart = g.loopStart;
        r.loopEndExclusive = g.loopEnd;
        r.temporaryWavFile = temporaryFolder.getChildFile (juce::String ((int) i) + ".wav");

        juce::MemoryBlock wav;
        // The temporary WAV must be on disk before addExportRegion, since the callback in the
        // context copies it from there.
        ASSERT_TRUE (writeWavWithSmplChunk (wav, r.buffer, 48000, r.bitDepth, r.loopStart, r.loopEndExclusive, g.root,
                                            r.loopEnabled));
        ASSERT_TRUE (r.temporaryWavFile.replaceWithData (wav.getData(), wav.getSize()));
        ASSERT_TRUE (addExportRegion (r, (int) i, (std::int64_t) wav.getSize(), context));
    }

    const auto sfz = exportFolder.getChildFile ("Keys.sfz");
    ASSERT_TRUE (sfz.replaceWithText (writeSfzText (regions), false, false, "\n"));

    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    SfzPendingChoice pending;
    std::vector<SampleModel> imported;
    juce::String error;
    ImportFailures failures;
    const auto result = importSfzFiles ({ sfz }, pending, formats, imported, error, failures);
    ASSERT_EQ (result.outcome, SfzRouteResult::Outcome::imported) << result.statusText;
    EXPECT_TRUE (error.isEmpty()) << error;
    ASSERT_EQ (imported.size(), generated.size());

    // The pointers refer into imported, which must not change from here on. Equal sizes plus one
    // hit for each distinct generated name prove a one-to-one match, and that the names came
    // through unaltered.
    std::map<juce::String, const SampleModel*> byName;
    for (const auto& s : imported)
        byName[s.audioFile.getFileNameWithoutExtension()] = &s;
    for (const auto& g : generated)
    {
        SCOPED_TRACE (g.name);
        ASSERT_EQ (byName.count (g.name), 1u);
        const auto& s = *byName[g.name];
        EXPECT_EQ (s.rootNote, g.root);
        EXPECT_EQ (s.importRoundRobinIndex, g.roundRobin);
        EXPECT_EQ (s.hasExistingLoop, g.loopEnd > g.loopStart);
        if (g.loopEnd > g.loopStart)
        {
            EXPECT_EQ (s.loopStart, g.loopStart);
            EXPECT_EQ (s.loopEnd, g.loopEnd); // exact: the end is the frame after the last
        }

        // The louder layer of a note stays above the softer one.
        if (g.velocity == 100)
        {
            auto soft = g.name.replace (" V100", " V40");
            ASSERT_EQ (byName.count (soft), 1u);
            // Compares the same take, such as "Keys 60 V100 A" with "Keys 60 V40 A". Just the
            // order is checked, not the velocity values themselves.
            EXPECT_GT (s.autosampleVelocity, byName[soft]->autosampleVelocity);
        }
    }
}
