/*
 * Checks the levelling, the collapse of equal channels and the joining of left and right files on
 * samples built in memory; the paths are mere names and no audio file is read or written.
 * Levelling and collapsing change one SampleModel in place. Joining works on a whole list: it
 * takes entries from a given index on and of one source kind, puts a stereo sample in the left
 * one's place and removes the right one. Small builders supply mono, two-channel and looped
 * samples, and the expected values follow from their levels, lengths and loop points.
 */
#include "ImportTestSupport.h"
#include "import/ImportAudioFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace import_test;

namespace
{
// -3 dB as a factor: 10 to the power of -3/20.
constexpr float target = 0.70794576f;

SampleModel monoFile (const juce::String& path, int frames, double rate = 48000.0, float level = 0.25f)
{
    auto s = makeSample (sine (1, frames, 64.0, level), rate, path);
    return s;
}

// As the loader gives mono files: two equal channels.
SampleModel dualMonoFile (const juce::String& path, int frames, double rate = 48000.0, float level = 0.25f)
{
    return makeSample (sine (2, frames, 64.0, level), rate, path);
}

// The end is exclusive: a loop over the last frame of 8000 ends at 8000.
void setLoop (SampleModel& s, juce::int64 start, juce::int64 end)
{
    s.hasExistingLoop = true;
    s.loopStart = start;
    s.loopEnd = end;
}
} // namespace

TEST (NormalizeToMinus3Db, EveryChannelPeaksAtMinus3DbOnItsOwn)
{
    juce::AudioBuffer<float> audio (3, 100);
    audio.clear();
    audio.setSample (0, 10, 0.5f);
    audio.setSample (1, 20, -0.25f);
    // The gains are about 1.416 for the first channel and 2.832 for the second; the 0.1 at frame
    // 30 must take its own channel's gain and become 0.1416.
    audio.setSample (0, 30, 0.1f); // silent third channel stays silent
    auto s = makeSample (std::move (audio), 48000.0);
    // A loop rendered before the levelling would still have the old level, so it must come out
    // empty; it needs a size here for that to show.
    s.renderedLoop.setSize (2, 10);

    normalizeToMinus3Db (s);
    EXPECT_NEAR (s.audio.getMagnitude (0, 0, 100), target, 1e-7);
    EXPECT_NEAR (s.audio.getMagnitude (1, 0, 100), target, 1e-7);
    EXPECT_NEAR (s.audio.getSample (1, 20), -target, 1e-7);
    EXPECT_NEAR (s.audio.getSample (0, 30), 0.1f * target / 0.5f, 1e-7);
    EXPECT_EQ (s.audio.getMagnitude (2, 0, 100), 0.0f);
    EXPECT_EQ (s.renderedLoop.getNumSamples(), 0);

    // Empty and cleared buffers are left alone.
    auto empty = makeSample (juce::AudioBuffer<float> (), 48000.0);
    normalizeToMinus3Db (empty);
    juce::AudioBuffer<float> cleared (1, 10);
    cleared.clear();
    auto silent = makeSample (std::move (cleared), 48000.0);
    normalizeToMinus3Db (silent);
    // JUCE drops the cleared flag once a buffer is opened through a write pointer, so the flag
    // shows that the silent buffer was not touched.
    EXPECT_TRUE (silent.audio.hasBeenCleared());
}

