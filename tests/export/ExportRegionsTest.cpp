/*
 * Checks what an export writes about each sample, without running the real renderer: small
 * builders make a silent RenderedSample, and tables of cases give the expected results. The record
 * tests call makeExportRegion for one format family at a time and read the keys and values back.
 * The placement tests cover the path a wav gets in each target's export. The addExportRegion tests
 * join both steps through an ExportRegionContext whose lists and callback belong to the test, so
 * that side effects can be counted. The last test covers the velocity rule that the records rely
 * on.
 */
#include "export/ExportRegions.h"

#include "export/ExportVelocity.h"
#include "export/WavWithLoopWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// The name comes without its extension, since ".wav" is appended here. No audio is set: the frame
// count and channels come from the RenderedSample that render builds.
SampleModel makeSample (const juce::String& name, int rootNote = 60)
{
    SampleModel s;
    s.fileName = name + ".wav";
    s.rootNote = rootNote;
    s.sampleRate = 44100.0;
    return s;
}

// Stands in for the renderer by filling in its result directly, so a test can pass loop points the
// renderer would not give, such as an end beyond the data. The result keeps a pointer to sample,
// so the sample must outlive it.
RenderedSample render (const SampleModel& sample, int frames = 1000, int channels = 2, bool loops = false,
                       int loopStart = 0, int loopEnd = 0, int crossfade = 0)
{
    RenderedSample r;
    r.sample = &sample;
    // Cuts at the last dot, so "Pad C3.wav" gives the base "Pad C3".
    r.fileBase = sample.fileName.upToLastOccurrenceOf (".", false, false);
    r.wavFileName = r.fileBase + ".wav";
    r.buffer.setSize (channels, frames);
    // setSize does not zero new memory by default, so without this the wav written in the EXS test
    // would hold undefined samples.
    r.buffer.clear();
    r.rate = 44100.0;
    r.bitDepth = 16;
    r.loopEnabled = loops;
    r.loopStart = loopStart;
    r.loopEndExclusive = loopEnd;
    r.crossfade = crossfade;
    return r;
}

// A DynamicObject keeps its properties in the order they were first set, so this list shows the
// order of the keys as well as their presence.
juce::StringArray keysOf (juce::DynamicObject& record)
{
    juce::StringArray keys;
    for (const auto& p : record.getProperties())
        keys.add (p.name.toString());
    return keys;
}

// An absent key gives a void var, which converts to 0 or to empty text. Tests about presence
// therefore use hasProperty or keysOf instead.
juce::var get (const juce::DynamicObject::Ptr& record, const char* key)
{
    return record->getProperty (key);
}
} // namespace

