/*
 * Checks the WAV writer at two levels: byte by byte in memory, and through libsndfile as an
 * independent reader. Small helpers build a buffer, write it to a memory block and decode
 * little-endian fields at fixed offsets. The layout they assume is a 44-byte header, the sample
 * data, a pad byte if the data size is odd, then the "smpl" chunk. Loop ends go in as exclusive
 * frame numbers and are stored as inclusive ones. The decoding helpers do no bounds checks, so a
 * block must be long enough for the offsets read from it.
 */
#include "export/WavWithLoopWriter.h"

#include "SndfileProbe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Reads a little-endian value. The top byte is cast before the shift because a byte of 128 or more
// shifted by 24 would not fit a signed int.
juce::uint32 u32 (const juce::MemoryBlock& b, size_t offset)
{
    const auto* p = static_cast<const juce::uint8*> (b.getData()) + offset;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (juce::uint32 (p[3]) << 24);
}

int u16 (const juce::MemoryBlock& b, size_t offset)
{
    const auto* p = static_cast<const juce::uint8*> (b.getData()) + offset;
    return p[0] | (p[1] << 8);
}

// Chunk names have no terminating zero, so the length of 4 must be given.
juce::String tag (const juce::MemoryBlock& b, size_t offset)
{
    return juce::String (static_cast<const char*> (b.getData()) + offset, 4);
}

// A new AudioBuffer has undefined contents, so the fill is needed even for the default value of 0.
juce::AudioBuffer<float> buffer (int channels, int frames, float value = 0.0f)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, frames);
    return b;
}

// A failed write is reported here but does not stop the calling test, which then goes on with
// whatever is in the block. The end is exclusive.
juce::MemoryBlock writeInWavWithLoopWriter (const juce::AudioBuffer<float>& b, int rate, int bits, int start, int end, int note, bool loops)
{
    juce::MemoryBlock out;
    EXPECT_TRUE (writeWavWithSmplChunk (out, b, rate, bits, start, end, note, loops));
    return out;
}

// Offset of the "smpl" chunk: right after the data and its pad byte.
size_t smplOffset (const juce::MemoryBlock& b)
{
    // The data size at offset 40 does not count the pad byte. For 9 bytes of data the chunk starts
    // at 44 + 9 + 1 = 54, for 4000 bytes at 4044.
    const auto data = u32 (b, 40);
    return 44 + data + (data & 1);
}

int signed16 (const juce::MemoryBlock& b, size_t offset)
{
    // The cast restores the sign: the bytes of 0x8001 read as 32769 and become -32767.
    return static_cast<juce::int16> (u16 (b, offset));
}

int signed24 (const juce::MemoryBlock& b, size_t offset)
{
    // There is no 24-bit integer type, so the sign is restored by hand from bit 23: 0x800001 is
    // 8388609, minus 16777216 gives -8388607.
    const auto* p = static_cast<const juce::uint8*> (b.getData()) + offset;
    const int v = p[0] | (p[1] << 8) | (p[2] << 16);
    return (v & 0x800000) != 0 ? v - 0x1000000 : v;
}
} // namespace

TEST (WavWithSmplChunk, StereoSixteenBitWithoutLoopIsByteExact)
{
    const auto wav = writeInWavWithLoopWriter (buffer (2, 1000), 44100, 16, 0, 0, 60, false);

    // 44 header bytes, 1000 frames * 4 bytes, and 44 bytes of "smpl" chunk: 8 for name and size,
    // 36 for its body. The RIFF size leaves out the first 8 bytes, hence 4080.
    ASSERT_EQ (wav.getSize(), 4088u);
    EXPECT_EQ (wavWithSmplChunkSize (2, 1000, 16, false), 4088);
    EXPECT_EQ (tag (wav, 0), "RIFF");
    EXPECT_EQ (u32 (wav, 4), 4080u);
    EXPECT_EQ (tag (wav, 8), "WAVE");
    EXPECT_EQ (tag (wav, 12), "fmt ");
    EXPECT_EQ (u32 (wav, 16), 16u);
    EXPECT_EQ (u16 (wav, 20), 1);
    EXPECT_EQ (u16 (wav, 22), 2);
    EXPECT_EQ (u32 (wav, 24), 44100u);
    // Bytes per second are the rate times the 4 bytes of a stereo 16-bit frame.
    EXPECT_EQ (u32 (wav, 28), 44100u * 4);
    EXPECT_EQ (u16 (wav, 32), 4);
    EXPECT_EQ (u16 (wav, 34), 16);
    EXPECT_EQ (tag (wav, 36), "data");
    EXPECT_EQ (u32 (wav, 40), 4000u);

    // Written as a number instead of calling smplOffset, so this test also pins the position that
    // the helper assumes.
    const size_t s = 4044;
    EXPECT_EQ (tag (wav, s), "smpl");
    EXPECT_EQ (u32 (wav, s + 4), 36u);
    EXPECT_EQ (u32 (wav, s + 8), 0u);
    EXPECT_EQ (u32 (wav, s + 12), 0u);
    // The sample period in nanoseconds, rounded to nearest: 1e9 / 44100 = 22675.7.
    EXPECT_EQ (u32 (wav, s + 16), 22676u);
    EXPECT_EQ (u32 (wav, s + 20), 60u);
    EXPECT_EQ (u32 (wav, s + 36), 0u); // no loops
    EXPECT_EQ (u32 (wav, s + 40), 0u);
}

