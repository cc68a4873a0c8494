/*
 * Checks the command, file and render parts of the runtime host without a running host process. A
 * command's path is followed in pieces: the folder and file must pass the trust tests, the file's
 * bytes must be small and strict UTF-8, and the lines are then parsed into one or several records.
 * Rates are clamped by two separate rules, one for requested rates and one for a running device.
 * The last test loads a real VST3 synth, prepares it and renders a long note to disk, measuring
 * memory and beats on the way.
 */
#include "pluginscan/RuntimeAudioCallback.h"
#include "pluginscan/RuntimeCommand.h"
#include "pluginscan/RuntimeRender.h"
#include "pluginscan/ScanTestSupport.h"
#include "platform/RealtimeDeviceFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>

TEST (RuntimeCommand, ParsesKeysWithTheirDefaults)
{
    // No lines at all still give a usable command. The value -1 marks a seq or note that was not
    // given, while the missing rate stays an empty optional, so it can be told apart from a rate
    // that was given but unreadable.
    const auto defaults = RuntimeCommand::parse ({});
    EXPECT_EQ (defaults.seq, -1);
    EXPECT_EQ (defaults.note, -1);
    EXPECT_EQ (defaults.velocity, 100);
    EXPECT_FALSE (defaults.sampleRate.has_value());
    EXPECT_TRUE (defaults.stereo);

    // The text mixes CRLF, LF and a lone CR, and each of them ends a line. Numbers are read
    // leniently: the blank before -12 is skipped and the x after it is dropped. An unreadable rate
    // such as abc becomes a present 0.0, not an absent value.
    const auto c = RuntimeCommand::parse (juce::StringArray::fromLines (
        "seq= -12x\r\ncmd= render \ntimeMs=5\rnote=200\nvelocity=0\nvelocity=300\n durationMs=9\ndurationMs=1000\n"
        "tailMs=500\noutputPath= /a/b.wav \nstatePath=/a/s.bin\nsampleRate=abc\noutputChannels=1"));
    EXPECT_EQ (c.seq, -12);
    EXPECT_EQ (c.cmd, "render");
    EXPECT_EQ (c.note, 200); // kept as written: the host ignores it
    EXPECT_EQ (c.velocity, 127); // the last line of a key counts, clamped
    EXPECT_EQ (c.durationMs, 1000); // a key after a blank is no key
    EXPECT_EQ (c.tailMs, 500);
    EXPECT_EQ (c.outputPath, "/a/b.wav");
    EXPECT_EQ (c.statePath, "/a/s.bin");
    EXPECT_EQ (c.sampleRate, 0.0);
    EXPECT_FALSE (c.stereo);
    // The lower end of the velocity clamp is 1, not 0.
    EXPECT_EQ (RuntimeCommand::parse ({ "velocity=0" }).velocity, 1);
    // An exponent past an int's digits overflowed JUCE's reading of it.
    const auto rate = RuntimeCommand::parse ({ "sampleRate=14800E0" + std::string (80, '3') }).sampleRate;
    // The unreadable exponent must come out as a present NaN. The clamp then has to catch NaN
    // explicitly, since comparisons with it are false, and falls back to the second argument.
    ASSERT_TRUE (rate.has_value());
    EXPECT_TRUE (std::isnan (*rate));
    EXPECT_EQ (clampHostRate (*rate, 48000.0), 48000.0);
    EXPECT_EQ (RuntimeCommand::parse ({ "sampleRate= 96000.0" }).sampleRate, 96000.0);
}

TEST (RuntimeCommand, AFileOfSeveralRecordsGivesEachInSeqOrder)
{
    // Each record starts at its seq line and keeps its own keys; lines before
    // the first seq line never make a runnable record.
    const auto records = RuntimeCommand::parseRecords (juce::StringArray::fromLines (
        "cmd=noteOn\r\nnote=1\r\nseq=7\r\ncmd=noteOff\r\nnote=60\r\ntimeMs=1\r\nseq=5\r\ncmd=noteOn\r\nnote=61\r\n"
        "velocity=3\r\ntimeMs=2\r\nseq=6\r\ncmd=allNotesOff\r\ntimeMs=3"));
    // Three seq lines give four records: the two lines before seq=7 form one of their own, which
    // keeps seq -1 and therefore sorts first. The rest were written as 7, 5, 6 and come back as 5,
    // 6, 7.
    ASSERT_EQ (records.size(), 4u);
    EXPECT_EQ (records[0].seq, -1);
    EXPECT_EQ (records[1].seq, 5);
    EXPECT_EQ (records[1].note, 61);
    EXPECT_EQ (records[1].velocity, 3);
    EXPECT_EQ (records[2].seq, 6);
    EXPECT_EQ (records[2].cmd, "allNotesOff");
    // Record 6 has no note line, so it shows the default and not the 61 of the record written just
    // before it.
    EXPECT_EQ (records[2].note, -1);
    EXPECT_EQ (records[3].seq, 7);
    EXPECT_EQ (records[3].cmd, "noteOff");
    EXPECT_EQ (records[3].velocity, 100);
    EXPECT_TRUE (RuntimeCommand::parseRecords ({}).empty());
}

