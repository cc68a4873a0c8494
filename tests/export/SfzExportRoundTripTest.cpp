// Generated samples go through the export's own pieces (names, WAV writer,
// region records, SFZ writer) into a folder; the SFZ is then read back by a
// small parser of its own and every WAV by libsndfile.

#include "export/ExportFileNames.h"
#include "export/ExportRegions.h"
#include "export/WavWithLoopWriter.h"
#include "export/writers/SfzWriter.h"

#include "SfzTestParser.h"
#include "SndfileProbe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using Opcodes = SfzOpcodes;

// A missing opcode gives -1, which equals none of the values expected below.
int intOf (const Opcodes& o, const char* key, int fallback = -1)
{
    return sfzInt (o, key, fallback);
}

// The velocity appears only in the name, as V40 or V100. The key comes from rootNote and not from
// the note in the name: one "F#5" entry below has root 84.
struct GeneratedSample
{
    const char* name;
    int rootNote;
    bool loops;
    int frames;
};
} // namespace

TEST (SfzExportRoundTrip, FolderExportReadsBackWithKeysLoopsAndFiles)
{
    // Each velocity layer has the same five roots, 48, 60, 72, 78 and 84, so both get the same key
    // ranges. Changing a root here changes the ranges expected further down.
    const GeneratedSample generated[] = {
        { "Grand Piano C3 V40", 48, true, 3000 },
        { "Grand Piano C3 V100", 48, true, 3100 },
        { "Grand Piano C4 V40", 60, false, 2000 },
        { "Grand Piano C4 V100", 60, true, 2500 },
        { "Grand Piano C5 V40", 72, true, 2200 },
        { "Grand Piano C5 V100", 72, false, 1800 },
        { "Bell F#5 $x=1 V40", 78, true, 2400 },   // needs SFZ-safe renaming
        { "Bell F#5 _x_1 V40", 84, true, 2600 },   // then clashes with it
        { "Bell F#5 V100", 78, false, 2000 },
        { "Bell C6 V100", 84, true, 2100 },
    };

    const auto folder = testing_support::makeTempFolder ("sfz-roundtrip");
    // Kept apart from the export folder, so the temporary WAVs do not add to the count of exported
    // ones at the end.
    const auto temporaryFolder = testing_support::makeTempFolder ("sfz-temp");
    const auto exportFolder = folder.getChildFile ("Grand Piano");
    ASSERT_TRUE (exportFolder.createDirectory());

    std::vector<SampleModel> samples;
    samples.reserve (std::size (generated));
    for (const auto& g : generated)
    {
        // The model carries no audio, as the rendered buffer is filled separately below.
        SampleModel s;
        s.fileName = juce::String (g.name) + ".wav";
        s.rootNote = g.rootNote;
        s.sampleRate = 48000.0;
        samples.push_back (std::move (s));
    }

    juce::Array<juce::var> regions;
    int failedAdds = 0;
    ExportRegionContext context;
    context.targetId = "other";
    context.folderMode = true;
    context.names = { "Grand Piano", "Grand Piano", "Grand Piano.preset", "Grand Piano" };
    // The context only points at this array: the regions gathered in the loop are what the SFZ
    // writer gets afterwards.
    context.regions = &regions;
    // Folder delivery drops the export's root component.
    context.addFileToExport = [&] (const juce::File& source, int, const juce::String& path)
    {
        // A path like "Root/a.wav" becomes "a.wav". It must contain a slash, as without one
        // fromFirstOccurrenceOf returns an empty string.
        const auto destination = exportFolder.getChildFile (path.fromFirstOccurrenceOf ("/", false, false));
        // Failed copies are counted here and checked once after the loop.
        failedAdds += source.copyFileTo (destination) ? 0 : 1;
    };

    // The fixed seed gives the same noise on every run.
    juce::Random random (42);
    // One namer serves all samples, since it can only spot a clash with names it has already given
    // out.
    ExportFileNamer namer ("other");
    // Keyed by the WAV's final name, which is also what the SFZ's sample opcode holds. One-shots
    // get no entry.
    std::map<juce::String, ClampedLoop> writtenLoops;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& g = generated[i];
        RenderedSample r;
        // Points into samples, so the vector must not grow from here on.
        r.sample = &samples[i];
        // The name is claimed without its extension, so that a clash number lands before ".wav".
        r.fileBase = namer.claimFileBase (samples[i].fileName.upToLastOccurrenceOf (".", false, false));
        r.wavFileName = r.fileBase + ".wav";
        r.buffer.setSize (2, g.frames);
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < g.frames; ++f)
                r.buffer.setSample (c, f, random.nextFloat() - 0.5f);
        r.rate = 44100.0;
        r.bitDepth = 24;
        r.loopEnabled = g.loops;
        // Each loop starts at a different frame, so loops swapped between samples would show. The
        // first one runs from 200 to 2968, end exclusive.
        r.loopStart = g.loops ? 200 + static_cast<int> (i) : 0;
        r.loopEndExclusive = g.loops ? g.frames - 32 : 0;
        r.temporaryWavFile = temporaryFolder.getChildFile ("brindlex_export_" + juce::String (static_cast<int> (i)) + ".wav");

        juce::MemoryBlock wav;
        ASSERT_TRUE (writeWavWithSmplChunk (wav, r.buffer, 44100, r.bitDepth, r.loopStart, r.loopEndExclusive, samples[i].rootNote, r.loopEnabled));
        // The WAV has to be on disk before addExportRegion, as the callback in the context copies
        // it from there.
        ASSERT_TRUE (r.temporaryWavFile.replaceWithData (wav.getData(), wav.getSize()));

        ASSERT_TRUE (addExportRegion (r, static_cast<int> (i), static_cast<std::int64_t> (wav.getSize()), context));
        if (g.loops)
            writtenLoops[r.wavFileName] = clampLoopToFrames (r.loopStart, r.loopEndExclusive, g.frames);
    }
    EXPECT_EQ (failedAdds, 0);
    EXPECT_EQ (namer.disambiguatedCount(), 1);

    const auto sfzText = writeSfzText (regions);
    ASSERT_TRUE (sfzText.isNotEmpty());
    const auto sfzFile = exportFolder.getChildFile ("Grand Piano.sfz");
    // Written as UTF-8 without a byte order mark, and with the same line endings on every
    // platform.
    ASSERT_TRUE (sfzFile.replaceWithText (sfzText, false, false, "\n"));

    const auto parsed = parseSfzRegions (sfzFile.loadFileAsString());

    // Two velocity layers (40 and 100 at every note), one region per note each.
    ASSERT_EQ (parsed.size(), 10u);

    struct Expected { int lo, hi, center; };
    // Neighbouring notes split the keys halfway, and the middle key goes to the lower one: between
    // 48 and 60 that is 54, so the next range starts at 55. The outermost ranges reach to 0 and
    // 127.
    const std::map<int, Expected> keysByCenter = { { 48, { 0, 54, 48 } }, { 60, { 55, 66, 60 } },
                                                   { 72, { 67, 75, 72 } }, { 78, { 76, 81, 78 } },
                                                   { 84, { 82, 127, 84 } } };
    std::set<juce::String> seenSamples;

    for (const auto& region : parsed)
    {
        // at() throws when an opcode is missing, which fails the test.
        const auto sampleName = region.at ("sample");
        seenSamples.insert (sampleName);
        const auto wavFile = exportFolder.getChildFile (sampleName);
        ASSERT_TRUE (wavFile.existsAsFile()) << sampleName;

        const int center = intOf (region, "pitch_keycenter");
        ASSERT_EQ (keysByCenter.count (center), 1u) << sampleName;
        EXPECT_EQ (intOf (region, "lokey"), keysByCenter.at (center).lo) << sampleName;
        EXPECT_EQ (intOf (region, "hikey"), keysByCenter.at (center).hi) << sampleName;

        const bool velocity100 = sampleName.containsIgnoreCase ("v100");
        // The layers meet at 64, the middle of the velocity range, and not at 70, halfway between
        // 40 and 100.
        EXPECT_EQ (intOf (region, "lovel"), velocity100 ? 64 : 1) << sampleName;
        EXPECT_EQ (intOf (region, "hivel"), velocity100 ? 127 : 63) << sampleName;

        const auto probe = probeWithSndfile (wavFile);
        ASSERT_TRUE (probe.has_value()) << sampleName;
        // Checked for one-shots too: their WAVs carry the root note even without a loop.
        EXPECT_EQ (probe->baseNote, center) << sampleName;

        if (region.at ("loop_mode") == "loop_continuous")
        {
            ASSERT_EQ (writtenLoops.count (sampleName), 1u) << sampleName;
            const auto& loop = writtenLoops.at (sampleName);
            EXPECT_EQ (intOf (region, "loop_start"), loop.start) << sampleName;
            EXPECT_EQ (intOf (region, "loop_end"), loop.endInclusive()) << sampleName;

            // The SFZ loop is the one in the file, and lies inside it.
            ASSERT_EQ (probe->loops.size(), 1u) << sampleName;
            EXPECT_EQ (int (probe->loops[0].start), intOf (region, "loop_start")) << sampleName;
            // The probe's end lies one past the last looped frame, while SFZ names that frame
            // itself: 2968 in the probe goes with a loop_end of 2967.
            EXPECT_EQ (int (probe->loops[0].end) - 1, intOf (region, "loop_end")) << sampleName;
            EXPECT_LT (intOf (region, "loop_end"), probe->frames) << sampleName;
        }
        else
        {
            EXPECT_EQ (region.at ("loop_mode"), "one_shot") << sampleName;
            // A one-shot must have been written without a loop, and its WAV must not hold one
            // either.
            EXPECT_EQ (writtenLoops.count (sampleName), 0u) << sampleName;
            EXPECT_TRUE (probe->loops.empty()) << sampleName;
        }
    }

    // Every WAV in the folder is used, none twice.
    EXPECT_EQ (seenSamples.size(), 10u);
    // The renamed "$x=1" entry took the plain name first, so the entry really called "_x_1" gets
    // the number.
    EXPECT_EQ (seenSamples.count ("Bell F#5 _x_1 V40 (2).wav"), 1u);
    EXPECT_EQ (exportFolder.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 10);
}
