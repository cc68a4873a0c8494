#include "pluginscan/RuntimeAudioCallback.h"
#include "pluginscan/RuntimeCommand.h"
#include "pluginscan/RuntimeRender.h"
#include "pluginscan/ScanTestSupport.h"
#include "platform/RealtimeDeviceFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

TEST (RuntimeCommand, ParsesKeysWithTheirDefaults)
{
    const auto defaults = RuntimeCommand::parse ({});
    EXPECT_EQ (defaults.seq, -1);
    EXPECT_EQ (defaults.note, -1);
    EXPECT_EQ (defaults.velocity, 100);
    EXPECT_FALSE (defaults.sampleRate.has_value());
    EXPECT_TRUE (defaults.stereo);

    const auto c = RuntimeCommand::parse (juce::StringArray::fromLines (
        "seq= -12x\r\ncmd= render \ntimeMs=5\rnote=200\nvelocity=0\nvelocity=300\n durationMs=9\ndurationMs=1000\n"
        "tailMs=500\noutputPath= /a/b.wav \nstatePath=/a/s.bin\nsampleRate=abc\noutputChannels=1"));
    EXPECT_EQ (c.seq, -12);
    EXPECT_EQ (c.cmd, "render");
    EXPECT_EQ (c.note & 0x7f, 72);
    EXPECT_EQ (c.velocity, 127); // the last line of a key counts, clamped
    EXPECT_EQ (c.durationMs, 1000); // a key after a blank is no key
    EXPECT_EQ (c.tailMs, 500);
    EXPECT_EQ (c.outputPath, "/a/b.wav");
    EXPECT_EQ (c.statePath, "/a/s.bin");
    EXPECT_EQ (c.sampleRate, 0.0);
    EXPECT_FALSE (c.stereo);
    EXPECT_EQ (RuntimeCommand::parse ({ "velocity=0" }).velocity, 1);
}

TEST (RuntimeCommand, RatesAreClampedToWhatTheHostPlays)
{
    const std::pair<double, double> cases[] = { { 22050.0, 44100.0 }, { 30000.0, 44100.0 }, { 96000.0, 96000.0 },
                                                { 500000.0, 384000.0 }, { 8000.0, 48000.0 }, { 0.0, 48000.0 },
                                                { std::numeric_limits<double>::quiet_NaN(), 48000.0 } };
    for (const auto& [rate, expected] : cases)
        EXPECT_EQ (clampHostRate (rate, 48000.0), expected) << rate;
}

TEST (RuntimeCommand, TheRunningRateIsTheDevicesOwn)
{
    // A device at 44100 or 22050 Hz plays at its own rate: preparing at any
    // other rate would put every note out of tune.
    const std::pair<double, double> cases[] = { { 22050.0, 22050.0 }, { 44100.0, 44100.0 }, { 48000.0, 48000.0 },
                                                { 96000.0, 96000.0 }, { 500000.0, 384000.0 }, { 0.0, 48000.0 },
                                                { -1.0, 48000.0 },
                                                { std::numeric_limits<double>::quiet_NaN(), 48000.0 } };
    for (const auto& [rate, expected] : cases)
        EXPECT_EQ (realtimePrepareSampleRate (rate), expected) << rate;
}

TEST (RuntimeCommand, OnlyAPrivateCommandFileIsObeyed)
{
    const auto folder = scantest::privateFolder ("trust");
    const auto command = folder.getChildFile ("command.txt");
    ASSERT_TRUE (command.replaceWithText ("seq=0"));
    EXPECT_TRUE (isTrustedCommandFile (command));

    chmod (folder.getFullPathName().toRawUTF8(), 0777);
    EXPECT_FALSE (isTrustedCommandFile (command));
    chmod (folder.getFullPathName().toRawUTF8(), 0700);

    const auto link = folder.getChildFile ("link.txt");
    ASSERT_TRUE (command.createSymbolicLink (link, true));
    EXPECT_FALSE (isTrustedCommandFile (link));
    EXPECT_FALSE (isTrustedCommandFile (folder.getChildFile ("missing.txt")));

    EXPECT_TRUE (isInsideFolder (folder.getChildFile ("out.wav").getFullPathName(), folder));
    EXPECT_FALSE (isInsideFolder ("/tmp/out.wav", folder));
    EXPECT_FALSE (isInsideFolder (folder.getFullPathName() + "/../out.wav", folder));
    EXPECT_FALSE (isInsideFolder ("out.wav", folder));
}

TEST (OutputPeakCeiling, ScalesLoudBlocksAndSilencesNonFiniteOnes)
{
    juce::AudioBuffer<float> loud (2, 4);
    loud.clear();
    loud.setSample (1, 2, -1.5f);
    loud.setSample (0, 0, 0.75f);
    EXPECT_TRUE (applyOutputPeakCeiling (loud));
    EXPECT_FLOAT_EQ (loud.getSample (1, 2), -outputPeakCeiling);
    EXPECT_FLOAT_EQ (loud.getSample (0, 0), 0.75f * outputPeakCeiling / 1.5f);

    juce::AudioBuffer<float> quiet (1, 4);
    quiet.clear();
    quiet.setSample (0, 1, 0.5f);
    EXPECT_TRUE (applyOutputPeakCeiling (quiet));
    EXPECT_EQ (quiet.getSample (0, 1), 0.5f);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        juce::AudioBuffer<float> block (2, 4);
        block.clear();
        block.setSample (0, 0, 0.5f);
        block.setSample (1, 3, bad);
        EXPECT_FALSE (applyOutputPeakCeiling (block));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (block.getSample (c, i), 0.0f);
    }
}
