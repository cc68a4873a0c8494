/*
 * Tests what the loader reads from WAV, AIFF, FLAC and CAF files: audio, loop, root note and the
 * details taken from the file name. Each test writes its files into a temporary folder, through
 * libsndfile, JUCE, the flac program or raw bytes, then loads them through load(). loopOf and
 * loopPointsOf turn the loader's loop and the answer of readLoopPoints into the same text form, so
 * that one expected string can check both. Failure tests look at the error text that load() keeps
 * beside the empty sample.
 */
#include "AudioFixtures.h"

#include "model/AudioFileLoader.h"
#include "platform/AudioFormats.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sndfile.h>

using namespace fixtures;

namespace
{
// The sample is empty when loading failed, so tests assert that it has a value before they
// dereference it, and print the error if it has none.
struct Loaded
{
    std::optional<SampleModel> sample;
    juce::String error;
};

Loaded load (const juce::File& file)
{
    // Formats are registered anew for each load, so no test depends on a manager set up by
    // another.
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    Loaded result;
    result.sample = loadAudioFileWithLoop (file, formats, &result.error);
    return result;
}

// The ending follows hasExistingLoop and not the numbers, so a position that was found without
// making a loop stays visible, as in "1000/0 none".
std::string loopOf (const SampleModel& s)
{
    return std::to_string (s.loopStart) + "/" + std::to_string (s.loopEnd) + (s.hasExistingLoop ? " loop" : " none");
}

std::string loopPointsOf (const juce::File& file)
{
    // Starting from -1 shows whether the outputs are written when no loop is found: tests expect
    // "0/0 none", and untouched values would print "-1/-1 none".
    juce::int64 start = -1, end = -1;
    const bool found = readLoopPoints (file, start, end);
    return std::to_string (start) + "/" + std::to_string (end) + (found ? " loop" : " none");
}

// Builds a mono 16-bit big-endian CAF by hand. The chunk sizes are written as numbers, so a field
// added to a chunk must also be added to its size.
juce::MemoryBlock caf (float baseNote, double loopStart, double loopEnd, int frames)
{
    Bytes b;
    b.tag ("caff").be16 (1).be16 (0);
    b.tag ("desc").be64 (32).beF64 (44100.0).tag ("lpcm").be32 (0).be32 (2).be32 (1).be32 (1).be32 (16);
    b.tag ("inst").be64 (28).beF32 (baseNote).u8 (0).u8 (127).u8 (1).u8 (127).beF32 (0.0f).be32 (0).be32 (0).be32 (0).be32 (0);
    // The mark chunk holds 8 bytes of header and 28 bytes for each marker, 64 in total for the two
    // that follow.
    b.tag ("mark").be64 (8 + 2 * 28).be32 (0).be32 (2);
    // The loop is carried by this pair of markers, slbg for the start and slen for the end, with
    // positions stored as 64-bit floats.
    b.tag ("slbg").beF64 (loopStart).be32 (1).be32 (0).be32 (0).be32 (0);
    b.tag ("slen").beF64 (loopEnd).be32 (2).be32 (0).be32 (0).be32 (0);
    // The size includes the 4-byte edit count in front of the samples: 4000 mono frames give 4 +
    // 8000 = 8004.
    b.tag ("data").be64 (4 + frames * 2).be32 (0).zeros ((size_t) frames * 2);
    return b.block();
}

// An AIFF file written by JUCE's own AIFF writer with a sustain loop on two markers.
bool writeAiffWithJuce (const juce::File& file, int baseNote, int loopStart, int loopEnd, int frames)
{
    juce::StringPairArray meta;
    meta.set ("MidiUnityNote", juce::String (baseNote));
    meta.set ("Loop0Type", "1");
    // The loop names its markers by identifier, not by frame. Identifier 1 leads to Cue0Identifier
    // and from there to Cue0Offset, which holds the start frame.
    meta.set ("Loop0StartIdentifier", "1");
    meta.set ("Loop0EndIdentifier", "2");
    meta.set ("NumCuePoints", "2");
    meta.set ("Cue0Identifier", "1");
    meta.set ("Cue0Offset", juce::String (loopStart));
    meta.set ("Cue1Identifier", "2");
    meta.set ("Cue1Offset", juce::String (loopEnd));

    // juce::FileOutputStream appends to a file that exists, so an old one has to go first or the
    // new data would land behind it.
    file.deleteFile();
    juce::AiffAudioFormat aiff;
    std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, meta, 0));

    if (writer == nullptr)
        return false;

    juce::AudioBuffer<float> audio (1, frames);

    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, (float) ((i % 100) - 50) / 64.0f);

    // The writer completes the header when it is destroyed on return, so the file must not be read
    // before this function has ended.
    return writer->writeFromAudioSampleBuffer (audio, 0, frames);
}
} // namespace