TEST (WavWithSmplChunk, LoopRecordStoresTheInclusiveEnd)
{
    const auto wav = writeInWavWithLoopWriter (buffer (2, 1000), 48000, 16, 100, 900, 72, true);

    // One loop record adds 24 bytes, both to the file and to the chunk's own size, 36 + 24 = 60.
    ASSERT_EQ (wav.getSize(), 4088u + 24u);
    EXPECT_EQ (u32 (wav, 4), 4104u);
    const size_t s = smplOffset (wav);
    EXPECT_EQ (u32 (wav, s + 4), 60u);
    EXPECT_EQ (u32 (wav, s + 16), 20833u);
    EXPECT_EQ (u32 (wav, s + 20), 72u);
    EXPECT_EQ (u32 (wav, s + 36), 1u);
    EXPECT_EQ (u32 (wav, s + 44), 0u); // cue point id
    EXPECT_EQ (u32 (wav, s + 48), 0u); // forward
    EXPECT_EQ (u32 (wav, s + 52), 100u);
    // The exclusive end 900 is stored as 899, the last frame played.
    EXPECT_EQ (u32 (wav, s + 56), 899u);
    // The fraction is 0, and so is the play count, which in this chunk means looping without end.
    EXPECT_EQ (u32 (wav, s + 60), 0u);
    EXPECT_EQ (u32 (wav, s + 64), 0u);
    // Nothing follows the loop record: 8 + 36 + 24 = 68 bytes from the chunk's start.
    EXPECT_EQ (s + 68, wav.getSize());
}

