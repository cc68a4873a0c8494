// The wavetable WAV file: read back by libsndfile's sndfile-info (rate, depth,
// format, length) and JUCE's WAV reader (samples), its clm chunk walked byte
// by byte, its name rules, glide rendering, and failed writes that keep the
// earlier file.
#include "wavetable/WavetableExport.h"
#include "wavetable/WavetableExportProfiles.h"

#include "WavetableTestTables.h"
#include "support/ChildProcess.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>
#include <sys/mount.h>
#include <memory>

using namespace wavetable_test;

namespace
{
// What sndfile-info reports about one file. Fields that are not found keep 0 or an empty string,
// so a failed run fails the checks, and text holds the whole output for their messages.
struct SndfileInfo
{
    int sampleRate = 0;
    juce::int64 frames = 0;
    int channels = 0;
    juce::String format; // "float", "pcm16", "pcm24" or the hex code
    juce::String text;
};

// libsndfile's own summary of a file: the block after the dashed line.
SndfileInfo sndfileInfo (const juce::File& file)
{
    const auto run = testing_support::runChild ({ "/usr/bin/sndfile-info", file.getFullPathName().toStdString() });
    SndfileInfo info;
    info.text = run.output;
    // Only the part after the last dashed line is parsed; without such a line JUCE returns the
    // whole text.
    const auto summary = info.text.fromLastOccurrenceOf ("----------", false, false);
    for (const auto& line : juce::StringArray::fromLines (summary))
    {
        const auto key = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        if (key == "Sample Rate")
            info.sampleRate = value.getIntValue();
        else if (key == "Frames")
            info.frames = value.getLargeIntValue();
        else if (key == "Channels")
            info.channels = value.getIntValue();
        else if (key == "Format")
        {
            // The code joins the container and the sample type: 0x10000 for WAV plus 2 for 16-bit,
            // 3 for 24-bit and 6 for float. Another code is kept as text, so that a failed
            // comparison shows it.
            const auto code = value.getHexValue32();
            info.format = code == 0x10006 ? "float" : code == 0x10002 ? "pcm16" : code == 0x10003 ? "pcm24" : value;
        }
    }
    return info;
}

std::vector<float> samplesOf (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream, and the true makes createReaderFor delete it when the file
    // cannot be opened as a WAV, so it does not leak either way.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    // An unreadable file gives no samples, which the callers' comparisons of size or content turn
    // into a failure.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (1, static_cast<int> (reader->lengthInSamples));
    // Integer files come out as floats with full scale at 1, so they compare with the bank's
    // samples directly.
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}

struct Chunk
{
    juce::String id;
    juce::uint32 size;
    std::size_t offset; // of the chunk's content
};

// Walks a RIFF file's chunks; the RIFF header is checked by the caller.
std::vector<Chunk> chunksOf (const juce::MemoryBlock& file)
{
    std::vector<Chunk> chunks;
    const auto* bytes = static_cast<const char*> (file.getData());
    // The first chunk follows the 12 bytes of RIFF, size and WAVE. The loop stops when fewer than
    // 8 bytes are left for a chunk header; whether the content fits is not checked here.
    for (std::size_t at = 12; at + 8 <= file.getSize();)
    {
        const auto size = juce::ByteOrder::littleEndianInt (bytes + at + 4);
        chunks.push_back ({ juce::String (bytes + at, 4), size, at + 8 });
        // Chunks start at even offsets, and the pad byte is not part of the size: 25 bytes of
        // content take 8 + 25 + 1 = 34.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

juce::uint32 riffSizeOf (const juce::MemoryBlock& file)
{
    // The size field counts what follows it, so a whole file has its length minus 8 here.
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (file.getData()) + 4);
}

class WavetableExportFiles : public ::testing::Test
{
protected:
    juce::File folder = testing_support::makeTempFolder ("wavetable-export");
};
} // namespace

TEST_F (WavetableExportFiles, EveryProfileWritesTheShownBankInItsFormat)
{
    for (const auto& profile : wavetableExportProfiles)
    {
        SCOPED_TRACE (profile.name);
        // Profiles with an exact table count are given that many; the others get 6, which keeps
        // their files small.
        const int tables = profile.exactTableCount ? profile.tableCount : 6;
        const auto shown = shownBank (tables, profile.frameLength);
        const auto file = folder.getChildFile ("Profile " + juce::String (profile.id) + ".wav");

        const auto outcome = writeTonverkWavetableFile (shown, profile.id, false, file);
        ASSERT_TRUE (outcome.ok) << outcome.statusText;
        EXPECT_EQ (outcome.statusText, juce::String (profile.name) + ": " + file.getFileName() + "  (" + juce::String (tables)
                                           + " x " + juce::String (profile.frameLength) + ")");
        EXPECT_EQ (outcome.tables, tables);
        EXPECT_EQ (outcome.frameLength, profile.frameLength);

        const auto info = sndfileInfo (file);
        EXPECT_EQ (info.sampleRate, static_cast<int> (profile.sampleRate)) << info.text;
        EXPECT_EQ (info.frames, static_cast<juce::int64> (tables) * profile.frameLength) << info.text;
        EXPECT_EQ (info.channels, 1) << info.text;
        const juce::String expectedFormat = profile.sampleFormat == 0 ? "float" : "pcm" + juce::String (profile.bitsPerSample);
        EXPECT_EQ (info.format, expectedFormat) << info.text;

        // Float files hold the shown samples exactly: a second normalisation
        // would lift the spiky tables again.
        const auto samples = samplesOf (file);
        ASSERT_EQ (samples.size(), shown.samples.size());
        // One quantisation step, 1/32768 for 16 bits. Float gets 0, so there the worst difference
        // has to be exactly 0; the factor 1.01 below leaves room for rounding in the float
        // arithmetic.
        const float step = profile.sampleFormat == 0 ? 0.0f : 1.0f / static_cast<float> (1 << (profile.bitsPerSample - 1));
        float worst = 0.0f;
        for (std::size_t i = 0; i < samples.size(); ++i)
            worst = std::max (worst, std::abs (samples[i] - shown.samples[i]));
        EXPECT_LE (worst, step * 1.01f);
    }
}

TEST_F (WavetableExportFiles, ClmChunkSitsBeforeTheDataWithItsTextAndPadByte)
{
    struct Case
    {
        int profile;
        bool glide;
        const char* text;
    };
    for (const auto& c : { Case { 2, true, "<!>2048 10000000 Brindlex" }, Case { 2, false, "<!>2048 00000000 Brindlex" },
                           Case { 3, true, "<!>2048 10000000 Brindlex" }, Case { 3, false, "<!>2048 00000000 Brindlex" } })
    {
        SCOPED_TRACE (juce::String (c.profile) + (c.glide ? " glide" : ""));
        // With a clm chunk glide is a flag: 64 shown tables stay 64.
        const auto shown = shownBank (64, 2048);
        const auto file = folder.getChildFile ("Clm.wav");
        const auto outcome = writeTonverkWavetableFile (shown, c.profile, c.glide, file);
        ASSERT_TRUE (outcome.ok) << outcome.statusText;
        EXPECT_EQ (outcome.tables, 64);

        const auto bytes = testing_support::bytesOf (file);
        ASSERT_GE (bytes.getSize(), 12u);
        EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()), 4), "RIFF");
        EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()) + 8, 4), "WAVE");
        EXPECT_EQ (riffSizeOf (bytes), bytes.getSize() - 8);

        const auto chunks = chunksOf (bytes);
        ASSERT_GE (chunks.size(), 3u);
        const auto& data = chunks.back();
        // Looked up from the end, so the number of chunks the writer puts before clm does not
        // matter.
        const auto& clm = chunks[chunks.size() - 2];
        EXPECT_EQ (data.id, "data");
        EXPECT_EQ (data.offset + data.size, bytes.getSize());
        EXPECT_EQ (clm.id, "clm ");
        ASSERT_EQ (clm.size, 25u);
        const auto* content = static_cast<const char*> (bytes.getData()) + clm.offset;
        EXPECT_EQ (juce::String (content, 25), c.text);
        EXPECT_EQ (content[25], 0) << "pad byte";
        // The pad byte and the 8 bytes of the data chunk's header lie between the end of the text
        // and the samples, 25 + 1 + 8 after the text's start.
        EXPECT_EQ (clm.offset + 26 + 8, data.offset);

        const auto info = sndfileInfo (file);
        EXPECT_EQ (info.frames, 64 * 2048) << info.text;
    }
}