// Loops written by other programs load exactly as those programs wrote them,
// through the loader and through readLoopPoints alike.
TEST (AudioFileLoader, LoopsRoundTripFromIndependentWriters)
{
    const auto folder = testing_support::makeTempFolder ("roundtrip");

    const auto wav = folder.getChildFile ("libsndfile.wav");
    // The loop end is exclusive in these tests: 1000 to 2000 is 1000 frames, and the loader has to
    // report the same pair.
    ASSERT_TRUE (writeWithSndfile (wav, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, 4000, Instrument { 62, 1000, 2000 }));

    const auto aiff = folder.getChildFile ("juce.aiff");
    ASSERT_TRUE (writeAiffWithJuce (aiff, 62, 1000, 2000, 4000));
    // libsndfile reads the AIFF before the loader does, so a badly written fixture shows up here
    // and is not mistaken for a loader error.
    const auto aiffAsSndfileSees = readInstrumentWithSndfile (aiff);
    ASSERT_TRUE (aiffAsSndfileSees.has_value());
    EXPECT_EQ (aiffAsSndfileSees->loopStart, 1000u);
    EXPECT_EQ (aiffAsSndfileSees->loopEnd, 2000u);

    const auto flac = folder.getChildFile ("kept.flac");
    // The FLAC is encoded from the WAV above, which must therefore exist by now. The
    // keep-foreign-metadata option carries the WAV's extra chunks, and with them its loop, into
    // the FLAC. The test needs the flac program on the machine.
    ASSERT_TRUE (runProgram ({ "flac", "-s", "-f", "--keep-foreign-metadata", wav.getFullPathName(), "-o", flac.getFullPathName() }));

    const auto cafFile = folder.getChildFile ("apple.caf");
    ASSERT_TRUE (writeFile (cafFile, caf (62.0f, 1000, 2000, 4000)));

    // The CAF row expects 0 bits and no lossless flag although its data is 16-bit PCM, while the
    // FLAC row expects the 24 bits of the WAV it was made from.
    const struct { juce::File file; int bits; bool lossless; } cases[] = {
        { wav, 24, true }, { aiff, 16, true }, { flac, 24, true }, { cafFile, 0, false },
    };

    for (const auto& c : cases)
    {
        const auto what = c.file.getFileName();
        const auto loaded = load (c.file);
        ASSERT_TRUE (loaded.sample.has_value()) << what << ": " << loaded.error;
        const auto& s = *loaded.sample;

        EXPECT_EQ (loopOf (s), "1000/2000 loop") << what;
        EXPECT_EQ (s.rootNote, 62) << what;
        EXPECT_EQ (s.length, 4000) << what;
        // The four sources are mono, so two channels here means that the loader has widened them.
        EXPECT_EQ (s.numberOfChannels, 2) << what;
        EXPECT_EQ (s.importDirectFromLosslessUpload, c.lossless) << what;
        EXPECT_EQ (s.importSourceFileBitsPerSample, c.bits) << what;
        // This reads the file a second time without load(), so the two routes have to agree on the
        // same exclusive end.
        EXPECT_EQ (loopPointsOf (c.file), "1000/2000 loop") << what;
    }

    // And libsndfile reads the WAV loop back as it wrote it.
    const auto wavAsSndfileSees = readInstrumentWithSndfile (wav);
    ASSERT_TRUE (wavAsSndfileSees.has_value());
    EXPECT_EQ (wavAsSndfileSees->loopEnd, 2000u);
}