// The one-pass levelling gives, bit for bit, what a gain per channel followed
// by a check of the whole buffer gives, odd values included.
TEST (NormalizeToMinus3Db, OnePassEqualsGainPerChannelThenOverallCheck)
{
    // The plain two-pass way. A channel with a peak of 1.0e-8 or less is left as it is, which also
    // avoids a division by zero. The second limit lies slightly above the target, so rounding in
    // the first pass does not by itself set off another gain.
    const auto reference = [] (juce::AudioBuffer<float>& audio)
    {
        const int frames = audio.getNumSamples();
        if (audio.getNumChannels() == 0 || frames == 0 || audio.hasBeenCleared())
            return;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            if (const float peak = audio.getMagnitude (ch, 0, frames); peak > 1.0e-8f)
                audio.applyGain (ch, 0, frames, 0.70794576f / peak);
        if (const float peak = audio.getMagnitude (0, frames); peak > 0.7079468f)
            audio.applyGain (0.70794576f / peak);
    };

    // The fixed seed gives the same noise on each run, so a mismatch can be repeated.
    juce::Random random (3);
    const auto noise = [&] (int channels, int frames, float level)
    {
        // Each further channel is quieter, by 1/2 and 1/3, so that one gain for the whole buffer
        // would not give the right result.
        juce::AudioBuffer<float> audio (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                audio.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f) / (float) (ch + 1));
        return audio;
    };
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
    };
    std::vector<Case> cases;
    cases.push_back ({ "stereo noise", noise (2, 10007, 0.6f) });
    cases.push_back ({ "over full scale, mono", noise (1, 333, 7.5f) });
    cases.push_back ({ "very quiet", noise (2, 4000, 3.0e-6f) });
    cases.push_back ({ "one frame", noise (2, 1, 0.3f) });
    auto quietChannel = noise (3, 5000, 0.4f);
    // The second channel reaches at most 0.4 / 2 * 1.0e-8 = 2.0e-9, under the floor of 1.0e-8, and
    // must stay unscaled. The "very quiet" case, near 3.0e-6, is above it and is raised in full.
    quietChannel.applyGain (1, 0, 5000, 1.0e-8f);
    cases.push_back ({ "a channel below the floor", std::move (quietChannel) });
    auto infinite = noise (2, 4096, 0.5f);
    infinite.setSample (0, 100, std::numeric_limits<float>::infinity());
    cases.push_back ({ "an infinite sample", std::move (infinite) });
    auto notANumber = noise (2, 4096, 0.5f);
    notANumber.setSample (1, 7, std::numeric_limits<float>::quiet_NaN());
    notANumber.setSample (0, 4000, std::numeric_limits<float>::quiet_NaN());
    cases.push_back ({ "NaN samples", std::move (notANumber) });
    juce::AudioBuffer<float> cleared (2, 64);
    cleared.clear();
    cases.push_back ({ "cleared", std::move (cleared) });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto expected = c.audio;
        reference (expected);
        auto s = makeSample (std::move (c.audio), 48000.0);
        normalizeToMinus3Db (s);

        EXPECT_EQ (s.audio.hasBeenCleared(), expected.hasBeenCleared());
        ASSERT_EQ (s.audio.getNumChannels(), expected.getNumChannels());
        // Bytes are compared because a NaN is not equal to itself and 0.0 equals -0.0; a
        // comparison of values would misjudge both.
        for (int ch = 0; ch < expected.getNumChannels(); ++ch)
            EXPECT_EQ (std::memcmp (s.audio.getReadPointer (ch), expected.getReadPointer (ch),
                                    sizeof (float) * (size_t) expected.getNumSamples()),
                       0)
                << "channel " << ch;
    }
}

TEST (CollapseDualMono, IdenticalChannelsBecomeOne)
{
    auto same = dualMonoFile ("/x/a.wav", 100);
    same.renderedLoop.setSize (2, 4);
    EXPECT_TRUE (collapseDualMonoToMono (same));
    EXPECT_EQ (same.numberOfChannels, 1);
    EXPECT_EQ (same.audio.getNumChannels(), 1);
    EXPECT_EQ (same.length, 100);
    EXPECT_EQ (same.renderedLoop.getNumSamples(), 0);

    // At 100 frames every frame is compared.
    auto differs = dualMonoFile ("/x/a.wav", 100);
    differs.audio.setSample (1, 40, differs.audio.getSample (0, 40) + 0.00002f);
    EXPECT_FALSE (collapseDualMonoToMono (differs));
    EXPECT_EQ (differs.numberOfChannels, 2);

    // A million frames are probed every 488th frame: a difference between probes
    // goes unseen, one on a probe keeps the file stereo.
    auto longFile = dualMonoFile ("/x/a.wav", 1000000);
    longFile.audio.setSample (1, 487, 0.9f);
    // The copy already has the difference at frame 487, between the probes at 0 and 488, and adds
    // one at 488, so the second is what keeps it stereo.
    auto probed = longFile;
    probed.audio.setSample (1, 488, 0.9f);
    EXPECT_TRUE (collapseDualMonoToMono (longFile));
    EXPECT_FALSE (collapseDualMonoToMono (probed));

    auto shortFile = dualMonoFile ("/x/a.wav", 7);
    EXPECT_FALSE (collapseDualMonoToMono (shortFile));
}