TEST (ExportRegionRecords, KeysPerFamilyInOrder)
{
    // A one-shot keeps loopEnabled but drops the loop points, and with them the crossfade and seam
    // keys where the family has them. Length keys such as framecount and samLen stay in both
    // forms.
    const struct
    {
        RegionFamily family;
        const char* looped;
        const char* oneShot;
    } cases[] = {
        { RegionFamily::tonverk,
          "fileName midiNote velocity loopEnabled loopStart loopEndExclusive crossfadeSamples rrIndex autosampleUsedVelocityLayers",
          "fileName midiNote velocity loopEnabled rrIndex autosampleUsedVelocityLayers" },
        { RegionFamily::opXy,
          "sample pitch loopEnabled loopStart loopEndInclusive framecount sampleRate bitDepth channels",
          "sample pitch loopEnabled framecount sampleRate bitDepth channels" },
        { RegionFamily::ableton,
          "sample pitch dualLayerSplitMidi dualLayerRoute velocity loopEnabled loopStart loopEndExclusive loopCrossfade frameCount sampleRate wavPath rrIndex rrUsed sfzTune",
          "sample pitch dualLayerSplitMidi dualLayerRoute velocity loopEnabled frameCount sampleRate wavPath rrIndex rrUsed sfzTune" },
        { RegionFamily::sfz,
          "sample pitch dualLayerSplitMidi dualLayerRoute velocity loopEnabled loopStart loopEndExclusive rrIndex rrUsed sfzTranspose sfzTune",
          "sample pitch dualLayerSplitMidi dualLayerRoute velocity loopEnabled rrIndex rrUsed sfzTranspose sfzTune" },
        { RegionFamily::exs,
          "sample pitch velocity loopEnabled loopStart loopEndExclusive rrIndex exsWavBytes exsWaveDataStart exsFrameCount exsSampleRate exsBitDepth exsChannels",
          "sample pitch velocity loopEnabled rrIndex exsWavBytes exsWaveDataStart exsFrameCount exsSampleRate exsBitDepth exsChannels" },
        { RegionFamily::bento,
          "fileName rootnote dualLayerSplitMidi dualLayerRoute velocity loopEnabled samLen loopStart loopEnd",
          "fileName rootnote dualLayerSplitMidi dualLayerRoute velocity loopEnabled samLen" },
        { RegionFamily::decent,
          "sample pitch dualLayerSplitMidi dualLayerRoute velocity loopEnabled loopStart loopEndExclusive rrIndex rrUsed",
          "sample pitch dualLayerSplitMidi dualLayerRoute velocity loopEnabled rrIndex rrUsed" },
        { RegionFamily::bitwig,
          "sample pitch dualLayerSplitMidi dualLayerRoute velocity loopEnabled loopStart loopEndExclusive loopCrossfade bitwigSeamBaked frameCount rrIndex rrUsed sfzTranspose sfzTune",
          "sample pitch dualLayerSplitMidi dualLayerRoute velocity loopEnabled frameCount rrIndex rrUsed sfzTranspose sfzTune" },
    };

    auto sample = makeSample ("Pad");
    // Both values are set so that the dual-layer pair appears wherever a family supports it. The
    // tonverk, opXy and exs lists lack the pair even so, which shows that those families leave it
    // out.
    sample.autosampleDualLayerSplitMidi = 60;
    sample.autosampleDualLayerRoute = 2;

    for (const auto& c : cases)
    {
        const auto looped = makeExportRegion (c.family, render (sample, 1000, 2, true, 100, 900, 16), sample, {});
        const auto oneShot = makeExportRegion (c.family, render (sample), sample, {});
        // Comparing one joined string checks names, count and order at once, and a failure prints
        // the whole list.
        EXPECT_EQ (keysOf (*looped).joinIntoString (" "), c.looped);
        EXPECT_EQ (keysOf (*oneShot).joinIntoString (" "), c.oneShot);
    }
}

TEST (ExportRegionRecords, ValueTypesAreIntBoolAndText)
{
    const auto sample = makeSample ("Pad");
    // The braces hold the sample's ordinal, the wav's size in bytes and its final path. 4112 is
    // what a stereo 16-bit wav of 1000 frames with one loop takes: 44 + 4000 + 68.
    const auto record = makeExportRegion (RegionFamily::ableton, render (sample, 1000, 2, true, 100, 900), sample, { 0, 4112, "/tmp/x.wav" });
    // isInt is strict: a var holding a double or an int64 fails it, although int (...) would
    // convert either without complaint.
    EXPECT_TRUE (get (record, "pitch").isInt());
    EXPECT_TRUE (get (record, "loopEnabled").isBool());
    EXPECT_TRUE (get (record, "rrUsed").isBool());
    EXPECT_TRUE (get (record, "sample").isString());
    EXPECT_EQ (get (record, "wavPath").toString(), "/tmp/x.wav");
}

TEST (ExportRegionRecords, NotesAreClampedExceptTheTonverkMidiNote)
{
    // A negative root falls back to 60 and is not raised to 0, while 130 is cut to 127. 0 is a
    // valid note and stays. The Tonverk record passes -1 and 130 through unchanged.
    const struct { int root, pitch; } cases[] = { { -1, 60 }, { 130, 127 }, { 0, 0 }, { 127, 127 }, { 45, 45 } };
    for (const auto& c : cases)
    {
        const auto sample = makeSample ("S", c.root);
        EXPECT_EQ (int (get (makeExportRegion (RegionFamily::sfz, render (sample), sample, {}), "pitch")), c.pitch);
        EXPECT_EQ (int (get (makeExportRegion (RegionFamily::bento, render (sample), sample, {}), "rootnote")), c.pitch);
        EXPECT_EQ (int (get (makeExportRegion (RegionFamily::tonverk, render (sample), sample, {}), "midiNote")), c.root);
    }
}