TEST (WavetableClm, TextHoldsTheFrameLengthAndTheInterpolationFlag)
{
    EXPECT_EQ (wavetableClmText (2048, true), "<!>2048 10000000 Brindlex");
    EXPECT_EQ (wavetableClmText (2048, false), "<!>2048 00000000 Brindlex");
    EXPECT_EQ (wavetableClmText (256, false), "<!>0256 00000000 Brindlex");
    EXPECT_EQ (wavetableClmText (128, true), "<!>0128 10000000 Brindlex");
    // 3 characters for the mark, 4 for the length padded with zeros, 8 for the flag digits, 8 for
    // the name and 2 spaces make 25, as long as the frame length has no more than 4 digits.
    for (const auto& profile : wavetableExportProfiles)
        EXPECT_EQ (wavetableClmText (profile.frameLength, true).length(), 25);
}

TEST (WavetableClm, InsertionRefusesBrokenFilesAndLeavesThemAlone)
{
    // Builds a RIFF file in memory with a size field of 0. It writes no pad bytes and at most 64
    // bytes of content per chunk, so a declared size of 1000 makes a chunk that runs past the end.
    const auto block = [] (std::initializer_list<std::pair<const char*, juce::uint32>> chunks, std::size_t extra = 0)
    {
        juce::MemoryOutputStream out;
        // The length is given because the zero bytes would end a C string.
        out.write ("RIFF\0\0\0\0WAVE", 12);
        for (const auto& [id, size] : chunks)
        {
            out.write (id, 4);
            out.writeInt (static_cast<int> (size));
            for (juce::uint32 i = 0; i < std::min<juce::uint32> (size, 64); ++i)
                out.writeByte (1);
        }
        for (std::size_t i = 0; i < extra; ++i)
            out.writeByte (2);
        return out.getMemoryBlock();
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock file;
    };
    for (auto& c : std::vector<Case> { { "shorter than 20 bytes", juce::MemoryBlock ("RIFF\0\0\0\0WAVEfmt ", 16) },
                                       { "no data chunk", block ({ { "fmt ", 16 }, { "LIST", 4 } }) },
                                       { "a chunk runs past the end", block ({ { "fmt ", 16 }, { "JUNK", 1000 }, { "data", 4 } }) } })
    {
        SCOPED_TRACE (c.what);
        const auto before = c.file;
        EXPECT_TRUE (insertWavetableClmChunk (c.file, "<!>2048 00000000 Brindlex").failed());
        EXPECT_EQ (c.file, before);
    }

    // An odd chunk before the data is stepped over with its pad byte; an even
    // text gets no pad byte.
    auto file = block ({ { "odd ", 3 } }, 0);
    // Starts with the pad byte that the 3-byte chunk lacks, then comes a data chunk of 4 bytes: 1
    // + 4 + 4 + 4 = 13.
    file.append ("\0data\4\0\0\0abcd", 13);
    ASSERT_TRUE (insertWavetableClmChunk (file, "even").wasOk());
    const auto chunks = chunksOf (file);
    ASSERT_EQ (chunks.size(), 3u);
    EXPECT_EQ (chunks[1].id, "clm ");
    EXPECT_EQ (chunks[1].size, 4u);
    EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()) + chunks[1].offset, 4), "even");
    EXPECT_EQ (chunks[2].id, "data");
    EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()) + chunks[2].offset, 4), "abcd");
    // The block began with 0 in this field, so the insertion must have written it: 36 bytes
    // before, 12 for the new chunk, and so 40 in the field for a file of 48.
    EXPECT_EQ (riffSizeOf (file), file.getSize() - 8);
}

