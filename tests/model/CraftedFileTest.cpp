/*
 * Puts damaged, mislabelled and randomly altered audio files through the loaders and checks what
 * they answer. The bytes come from the builders in AudioFixtures.h or from files libsndfile wrote;
 * they are changed in memory, written to a temporary folder and passed to loadCrafted, which
 * condenses one load into an Outcome. Several tests also give the same file to readSourceAudioFile
 * and the loop readers, so each entry point is checked for itself. The mutation test draws from
 * one seeded generator, so its files depend on the order of the draws.
 */
#include "AudioFixtures.h"

#include "model/AudioFileLoader.h"
#include "model/LoopChunkReaders.h"
#include "model/SourceAudio.h"
#include "platform/AudioFormats.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <functional>
#include <random>

using namespace fixtures;

// Truncated files and lying chunk sizes are refused with an error: never a
// crash, never a buffer sized from a header the file cannot back.
namespace
{
// Tries every byte offset from 12, just past the RIFF id, size and WAVE tag, and overwrites the
// little-endian size behind the first "data" it meets. The bound i + 8 keeps the id and its four
// size bytes inside the block. Without a match the bytes come back unchanged.
juce::MemoryBlock withDataSize (juce::MemoryBlock wav, juce::uint32 size)
{
    auto* bytes = static_cast<juce::uint8*> (wav.getData());

    for (size_t i = 12; i + 8 <= wav.getSize(); ++i)
        if (std::memcmp (bytes + i, "data", 4) == 0)
        {
            bytes[i + 4] = (juce::uint8) size;
            bytes[i + 5] = (juce::uint8) (size >> 8);
            bytes[i + 6] = (juce::uint8) (size >> 16);
            bytes[i + 7] = (juce::uint8) (size >> 24);
            break;
        }

    return wav;
}

// The min makes this a cut and never an extension: a larger keep leaves the block as it was.
juce::MemoryBlock truncated (juce::MemoryBlock b, size_t keep)
{
    b.setSize (std::min (keep, b.getSize()));
    return b;
}

struct Outcome
{
    bool loaded = false;
    juce::String error;
    juce::int64 frames = 0;
    int channels = 0;
};

Outcome loadCrafted (const juce::File& file)
{
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    Outcome o;
    auto s = loadAudioFileWithLoop (file, formats, &o.error);
    o.loaded = s.has_value();

    if (s)
    {
        o.frames = s->length;
        o.channels = s->numberOfChannels;
    }

    return o;
}

// An AIFF MARK or COMT body: the entry count, then `bytes` zero bytes.
juce::MemoryBlock countedList (int count, size_t bytes)
{
    Bytes b;
    b.be16 (count).zeros (bytes);
    return b.block();
}

// dataSize is the claim, dataBytes what really follows. An honest claim also counts the four-byte
// field ahead of the samples: cafHeader (20, 16) is consistent, while cafHeader (4 + 400, 100)
// promises 400 bytes of audio and holds 100.
juce::MemoryBlock cafHeader (juce::int64 dataSize, size_t dataBytes)
{
    Bytes b;
    b.tag ("caff").be16 (1).be16 (0);
    b.tag ("desc").be64 (32).beF64 (44100.0).tag ("lpcm").be32 (0).be32 (4).be32 (1).be32 (2).be32 (16);
    b.tag ("data").be64 (dataSize).be32 (0).zeros (dataBytes);
    return b.block();
}
} // namespace