TEST (WavWithSmplChunk, LoopPointsAreClampedIntoTheData)
{
    // The results match holding the start to 0..frames - 1 and then the exclusive end to start +
    // 1..frames. For 300..10 the end becomes 301, stored as 300; for 2000..3000 the start becomes
    // 999 and the end 1000, stored as 999. The stored end is thus never before the start.
    const struct { int start, endExclusive, frames, writtenStart, writtenEnd; } cases[] = {
        { 100, 900, 1000, 100, 899 },
        { 100, 5000, 1000, 100, 999 },  // end beyond the buffer: last frame
        { 300, 300, 1000, 300, 300 },   // empty loop: one frame
        { 300, 10, 1000, 300, 300 },
        { -50, 20, 1000, 0, 19 },
        { 2000, 3000, 1000, 999, 999 }, // start beyond the buffer
        { 0, 1, 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto wav = writeInWavWithLoopWriter (buffer (1, c.frames), 44100, 16, c.start, c.endExclusive, 60, true);
        const size_t s = smplOffset (wav);
        EXPECT_EQ (u32 (wav, s + 52), juce::uint32 (c.writtenStart)) << c.start << ".." << c.endExclusive;
        EXPECT_EQ (u32 (wav, s + 56), juce::uint32 (c.writtenEnd)) << c.start << ".." << c.endExclusive;

        // The same cases go straight to the clamping function, so its result and the written bytes
        // cannot drift apart.
        const auto loop = clampLoopToFrames (c.start, c.endExclusive, c.frames);
        EXPECT_EQ (loop.start, c.writtenStart);
        EXPECT_EQ (loop.endInclusive(), c.writtenEnd);
    }
}

TEST (WavWithSmplChunk, OddTwentyFourBitDataIsPadded)
{
    const auto wav = writeInWavWithLoopWriter (buffer (1, 3, 0.25f), 44100, 24, 0, 0, 60, false);

    // 3 mono frames of 3 bytes. The data size stays 9, while the RIFF size of 90 includes the pad
    // byte, which sits at offset 44 + 9 = 53.
    EXPECT_EQ (u32 (wav, 40), 9u);
    EXPECT_EQ (u16 (wav, 32), 3);
    EXPECT_EQ (u16 (wav, 34), 24);
    EXPECT_EQ (u32 (wav, 4), 44u + 9 + 1 + 36);
    EXPECT_EQ (static_cast<const juce::uint8*> (wav.getData())[53], 0);
    EXPECT_EQ (tag (wav, 54), "smpl");
    EXPECT_EQ (wav.getSize(), 54u + 44);
}

TEST (WavWithSmplChunk, SampleValueMapping)
{
    // The scale is 32767 or 8388607, not a power of two: 0.5 * 32767 = 16383.5 becomes 16384.
    // Values beyond full scale are clamped and NaN turns to 0. At 1.0e-6 the product is 0.03 in 16
    // bits but 8.4 in 24 bits, so only the finer depth keeps it.
    const struct { float x; int pcm16, pcm24; } cases[] = {
        { 0.0f, 0, 0 },
        { 0.5f, 16384, 4194304 },   // halves round away from zero
        { -0.5f, -16384, -4194304 },
        { 1.0f, 32767, 8388607 },
        { -1.0f, -32767, -8388607 }, // negative full scale is never produced
        { 1.5f, 32767, 8388607 },
        { -1.5f, -32767, -8388607 },
        { std::numeric_limits<float>::quiet_NaN(), 0, 0 },
        { std::numeric_limits<float>::infinity(), 32767, 8388607 },
        { 1.0e-6f, 0, 8 },
    };

    // All cases share one mono buffer, one per frame, so case i is found at 44 + i * 2 or 44 + i *
    // 3.
    juce::AudioBuffer<float> b (1, static_cast<int> (std::size (cases)));
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, cases[i].x);

    const auto wav16 = writeInWavWithLoopWriter (b, 44100, 16, 0, 0, 60, false);
    const auto wav24 = writeInWavWithLoopWriter (b, 44100, 24, 0, 0, 60, false);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (signed16 (wav16, 44 + i * 2), cases[i].pcm16) << cases[i].x;
        EXPECT_EQ (signed24 (wav24, 44 + i * 3), cases[i].pcm24) << cases[i].x;
    }
}

TEST (WavWithSmplChunk, DepthsOtherThanTwentyFourWriteSixteenBit)
{
    // The header and the data must agree on the fallback: 10 stereo frames at 2 bytes per sample
    // give 40 bytes.
    for (int bits : { 8, 16, 20, 32, 0 })
    {
        const auto wav = writeInWavWithLoopWriter (buffer (2, 10), 44100, bits, 0, 0, 60, false);
        EXPECT_EQ (u16 (wav, 34), 16) << bits;
        EXPECT_EQ (u32 (wav, 40), 40u) << bits;
        EXPECT_EQ (writtenWavBitDepth (bits), 16);
    }
    EXPECT_EQ (writtenWavBitDepth (24), 24);
}

TEST (WavWithSmplChunk, UnityNoteAndSamplePeriod)
{
    // Notes are held to 0..127. A rate of 0 gives the period of 1 Hz, 1000000000, so it must not
    // end in a division by zero.
    const struct { int rate, note; juce::uint32 period, writtenNote; } cases[] = {
        { 44100, -1, 22676, 0 },
        { 48000, 200, 20833, 127 },
        { 22050, 60, 45351, 60 },
        { 0, 60, 1000000000, 60 },
    };
    for (const auto& c : cases)
    {
        const auto wav = writeInWavWithLoopWriter (buffer (1, 4), c.rate, 16, 0, 0, c.note, false);
        const size_t s = smplOffset (wav);
        EXPECT_EQ (u32 (wav, s + 16), c.period) << c.rate;
        EXPECT_EQ (u32 (wav, s + 20), c.writtenNote) << c.note;
    }
}

