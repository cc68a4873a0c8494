/*
 * Checks reading source files into memory and trimming the silence at their end. The reading tests
 * write small files to a temporary folder and look at the returned audio, its properties or the
 * error text. The trimming tests build a SampleModel with sound up to a given frame and check the
 * new length together with the loop, preview and lock fields that must follow it.
 */
#include "AudioFixtures.h"

#include "model/SourceAudio.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sndfile.h>

using namespace fixtures;

namespace
{
SampleModel sampleWithSoundUntil (int frames, int lastSoundingFrame, int channels = 2)
{
    SampleModel s;
    s.audio.setSize (channels, frames);
    s.audio.clear();

    // Sound goes to the last channel alone, so a trim that looked just at channel 0 would cut it
    // off in a stereo sample. A last frame of -1 leaves the sample silent.
    for (int i = 0; i <= lastSoundingFrame && i < frames; ++i)
        s.audio.setSample (channels - 1, i, 0.25f);

    s.numberOfChannels = channels;
    s.length = frames;
    return s;
}
} // namespace

TEST (SourceAudio, ReadsWholeFilesMonoOrDoubled)
{
    const auto folder = testing_support::makeTempFolder ("source");
    const auto mono = folder.getChildFile ("mono.WAV");
    ASSERT_TRUE (writeWithSndfile (mono, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 96000, 700));

    juce::String error;
    // The last argument keeps a mono file at one channel. With false, the same file comes back as
    // two channels holding equal samples.
    auto kept = readSourceAudioFile (mono, error, true);
    ASSERT_TRUE (kept.has_value()) << error;
    EXPECT_EQ (kept->numChannels, 1);
    EXPECT_EQ (kept->audio.getNumChannels(), 1);
    EXPECT_EQ (kept->length, 700);
    EXPECT_EQ (kept->sampleRate, 96000.0);
    EXPECT_EQ (kept->bitsPerSample, 24);
    EXPECT_EQ (kept->format, "wav");
    EXPECT_EQ (kept->file, mono);

    auto doubled = readSourceAudioFile (mono, error, false);
    ASSERT_TRUE (doubled.has_value());
    ASSERT_EQ (doubled->numChannels, 2);

    for (int i = 0; i < 700; ++i)
        ASSERT_EQ (doubled->audio.getSample (1, i), kept->audio.getSample (0, i));

    EXPECT_TRUE (error.isEmpty());
}

TEST (SourceAudio, FailuresNameTheFile)
{
    const auto folder = testing_support::makeTempFolder ("sourcefail");
    const auto empty = folder.getChildFile ("empty.wav");
    // A proper WAV header with zero frames opens but holds nothing, so it has its own message,
    // apart from files that can't be read.
    ASSERT_TRUE (writeWithSndfile (empty, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0));
    const auto junk = folder.getChildFile ("junk.flac");
    ASSERT_TRUE (junk.replaceWithText ("no audio"));
    const auto lying = folder.getChildFile ("lying.wav");
    // The smpl chunk claims 0x7ffffff0 bytes, far more than the file holds, and the reader must
    // refuse it.
    ASSERT_TRUE (writeFile (lying, riffWave ({ { "smpl", smplChunk (60, {}), 0x7ffffff0u } })));

    const struct { juce::File file; const char* prefix; } cases[] = {
        { empty, "Source file contains no readable audio: " },
        { junk, "Unsupported or unreadable source file: " },
        { lying, "Unsupported or unreadable source file: " },
        { folder.getChildFile ("missing.wav"), "Unsupported or unreadable source file: " },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (readSourceAudioFile (c.file, error, false).has_value()) << c.file.getFileName();
        EXPECT_TRUE (error.startsWith (c.prefix + c.file.getFullPathName())) << error;
    }
}