TEST (ExportRegionRecords, LoopKeysMatchTheWrittenWav)
{
    const auto sample = makeSample ("S");
    // The last row is an empty loop: 400 to 400 is widened to 400 to 401, because a loop holds at
    // least one frame.
    const struct { int frames, start, end, recordStart, recordEnd; } cases[] = {
        { 1000, 100, 900, 100, 900 },
        { 1000, 10, 11, 10, 11 },     // one frame
        { 1000, 100, 5000, 100, 1000 }, // end beyond the data is cut to it
        { 1000, 400, 400, 400, 401 },
    };

    for (const auto& c : cases)
    {
        const auto rendered = render (sample, c.frames, 1, true, c.start, c.end);
        const auto sfz = makeExportRegion (RegionFamily::sfz, rendered, sample, {});
        const auto opxy = makeExportRegion (RegionFamily::opXy, rendered, sample, {});
        EXPECT_EQ (int (get (sfz, "loopStart")), c.recordStart);
        EXPECT_EQ (int (get (sfz, "loopEndExclusive")), c.recordEnd);
        // OP-XY names the last frame inside the loop, so 900 becomes 899, and the one-frame loop
        // 10 to 11 starts and ends on 10.
        EXPECT_EQ (int (get (opxy, "loopEndInclusive")), c.recordEnd - 1);

        // The clamp is also called on its own with the same numbers, so a record that stops
        // agreeing with it fails here.
        const auto loop = clampLoopToFrames (c.start, c.end, c.frames);
        EXPECT_EQ (loop.start, c.recordStart);
        EXPECT_EQ (loop.endExclusive, c.recordEnd);
    }
}

TEST (ExportRegionRecords, TonverkCrossfadeIsBoundByHalfTheLoop)
{
    const auto sample = makeSample ("S");
    // A crossfade of 0 selects the default of 32 frames, and the result is then limited to half
    // the loop, rounded down. A loop of 40 frames turns 32 into 20, a loop of one frame leaves 0,
    // and 500 in a loop of 1000 just fits.
    const struct { int loopLength, crossfade, expected; } cases[] = {
        { 1000, 0, 32 }, { 1000, 20, 20 }, { 1000, 500, 500 }, { 40, 0, 20 }, { 1, 0, 0 }, { 1, 50, 0 },
    };
    for (const auto& c : cases)
    {
        // The longest loop ends at frame 1100 of 2000, so cutting the loop to the data never
        // affects these results.
        const auto record = makeExportRegion (RegionFamily::tonverk, render (sample, 2000, 1, true, 100, 100 + c.loopLength, c.crossfade), sample, {});
        EXPECT_EQ (int (get (record, "crossfadeSamples")), c.expected) << c.loopLength << "/" << c.crossfade;
    }
}