TEST (WavWithSmplChunk, EmptyBufferStillGivesOneSilentFrame)
{
    // No channels and no frames become one mono frame of 2 bytes, so the file still has a valid
    // format and sample data.
    const auto wav = writeInWavWithLoopWriter (juce::AudioBuffer<float> (0, 0), 44100, 16, 0, 0, 60, false);
    EXPECT_EQ (u16 (wav, 22), 1);
    EXPECT_EQ (u32 (wav, 40), 2u);
    EXPECT_EQ (signed16 (wav, 44), 0);
    EXPECT_EQ (wav.getSize(), 44u + 2 + 44);
}

// The size has to be computed in 64 bits. 4,320,000,000 bytes cut down to 32 bits would read as
// 25,032,704 and seem to fit.
TEST (WavWithSmplChunk, SizeBeyondTheRiffLimitIsDetected)
{
    // 16 channels x 3 bytes x 90 M frames exceeds 4 GiB; the size check runs
    // before any allocation, so a tiny buffer stands in by its claimed size.
    EXPECT_GT (wavWithSmplChunkSize (16, 90'000'000, 24, true), std::int64_t { 0xffffffff });
    EXPECT_LT (wavWithSmplChunkSize (2, 1000, 16, true), std::int64_t { 0xffffffff });
}

TEST (WavWithSmplChunk, LibsndfileReadsFormatSamplesAndLoopAsWritten)
{
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    juce::Random random (1234);
    const auto folder = testing_support::makeTempFolder ("wav-sndfile");

    for (int bits : { 16, 24 })
        for (int rate : { 44100, 48000 })
            for (int channels : { 1, 2 })
            {
                const int frames = 2001; // odd: 24-bit mono needs its pad byte
                juce::AudioBuffer<float> b (channels, frames);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < frames; ++i)
                        b.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

                // The loop points change with channel count and bit depth, for example 138 and
                // 1884 for 16-bit mono, so a value left from another combination does not match.
                const int loopStart = 137 + channels;
                const int loopEnd = 1900 - bits; // exclusive
                const auto wav = writeInWavWithLoopWriter (b, rate, bits, loopStart, loopEnd, 57, true);

                const auto file = folder.getChildFile ("t" + juce::String (bits) + "_" + juce::String (rate) + "_" + juce::String (channels) + ".wav");
                ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getSize()));

                const auto probe = probeWithSndfile (file);
                ASSERT_TRUE (probe.has_value()) << file.getFileName();
                const auto label = file.getFileName();

                EXPECT_EQ (probe->sampleRate, rate) << label;
                EXPECT_EQ (probe->channels, channels) << label;
                EXPECT_EQ (probe->frames, frames) << label;
                EXPECT_EQ (probe->subtype, bits == 24 ? sndfileSubtypePcm24() : sndfileSubtypePcm16()) << label;

                ASSERT_TRUE (probe->hasInstrument) << label;
                EXPECT_EQ (probe->baseNote, 57) << label;
                ASSERT_EQ (probe->loops.size(), 1u) << label;
                EXPECT_EQ (probe->loops[0].mode, sndfileLoopForward()) << label;
                EXPECT_EQ (probe->loops[0].start, juce::uint32 (loopStart)) << label;
                // libsndfile reports the end one past the stored inclusive end.
                EXPECT_EQ (probe->loops[0].end, juce::uint32 (loopEnd)) << label;

                // The probe's integers hold the sample in their upper bits. Shifting right by 8 or
                // 16 brings back the stored 24-bit or 16-bit value, sign included.
                const int shift = bits == 24 ? 8 : 16;
                const double scale = bits == 24 ? 8388607.0 : 32767.0;
                // Mismatches are counted and checked once, so a wrong scale gives one failure per
                // file instead of up to 4002.
                int mismatches = 0;
                for (int i = 0; i < frames; ++i)
                    for (int c = 0; c < channels; ++c)
                    {
                        const int expected = static_cast<int> (std::round (b.getSample (c, i) * scale));
                        mismatches += (probe->interleaved[static_cast<size_t> (i * channels + c)] >> shift) != expected;
                    }
                EXPECT_EQ (mismatches, 0) << label;
            }
}
