#include "platform/AudioFormats.h"
#include "platform/CafAudioFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Builds CAF files byte by byte, as Apple's format description lays them out.
struct Caf
{
    juce::MemoryOutputStream out;

    Caf() { out.write ("caff", 4); out.writeShortBigEndian (1); out.writeShortBigEndian (0); }

    Caf& chunk (const char* type, const juce::MemoryBlock& body, std::optional<juce::int64> claimedSize = std::nullopt)
    {
        out.write (type, 4);
        out.writeInt64BigEndian (claimedSize.value_or ((juce::int64) body.getSize()));
        out.write (body.getData(), body.getSize());
        return *this;
    }

    juce::MemoryBlock bytes() const { return out.getMemoryBlock(); }
};

juce::MemoryBlock desc (double rate, const char* formatId, juce::uint32 flags, int channels, int bits, int bytesPerPacket = -1)
{
    juce::MemoryOutputStream d;
    d.writeDoubleBigEndian (rate);
    d.write (formatId, 4);
    d.writeIntBigEndian ((int) flags);
    d.writeIntBigEndian (bytesPerPacket >= 0 ? bytesPerPacket : channels * bits / 8);
    d.writeIntBigEndian (1);
    d.writeIntBigEndian (channels);
    d.writeIntBigEndian (bits);
    return d.getMemoryBlock();
}

juce::MemoryBlock data (const juce::MemoryBlock& audio)
{
    juce::MemoryOutputStream d;
    d.writeIntBigEndian (0); // edit count
    d.write (audio.getData(), audio.getSize());
    return d.getMemoryBlock();
}

struct Marker { const char* type; double position; };

void writeMarkers (juce::MemoryOutputStream& m, const std::vector<Marker>& markers)
{
    for (const auto& marker : markers)
    {
        m.write (marker.type, 4);
        m.writeDoubleBigEndian (marker.position);
        m.writeIntBigEndian (0);           // marker id
        m.writeRepeatedByte (0xff, 4);     // SMPTE time unused
        m.writeIntBigEndian (0);
        m.writeIntBigEndian (0);           // channel
    }
}

juce::MemoryBlock mark (const std::vector<Marker>& markers)
{
    juce::MemoryOutputStream m;
    m.writeIntBigEndian (0);
    m.writeIntBigEndian ((int) markers.size());
    writeMarkers (m, markers);
    return m.getMemoryBlock();
}

juce::MemoryBlock regn (int regionId, juce::uint32 flags, const std::vector<Marker>& markers)
{
    juce::MemoryOutputStream m;
    m.writeIntBigEndian (0);
    m.writeIntBigEndian (1);
    m.writeIntBigEndian (regionId);
    m.writeIntBigEndian ((int) flags);
    m.writeIntBigEndian ((int) markers.size());
    writeMarkers (m, markers);
    return m.getMemoryBlock();
}

juce::MemoryBlock inst (float baseNote, int sustainRegion)
{
    juce::MemoryOutputStream m;
    m.writeFloatBigEndian (baseNote);
    m.writeByte (0); m.writeByte (127); m.writeByte (1); m.writeByte (127);
    m.writeFloatBigEndian (0.0f);
    m.writeIntBigEndian (0);
    m.writeIntBigEndian (sustainRegion);
    m.writeIntBigEndian (0);
    m.writeIntBigEndian (0);
    return m.getMemoryBlock();
}

std::unique_ptr<juce::AudioFormatReader> open (const juce::MemoryBlock& bytes)
{
    CafAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
}

juce::String problemOf (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    return CafAudioFormat::describeProblem (in);
}

// Four frames of two channels encoding these values (full-scale fractions).
const float expected[2][4] = { { 0.5f, -0.25f, 0.0f, -1.0f }, { -0.5f, 0.125f, 0.75f, 0.0625f } };

juce::MemoryBlock encode (int bits, bool isFloat, bool littleEndian)
{
    juce::MemoryOutputStream m;

    for (int frame = 0; frame < 4; ++frame)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const double v = expected[ch][frame];
            juce::uint8 bytes[8] {};

            if (isFloat && bits == 32)
            {
                const float f = (float) v;
                juce::uint32 u;
                std::memcpy (&u, &f, 4);
                for (int i = 0; i < 4; ++i) bytes[i] = (juce::uint8) (u >> (24 - 8 * i));
            }
            else if (isFloat)
            {
                juce::uint64 u;
                std::memcpy (&u, &v, 8);
                for (int i = 0; i < 8; ++i) bytes[i] = (juce::uint8) (u >> (56 - 8 * i));
            }
            else
            {
                const auto scaled = (juce::int64) std::llround (v * std::ldexp (1.0, bits - 1));
                const auto clipped = std::min<juce::int64> (scaled, (juce::int64) std::ldexp (1.0, bits - 1) - 1);
                for (int i = 0; i < bits / 8; ++i) bytes[i] = (juce::uint8) (clipped >> (bits - 8 - 8 * i));
            }

            const int n = bits / 8;

            if (littleEndian)
                std::reverse (bytes, bytes + n);

            m.write (bytes, (size_t) n);
        }
    }

    return m.getMemoryBlock();
}
} // namespace