TEST (RuntimeCommand, RatesAreClampedToWhatTheHostPlays)
{
    // Rates that are low but plausible are raised to 44100, and those too high are cut to 384000.
    // Rates such as 8000, 0 or NaN are not raised to the lower limit but replaced by the fallback,
    // here 48000.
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
    // Unlike clampHostRate, this has no floor at 44100, so 22050 passes unchanged. Only the 384000
    // cap applies, and zero, negative and NaN rates become 48000.
    for (const auto& [rate, expected] : cases)
        EXPECT_EQ (realtimePrepareSampleRate (rate), expected) << rate;
}

TEST (RuntimeCommand, OnlyAPrivateCommandFileIsObeyed)
{
    const auto folder = scantest::privateFolder ("trust");
    const auto command = folder.getChildFile ("command.txt");
    ASSERT_TRUE (command.replaceWithText ("seq=0"));
    EXPECT_TRUE (isTrustedCommandFile (command));
    EXPECT_TRUE (isTrustedCommandFolder (folder));

    // Only the folder's mode changes here, yet the file inside is refused too: whoever can write
    // to the folder could swap the file.
    chmod (folder.getFullPathName().toRawUTF8(), 0777);
    EXPECT_FALSE (isTrustedCommandFile (command));
    EXPECT_FALSE (isTrustedCommandFolder (folder));
    EXPECT_FALSE (isTrustedCommandFolder (command));
    // The mode is put back first, so that the link below is refused for being a link and not for
    // its folder's permissions.
    chmod (folder.getFullPathName().toRawUTF8(), 0700);

    const auto link = folder.getChildFile ("link.txt");
    // The link points to a file that passed the test above, so a check that followed links would
    // accept it.
    ASSERT_TRUE (command.createSymbolicLink (link, true));
    EXPECT_FALSE (isTrustedCommandFile (link));
    EXPECT_FALSE (isTrustedCommandFile (folder.getChildFile ("missing.txt")));

    // The output file does not exist yet; the answer comes from the path alone.
    EXPECT_TRUE (isInsideFolder (folder.getChildFile ("out.wav").getFullPathName(), folder));
    EXPECT_FALSE (isInsideFolder ("/tmp/out.wav", folder));
    // This path starts with the folder's own text but climbs out of it, so comparing prefixes is
    // not enough.
    EXPECT_FALSE (isInsideFolder (folder.getFullPathName() + "/../out.wav", folder));
    EXPECT_FALSE (isInsideFolder ("out.wav", folder));
    // juce::File takes these for absolute: a user that does not exist recursed for ever.
    EXPECT_FALSE (isInsideFolder ("~abcdefghijklmnopqrstuvwxyz0123456789abcdefghij", folder));
    EXPECT_FALSE (isInsideFolder ("~/out.wav", folder));
    EXPECT_FALSE (isInsideFolder ("~", folder));
}

TEST (RuntimeCommand, TheCommandFileIsReadOnlyWhenSmallAndStrictUtf8)
{
    const auto folder = scantest::privateFolder ("command-read");
    const auto command = folder.getChildFile ("plugin-runtime-host-command.txt");
    const auto linesOf = [&command] (const std::string& bytes)
    {
        // EXPECT is used because ASSERT returns without a value, which a lambda with a result
        // cannot do. The raw bytes are written unchanged, so malformed text reaches the reader.
        EXPECT_TRUE (command.replaceWithData (bytes.data(), bytes.size()));
        return readRuntimeCommandFile (command);
    };
    EXPECT_EQ (linesOf ("seq=1\r\ncmd=noteOn\r\nnote=60"), std::optional<juce::StringArray> ({ "seq=1", "cmd=noteOn", "note=60" }));
    // The bytes c3 a9 are one valid two-byte character, so text beyond ASCII is accepted.
    EXPECT_EQ (linesOf ("seq=1\r\noutputPath=/a/caf\xc3\xa9.wav")->size(), 2);
    EXPECT_FALSE (linesOf ("seq=1\r\noutputPath=/a/\xff//b.wav").has_value()) << "not UTF-8";
    EXPECT_FALSE (linesOf ("seq=1\r\noutputPath=/a/\xed\xa0\x80.wav").has_value()) << "a surrogate";
    // The length is given because a plain C string would end at the first NUL and leave only
    // seq=1. It counts 5 + 1 + 10 characters and the literal's closing NUL.
    EXPECT_FALSE (linesOf (std::string ("seq=1\0cmd=noteOn", 17)).has_value()) << "a NUL";
    // The limit is inclusive: a file of exactly the maximum size is read, and one byte more is
    // refused.
    EXPECT_TRUE (linesOf (std::string ((size_t) maximumRuntimeCommandFileBytes, 'a')).has_value());
    EXPECT_FALSE (linesOf (std::string ((size_t) maximumRuntimeCommandFileBytes + 1, 'a')).has_value()) << "too large";
    EXPECT_FALSE (readRuntimeCommandFile (folder.getChildFile ("missing.txt")).has_value());
    EXPECT_FALSE (readRuntimeCommandFile (folder).has_value());
}