TEST (MergeMonoPairs, LeftAndRightFilesBecomeOneStereoSampleWhereTheLeftStood)
{
    for (const bool rightFirst : { false, true })
    {
        std::vector<SampleModel> samples;
        samples.push_back (monoFile ("/x/Other.wav", 500));
        // The left file has two equal channels and still counts as mono. The levels 0.25 and 0.5
        // show below which file went to which channel, and that joining does not change the level.
        auto left = dualMonoFile ("/x/Piano C3_L.wav", 1000, 48000.0, 0.25f);
        auto right = monoFile ("/x/Piano C3_R.wav", 1000, 48000.0, 0.5f);
        if (rightFirst)
        {
            samples.push_back (std::move (right));
            samples.push_back (std::move (left));
        }
        else
        {
            samples.push_back (std::move (left));
            samples.push_back (std::move (right));
        }
        samples.push_back (monoFile ("/x/Tail.wav", 500));

        ASSERT_EQ (mergeMonoPairsToStereo (samples, 0, false), 1);
        ASSERT_EQ (samples.size(), 3u);
        EXPECT_EQ (samples[0].fileName, "Other.wav");
        EXPECT_EQ (samples[1].fileName, "Piano C3.wav");
        EXPECT_EQ (samples[1].audioFile.getFileName(), "Piano C3_L.wav");
        EXPECT_EQ (samples[1].numberOfChannels, 2);
        EXPECT_EQ (samples[1].audio.getNumChannels(), 2);
        EXPECT_NEAR (samples[1].audio.getMagnitude (0, 0, 1000), 0.25f, 1e-3);
        EXPECT_NEAR (samples[1].audio.getMagnitude (1, 0, 1000), 0.5f, 1e-3);
        EXPECT_EQ (samples[2].fileName, "Tail.wav");
    }
}

TEST (MergeMonoPairs, PairsThatDoNotQualifyStaySeparate)
{
    auto pair = [] (SampleModel a, SampleModel b)
    {
        std::vector<SampleModel> v;
        v.push_back (std::move (a));
        v.push_back (std::move (b));
        return v;
    };

    auto rates = pair (monoFile ("/x/Piano C3_L.wav", 100, 44100.0), monoFile ("/x/Piano C3_R.wav", 100, 48000.0));
    EXPECT_EQ (mergeMonoPairsToStereo (rates, 0, false), 0);
    EXPECT_EQ (rates.size(), 2u);

    auto closeRates = pair (monoFile ("/x/a-l.wav", 100, 48000.0), monoFile ("/x/a-r.wav", 100, 48000.4));
    EXPECT_EQ (mergeMonoPairsToStereo (closeRates, 0, false), 1);

    auto stems = pair (monoFile ("/x/Piano C3_L.wav", 100), monoFile ("/x/Piano D3_R.wav", 100));
    EXPECT_EQ (mergeMonoPairsToStereo (stems, 0, false), 0);

    auto sameSide = pair (monoFile ("/x/Piano C3_L.wav", 100), monoFile ("/x/Piano C3 left.wav", 100));
    EXPECT_EQ (mergeMonoPairsToStereo (sameSide, 0, false), 0);

    auto emptyStem = pair (monoFile ("/x/_l.wav", 100), monoFile ("/x/_r.wav", 100));
    EXPECT_EQ (mergeMonoPairsToStereo (emptyStem, 0, false), 0);

    auto stereo = pair (makeSample (sine (2, 100, 64.0), 48000.0, "/x/a-l.wav"), monoFile ("/x/a-r.wav", 100));
    // Two equal channels would pass as mono; halving the second makes the file true stereo.
    stereo[0].audio.applyGain (1, 0, 100, 0.5f);
    EXPECT_EQ (mergeMonoPairsToStereo (stereo, 0, false), 0);

    auto tooShort = pair (monoFile ("/x/a-l.wav", 1), monoFile ("/x/a-r.wav", 5));
    EXPECT_EQ (mergeMonoPairsToStereo (tooShort, 0, false), 0);

    // Samples before the first index and samples of the other source kind take no part.
    auto before = pair (monoFile ("/x/a-l.wav", 100), monoFile ("/x/a-r.wav", 100));
    // Index 1 leaves only the right file to look at, 5 lies beyond the end of the list, and true
    // asks for EXS samples, which these are not.
    EXPECT_EQ (mergeMonoPairsToStereo (before, 1, false), 0);
    EXPECT_EQ (mergeMonoPairsToStereo (before, 5, false), 0);
    EXPECT_EQ (mergeMonoPairsToStereo (before, 0, true), 0);

    auto exs = pair (monoFile ("/x/a-l.wav", 100), monoFile ("/x/a-r.wav", 100));
    for (auto& s : exs)
        s.importExsSource = true;
    // EXS samples need the same root note as well as matching names; the same two join once the
    // notes agree.
    exs[1].rootNote = 61;
    EXPECT_EQ (mergeMonoPairsToStereo (exs, 0, true), 0);
    exs[1].rootNote = exs[0].rootNote;
    EXPECT_EQ (mergeMonoPairsToStereo (exs, 0, true), 1);
}