TEST (CafAudioFormat, DecodesLinearPcmInEveryLayout)
{
    const struct { int bits; bool isFloat; } layouts[] = { { 8, false }, { 16, false }, { 24, false }, { 32, false }, { 32, true }, { 64, true } };

    for (const auto& l : layouts)
    {
        for (const bool little : { false, true })
        {
            const juce::uint32 flags = (l.isFloat ? 1u : 0u) | (little ? 2u : 0u);
            const auto file = Caf().chunk ("desc", desc (48000.0, "lpcm", flags, 2, l.bits)).chunk ("data", data (encode (l.bits, l.isFloat, little))).bytes();
            const auto what = juce::String (l.bits) + (l.isFloat ? " float " : " int ") + (little ? "LE" : "BE");

            auto reader = open (file);
            ASSERT_NE (reader, nullptr) << what << ": " << problemOf (file);
            EXPECT_EQ (reader->lengthInSamples, 4) << what;
            EXPECT_EQ (reader->numChannels, 2u) << what;
            EXPECT_EQ (reader->sampleRate, 48000.0) << what;
            EXPECT_EQ ((int) reader->bitsPerSample, l.bits) << what;

            juce::AudioBuffer<float> buffer (2, 6);
            buffer.clear();
            ASSERT_TRUE (reader->read (&buffer, 0, 6, 0, true, true)) << what;

            const float tolerance = l.bits == 8 ? 1.0f / 128 : 1.0e-6f;

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR (buffer.getSample (ch, i), expected[ch][i], tolerance) << what << " ch " << ch << " frame " << i;

                // Past the end: silence.
                EXPECT_EQ (buffer.getSample (ch, 4), 0.0f) << what;
                EXPECT_EQ (buffer.getSample (ch, 5), 0.0f) << what;
            }
        }
    }
}

TEST (CafAudioFormat, DataOfUnknownSizeRunsToTheEndOfTheFile)
{
    auto file = Caf().chunk ("desc", desc (44100.0, "lpcm", 0, 2, 16)).chunk ("data", data (encode (16, false, false)), -1).bytes();
    auto reader = open (file);
    ASSERT_NE (reader, nullptr) << problemOf (file);
    EXPECT_EQ (reader->lengthInSamples, 4);

    // A partial last frame is not a frame.
    file.append ("\x01", 1);
    reader = open (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4);
}

TEST (CafAudioFormat, ChunksAfterTheAudioAreRead)
{
    const auto file = Caf()
                          .chunk ("desc", desc (44100.0, "lpcm", 2, 1, 16))
                          .chunk ("free", juce::MemoryBlock (10, true))
                          .chunk ("data", data (juce::MemoryBlock (2000, true)))
                          .chunk ("inst", inst (61.6f, 0))
                          .chunk ("mark", mark ({ { "slbg", 100.0 }, { "slen", 900.0 } }))
                          .bytes();
    auto reader = open (file);
    ASSERT_NE (reader, nullptr) << problemOf (file);
    EXPECT_EQ (reader->lengthInSamples, 1000);
    EXPECT_EQ (reader->metadataValues["MidiUnityNote"], "62");
    EXPECT_EQ (reader->metadataValues["Loop0Start"], "100");
    EXPECT_EQ (reader->metadataValues["Loop0End"], "900");
}

TEST (CafAudioFormat, LoopMetadataSources)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, juce::MemoryBlock>> chunks;
        const char* loop; // "start-end" or ""
    } cases[] = {
        { "sustain-loop markers", { { "mark", mark ({ { "slbg", 10 }, { "slen", 20 } }) } }, "10-20" },
        { "sustain region of the instrument",
          { { "inst", inst (60, 7) }, { "regn", regn (7, 1, { { "rbeg", 30 }, { "rend", 40 } }) } }, "30-40" },
        { "sustain region that does not loop",
          { { "inst", inst (60, 7) }, { "regn", regn (7, 2, { { "rbeg", 30 }, { "rend", 40 } }) } }, "" },
        { "region of another id", { { "inst", inst (60, 7) }, { "regn", regn (8, 1, { { "rbeg", 30 }, { "rend", 40 } }) } }, "" },
        { "release loop only", { { "mark", mark ({ { "rlbg", 50 }, { "rlen", 60 } }) } }, "50-60" },
        { "sustain wins over release", { { "mark", mark ({ { "rlbg", 50 }, { "rlen", 60 }, { "slbg", 1 }, { "slen", 2 } }) } }, "1-2" },
        { "half a loop", { { "mark", mark ({ { "slbg", 10 } }) } }, "" },
        { "negative position", { { "mark", mark ({ { "slbg", -5 }, { "slen", 20 } }) } }, "" },
        { "marker count larger than the chunk",
          { { "mark", [] { auto b = mark ({ { "slbg", 10 }, { "slen", 20 } }); static_cast<juce::uint8*> (b.getData())[4] = 0x7f; return b; }() } },
          "10-20" },
    };

    for (const auto& c : cases)
    {
        Caf caf;
        caf.chunk ("desc", desc (44100.0, "lpcm", 0, 1, 16));

        for (const auto& [type, body] : c.chunks)
            caf.chunk (type, body);

        caf.chunk ("data", data (juce::MemoryBlock (200, true)));
        auto reader = open (caf.bytes());
        ASSERT_NE (reader, nullptr) << c.what;

        const auto& m = reader->metadataValues;
        const auto loop = m.containsKey ("Loop0Start") ? m["Loop0Start"] + "-" + m["Loop0End"] : juce::String();
        EXPECT_EQ (loop, juce::String (c.loop)) << c.what;
    }
}