TEST (CraftedFiles, LyingSizesAreRefused)
{
    const auto folder = testing_support::makeTempFolder ("crafted");
    const auto goodWav = riffWave ({}, 100);

    // The fmt case sets byte 19, the top byte of the little-endian size behind "fmt " at offset
    // 12, which adds nearly 2 GiB to the claim. The case one marker short declares 3 entries over
    // 14 bytes, enough for two of 7 (id 2, position 4, name length 1). Keeping 12 bytes of a WAV
    // leaves no chunk at all; keeping 30 of a CAF ends 10 bytes into the desc body, which starts
    // at 20.
    const struct { const char* what; const char* extension; juce::MemoryBlock bytes; } cases[] = {
        { "WAV smpl size past the end", "wav", riffWave ({ { "smpl", smplChunk (60, { { 1, 50 } }), 0xfffffff0u } }, 100) },
        { "WAV fmt size past the end", "wav", [] { auto b = riffWave ({}, 100); static_cast<juce::uint8*> (b.getData())[19] = 0x7f; return b; }() },
        { "WAV header only", "wav", truncated (goodWav, 12) },
        { "RF64 without ds64", "wav", [] { auto b = withDataSize (riffWave ({}, 100), 0xffffffffu); std::memcpy (b.getData(), "RF64", 4); return b; }() },
        { "AIFF SSND past the end", "aif", aiffForm ({ { "APPL", juce::MemoryBlock (4, true), 0x7ffffff0u } }, 100) },
        { "AIFF MARK past the end", "aif", aiffForm ({ { "MARK", markChunk ({ { 1, 5, "" } }), 0xfffffff0u } }, 100) },
        // The decoder reads as many entries as the count declares, whatever the chunk holds.
        { "AIFF MARK declaring 65,535 markers", "aif", aiffForm ({ { "MARK", countedList (65535, 8), {} } }, 100) },
        { "AIFF MARK chunks declaring markers they lack", "aif", aiffForm (std::vector<RawChunk> (70, { "MARK", countedList (65535, 8), {} }), 100) },
        { "AIFF MARK one marker short", "aif", aiffForm ({ { "MARK", countedList (3, 2 * 7), {} } }, 100) },
        { "AIFF MARK without its count", "aif", aiffForm ({ { "MARK", {}, {} } }, 100) },
        { "AIFF COMT declaring 65,535 comments", "aif", aiffForm ({ { "COMT", countedList (65535, 8), {} } }, 100) },
        { "AIFF INST of a megabyte", "aif", aiffForm ({ { "INST", juce::MemoryBlock (1 << 20, true), {} } }, 100) },
        { "CAF data past the end", "caf", cafHeader (0x7fffffffffffLL, 16) },
        { "CAF truncated in the audio", "caf", cafHeader (4 + 400, 100) },
        { "CAF negative data size", "caf", cafHeader (-7, 16) },
        { "CAF truncated header", "caf", truncated (cafHeader (20, 16), 30) },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("case" + juce::String (n++) + "." + c.extension);
        // A failed write must end the test here: a missing file could be refused as well, and the
        // checks below would then prove nothing.
        ASSERT_TRUE (writeFile (file, c.bytes));

        const auto outcome = loadCrafted (file);
        EXPECT_FALSE (outcome.loaded) << c.what << " loaded " << outcome.frames << " frames";
        // Only the start is compared, because the loader can add a reason in parentheses after the
        // path.
        EXPECT_TRUE (outcome.error.startsWith ("Unsupported or unreadable file: " + file.getFullPathName())) << c.what << ": " << outcome.error;

        juce::String sourceError;
        EXPECT_FALSE (readSourceAudioFile (file, sourceError, false).has_value()) << c.what;
        EXPECT_TRUE (sourceError.isNotEmpty()) << c.what;

        // Starting at -1 lets the checks for 0 show that a failing reader resets both outputs and
        // does not leave them untouched.
        juce::int64 start = -1, end = -1;
        EXPECT_FALSE (readLoopPoints (file, start, end)) << c.what;
        EXPECT_EQ (start, 0) << c.what;
        EXPECT_EQ (end, 0) << c.what;
    }
}