TEST (ExportRegionRecords, VelocityRulesPerFamily)
{
    const auto plain = makeSample ("Pad C3");
    auto named = makeSample ("Pad C3 V90");
    auto roundRobin = makeSample ("Pad C3 rr2");
    // The index is set by hand because makeSample only stores the name; nothing here parses "rr2"
    // into it.
    roundRobin.importRoundRobinIndex = 2;

    // A velocity in the name wins in every family tested. Without one, SFZ and Ableton count 1 +
    // ordinal % 127, so ordinal 5 gives 6, also for round robins. Bento uses a fixed 110. Tonverk
    // counts like SFZ but gives round robins 110, so that the takes of one note share a velocity.
    const struct { int ordinal; int sfz, bento, tonverk; const SampleModel* sample; } cases[] = {
        { 0, 1, 110, 1, &plain },
        { 1, 2, 110, 2, &plain },
        { 2, 3, 110, 3, &plain },
        { 127, 1, 110, 1, &plain },  // the 128th sample starts again at 1
        { 5, 90, 90, 90, &named },
        { 5, 6, 110, 110, &roundRobin },
    };

    for (const auto& c : cases)
    {
        const ExportRegionValues values { c.ordinal, 0, {} };
        const auto& s = *c.sample;
        EXPECT_EQ (int (get (makeExportRegion (RegionFamily::sfz, render (s), s, values), "velocity")), c.sfz) << s.fileName;
        EXPECT_EQ (int (get (makeExportRegion (RegionFamily::ableton, render (s), s, values), "velocity")), c.sfz) << s.fileName;
        EXPECT_EQ (int (get (makeExportRegion (RegionFamily::bento, render (s), s, values), "velocity")), c.bento) << s.fileName;
        EXPECT_EQ (int (get (makeExportRegion (RegionFamily::tonverk, render (s), s, values), "velocity")), c.tonverk) << s.fileName;
    }
}

TEST (ExportRegionRecords, DualLayerPairNeedsSplitAndRoute)
{
    // The pair is written only for a split of 0 or more together with a non-zero route. If either
    // is unset, both keys are left out, never just one.
    const struct { int split, route; bool present; } cases[] = { { 60, 2, true }, { 60, 1, true }, { 60, 0, false }, { -1, 2, false } };
    for (const auto& c : cases)
    {
        auto sample = makeSample ("S");
        sample.autosampleDualLayerSplitMidi = c.split;
        sample.autosampleDualLayerRoute = c.route;
        const auto record = makeExportRegion (RegionFamily::decent, render (sample), sample, {});
        EXPECT_EQ (record->hasProperty ("dualLayerSplitMidi"), c.present);
        EXPECT_EQ (record->hasProperty ("dualLayerRoute"), c.present);
        if (c.present)
        {
            EXPECT_EQ (int (get (record, "dualLayerSplitMidi")), 60);
            EXPECT_EQ (int (get (record, "dualLayerRoute")), c.route);
        }
    }
}

TEST (ExportRegionRecords, ExsRecordDescribesTheWrittenFile)
{
    const auto sample = makeSample ("S");
    auto rendered = render (sample, 1000, 2, true, 100, 900);
    rendered.bitDepth = 20; // written as 16-bit PCM: the record says so too

    juce::MemoryBlock wav;
    // An assertion, because the size of this block feeds the record below and would mean nothing
    // after a failed write.
    ASSERT_TRUE (writeWavWithSmplChunk (wav, rendered.buffer, 44100, rendered.bitDepth, 100, 900, 60, true));

    // The cast is needed because braces do not allow the narrowing from size_t to a signed
    // integer.
    const auto record = makeExportRegion (RegionFamily::exs, rendered, sample, { 0, static_cast<std::int64_t> (wav.getSize()), {} });
    // The sum is 44 bytes up to the audio, 1000 frames x 2 channels x 2 bytes, then a smpl chunk
    // with one loop: 8 + 36 + 24 = 68. At the requested 20 bits the audio part would not be 4000.
    EXPECT_EQ (int (get (record, "exsWavBytes")), 44 + 4000 + 68);
    // The audio starts right after the 44 header bytes, so the smpl chunk has to come after the
    // data; placed before it, it would move this offset.
    EXPECT_EQ (int (get (record, "exsWaveDataStart")), 44);
    EXPECT_EQ (int (get (record, "exsFrameCount")), 1000);
    EXPECT_EQ (int (get (record, "exsSampleRate")), 44100);
    EXPECT_EQ (int (get (record, "exsBitDepth")), 16);
    EXPECT_EQ (int (get (record, "exsChannels")), 2);

    // 22050.5 is exact in a double, so this is a true tie: rounding half to even would give 22050.
    rendered.rate = 22050.5; // rounded half away from zero, as in the header
    rendered.bitDepth = 24;
    const auto opxy = makeExportRegion (RegionFamily::opXy, rendered, sample, {});
    EXPECT_EQ (int (get (opxy, "sampleRate")), 22051);
    EXPECT_EQ (int (get (opxy, "bitDepth")), 24);
}