// Writes the same stereo pattern in six sample types and two byte orders, 12 files in total, and
// uses libsndfile's decoding as the reference for the loader's.
TEST (AudioFileLoader, CafAudioMatchesLibsndfile)
{
    const auto folder = testing_support::makeTempFolder ("cafaudio");
    const int subtypes[] = { SF_FORMAT_PCM_S8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32, SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE };
    const int endians[] = { SF_ENDIAN_BIG, SF_ENDIAN_LITTLE };
    int n = 0;

    for (auto subtype : subtypes)
    {
        for (auto endian : endians)
        {
            // The running number gives each combination its own file, f0.caf to f11.caf.
            const auto file = folder.getChildFile ("f" + juce::String (n++) + ".caf");
            ASSERT_TRUE (writeWithSndfile (file, SF_FORMAT_CAF | subtype | endian, 2, 44100, 300));

            int channels = 0;
            const auto theirs = readSamplesWithSndfile (file, channels);
            ASSERT_EQ (channels, 2);

            const auto loaded = load (file);
            ASSERT_TRUE (loaded.sample.has_value()) << file.getFileName() << ": " << loaded.error;
            const auto& s = *loaded.sample;
            // Asserted before the sample loop, which reads 300 frames by index.
            ASSERT_EQ (s.length, 300);
            EXPECT_FALSE (s.importDirectFromLosslessUpload);
            EXPECT_EQ (s.importSourceFileBitsPerSample, 0);

            // libsndfile returns interleaved samples while the loader keeps one array per channel:
            // frame 5 of channel 1 is compared with element 5 x 2 + 1 = 11. The tolerance allows
            // for rounding and is still far below one 16-bit step, which is about 0.00003.
            for (int i = 0; i < 300; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_NEAR (s.audio.getSample (ch, i), theirs[(size_t) (i * 2 + ch)], 1.0e-6f)
                        << "subtype " << subtype << " endian " << endian << " frame " << i;
        }
    }
}

TEST (AudioFileLoader, LoopEdgeCases)
{
    const auto folder = testing_support::makeTempFolder ("loopedges");

    const struct
    {
        const char* what;
        const char* extension;
        juce::MemoryBlock bytes;
        // Expected text from loopOf. A stored end of 4999 becomes 5000 and is then cut to the 1000
        // frames present. A start of 6000 is held at 999, which leaves a loop of one frame. A
        // stored 900 to 899 has its exclusive end at 900, equal to the start, so no loop remains.
        const char* loop;
        // Expected root note, limited to the MIDI range: a stored unity note of 200 must load as
        // 127.
        int root;
    } cases[] = {
        // The stored smpl end is the last frame played: the exclusive end is one further.
        { "smpl 1000..1999", "wav", riffWave ({ { "smpl", smplChunk (60, { { 1000, 1999 } }), {} } }, 3000), "1000/2000 loop", 60 },
        { "end past the audio", "wav", riffWave ({ { "smpl", smplChunk (60, { { 10, 4999 } }), {} } }, 1000), "10/1000 loop", 60 },
        { "start past the audio", "wav", riffWave ({ { "smpl", smplChunk (60, { { 6000, 7000 } }), {} } }, 1000), "999/1000 loop", 60 },
        { "empty loop", "wav", riffWave ({ { "smpl", smplChunk (60, { { 900, 899 } }), {} } }, 1000), "0/0 none", 60 },
        { "unity note 200", "wav", riffWave ({ { "smpl", smplChunk (200, {}), {} } }, 100), "0/0 none", 127 },
        // AIFF markers sit between frames: markers 100 and 200 loop [100, 200).
        { "AIFF sustain loop", "aif",
          aiffForm ({ { "MARK", markChunk ({ { 1, 100, "" }, { 2, 200, "" } }), {} }, { "INST", instChunk (64, { 1, 1, 2 }, std::nullopt), {} } }, 1000),
          "100/200 loop", 64 },
        // Only the end marker exists: the loop starts at 0.
        { "AIFF end marker only", "aif",
          aiffForm ({ { "MARK", markChunk ({ { 2, 1000, "" } }), {} }, { "INST", instChunk (64, { 1, 1, 2 }, std::nullopt), {} } }, 1000),
          "0/1000 loop", 64 },
        { "AIFF start marker only", "aif",
          aiffForm ({ { "MARK", markChunk ({ { 1, 1000, "" } }), {} }, { "INST", instChunk (64, { 1, 1, 2 }, std::nullopt), {} } }, 2000),
          "1000/0 none", 64 },
        // A sustain loop switched off still names its markers: no loop, and
        // the identifiers are never taken as frame positions.
        { "AIFF loop off, markers named", "aif",
          aiffForm ({ { "MARK", markChunk ({ { 1, 300, "" }, { 2, 700, "" } }), {} }, { "INST", instChunk (64, { 0, 1, 2 }, std::nullopt), {} } }, 1000),
          "0/0 none", 64 },
        // The end identifier names no marker: the cue of the start alone is found.
        { "AIFF end identifier unknown", "aif",
          aiffForm ({ { "MARK", markChunk ({ { 1, 300, "" }, { 2, 700, "" } }), {} }, { "INST", instChunk (64, { 1, 1, 3 }, std::nullopt), {} } }, 1000),
          "300/0 none", 64 },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        // The row number becomes the file name, and case0.wav is read again after the loop, so the
        // first row has to stay first.
        const auto file = folder.getChildFile ("case" + juce::String (n++) + "." + c.extension);
        ASSERT_TRUE (writeFile (file, c.bytes));
        const auto loaded = load (file);
        ASSERT_TRUE (loaded.sample.has_value()) << c.what << ": " << loaded.error;
        EXPECT_EQ (loopOf (*loaded.sample), c.loop) << c.what;
        EXPECT_EQ (loaded.sample->rootNote, c.root) << c.what;
    }

    // readLoopPoints agrees on the exclusive end and wants two frames at least.
    const auto smpl = folder.getChildFile ("case0.wav");
    EXPECT_EQ (loopPointsOf (smpl), "1000/2000 loop");

    const auto tiny = folder.getChildFile ("tiny.wav");
    // Stored 0 to 1 would be 0/2 with an exclusive end, but in a file of just two frames
    // readLoopPoints reports no position. The one-frame loop below, in a longer file, does keep
    // its position.
    ASSERT_TRUE (writeFile (tiny, riffWave ({ { "smpl", smplChunk (60, { { 0, 1 } }), {} } }, 2)));
    EXPECT_EQ (loopPointsOf (tiny), "0/0 none");

    const auto oneFrameLoop = folder.getChildFile ("oneframe.wav");
    ASSERT_TRUE (writeFile (oneFrameLoop, riffWave ({ { "smpl", smplChunk (60, { { 5, 5 } }), {} } }, 100)));
    // Stored 5..5 is one frame: found and clamped, but no loop.
    EXPECT_EQ (loopPointsOf (oneFrameLoop), "5/6 none");
}

// Each row gives a file name, an optional root note stored in the file, and what the loader must
// derive from the two.
TEST (AudioFileLoader, NamesGiveNoteVelocityRoundRobinAndExportName)
{
    const auto folder = testing_support::makeTempFolder ("names");

    const struct
    {
        const char* fileName;
        // A stored note wins over the one in the name: "C3" alone gives 60, but with 62 in the
        // file the root is 62. An empty value means that the file gets no smpl chunk.
        std::optional<juce::uint32> fileRoot;
        int root;
        // Here, as for the root and the round robin, -1 means nothing was found. "V100" gives 100
        // and the "mf" layer gives 82, but "v2" is not taken as a velocity.
        int velocity;
        int roundRobin;
        const char* dynamics;
        // The stored note is added when the name lacks it, so "Lead_consolidated" with 48 becomes
        // "Lead c2", while "Piano_C3" with 60 stays as it is. A backslash turns into an
        // underscore, and just the last extension is removed.
        const char* exportName;
    } cases[] = {
        { "Pad C3 v2 rr1.wav", std::nullopt, 60, -1, 1, "", "pad c3 rr1" },
        { "Pad C3 v2 rr1.wav", 62u, 62, -1, 1, "", "pad c3 rr1 d3" },
        { "Piano_C3_V100_rr2.wav", std::nullopt, 60, 100, 2, "", "piano_c3_v100_rr2" },
        { "Piano_C3.wav", 60u, 60, -1, -1, "", "Piano_C3" },
        { "Lead_consolidated.wav", 48u, 48, -1, -1, "", "Lead c2" },
        { "mf_Cello_C2.wav", std::nullopt, 48, 82, -1, "mf", "mf_Cello_C2" },
        { "Warm Pad.wav", std::nullopt, -1, -1, -1, "", "Warm Pad" },
        { "a\\b..wav", std::nullopt, -1, -1, -1, "", "a_b." },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        // The first two rows share a file name, so each case gets a folder of its own; in one
        // folder the second file would replace the first.
        const auto sub = folder.getChildFile ("n" + juce::String (n++));
        ASSERT_TRUE (sub.createDirectory());
        const auto file = sub.getChildFile (c.fileName);
        std::vector<RawChunk> chunks;

        // The smpl chunk has no loops and serves to carry the unity note alone.
        if (c.fileRoot)
            chunks.push_back ({ "smpl", smplChunk (*c.fileRoot, {}), {} });

        ASSERT_TRUE (writeFile (file, riffWave (chunks)));
        const auto loaded = load (file);
        ASSERT_TRUE (loaded.sample.has_value()) << c.fileName << ": " << loaded.error;
        const auto& s = *loaded.sample;
        EXPECT_EQ (s.rootNote, c.root) << c.fileName;
        EXPECT_EQ (s.autosampleVelocity, c.velocity) << c.fileName;
        EXPECT_EQ (s.importRoundRobinIndex, c.roundRobin) << c.fileName;
        EXPECT_EQ (s.importDynamicsLayer, juce::String (c.dynamics)) << c.fileName;
        EXPECT_EQ (s.exportName, juce::String (c.exportName)) << c.fileName;
        // The file name keeps its extension and spelling even where the export name is changed.
        EXPECT_EQ (s.fileName, juce::String (c.fileName));
        EXPECT_EQ (s.format, "wav");
    }
}

TEST (AudioFileLoader, MonoBecomesTwoIdenticalChannels)
{
    const auto file = testing_support::makeTempFolder ("mono").getChildFile ("mono.wav");
    ASSERT_TRUE (writeWithSndfile (file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 500));
    const auto loaded = load (file);
    ASSERT_TRUE (loaded.sample.has_value());
    // The channel count and the buffer are checked separately, before channel 1 is read below.
    ASSERT_EQ (loaded.sample->numberOfChannels, 2);
    ASSERT_EQ (loaded.sample->audio.getNumChannels(), 2);

    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (loaded.sample->audio.getSample (0, i), loaded.sample->audio.getSample (1, i));

    // Two silent channels would also be identical, so this makes sure that audio was really
    // decoded.
    EXPECT_NE (loaded.sample->audio.getMagnitude (0, 0, 500), 0.0f);

    // A file without frames is refused: it would be a card with nothing in it.
    const auto empty = file.getSiblingFile ("empty.wav");
    // Writing zero frames counts as success in the fixture, because zero were asked for and zero
    // written.
    ASSERT_TRUE (writeWithSndfile (empty, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0));
    const auto nothing = load (empty);
    EXPECT_FALSE (nothing.sample.has_value());
    EXPECT_EQ (nothing.error, "No audio frames in file: " + empty.getFullPathName());
}

TEST (AudioFileLoader, UnreadableFilesReportTheirPath)
{
    const auto folder = testing_support::makeTempFolder ("unreadable");
    const auto text = folder.getChildFile ("notes.wav");
    // The extension says WAV but the content is plain text, so the loader cannot succeed on the
    // name alone.
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));

    auto loaded = load (text);
    EXPECT_FALSE (loaded.sample.has_value());
    EXPECT_EQ (loaded.error, "Unsupported or unreadable file: " + text.getFullPathName());

    const auto missing = folder.getChildFile ("missing.aiff");
    loaded = load (missing);
    EXPECT_FALSE (loaded.sample.has_value());
    // Compared by its beginning, which leaves room for a reason after the path.
    EXPECT_TRUE (loaded.error.startsWith ("Unsupported or unreadable file: " + missing.getFullPathName()));

    // A compressed CAF says why.
    Bytes aac;
    // A description of compressed audio has no fixed packet size and no bit depth, hence the zeros
    // around the 1024 frames per packet. Eight bytes of data are enough, because the file must be
    // refused for its format.
    aac.tag ("caff").be16 (1).be16 (0).tag ("desc").be64 (32).beF64 (44100.0).tag ("aac ").be32 (0).be32 (0).be32 (1024).be32 (2).be32 (0);
    aac.tag ("data").be64 (8).be32 (0).be32 (0);
    const auto cafFile = folder.getChildFile ("song.caf");
    ASSERT_TRUE (writeFile (cafFile, aac.block()));
    loaded = load (cafFile);
    EXPECT_FALSE (loaded.sample.has_value());
    EXPECT_TRUE (loaded.error.startsWith ("Unsupported or unreadable file: " + cafFile.getFullPathName())) << loaded.error;
    EXPECT_TRUE (loaded.error.contains ("compressed CAF audio")) << loaded.error;

    // The error pointer may be null.
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    // The text file is used again because it fails to load, and failure is the case in which an
    // error would be written through the pointer.
    EXPECT_FALSE (loadAudioFileWithLoop (text, formats, nullptr).has_value());
}