TEST_F (WavetableExportFiles, GlideRendersAcrossTheShownTablesUnlessTheFileCarriesTheFlag)
{
    // Profile 1, 64 shown tables: 64 tables, each exactly the shown one.
    const auto sixtyFour = shownBank (64, 2048);
    // Output i falls exactly on shown table i, so nothing is blended or normalised again.
    const auto same = renderWavetableGlideBank (sixtyFour, 64);
    EXPECT_EQ (same.tableCount, 64);
    EXPECT_EQ (same.samples, sixtyFour.samples);
    const auto tonverk = folder.getChildFile ("Tonverk.wav");
    ASSERT_TRUE (writeTonverkWavetableFile (sixtyFour, 1, true, tonverk).ok);
    EXPECT_EQ (samplesOf (tonverk), sixtyFour.samples);

    // Profile 4, 40 shown tables: 256 tables across them. Tables on a shown
    // one (0, 85 -> 13, 170 -> 26, 255 -> 39) are that table as heard; blended
    // ones are normalised once.
    const auto forty = shownBank (40, 2048);
    const auto pigments = folder.getChildFile ("Pigments.wav");
    const auto outcome = writeTonverkWavetableFile (forty, 4, true, pigments);
    ASSERT_TRUE (outcome.ok) << outcome.statusText;
    EXPECT_EQ (outcome.tables, 256);
    EXPECT_EQ (sndfileInfo (pigments).frames, 256 * 2048);
    TonverkWavetableBank written { samplesOf (pigments), 256, 2048 };
    ASSERT_EQ (written.samples.size(), 256u * 2048u);
    // Table t reads position t * 39 / 255 = t * 13 / 85, a whole number only when 85 divides t.
    // These four must match their source sample for sample.
    for (const auto& [rendered, source] : std::map<int, int> { { 0, 0 }, { 85, 13 }, { 170, 26 }, { 255, 39 } })
        EXPECT_TRUE (std::equal (tableStart (written, rendered), tableStart (written, rendered) + 2048, tableStart (forty, source)))
            << "table " << rendered;
    for (int t = 1; t < 255; ++t)
    {
        // The multiples of 85 are copies, already compared above.
        if (t % 85 == 0)
            continue;
        EXPECT_NEAR (peakOf (tableStart (written, t), 2048), wavetablePeakLevel, 1.0e-6f) << "table " << t;
    }

    // Halfway between two tables: both weigh cos 45 degrees before normalising.
    TonverkWavetableBank pair { std::vector<float> (2 * 2048), 2, 2048 };
    std::fill_n (pair.samples.begin(), 2048, 0.5f);
    const auto three = crossfadeWavetableTables (pair, 3, nullptr);
    // The middle of three outputs lies half way between a constant 0.5 and silence, so it reads
    // 0.5 * 0.7071 = 0.3536; a linear fade would give 0.25.
    EXPECT_FLOAT_EQ (three.samples[2048], 0.5f * std::cos (juce::MathConstants<float>::pi / 4.0f));
    EXPECT_FLOAT_EQ (three.samples[2 * 2048], 0.0f);

    // A single shown table is written as it is.
    const auto one = shownBank (1, 2048);
    // There is no second table to glide to, so profile 4 does not fill up to 256 here.
    EXPECT_EQ (writeTonverkWavetableFile (one, 4, true, folder.getChildFile ("One.wav")).tables, 1);
}