TEST (MergeMonoPairs, CutsToTheShorterFileAndTakesTheFirstMatchingRight)
{
    std::vector<SampleModel> samples;
    samples.push_back (monoFile ("/a/x left.wav", 1000));
    samples.push_back (monoFile ("/a/x right.wav", 900));
    samples.push_back (monoFile ("/b/x right.wav", 1200));
    // Both right files fit by name, and the earlier one in the list is taken. The joined length is
    // the shorter of 1000 and 900.
    ASSERT_EQ (mergeMonoPairsToStereo (samples, 0, false), 1);
    ASSERT_EQ (samples.size(), 2u);
    EXPECT_EQ (samples[0].fileName, "x.wav");
    EXPECT_EQ (samples[0].length, 900);
    EXPECT_EQ (samples[0].audio.getNumSamples(), 900);
    EXPECT_EQ (samples[1].audioFile.getFullPathName(), "/b/x right.wav");
    EXPECT_EQ (samples[1].numberOfChannels, 1);
}

TEST (MergeMonoPairs, AJoinedSampleNeverPairsAgain)
{
    // Right first, so the joined sample stands later in the list; its two sides
    // are the same sound and its file name still says left.
    std::vector<SampleModel> samples;
    samples.push_back (monoFile ("/a/x-r.wav", 100));
    samples.push_back (monoFile ("/a/x-l.wav", 100));
    samples.push_back (monoFile ("/b/x-r.wav", 100));
    // If the joined sample were taken for a left file again, it would pair with the right file
    // from /b, and the count would be 2.
    ASSERT_EQ (mergeMonoPairsToStereo (samples, 0, false), 1);
    ASSERT_EQ (samples.size(), 2u);
    EXPECT_EQ (samples[0].numberOfChannels, 2);
    EXPECT_EQ (samples[1].audioFile.getFullPathName(), "/b/x-r.wav");
}

TEST (MergeMonoPairs, TheJoinedLoopIsTheOverlapOrTheOneThatExists)
{
    // Loops are joined to their overlap, the later start and the earlier end. In the second row
    // that is 2000 to 2001, one frame. In the sixth, the end 9000 is cut to 8000, and the start
    // goes back from 7999 to 7998 so that two frames remain.
    const struct
    {
        int leftStart, leftEnd, rightStart, rightEnd; // -1: no loop
        juce::int64 start, end;
        bool loop;
    } rows[] = {
        { 1000, 5000, 2000, 6000, 2000, 5000, true },
        { 1000, 2001, 2000, 6000, 1000, 2001, true }, // a one-frame overlap keeps the left loop
        { -1, -1, 2000, 6000, 2000, 6000, true },
        { 1000, 5000, -1, -1, 1000, 5000, true },
        { 1000, 9000, -1, -1, 1000, 8000, true }, // bounded to the shorter length
        { 7999, 9000, -1, -1, 7998, 8000, true },
        { -1, -1, -1, -1, 0, 0, false },
    };
    for (const auto& r : rows)
    {
        std::vector<SampleModel> samples;
        samples.push_back (monoFile ("/x/pad-l.wav", 8000));
        samples.push_back (monoFile ("/x/pad-r.wav", 9000));
        if (r.leftStart >= 0)
            setLoop (samples[0], r.leftStart, r.leftEnd);
        if (r.rightStart >= 0)
            setLoop (samples[1], r.rightStart, r.rightEnd);

        ASSERT_EQ (mergeMonoPairsToStereo (samples, 0, false), 1);
        EXPECT_EQ (samples[0].hasExistingLoop, r.loop) << r.leftStart << " " << r.rightStart;
        EXPECT_EQ (samples[0].loopStart, r.start) << r.leftStart << " " << r.rightStart;
        EXPECT_EQ (samples[0].loopEnd, r.end) << r.leftStart << " " << r.rightStart;
    }
}

TEST (MergeMonoPairs, StatusNotesNameTheNumberOfPairs)
{
    EXPECT_EQ (mergedPairsStatusText (0), juce::String());
    // JUCE strings need non-ASCII text marked as UTF-8, so the bytes of the umlauts go through
    // CharPointer_UTF8. One pair has the singular wording, twelve have the plural, and none gives
    // an empty text.
    EXPECT_EQ (mergedPairsStatusText (1),
               juce::String (juce::CharPointer_UTF8 (
                   "Import: 1 getrenntes L/R-Mono-Paar (je 1 Kanal, passende Dateinamen) wurde zu echtem Stereo "
                   "zusammengef\xc3\xbcgt (Export/Tonverk ben\xc3\xb6tigen Stereo).")));
    EXPECT_EQ (mergedPairsStatusText (12),
               juce::String (juce::CharPointer_UTF8 (
                   "Import: 12 getrennte L/R-Mono-Paare (je 1 Kanal, passende Dateinamen) wurden zu echtem Stereo "
                   "zusammengef\xc3\xbcgt (Export/Tonverk ben\xc3\xb6tigen Stereo).")));
}
