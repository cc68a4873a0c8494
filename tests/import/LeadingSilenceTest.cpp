#include "ImportTestSupport.h"
#include "import/ImportCollection.h"
#include "import/LeadingSilence.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace import_test;

TEST (LeadingSilence, OnsetCountsOnlyAfterTheMinimumLeadIn)
{
    const struct
    {
        int onset, frames;
        double rate;
        std::optional<int> expected;
    } rows[] = {
        { 100, 48000, 48000.0, 100 },
        { 48, 48000, 48000.0, 48 },
        { 47, 48000, 48000.0, std::nullopt },
        { 40, 48000, 48000.0, std::nullopt },
        { 0, 48000, 48000.0, std::nullopt },
        { 100, 48000, 500.0, 100 },             // an unusable rate counts as 48000
        { 60, 192000, 192000.0, std::nullopt }, // 0.5 ms at 192 kHz is 96 frames
        { 96, 192000, 192000.0, 96 },
        { 119997, 200000, 48000.0, 119997 },    // the last onset the 2.5 s search can see
        { 119998, 200000, 48000.0, std::nullopt },
        { 130000, 200000, 48000.0, std::nullopt },
        { 900, 930, 48000.0, std::nullopt },    // the search stops 32 frames before the end
    };
    for (const auto& r : rows)
        EXPECT_EQ (findLeadingSilenceOnset (soundFrom (r.onset, r.frames, 2), r.rate), r.expected)
            << r.onset << " @ " << r.rate;

    // Too short, empty or silent buffers have no onset.
    EXPECT_FALSE (findLeadingSilenceOnset (soundFrom (10, 32), 48000.0));
    EXPECT_FALSE (findLeadingSilenceOnset (juce::AudioBuffer<float>(), 48000.0));
    juce::AudioBuffer<float> silent (1, 48000);
    silent.clear();
    EXPECT_FALSE (findLeadingSilenceOnset (silent, 48000.0));
}

TEST (LeadingSilence, TheFirstThreeLoudFramesWin)
{
    // A three-frame click at frame 10 decides, though real sound starts at 5000.
    auto click = soundFrom (5000, 48000);
    for (int i = 10; i < 13; ++i)
        click.setSample (0, i, 0.5f);
    EXPECT_FALSE (findLeadingSilenceOnset (click, 48000.0));

    // Two loud frames are no onset; any channel can carry the sound.
    juce::AudioBuffer<float> twoFrames (2, 48000);
    twoFrames.clear();
    twoFrames.setSample (1, 10, 0.5f);
    twoFrames.setSample (1, 11, 0.5f);
    for (int i = 200; i < 48000; ++i)
        twoFrames.setSample (1, i, 0.2f);
    EXPECT_EQ (findLeadingSilenceOnset (twoFrames, 48000.0), 200);

    // -78 dBFS itself is not above the threshold.
    juce::AudioBuffer<float> quiet (1, 48000);
    quiet.clear();
    for (int i = 300; i < 48000; ++i)
        quiet.setSample (0, i, i < 1000 ? 0.0001258f : 0.001f);
    EXPECT_EQ (findLeadingSilenceOnset (quiet, 48000.0), 1000);
}

TEST (LeadingSilence, RemovalShiftsEveryFramePosition)
{
    auto s = makeSample (soundFrom (3000, 48000, 2), 48000.0);
    s.hasExistingLoop = s.preserveExistingLoop = true;
    s.loopStart = 10000;
    s.loopEnd = 20000;
    s.autosampleSustainSamples = 2000;
    s.autosampleLockedOutputSamples = 30000;
    s.trimStartPreview = 500;
    s.trimEndPreview = 47000;
    s.helixLastActionLoopStart = 2500;
    s.helixLastActionLoopEnd = 12000;
    s.renderedLoop.setSize (2, 8);
    const auto before = s.audio;

    EXPECT_EQ (removeLeadingSilence (s), 3000);
    EXPECT_EQ (s.length, 45000);
    EXPECT_EQ (s.audio.getNumSamples(), 45000);
    EXPECT_EQ (s.audio.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch) // every frame after the cut, moved to the front
        EXPECT_EQ (std::memcmp (s.audio.getReadPointer (ch), before.getReadPointer (ch, 3000), sizeof (float) * 45000), 0);
    EXPECT_EQ (s.loopStart, 7000);
    EXPECT_EQ (s.loopEnd, 17000);
    EXPECT_TRUE (s.hasExistingLoop);
    EXPECT_EQ (s.autosampleSustainSamples, 0);
    EXPECT_EQ (s.autosampleLockedOutputSamples, 27000);
    EXPECT_EQ (s.trimStartPreview, 0);
    EXPECT_EQ (s.trimEndPreview, 44999);
    EXPECT_EQ (s.helixLastActionLoopStart, -1);
    EXPECT_EQ (s.helixLastActionLoopEnd, 9000);
    EXPECT_EQ (s.renderedLoop.getNumSamples(), 0);
}