// A WAV or AIFF whose final audio chunk claims more than the file holds, as
// streaming recorders leave it or as a copy cut short is, loads the frames that
// are there, as libsndfile reads them.
TEST (CraftedFiles, StreamedAndCutShortFilesLoadTheFramesTheyHold)
{
    const auto folder = testing_support::makeTempFolder ("streamed");

    const auto patched = [] (juce::MemoryBlock b, const char* id, juce::uint32 size, bool bigEndian)
    {
        auto* bytes = static_cast<juce::uint8*> (b.getData());
        for (size_t i = 12; i + 8 <= b.getSize(); ++i)
            if (std::memcmp (bytes + i, id, 4) == 0)
            {
                // For k = 0 the shift is 24 when big-endian (AIFF) and 0 when little-endian (WAV),
                // so the highest or the lowest byte goes first.
                for (int k = 0; k < 4; ++k)
                    bytes[i + 4 + (size_t) k] = (juce::uint8) (size >> (bigEndian ? 24 - 8 * k : 8 * k));
                break;
            }
        return b;
    };

    // Each source has 10,000 stereo frames of 4 bytes at 16 bits or 6 at 24. The WAV cut inside a
    // frame removes 4 * 5014 - 2 bytes and leaves 4,986 whole frames and 2 stray bytes. The AIFF
    // cut removes 2,500 frames and 3 bytes of another, so 7,499 remain. A partial frame is never
    // counted.
    const struct
    {
        const char* what;
        const char* extension;
        int format;
        std::function<juce::MemoryBlock (juce::MemoryBlock)> damage;
        int frames; // what the file holds
    } cases[] = {
        { "WAV data and RIFF sizes 0xFFFFFFFF", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
          [&] (juce::MemoryBlock b) { return patched (patched (b, "data", 0xffffffffu, false), "RIFF", 0xffffffffu, false); }, 10000 },
        { "WAV cut inside a frame", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
          [] (juce::MemoryBlock b) { return truncated (b, b.getSize() - 4 * 5014 + 2); }, 4986 },
        { "24-bit WAV cut short", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24,
          [] (juce::MemoryBlock b) { return truncated (b, b.getSize() - 6 * 3000); }, 7000 },
        { "AIFF cut short", "aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
          [] (juce::MemoryBlock b) { return truncated (b, b.getSize() - 4 * 2500 - 3); }, 7499 },
        { "AIFF SSND size 0xFFFFFFFF", "aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
          [&] (juce::MemoryBlock b) { return patched (b, "SSND", 0xffffffffu, true); }, 10000 },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto whole = folder.getChildFile ("whole" + juce::String (n) + "." + c.extension);
        const auto file = folder.getChildFile ("case" + juce::String (n++) + "." + c.extension);
        ASSERT_TRUE (writeWithSndfile (whole, c.format, 2, 48000, 10000));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (whole.loadFileAsData (bytes));
        // The audio ends the file: libsndfile writes no chunk after it.
        ASSERT_TRUE (writeFile (file, c.damage (bytes)));

        // libsndfile's reading of the damaged file is the reference. Its sample count is asserted
        // first because the loop below indexes expected up to 2 * frames - 1.
        int sndfileChannels = 0;
        const auto expected = readSamplesWithSndfile (file, sndfileChannels);
        ASSERT_EQ (sndfileChannels, 2);
        ASSERT_EQ (expected.size(), (size_t) c.frames * 2) << "libsndfile reads another count";

        const auto outcome = loadCrafted (file);
        ASSERT_TRUE (outcome.loaded) << outcome.error;
        EXPECT_EQ (outcome.frames, c.frames);

        juce::String error;
        const auto source = readSourceAudioFile (file, error, false);
        ASSERT_TRUE (source.has_value()) << error;
        ASSERT_EQ (source->audio.getNumSamples(), c.frames);
        // Samples must match exactly, without tolerance. Counting them gives one failure for a
        // wrong decode, not up to 20,000.
        int mismatches = 0;
        for (int i = 0; i < c.frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                mismatches += source->audio.getSample (ch, i) != expected[(size_t) (2 * i + ch)] ? 1 : 0;
        EXPECT_EQ (mismatches, 0);
    }
}

// Seeded mutations of valid files: whatever loads must be backed by the bytes
// of the file; nothing may crash.
TEST (CraftedFiles, MutatedFilesNeverCrash)
{
    const auto folder = testing_support::makeTempFolder ("mutated");
    const auto wavSource = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeWithSndfile (wavSource, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 64, Instrument { 60, 8, 40 }));

    juce::MemoryBlock wav;
    ASSERT_TRUE (wavSource.loadFileAsData (wav));

    const std::pair<const char*, juce::MemoryBlock> seeds[] = {
        { "wav", wav },
        { "aif", aiffForm ({ { "MARK", markChunk ({ { 1, 5, "a" }, { 2, 9, "bc" } }), {} }, { "INST", instChunk (60, { 1, 1, 2 }, AiffLoop { 1, 2, 1 }), {} } }, 64) },
        { "caf", [] {
              // The sizes agree before mutation: the mark chunk is 8 bytes of fields plus one
              // 28-byte marker, the data chunk a 4-byte field plus 256 bytes, or 64 stereo 16-bit
              // frames.
              Bytes b;
              b.tag ("caff").be16 (1).be16 (0);
              b.tag ("desc").be64 (32).beF64 (44100.0).tag ("lpcm").be32 (2).be32 (4).be32 (1).be32 (2).be32 (16);
              b.tag ("mark").be64 (8 + 28).be32 (0).be32 (1).tag ("slbg").beF64 (3.0).be32 (0).be32 (0).be32 (0).be32 (0);
              b.tag ("data").be64 (4 + 256).be32 (0).zeros (256);
              return b.block();
          }() },
    };

    // The fixed seed makes a failure repeatable. The generator runs on across all three formats,
    // so one added draw changes the mutants that follow, and a reported round number then means
    // another file.
    std::mt19937 rng (4242);
    const auto file = folder.getChildFile ("mutant");

    for (const auto& [extension, seed] : seeds)
    {
        for (int round = 0; round < 400; ++round)
        {
            auto bytes = seed;
            auto* data = static_cast<juce::uint8*> (bytes.getData());
            const int edits = 1 + (int) (rng() % 4);

            for (int e = 0; e < edits; ++e)
            {
                const auto at = rng() % bytes.getSize();

                switch (rng() % 3)
                {
                    case 0:  data[at] = (juce::uint8) rng(); break;
                    case 1:  data[at] = (rng() % 2) != 0 ? 0xff : 0x00; break;
                    // Keeping at least one byte matters because the next edit computes rng() %
                    // getSize(), which must not divide by zero. data is fetched again since
                    // resizing can move the block.
                    default: bytes.setSize (std::max<size_t> (1, at)); data = static_cast<juce::uint8*> (bytes.getData()); break;
                }
            }

            const auto target = file.withFileExtension (extension);
            ASSERT_TRUE (writeFile (target, bytes));
            const auto outcome = loadCrafted (target);

            // A ceiling that a frame count taken from a lying header would break: at least one
            // byte per frame, or one per pair of channels when that is more. 100 frames of 6
            // channels need a file of 300 bytes.
            if (outcome.loaded)
                EXPECT_LE (outcome.frames * std::max (1, outcome.channels / 2), target.getSize()) << extension << " round " << round;
            else
                EXPECT_TRUE (outcome.error.isNotEmpty());

            juce::int64 start = 0, end = 0;
            // The result is ignored, as a mutant may or may not keep its loop. The readers after
            // it run on every mutant, whatever its format, only to show that they return.
            readLoopPoints (target, start, end);
            EXPECT_GE (start, 0);
            EXPECT_GE (end, 0);
            (void) readAiffLoopAndRoot (target);
            (void) readWavFirstSmplLoop (target);
            (void) readFlacKeptSmpl (target);
        }
    }
}