TEST (SourceAudio, TrimTrailingZeroFrames)
{
    // The cut leaves 128 frames after the last sound: frame 4999 gives 5000 + 128 = 5128, and
    // frame 899 would give 1028, so all 1000 stay. A silent sample keeps at most 128. A sustain at
    // frame 8000 needs 8001 frames to include it, and a locked length of 9000 is kept as it is.
    const struct
    {
        const char* what;
        int frames;
        int lastSound;    // -1: all silent
        int sustain;
        int locked;
        int expectedFrames;
    } cases[] = {
        { "cut after the tail", 10000, 4999, 0, 0, 5128 },
        { "tail reaches past the end", 1000, 899, 0, 0, 1000 },
        { "all silent, long", 48000, -1, 0, 0, 128 },
        { "all silent, short", 50, -1, 0, 0, 50 },
        { "sustain kept", 20000, 2000, 8000, 0, 8001 },
        { "locked length kept", 20000, 2000, 0, 9000, 9000 },
    };

    for (const auto& c : cases)
    {
        auto s = sampleWithSoundUntil (c.frames, c.lastSound);
        s.autosampleSustainSamples = c.sustain;
        s.autosampleLockedOutputSamples = c.locked;
        trimTrailingZeroFrames (s);
        EXPECT_EQ (s.length, c.expectedFrames) << c.what;
        EXPECT_EQ (s.audio.getNumSamples(), c.expectedFrames) << c.what;
        EXPECT_EQ (s.audio.getNumChannels(), 2) << c.what;

        if (c.locked > 0)
        {
            EXPECT_EQ (s.autosampleLockedOutputSamples, c.expectedFrames) << c.what;
        }
    }
}

TEST (SourceAudio, TrimKeepsTheLoopExact)
{
    // A loop reaching the old end keeps its last frame: the exclusive end
    // becomes the new length.
    auto s = sampleWithSoundUntil (10000, 4999);
    s.loopStart = 1000;
    s.loopEnd = 10000;
    s.hasExistingLoop = true;
    s.renderedLoop.setSize (2, 100);
    trimTrailingZeroFrames (s);
    EXPECT_EQ (s.length, 5128);
    EXPECT_EQ (s.loopStart, 1000);
    EXPECT_EQ (s.loopEnd, 5128);
    EXPECT_TRUE (s.hasExistingLoop);
    // The rendered loop is dropped when the trim moves the loop end.
    EXPECT_EQ (s.renderedLoop.getNumChannels(), 0);
    EXPECT_EQ (s.renderedLoop.getNumSamples(), 0);

    // A loop inside the kept audio is untouched.
    auto inside = sampleWithSoundUntil (10000, 4999);
    inside.loopStart = 100;
    // The loop end is exclusive, so 5128 still fits a length of 5128 and must not be pulled in.
    inside.loopEnd = 5128;
    trimTrailingZeroFrames (inside);
    EXPECT_EQ (inside.loopEnd, 5128);

    // A loop wholly in the cut-off silence collapses and clears the loop state.
    auto gone = sampleWithSoundUntil (10000, 4999);
    gone.loopStart = 8000;
    gone.loopEnd = 9000;
    gone.hasExistingLoop = gone.preserveExistingLoop = true;
    gone.crossfadeSamples = 300;
    gone.fluxMode = gone.helixMode = gone.helixManualPending = true;
    gone.trimStartPreview = 9000;
    gone.trimEndPreview = -4;
    gone.autosampleSustainSamples = 0;
    trimTrailingZeroFrames (gone);
    // Both loop points land on the last kept frame, 5128 - 1 = 5127, which leaves no loop, so its
    // flags and crossfade are cleared. The previews are limited to the same range: 9000 becomes
    // 5127 and -4 becomes 0.
    EXPECT_EQ (gone.loopStart, 5127);
    EXPECT_EQ (gone.loopEnd, 5127);
    EXPECT_FALSE (gone.hasExistingLoop);
    EXPECT_FALSE (gone.preserveExistingLoop);
    EXPECT_EQ (gone.crossfadeSamples, 0);
    EXPECT_FALSE (gone.fluxMode || gone.helixMode || gone.helixManualPending);
    EXPECT_EQ (gone.trimStartPreview, 5127);
    EXPECT_EQ (gone.trimEndPreview, 0);

    // NaN counts as sound; an empty sample stays as it is.
    auto nan = sampleWithSoundUntil (1000, -1);
    // NaN isn't equal to zero, so frame 900 is the last sound. With the tail that makes 901 + 128
    // = 1029, past the end, and nothing is cut.
    nan.audio.setSample (0, 900, std::numeric_limits<float>::quiet_NaN());
    trimTrailingZeroFrames (nan);
    EXPECT_EQ (nan.length, 1000);

    SampleModel empty;
    trimTrailingZeroFrames (empty);
    EXPECT_EQ (empty.length, 0);
}