TEST (OutputPeakCeiling, ScalesLoudBlocksAndSilencesNonFiniteOnes)
{
    juce::AudioBuffer<float> loud (2, 4);
    loud.clear();
    loud.setSample (1, 2, -1.5f);
    loud.setSample (0, 0, 0.75f);
    // One gain, the ceiling divided by the block's peak of 1.5, is applied to both channels. The
    // 0.75 on the other channel therefore ends at half the ceiling, which keeps the balance
    // between channels.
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
        // A single bad sample silences the whole block, including the good 0.5 on the other
        // channel, and the result is false.
        EXPECT_FALSE (applyOutputPeakCeiling (block));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (block.getSample (c, i), 0.0f);
    }
}

namespace
{
// The most memory this process has held so far, in kilobytes.
long peakResidentKb()
{
    // On Linux ru_maxrss is in kilobytes. It is a high-water mark that does not fall when memory
    // is freed, so the difference of two readings shows a new peak even after its buffers are
    // gone.
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

// The host beats only between the render's steps, so no step may grow with
// the note: a long note goes to disk block by block instead of being held
// whole and written at the end.
TEST (RuntimeRender, ALongNoteGoesToDiskAsItRenders)
{
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, BRINDLEX_TEST_VST3);
    ASSERT_FALSE (types.isEmpty());
    juce::String error;
    auto synth = vst3.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (synth, nullptr) << error;
    RuntimeHostFormat format;
    prepareForLivePlay (*synth, format);

    const auto folder = scantest::privateFolder ("render");
    RuntimeCommand command;
    command.note = 69;
    command.durationMs = 40000;
    command.tailMs = 0;
    command.sampleRate = 192000.0;
    command.outputPath = folder.getChildFile ("long.wav").getFullPathName();
    const juce::File target (command.outputPath);
    const auto frames = 40 * 192000;

    // Read after the plugin is loaded and prepared, so that their memory is not counted as the
    // render's.
    const auto peakBefore = peakResidentKb();
    int steps = 0;
    bool targetSeenEarly = false;
    // The callback runs during the render, so it can both count the beats and look for the target
    // while the note is unfinished. Once seen, the flag stays set.
    ASSERT_EQ (renderNoteToFile (*synth, command, format, format.runningRate, [&] {
        ++steps;
        targetSeenEarly = targetSeenEarly || target.exists();
    }), RenderOutcome::written);
    const auto grownKb = peakResidentKb() - peakBefore;

    // The whole note in floats would be 2 x 7680000 x 4 bytes, 60 MB.
    EXPECT_LT (grownKb, 16 * 1024) << "the render held " << grownKb << " kB more at its peak";
    // At least one beat per block is required. With blocks of 512 frames, 7680000 frames would
    // need 15000 beats.
    EXPECT_GE (steps, frames / format.blockSize);
    EXPECT_FALSE (targetSeenEarly) << "a reader must never see a partial file";

    SF_INFO info {};
    SNDFILE* file = sf_open (target.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (file, nullptr) << sf_strerror (nullptr);
    // Room for 4800 stereo frames, interleaved, which is the first 25 ms at 192000 Hz.
    std::vector<float> start (2 * 4800);
    const auto read = sf_readf_float (file, start.data(), 4800);
    sf_close (file);
    EXPECT_EQ (info.frames, frames);
    EXPECT_EQ (info.samplerate, 192000);
    EXPECT_EQ (info.channels, 2);
    EXPECT_EQ (read, 4800);
    // The note must already sound within those 25 ms, so a silent file of the right length fails.
    EXPECT_GT (*std::max_element (start.begin(), start.end()), 0.05f);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1)
        << "no temporary file stays beside the render";
    folder.deleteRecursively();
}