TEST (LeadingSilence, RemovalLimitsAndLoopsLostInTheLeadIn)
{
    auto early = makeSample (soundFrom (40, 48000), 48000.0);
    EXPECT_EQ (removeLeadingSilence (early), 0);
    EXPECT_EQ (early.length, 48000);

    // Sound after 2 s: at most 1.2 s is cut.
    auto late = makeSample (soundFrom (100000, 200000), 48000.0);
    EXPECT_EQ (removeLeadingSilence (late), 57600);
    EXPECT_EQ (late.length, 200000 - 57600);

    auto tooLate = makeSample (soundFrom (130000, 200000), 48000.0);
    EXPECT_EQ (removeLeadingSilence (tooLate), 0);

    // Loop ends are exclusive: a loop to the end of the file still ends there.
    auto toTheEnd = makeSample (soundFrom (3000, 48000), 48000.0);
    toTheEnd.hasExistingLoop = toTheEnd.preserveExistingLoop = true;
    toTheEnd.loopStart = 10000;
    toTheEnd.loopEnd = 48000;
    EXPECT_EQ (removeLeadingSilence (toTheEnd), 3000);
    EXPECT_EQ (toTheEnd.loopStart, 7000);
    EXPECT_EQ (toTheEnd.loopEnd, 45000);

    // A loop that lay inside the removed lead-in is dropped.
    auto lost = makeSample (soundFrom (3000, 48000), 48000.0);
    lost.hasExistingLoop = lost.preserveExistingLoop = true;
    lost.loopStart = 100;
    lost.loopEnd = 2000;
    lost.crossfadeSamples = 50;
    EXPECT_EQ (removeLeadingSilence (lost), 3000);
    EXPECT_FALSE (lost.hasExistingLoop);
    EXPECT_FALSE (lost.preserveExistingLoop);
    EXPECT_EQ (lost.crossfadeSamples, 0);
    EXPECT_EQ (lost.loopStart, 0);
    EXPECT_EQ (lost.loopEnd, 0);
}

TEST (ImportCollection, CountsLoopsAndLeadInsAndSaysWhyNothingCame)
{
    std::vector<SampleModel> samples;
    samples.push_back (makeSample (soundFrom (100, 48000), 48000.0));
    samples.push_back (makeSample (soundFrom (40, 48000), 48000.0));
    samples.push_back (makeSample (soundFrom (5000, 48000), 48000.0));
    samples[0].hasExistingLoop = true;
    samples[0].loopStart = 10;
    samples[0].loopEnd = 500;
    samples[1].hasExistingLoop = true; // a loop whose end is not after its start does not count
    samples[1].loopStart = 500;
    samples[1].loopEnd = 500;
    samples[2].loopStart = 10; // no loop flag
    samples[2].loopEnd = 500;

    EXPECT_EQ (countLoopMetadataSamples (samples), 1);
    EXPECT_EQ (countLeadingSilenceSamples (samples), 2);
    EXPECT_EQ (countLoopMetadataSamples ({}), 0);

    EXPECT_EQ (nothingImportedStatusText ({}), "No supported files imported.");
    EXPECT_EQ (nothingImportedStatusText ("Unsupported or unreadable file: /x/a.wav"),
               "Unsupported or unreadable file: /x/a.wav");
}