TEST (AudioFileLoader, MetadataHelpers)
{
    juce::StringPairArray m;
    m.set ("Loop0StartIdentifier", "1");
    m.set ("MyLoopStart", "abc");
    m.set ("SomeLoopStartFrame", "1234");
    m.set ("Cue0Identifier", "7");
    m.set ("Cue0Offset", "100");
    m.set ("Cue1Identifier", "1");
    m.set ("Cue1Offset", "250");

    // Three keys contain both words in some letter case. The one ending in Identifier holds a
    // marker number and "abc" is not a number, so 1234 is the value that must be returned.
    EXPECT_EQ (findMetadataIntByWords (m, "loop", "start").value_or (-1), 1234);
    EXPECT_FALSE (findMetadataIntByWords (m, "root", "note").has_value());
    // The lookup goes by the stored identifier, not by the number in the key: the loop start names
    // identifier 1, which belongs to Cue1, so the offset is 250 and not the 100 of Cue0.
    EXPECT_EQ (resolveCueOffset (m, "Loop0StartIdentifier").value_or (-1), 250);
    EXPECT_FALSE (resolveCueOffset (m, "Loop0EndIdentifier").has_value());

    // The suffix goes even when repeated, along with the separators around it, but a name that
    // consists of nothing else is kept.
    const struct { const char* in; const char* out; } names[] = {
        { "Lead_consolidated", "Lead" }, { "Lead-Consolidated_", "Lead" }, { "Lead consolidated consolidated", "Lead" },
        { "consolidated", "consolidated" }, { "  Pad - ", "Pad" },
    };

    for (const auto& n : names)
        EXPECT_EQ (stripConsolidatedSuffix (n.in), juce::String (n.out)) << n.in;
}