TEST (WavetableExportName, FollowsTheNameRules)
{
    struct Case
    {
        const char* prefix;
        const char* setDefault;
        const char* expected;
    };
    for (const auto& c : {
             // "Pad_C4_consolidated.wav" shows cuts that build on one another: the note stands at
             // the end only once the word is gone, and the word only once the extension is. A note
             // needs a separator before it and an octave after it, so "C4" and "Bass_E" stay
             // whole, and the three digits of "Pad_C123" do not count as an octave.
             Case { "Lead_C4.wav", "Set", "Lead" },
             Case { "C4", "Set", "C4" },
             Case { "_-_", "Set", "Brindlex Wavetable" },
             Case { "Pad_C3", "Set", "Pad" },
             Case { "Pad - A#4", "Set", "Pad" },
             Case { "Pad-Bb-1", "Set", "Pad" },
             Case { "Pad b3  ", "Set", "Pad" },
             Case { "Lead_c#2.WAV", "Set", "Lead" },
             Case { "Pad_C4_consolidated.wav", "Set", "Pad" },
             Case { "Pad consolidated", "Set", "Pad" },
             Case { "Pad_C123", "Set", "Pad_C123" },
             Case { "Bass_E", "Set", "Bass_E" },
             Case { "Pad__", "Set", "Pad" },
             Case { ".wav", "Set", "Brindlex Wavetable" },
             Case { "My/Pad: 2_C4", "Set", "My_Pad_ 2" },
             Case { "", "Strings", "Strings" },
             Case { "", "Cello_A2", "Cello" },
             Case { "", "preset", "preset" },
         })
    {
        // An empty prefix hands over to the set default, which goes through the same cuts:
        // "Cello_A2" becomes "Cello". A prefix that is cut to nothing, such as ".wav", takes the
        // fixed name instead.
        EXPECT_EQ (wavetableExportBaseName (c.prefix, c.setDefault), c.expected) << "prefix \"" << c.prefix << "\"";
    }
}

