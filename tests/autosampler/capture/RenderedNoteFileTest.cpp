// The isolated host's rendered note as the capture reads it back: only what
// the file holds, never a note longer than the pass can be, and every damaged
// or hostile file refused with its own reason, without growing the pass buffer.
#include "autosampler/capture/IsolatedNoteRender.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A WAV file built byte by byte, so its header can say what it likes.
struct Wav
{
    juce::MemoryBlock bytes;

    Wav& text (const char* four)
    {
        bytes.append (four, 4);
        return *this;
    }
    Wav& u32 (juce::uint32 v)
    {
        const unsigned char b[4] = { (unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24) };
        bytes.append (b, 4);
        return *this;
    }
    Wav& u16 (int v)
    {
        const unsigned char b[2] = { (unsigned char)v, (unsigned char)(v >> 8) };
        bytes.append (b, 2);
        return *this;
    }
    Wav& zeros (size_t n)
    {
        juce::MemoryBlock z (n, true);
        bytes.append (z.getData(), n);
        return *this;
    }
    // "fmt " for 16-bit PCM.
    Wav& format (int channels, juce::uint32 rate, int bits = 16, int tag = 1)
    {
        text ("fmt ").u32 (16).u16 (tag).u16 (channels).u32 (rate).u32 (rate * (juce::uint32)(channels * bits / 8));
        return u16 (channels * bits / 8).u16 (bits);
    }
    // A data chunk holding `frames` of a 440 Hz sine at half scale, declaring `declared` bytes.
    Wav& data (int channels, int frames, std::optional<juce::uint32> declared = {})
    {
        text ("data").u32 (declared.value_or ((juce::uint32)(frames * channels * 2)));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                u16 ((int)std::lround (16384.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0)) & 0xffff);
        return *this;
    }
    // RIFF header in front, declaring the rest (or `declared`).
    juce::MemoryBlock file (std::optional<juce::uint32> declared = {}) const
    {
        Wav whole;
        whole.text ("RIFF").u32 (declared.value_or ((juce::uint32)bytes.getSize() + 4)).text ("WAVE");
        whole.bytes.append (bytes.getData(), bytes.getSize());
        return whole.bytes;
    }
};

struct Read
{
    IsolatedNoteRender::RenderedNote note;
    juce::AudioBuffer<float> buffer;
};

// Reads as a pass of 4800 sustain frames and 9600 tail frames at 48 kHz,
// blocks of 512, does: into a 2 x 20000 pass buffer.
Read readBack (const juce::MemoryBlock& bytes, int outputChannels = 2)
{
    const auto file = testing_support::makeTempFolder ("rendered-note").getChildFile ("autosample-render-x.wav");
    // (An empty block would delete the file.)
    EXPECT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
    Read r;
    r.buffer.setSize (2, 20000);
    r.buffer.clear();
    r.note = IsolatedNoteRender::readOutput (file, outputChannels, 48000.0, 4800 + 9600, 512, r.buffer);
    return r;
}
} // namespace

TEST (RenderedNoteFile, AWellFormedNoteIsReadWhole)
{
    struct Case
    {
        const char* what;
        int fileChannels, outputChannels, frames;
    };
    const Case cases[] = {
        { "stereo", 2, 2, 14400 },
        { "mono to both sides", 1, 2, 4800 },
        { "stereo asked for mono", 2, 1, 4800 },
        { "the pass and one block", 2, 2, 14400 + 512 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Wav w;
        w.format (c.fileChannels, 48000).data (c.fileChannels, c.frames);
        const auto r = readBack (w.file(), c.outputChannels);
        ASSERT_TRUE (r.note.ok) << r.note.refusal;
        EXPECT_EQ (r.note.length, c.frames);
        EXPECT_NEAR (r.buffer.getSample (0, 27), std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * 27 / 48000.0) * 0.5, 1.0e-4);
        EXPECT_EQ (r.buffer.getSample (1, 27), r.buffer.getSample (0, 27));
    }
}

TEST (RenderedNoteFile, HostileFilesAreRefusedWithTheirReasonAndTheBufferKeepsItsSize)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    {
        // 108 bytes declaring 0xFFFFFFF0 data bytes.
        Wav w;
        w.format (2, 48000).data (2, 16, 0xFFFFFFF0u);
        cases.push_back ({ "data beyond the file", w.file(), "its \"data\" chunk declares 4294967280 bytes, the file holds 64 after it" });
    }
    {
        // 940 bytes whose header claims some 251 MB.
        Wav w;
        w.format (2, 48000).data (2, 226, 251000000u);
        cases.push_back ({ "a 251 MB claim in 940 bytes", w.file (251000036u), "its header declares 251000044 bytes, the file holds 948" });
    }
    {
        Wav w;
        w.format (2, 48000).data (2, 14400 + 513);
        cases.push_back ({ "longer than the pass", w.file(), "it holds 14913 frames at 48000 Hz, more than the 14912 the note can last" });
    }
    {
        // At another rate the limit is the pass at the file's rate.
        Wav w;
        w.format (2, 96000).data (2, 2 * 14400 + 513);
        cases.push_back ({ "longer than the pass at 96 kHz", w.file(), "it holds 29313 frames at 96000 Hz, more than the 29312 the note can last" });
    }
    {
        Wav w;
        w.format (2, 48000).text ("smpl").u32 (0xFFFFFF00u).zeros (36).data (2, 100);
        cases.push_back ({ "a loop chunk beyond the file", w.file(), "its \"smpl\" chunk declares 4294967040 bytes, the file holds" });
    }
    {
        // A loop chunk that claims 2^32 - 1 loops in room for one.
        Wav w;
        w.format (2, 48000).text ("smpl").u32 (60).zeros (28).u32 (0xFFFFFFFFu).u32 (0).zeros (24).data (2, 100);
        cases.push_back ({ "a bogus loop count", w.file(), "its loop chunk declares 4294967295 loops in 60 bytes" });
    }
    {
        Wav w;
        w.data (2, 100);
        cases.push_back ({ "no format", w.file(), "it has no format chunk" });
    }
    {
        Wav w;
        w.format (2, 48000);
        cases.push_back ({ "no data", w.file(), "it holds no audio data" });
    }
    {
        Wav w;
        w.format (2, 48000).data (2, 0);
        cases.push_back ({ "empty data", w.file(), "it holds no audio" });
    }
    {
        Wav w;
        w.format (2, 48000, 8).data (2, 100);
        cases.push_back ({ "8-bit", w.file(), "its sample format is not one the host writes (format 1, 2 channels, 8 bits)" });
    }
    {
        Wav w;
        w.format (2, 0).data (2, 100);
        cases.push_back ({ "no rate", w.file(), "its sample rate of 0 Hz is not a rate the host renders at" });
    }
    {
        Wav w;
        for (int i = 0; i < 300; ++i)
            w.text ("junk").u32 (0);
        w.format (2, 48000).data (2, 100);
        cases.push_back ({ "endless chunks", w.file(), "it holds more than 256 chunks" });
    }
    {
        juce::MemoryBlock text;
        text.append ("not a wave file at all", 22);
        cases.push_back ({ "not a WAV", text, "it is not a WAV file" });
    }
    cases.push_back ({ "empty file", juce::MemoryBlock(), "it is not a WAV file" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = readBack (c.bytes);
        EXPECT_FALSE (r.note.ok);
        EXPECT_TRUE (r.note.refusal.startsWith (c.reason)) << r.note.refusal;
        EXPECT_EQ (r.note.length, 0);
        EXPECT_EQ (r.buffer.getNumSamples(), 20000) << "the pass buffer grew";
    }
}