// Crafted files: every lie about sizes is refused with a reason, never read.
TEST (CafAudioFormat, RefusesMalformedFiles)
{
    const auto audio = data (juce::MemoryBlock (8, true));
    const auto good = desc (44100.0, "lpcm", 0, 2, 16);

    const struct { const char* what; juce::MemoryBlock bytes; const char* reason; } cases[] = {
        { "empty", {}, "not a CAF file" },
        { "wrong magic", [] { juce::MemoryBlock b ("RIFF\0\1\0\0", 8); return b; }(), "not a CAF file" },
        { "version 2", [] { juce::MemoryBlock b ("caff\0\2\0\0", 8); return b; }(), "unsupported CAF version" },
        { "header only", Caf().bytes(), "no audio description" },
        { "truncated chunk header", [&] { auto b = Caf().chunk ("desc", good).bytes(); b.append ("data\0\0", 6); return b; }(), "truncated CAF chunk header" },
        { "desc past the end", Caf().chunk ("desc", good, 1'000'000).bytes(), "runs past the end" },
        { "data past the end", Caf().chunk ("desc", good).chunk ("data", audio, 0x7fffffffffffLL).bytes(), "runs past the end" },
        { "negative size", Caf().chunk ("desc", good).chunk ("free", {}, -2).bytes(), "runs past the end" },
        { "huge metadata size", Caf().chunk ("desc", good).chunk ("mark", {}, 0x7fffffffffffffffLL).bytes(), "runs past the end" },
        { "short desc", Caf().chunk ("desc", juce::MemoryBlock (16, true)).chunk ("data", audio).bytes(), "too short" },
        { "no data", Caf().chunk ("desc", good).bytes(), "no audio data" },
        { "data without edit count", Caf().chunk ("desc", good).chunk ("data", juce::MemoryBlock (2, true)).bytes(), "truncated CAF data" },
        { "AAC", Caf().chunk ("desc", desc (44100.0, "aac ", 0, 2, 0, 0)).chunk ("data", audio).bytes(), "compressed CAF audio ('aac ')" },
        { "ALAC", Caf().chunk ("desc", desc (44100.0, "alac", 0, 2, 16)).chunk ("data", audio).bytes(), "compressed CAF audio ('alac')" },
        { "12-bit", Caf().chunk ("desc", desc (44100.0, "lpcm", 0, 2, 12, 4)).chunk ("data", audio).bytes(), "unsupported CAF sample format" },
        { "16-bit float", Caf().chunk ("desc", desc (44100.0, "lpcm", 1, 2, 16)).chunk ("data", audio).bytes(), "unsupported CAF sample format" },
        { "no channels", Caf().chunk ("desc", desc (44100.0, "lpcm", 0, 0, 16)).chunk ("data", audio).bytes(), "channel count" },
        { "packet size mismatch", Caf().chunk ("desc", desc (44100.0, "lpcm", 0, 2, 16, 8)).chunk ("data", audio).bytes(), "packet layout" },
        { "zero rate", Caf().chunk ("desc", desc (0.0, "lpcm", 0, 2, 16)).chunk ("data", audio).bytes(), "sample rate" },
        { "NaN rate", Caf().chunk ("desc", desc (std::nan (""), "lpcm", 0, 2, 16)).chunk ("data", audio).bytes(), "sample rate" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (open (c.bytes), nullptr) << c.what;
        EXPECT_TRUE (problemOf (c.bytes).contains (c.reason)) << c.what << ": " << problemOf (c.bytes);
    }
}

TEST (CafAudioFormat, RegisteredWithTheBasicFormats)
{
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    auto* caf = formats.findFormatForFileExtension (".caf");
    ASSERT_NE (caf, nullptr);
    EXPECT_EQ (caf->getFormatName(), "CAF file");
    EXPECT_NE (formats.findFormatForFileExtension (".wav"), nullptr);
    EXPECT_NE (formats.findFormatForFileExtension (".aiff"), nullptr);
    EXPECT_NE (formats.findFormatForFileExtension (".flac"), nullptr);

    // Registering twice keeps one CAF reader.
    registerBasicAudioFormats (formats);
    int cafCount = 0;

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        cafCount += formats.getKnownFormat (i)->getFormatName() == "CAF file" ? 1 : 0;

    EXPECT_EQ (cafCount, 1);
}
