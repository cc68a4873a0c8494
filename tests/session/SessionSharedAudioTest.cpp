// Crafted sessions whose samples name the same audio entries many times: each
// entry is decoded once and shared, and a session that would take more memory
// than its entries hold is refused before anything is decoded.
#include "session/SessionArchiveReader.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace
{
// Peak resident memory of this process so far.
juce::int64 peakResidentBytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (juce::int64) usage.ru_maxrss * 1024;
}

// A 16-bit stereo WAV of the given length (a quiet ramp).
void writeEntry (const juce::File& file, int frames)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.25f * (float) (i % 100) / 100.0f);
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, frames));
}

// A session folder whose samples name the given entries in turn.
juce::File writeSession (const juce::String& name, int references, int entries, int framesPerEntry,
                         const juce::String& extraMembers = {})
{
    const auto folder = testing_support::makeTempFolder ("shared-audio").getChildFile (name + ".brindlex");
    for (int e = 0; e < entries; ++e)
        writeEntry (folder.getChildFile ("audio/entry-" + juce::String (e) + ".wav"), framesPerEntry);

    juce::String json ("{\"version\": 2, \"samples\": [");
    for (int i = 0; i < references; ++i)
        json << (i > 0 ? ", " : "") << "{\"audioFile\": \"audio/entry-" << (i % entries) << ".wav\", \"fileName\": \"s"
             << i << ".wav\"" << extraMembers << "}";
    json << "]}";
    EXPECT_TRUE (folder.getChildFile ("session.json").replaceWithText (json));
    return folder;
}
} // namespace

TEST (SessionSharedAudio, RepeatedEntriesAreDecodedOnceOrRefused)
{
    const struct
    {
        const char* what;
        int references, entries, frames;
        bool opens;
    } cases[] = {
        // 5,000 samples on one 1 MB entry: 10 GB if each decoded its own.
        { "5000 references to one entry", 5000, 1, 250000, false },
        // 400 samples on a few entries of 1.9 MB in all.
        { "400 references to 4 entries", 400, 4, 120000, false },
        // A handful of samples on one entry stays within what it holds.
        { "6 references to one entry", 6, 1, 250000, true },
        { "one reference per entry", 8, 8, 50000, true },
    };

    for (const auto& c : cases)
    {
        const auto session = writeSession (juce::String (c.references) + "-" + juce::String (c.entries), c.references,
                                           c.entries, c.frames);
        SessionOpenRequest request;
        request.chosen = session;
        juce::File readFolder;
        SessionOpenResult result;
        juce::String error;

        const auto before = peakResidentBytes();
        const bool opened = readSessionArchive (request, readFolder, result, error);
        const auto grown = peakResidentBytes() - before;

        // At most every entry decoded once (4 bytes per value, two channels)
        // plus the document: never a copy per reference.
        const auto decodedOnce = (juce::int64) c.entries * c.frames * 2 * 4;
        EXPECT_LT (grown, decodedOnce + (juce::int64 (48) << 20)) << c.what;

        ASSERT_EQ (opened, c.opens) << c.what << ": " << error;
        if (! c.opens)
        {
            EXPECT_TRUE (error.startsWith ("Session audio too large: its samples would take ")) << c.what << ": " << error;
            EXPECT_TRUE (error.endsWith (" of audio entries.")) << error;
            continue;
        }

        ASSERT_EQ ((int) result.samples.size(), c.references) << c.what;
        for (int i = 0; i < c.references; ++i)
        {
            const auto& s = result.samples[(size_t) i];
            EXPECT_EQ (s.length, c.frames);
            EXPECT_EQ (s.audio.getNumSamples(), c.frames);
            if (i >= c.entries)
            {
                EXPECT_TRUE (s.audio.sharesBufferWith (result.samples[(size_t) (i % c.entries)].audio)) << c.what << " " << i;
            }
        }

        // An edit of one sample never reaches the others that shared its entry.
        if (c.references > c.entries)
        {
            result.samples[0].audio.setSample (0, 0, 0.9f);
            EXPECT_NE (result.samples[(size_t) c.entries].audio.getSample (0, 0), 0.9f);
        }
    }
}

// Roots outside the MIDI range are held to it when the session is read.
TEST (SessionSharedAudio, StoredRootsAreHeldToTheMidiRange)
{
    const struct { const char* member; int root; } cases[] = {
        { ", \"rootNote\": 999", 127 }, { ", \"rootNote\": -40", -1 }, { ", \"rootNote\": 64", 64 },
    };
    for (const auto& c : cases)
    {
        SessionOpenRequest request;
        request.chosen = writeSession ("roots", 1, 1, 100, c.member);
        juce::File readFolder;
        SessionOpenResult result;
        juce::String error;
        ASSERT_TRUE (readSessionArchive (request, readFolder, result, error)) << error;
        ASSERT_EQ (result.samples.size(), 1u);
        EXPECT_EQ (result.samples[0].rootNote, c.root) << c.member;
    }
}