TEST (ExportRegionRecords, BitwigNamesAndSeamFlag)
{
    auto sample = makeSample ("Pad C#3");
    // The seam flag is expected to be true for a looped sample in this mode. The loop is needed
    // too, since one-shot records have no bitwigSeamBaked key.
    sample.helixMode = true;
    const auto record = makeExportRegion (RegionFamily::bitwig, render (sample, 1000, 2, true, 10, 500, 12), sample, {});
    // The "#" of the note name becomes "s". The archive entry must use the same spelling, or the
    // record would point to a name that is not there.
    EXPECT_EQ (get (record, "sample").toString(), "Pad Cs3.wav");
    EXPECT_TRUE (bool (get (record, "bitwigSeamBaked")));
    EXPECT_EQ (int (get (record, "loopCrossfade")), 12);
}

TEST (ExportRegionPlacement, PathsPerTarget)
{
    using Kind = ExportRegionPlacement::Kind;
    const ExportPathNames names { "My Pad", "My Pad", "My Pad.preset", "MyPadExs" };
    // Bitwig folders hold the wav at the top level with compression 0, while the other sink
    // targets use 9. Two rows give no path at all: Ableton without a zip and Bitwig without folder
    // mode are delivered another way. An unknown target falls back to the bare file name.
    const struct { const char* target; bool folderMode, abletonZip; Kind kind; const char* path; int level; } cases[] = {
        { "tonverk", false, false, Kind::sinkFile, "My Pad/x.wav", 9 },
        { "op-xy", true, false, Kind::sinkFile, "My Pad.preset/x.wav", 9 },
        { "ableton", false, true, Kind::sinkFile, "Samples/Imported/x.wav", 9 },
        { "ableton", false, false, Kind::abletonFolder, "", 9 },
        { "other", false, false, Kind::sinkFile, "My Pad/x.wav", 9 },
        { "exs", false, false, Kind::sinkFile, "MyPadExs/x.wav", 9 },
        { "bento", false, false, Kind::sinkFile, "My Pad/x.wav", 9 },
        { "decent", false, false, Kind::sinkFile, "My Pad/x.wav", 9 },
        { "bitwig", true, false, Kind::sinkFile, "x.wav", 0 },
        { "bitwig", false, false, Kind::bitwigArchive, "", 0 },
        { "wav", false, false, Kind::sinkFile, "My Pad/x.wav", 9 },
        { "unknown", false, false, Kind::sinkFile, "x.wav", 9 },
    };

    for (const auto& c : cases)
    {
        const auto p = exportRegionPlacement (c.target, c.folderMode, c.abletonZip, "x.wav", names);
        EXPECT_EQ (p.kind, c.kind) << c.target;
        EXPECT_EQ (p.relativePath, c.path) << c.target;
        // The level only matters for files handed to the sink; in rows of another kind the number
        // in the table is a filler.
        if (c.kind == Kind::sinkFile)
        {
            EXPECT_EQ (p.compressionLevel, c.level) << c.target;
        }
    }

    // With an empty name the folder falls back to "samples", so the path never starts with a
    // slash.
    EXPECT_EQ (exportRegionPlacement ("wav", false, false, "x.wav", {}).relativePath, "samples/x.wav");
}