// A FLAC header may claim any length; what a small file claims must not
// become a buffer of that size.
TEST (CraftedFiles, CompressedLengthsAreBounded)
{
    const auto folder = testing_support::makeTempFolder ("flaclength");
    const auto source = folder.getChildFile ("short.flac");
    ASSERT_TRUE (writeWithSndfile (source, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, 1000));
    juce::MemoryBlock flac;
    ASSERT_TRUE (source.loadFileAsData (flac));
    ASSERT_EQ (std::memcmp (flac.getData(), "fLaC", 4), 0);

    for (const juce::uint64 claimed : { (juce::uint64) 50'000'000, (juce::uint64) 0xfffffffffULL })
    {
        auto bytes = flac;
        // Skips the 4-byte marker and the 4-byte metadata block header to reach the STREAMINFO
        // body. Its total sample count has 36 bits: the low half of byte 13, then bytes 14 to 17.
        auto* streamInfo = static_cast<juce::uint8*> (bytes.getData()) + 8;
        // The upper half of byte 13 belongs to the sample size and must be kept. 50,000,000 is
        // 0x02faf080, so the low half becomes 0 and the next bytes 02, fa, f0 and 80; 0xfffffffff
        // fills the whole field.
        streamInfo[13] = (juce::uint8) ((streamInfo[13] & 0xf0) | ((claimed >> 32) & 0x0f));
        streamInfo[14] = (juce::uint8) (claimed >> 24);
        streamInfo[15] = (juce::uint8) (claimed >> 16);
        streamInfo[16] = (juce::uint8) (claimed >> 8);
        streamInfo[17] = (juce::uint8) claimed;

        const auto file = folder.getChildFile ("claims" + juce::String ((juce::int64) claimed) + ".flac");
        ASSERT_TRUE (writeFile (file, bytes));
        const auto outcome = loadCrafted (file);
        EXPECT_FALSE (outcome.loaded) << claimed;
        EXPECT_EQ (outcome.error, "Failed to read audio data: " + file.getFullPathName());

        juce::String error;
        EXPECT_FALSE (readSourceAudioFile (file, error, true).has_value());
    }

    // The real file loads.
    EXPECT_TRUE (loadCrafted (source).loaded);
}