TEST_F (WavetableExportFiles, AFailedWriteKeepsTheEarlierFileAndLeavesNothingBehind)
{
    const auto shown = shownBank (256, 2048); // a 2 MiB file

    // Nothing to write.
    const auto earlier = folder.getChildFile ("Pad.wav");
    // Known content in the target, so that a write which truncates the file before it looks at the
    // bank would show.
    ASSERT_TRUE (earlier.replaceWithText ("earlier"));
    const auto empty = writeTonverkWavetableFile (TonverkWavetableBank {}, 1, false, earlier);
    EXPECT_FALSE (empty.ok);
    EXPECT_EQ (empty.statusText, "Wavetable export failed: No wavetable frames to write.");
    EXPECT_EQ (earlier.loadFileAsString(), "earlier");

    // A folder where the file was to go.
    const auto taken = folder.getChildFile ("Taken.wav");
    ASSERT_TRUE (taken.createDirectory().wasOk());
    const auto onFolder = writeTonverkWavetableFile (shown, 6, false, taken);
    EXPECT_FALSE (onFolder.ok);
    EXPECT_TRUE (onFolder.statusText.startsWith ("Wavetable export failed: Could not create Taken.wav")) << onFolder.statusText;
    EXPECT_TRUE (taken.isDirectory());

    // A full disk and a read-only one.
    for (const bool readOnly : { false, true })
    {
        SCOPED_TRACE (readOnly ? "read-only" : "full");
        // 1 MiB takes the first file of 8 tables but not the one of 256.
        testing_support::SmallDisk disk ("wavetable-disk", 1024 * 1024);
        // The skip also ends the test; the checks above have run by then, even on a machine where
        // the disk cannot be mounted.
        if (! disk.isMounted())
            GTEST_SKIP() << disk.whyNot();
        const auto file = disk.folder().getChildFile ("Pad.wav");
        ASSERT_TRUE (writeTonverkWavetableFile (shownBank (8, 2048), 1, false, file).ok);
        const auto before = testing_support::bytesOf (file);
        const auto names = testing_support::namesIn (disk.folder());
        if (readOnly)
        {
            // Remounted only after the first file is written, as that write would fail on a
            // read-only disk.
            ASSERT_EQ (::mount ("tmpfs", disk.folder().getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }

        const auto outcome = writeTonverkWavetableFile (shown, 6, false, file);
        EXPECT_FALSE (outcome.ok);
        EXPECT_TRUE (outcome.statusText.startsWith ("Wavetable export failed: Could not create Pad.wav")) << outcome.statusText;
        EXPECT_EQ (testing_support::bytesOf (file), before);
        // The names would show a temporary file left beside the target, which comparing the
        // target's bytes alone would miss.
        EXPECT_EQ (testing_support::namesIn (disk.folder()), names);
    }
}