TEST (ExportRegionPlacement, UnsafeNamesNeverClimbOutOfTheExport)
{
    const ExportPathNames names { "../..", "..", "../x.preset", "a/b" };
    // Folder mode is on in the call below so that "bitwig" yields a path too; its archive form has
    // an empty one, which would leave the inner loop nothing to check.
    for (const char* target : { "tonverk", "op-xy", "other", "exs", "bento", "decent", "wav", "bitwig", "unknown" })
    {
        const auto p = exportRegionPlacement (target, true, false, "../../evil.wav", names);
        // fromTokens keeps empty tokens, so a leading or doubled slash shows up as an empty part.
        for (const auto& part : juce::StringArray::fromTokens (p.relativePath, "/", ""))
        {
            EXPECT_NE (part, "..") << target << ": " << p.relativePath;
            EXPECT_NE (part, ".") << target << ": " << p.relativePath;
            EXPECT_FALSE (part.isEmpty()) << target << ": " << p.relativePath;
        }
        // The split above only knows "/", so a backslash, which is a separator on Windows, needs
        // its own check.
        EXPECT_FALSE (p.relativePath.contains ("\\"));
    }
}

TEST (AddExportRegion, SinkTargetsAddTheTemporaryWavAndAppendTheRecord)
{
    const auto sample = makeSample ("Pad C3");
    auto rendered = render (sample);
    rendered.temporaryWavFile = juce::File ("/tmp/brindlex_export_0.wav");

    struct Added { juce::File file; int level; juce::String path; };
    std::vector<Added> added;
    juce::Array<juce::var> regions;

    ExportRegionContext context;
    context.targetId = "other";
    context.names = { "Pad", "Pad", "Pad.preset", "Pad" };
    // The callback only notes its arguments, so the temporary wav need not exist on disk. It
    // captures added by reference, so added has to outlive the calls.
    context.addFileToExport = [&] (const juce::File& f, int level, const juce::String& path) { added.push_back ({ f, level, path }); };
    context.regions = &regions;

    EXPECT_TRUE (addExportRegion (rendered, 0, 4088, context));
    ASSERT_EQ (added.size(), 1u);
    EXPECT_EQ (added[0].file, rendered.temporaryWavFile);
    EXPECT_EQ (added[0].level, 9);
    // The path is built from the sample's name; the name of the temporary file must not show up in
    // the export.
    EXPECT_EQ (added[0].path, "Pad/Pad C3.wav");
    ASSERT_EQ (regions.size(), 1);
    EXPECT_EQ (regions[0]["sample"].toString(), "Pad C3.wav");

    // "wav" places the file but builds no record.
    context.targetId = "wav";
    // The same context is used again, so the counts below are totals: a second file, still one
    // record.
    EXPECT_TRUE (addExportRegion (rendered, 1, 4088, context));
    EXPECT_EQ (added.size(), 2u);
    EXPECT_EQ (regions.size(), 1);
}

TEST (AddExportRegion, BitwigArchiveKeepsTheTemporaryFileUnderItsBitwigName)
{
    const auto sample = makeSample ("Pad C#3");
    auto rendered = render (sample);
    rendered.temporaryWavFile = juce::File ("/tmp/brindlex_export_1.wav");

    std::vector<BitwigArchiveEntry> archive;
    juce::Array<juce::var> regions;
    ExportRegionContext context;
    context.targetId = "bitwig";
    context.regions = &regions;
    context.bitwigArchive = &archive;

    // addFileToExport is left unset, so this route has to manage without it. The wav stays where
    // it is and only an archive entry is added, pairing that file with its name in the archive.
    EXPECT_TRUE (addExportRegion (rendered, 0, 100, context));
    ASSERT_EQ (archive.size(), 1u);
    EXPECT_EQ (archive[0].sampleName, "Pad Cs3.wav");
    EXPECT_EQ (archive[0].temporaryWavFile, rendered.temporaryWavFile);
    EXPECT_EQ (regions[0]["sample"].toString(), "Pad Cs3.wav");
}