// JUCE's WAV reader numbers the channels a WAVE_FORMAT_EXTENSIBLE mask leaves
// unnamed from 128, and past 255 its channel type holds no value of the enum
// (undefined behaviour in the reader's constructor): the chunk check refuses
// such a file first, as it does one of more than 1,024 channels.
TEST (CraftedFiles, ChannelsTheWavReaderCannotNumberAreRefused)
{
    const auto folder = testing_support::makeTempFolder ("crafted-channels");
    // An empty mask and a mask of 0 differ: empty gives plain PCM with a 16-byte fmt body, 0 an
    // extensible one of 40 bytes that names no channel.
    const auto wav = [] (int channels, std::optional<juce::uint32> mask)
    {
        constexpr int frames = 4;
        Bytes fmt;
        fmt.le16 (mask ? 0xfffe : 1).le16 (channels).le32 (44100).le32 (44100u * 2u * (juce::uint32) channels)
            .le16 (2 * channels).le16 (16);
        if (mask)
        {
            // cbSize, valid bits, the mask, and the PCM sub-format.
            fmt.le16 (22).le16 (16).le32 (*mask).le32 (1).le16 (0).le16 (0x10);
            for (const int b : { 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 })
                fmt.u8 (b);
        }
        Bytes data;
        // Cut to 16 bits like the count in the header: 0x8002 means 32,770 channels and 262,160
        // bytes of silence, so the data size fits the stored count.
        data.zeros ((size_t) frames * 2 * (size_t) (channels & 0xffff));
        Bytes body;
        body.tag ("WAVE").tag ("fmt ").le32 ((juce::uint32) fmt.size()).raw (fmt.block());
        body.tag ("data").le32 ((juce::uint32) data.size()).raw (data.block());
        Bytes file;
        file.tag ("RIFF").le32 ((juce::uint32) body.size()).raw (body.block());
        return file.block();
    };
    // The numbers 128 to 255 give room for 128 unnamed channels. Mask 0x3 names two, so 130
    // channels fit and 131 do not. Read as signed, 0x80000003 has the magnitude 0x7ffffffd with 30
    // bits set, hence the limit between 158 and 159.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool loads;
    } cases[] = {
        { "stereo named", wav (2, 0x3u), true },
        { "stereo without a mask", wav (2, 0u), true },
        { "128 unnamed beside two named", wav (130, 0x3u), true },
        { "129 unnamed beside two named", wav (131, 0x3u), false },
        { "128 unnamed", wav (128, 0u), true },
        { "129 unnamed", wav (129, 0u), false },
        // The reader takes the mask's magnitude: 30 channels named.
        { "a negative mask", wav (158, 0x80000003u), true },
        { "a negative mask, one unnamed too many", wav (159, 0x80000003u), false },
        { "1,025 channels of plain PCM", wav (1025, std::nullopt), false },
        // Read as a signed 16-bit count widened to unsigned: some four billion.
        { "a count with its top bit set", wav (0x8002, std::nullopt), false },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("channels" + juce::String (n++) + ".wav");
        ASSERT_TRUE (writeFile (file, c.bytes));
        // Asking the chunk check directly as well as through the loader shows that the refusal
        // comes from this check and that its reason reaches the user-facing error.
        const auto problem = describeChunkLayoutProblem (file);
        const auto outcome = loadCrafted (file);
        EXPECT_EQ (outcome.loaded, c.loads) << outcome.error;
        if (c.loads)
        {
            EXPECT_EQ (problem, "");
            continue;
        }
        EXPECT_EQ (problem, tooManyChannelsReason);
        EXPECT_EQ (outcome.error, "Unsupported or unreadable file: " + file.getFullPathName() + " (" + tooManyChannelsReason + ")");
    }
}