TEST (AddExportRegion, AbletonFolderDeliveryStagesTheWavAndRecordsWhereItWillLie)
{
    const auto folder = testing_support::makeTempFolder ("ableton");
    const auto temporary = folder.getChildFile ("brindlex_export_2.wav");
    ASSERT_TRUE (temporary.replaceWithText ("new wav"));

    const auto sampleFolder = folder.getChildFile ("Library/Samples/Imported");
    ASSERT_TRUE (sampleFolder.createDirectory());
    // An older file of the same name already lies in the target folder. Its different text lets
    // the test tell whether the export has overwritten it.
    ASSERT_TRUE (sampleFolder.getChildFile ("Pad C3.wav").replaceWithText ("older wav"));

    const auto sample = makeSample ("Pad C3");
    auto rendered = render (sample);
    rendered.temporaryWavFile = temporary;

    struct Added
    {
        juce::File source;
        int level;
        juce::String path;
    };
    std::vector<Added> added;
    juce::Array<juce::var> regions;
    ExportRegionContext context;
    context.targetId = "ableton";
    context.abletonSampleFolder = sampleFolder;
    context.regions = &regions;
    context.addFileToExport = [&] (const juce::File& source, int level, const juce::String& path)
    { added.push_back ({ source, level, path }); };

    // Handed to the export under its own name; the shared folder is not touched yet.
    EXPECT_TRUE (addExportRegion (rendered, 0, 100, context));
    ASSERT_EQ (added.size(), 1u);
    EXPECT_EQ (added[0].source, temporary);
    EXPECT_EQ (added[0].path, "Pad C3.wav");
    EXPECT_EQ (sampleFolder.getChildFile ("Pad C3.wav").loadFileAsString(), "older wav");
    ASSERT_EQ (regions.size(), 1);
    // The record holds the full path the wav will have after delivery, although at this point that
    // path still leads to the older file.
    EXPECT_EQ (regions[0]["wavPath"].toString(), sampleFolder.getChildFile ("Pad C3.wav").getFullPathName());

    // Without a sample folder there is nowhere to deliver: no record.
    context.abletonSampleFolder = juce::File();
    // The refusal has to leave no trace: both lists keep their single entry from the first call.
    EXPECT_FALSE (addExportRegion (rendered, 1, 100, context));
    EXPECT_EQ (regions.size(), 1);
    EXPECT_EQ (added.size(), 1u);
}

TEST (ExportVelocity, TonverkRulesForRoundRobinsAndLayers)
{
    // An import index of -1 and an autosample index of 0 mean no round robin. A velocity in the
    // name is used first, then 110 if the name has an rr token or an import index is set, then the
    // count from the ordinal. The autosample index 3 on a layered sample does not lead to 110:
    // ordinal 4 gives 5.
    const struct
    {
        const char* fileName;
        int importRoundRobin, autosampleRoundRobin;
        bool layered;
        int ordinal, expected;
    } cases[] = {
        { "Pad C3 rr2.wav", -1, 0, false, 4, 110 },    // round-robin token, not layered
        { "Pad C3 V64 rr2.wav", -1, 0, true, 4, 64 },  // layered with velocity and rr in the name
        { "Pad C3 rr2.wav", -1, 0, true, 4, 110 },     // layered, but the name has no velocity
        { "Pad C3.wav", 2, 0, false, 4, 110 },         // index without a token
        { "Pad C3.wav", -1, 3, true, 4, 5 },           // layered: ordinal velocity
        { "Pad C3 V90.wav", -1, 0, false, 4, 90 },
        { "Pad C3.wav", -1, 0, false, 126, 127 },
        { "Pad C3.wav", -1, 0, false, 127, 1 },
    };

    for (const auto& c : cases)
    {
        SampleModel s;
        s.fileName = c.fileName;
        s.importRoundRobinIndex = c.importRoundRobin;
        s.autosampleRoundRobinIndex = c.autosampleRoundRobin;
        s.autosampleUsedVelocityLayers = c.layered;
        EXPECT_EQ (exportVelocityForSample (s, c.ordinal), c.expected) << c.fileName << " " << c.importRoundRobin;
    }

    // The source file's name comes before the display name.
    SampleModel fromFile;
    // The two names disagree on purpose: the file name gives 33, while the display name, with its
    // rr token and no velocity, would give 110.
    fromFile.audioFile = juce::File ("/samples/Pad C3 V33.wav");
    fromFile.fileName = "Pad C3 rr1.wav";
    EXPECT_EQ (exportVelocityForSample (fromFile, 0), 33);
}
